#include "recording_gaps.h"

#include <algorithm>

#include "script.h"

namespace corvane::sim {

namespace {

// A few distinct reasons say enough; a damaged file could hold millions.
constexpr size_t maxReasons = 8;

}  // namespace

std::string withThousands(int64_t value) {
    const std::string digits = std::to_string(value);
    std::string text;
    for (size_t k = 0; k < digits.size(); ++k) {
        if (k > 0 && (digits.size() - k) % 3 == 0) text += ',';
        text += digits[k];
    }
    return text;
}

void RecordingGaps::note(int lineNumber, std::string_view comment) {
    constexpr std::string_view lost = " calls lost here";
    constexpr std::string_view stops = "# The recording stops here";
    std::string_view text = comment.substr(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    std::string reason;
    const size_t lostAt = text.find(lost);
    int32_t calls = 0;
    if (lostAt != std::string_view::npos && parseInt32(text.substr(0, lostAt), calls)) {
        if (calls <= 0) return;
        lostCalls += calls;
    } else if (comment.starts_with(stops)) {
        // "# The recording stops here: the file reached its size limit of 256 MiB."
        reason = text.substr(std::min(text.size(), stops.size() - 1));
        while (!reason.empty() && (reason.front() == ':' || reason.front() == ' ')) reason.erase(0, 1);
        while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ' || reason.back() == '\r'))
            reason.pop_back();
        if (reason.empty()) reason = "the recording stops early";
    } else if (text.find("replay differs") != std::string_view::npos) {
        // "# the host passed a speed that is not a number, which a script cannot: the replay ..."
        reason = text.substr(0, std::min(text.find(", which"), text.find(':')));
    } else {
        return;
    }
    if (line == 0) line = lineNumber;
    if (!reason.empty() && reasons.size() < maxReasons &&
        std::find(reasons.begin(), reasons.end(), reason) == reasons.end())
        reasons.push_back(reason);
}

std::string RecordingGaps::describe() const {
    std::string text = lostCalls > 0 ? withThousands(lostCalls) + (lostCalls == 1 ? " call lost" : " calls lost") : "";
    for (const std::string& reason : reasons) text += (text.empty() ? "" : "; ") + reason;
    return text;
}

}  // namespace corvane::sim
