#include "recording_gaps.h"

#include <algorithm>

#include "record/comment_lines.h"
#include "script_numbers.h"

namespace corvane::sim {

namespace lines = record::lines;

namespace {

// A few distinct reasons say enough; a damaged file could hold millions.
constexpr size_t maxReasons = 8;

// What lies between START and END when LINE is START, then something, then END; false otherwise.
bool between(std::string_view line, std::string_view start, std::string_view end, std::string_view& middle) {
    if (line.size() <= start.size() + end.size() || !line.starts_with(start) || !line.ends_with(end)) return false;
    middle = line.substr(start.size(), line.size() - start.size() - end.size());
    return true;
}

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
    std::string_view middle;
    std::string reason;
    if (lineNumber == 1 && between(comment, lines::headerStart, lines::headerEnd, middle) &&
        middle.find(lines::headerTitle) != std::string_view::npos) {
        recording = true;
        return;
    }
    if (between(comment, "# ", lines::lostAfterCount, middle)) {
        int32_t calls = 0;
        if (!parseInt32(middle, calls) || calls <= 0) return;
        lostCalls += calls;
    } else if (between(comment, lines::cannotStart, lines::cannotEnd, middle)) {
        // "# the host passed a speed that is not a number, which a script cannot: ..."
        reason = comment.substr(2, comment.size() - 2 - std::string_view(lines::cannotEnd).size());
    } else if (between(comment, lines::stopsStart, ".", middle)) {
        // "# The recording stops here: the file reached its size limit of 256 MiB."
        ended = true;
        reason = middle;
    } else {
        if (comment == lines::driveEnds) ended = true;
        return;
    }
    if (line == 0) line = lineNumber;
    if (!reason.empty() && reasons.size() < maxReasons &&
        std::find(reasons.begin(), reasons.end(), reason) == reasons.end())
        reasons.push_back(reason);
}

void RecordingGaps::finish(int lastLine) {
    if (!recording || ended) return;
    if (line == 0) line = lastLine;
    reasons.emplace_back("it ends without the drive's end (the simulator stopped, or the file was cut)");
}

std::string RecordingGaps::describe() const {
    std::string text = lostCalls > 0 ? withThousands(lostCalls) + (lostCalls == 1 ? " call lost" : " calls lost") : "";
    for (const std::string& reason : reasons) text += (text.empty() ? "" : "; ") + reason;
    return text;
}

}  // namespace corvane::sim
