/*
 * Writes the CSV trace: a header naming time, speed, four command columns and then each panel and
 * sound column, then one row per frame in that same order, and lines that start with "# ". For the
 * speed and for six groups of integers, a row keeps the text it produced last time and copies that
 * text when the values have not changed, so each row relies on the writer's state from earlier
 * rows. describeIniFile produces the comment texts that show an INI file.
 */
#include "trace.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host_os.h"

namespace corvane::sim {

void TraceWriter::header() {
    std::string line = "t,speed,brake,power,reverser,aux";
    for (int k = 0; k < tracePanelCount; ++k) line += ",panel" + std::to_string(k);
    for (int k = 0; k < traceSoundCount; ++k) line += ",sound" + std::to_string(k);
    line += '\n';
    out_.text(line);
}

namespace {

// The runs of a row's integers: the command; panel 0 to 17; the speed bar; the limit bar;
// panel 20 to 71; the sounds.
struct Run {
    int first, end;
};
// Offsets index the flattened values: 4 command fields, then tracePanelCount panel entries, then
// the sounds; row takes every run from a single source array, so no run may cross one of those
// borders.
constexpr Run rowRuns[] = {{0, 4}, {4, 22}, {22, 23}, {23, 24}, {24, 76}, {76, 101}};

}  // namespace

void TraceWriter::row(int32_t time, float speed, const HandleCommand& command, const int32_t* panel,
                      const int32_t* sound) {
    static_assert(std::size(rowRuns) == runCount && rowRuns[runCount - 1].end == rowValueCount);
    const int32_t fields[4] = {command.brake, command.power, command.reverser, command.auxCommand};

    // 6 + 72 + 25 integers of at most 11 characters and a comma each, and the speed.
    char* p = out_.claim(128 + (6 + tracePanelCount + traceSoundCount) * 12);
    // Comparing bit patterns instead of using == gives -0.0 and 0.0 separate texts, and lets a NaN
    // speed, which never equals itself, still reuse its cached text.
    if (std::memcmp(&speed, &lastSpeed_, sizeof speed) != 0) {
        // The text "%.9g" gives, without the cost of printf.
        const auto written = std::to_chars(speedText_, speedText_ + sizeof speedText_, static_cast<double>(speed),
                                           std::chars_format::general, 9);
        // If to_chars fails, the speed column is left empty rather than holding stale characters.
        speedLength_ = written.ec == std::errc() ? static_cast<size_t>(written.ptr - speedText_) : 0;
        lastSpeed_ = speed;
    }
    p = writeInt(p, time);
    *p++ = ',';
    std::memcpy(p, speedText_, speedLength_);
    p += speedLength_;
    for (int r = 0; r < runCount; ++r) {
        const Run run = rowRuns[r];
        // Each run lies within the command, the panel or the sounds.
        const int32_t* values = run.first < 4                     ? fields + run.first
                                : run.first < 4 + tracePanelCount ? panel + (run.first - 4)
                                                                  : sound + (run.first - 4 - tracePanelCount);
        const size_t bytes = static_cast<size_t>(run.end - run.first) * sizeof(int32_t);
        // The first row formats every run, because the zeroed cache does not yet reflect any
        // values that were actually written.
        if (!haveRow_ || std::memcmp(values, lastValues_ + run.first, bytes) != 0) {
            std::memcpy(lastValues_ + run.first, values, bytes);
            char* text = runText_[r];
            for (int k = 0; k < run.end - run.first; ++k) {
                *text++ = ',';
                text = writeInt(text, values[k]);
            }
            runLength_[r] = static_cast<size_t>(text - runText_[r]);
        }
        // Each run's text starts with its own comma, so cached and fresh runs join into
        // comma-separated columns.
        std::memcpy(p, runText_[r], runLength_[r]);
        p += runLength_[r];
    }
    haveRow_ = true;
    *p++ = '\n';
    out_.commit(p);
}

void TraceWriter::comment(const std::string& text) {
    out_.text("# ");
    out_.text(text);
    out_.text("\n");
}

namespace {

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::vector<std::string> describeIniFile(const std::string& path) {
    std::ifstream file(os::pathOf(path), std::ios::binary);
    // A file that cannot be opened yields one text, "ini-missing", instead of an empty list.
    if (!file) return {"ini-missing"};
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> texts;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t end = content.find('\n', pos);
        if (end == std::string::npos) end = content.size();
        std::string_view line(content.data() + pos, end - pos);
        pos = end + 1;
        // Removes the '\r' of CRLF line endings so that Windows-written files give the same texts.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string_view trimmed = trimBlanks(line);
        if (trimmed.empty()) continue;
        // The '=' is looked for in the untrimmed line, and a line starting with '[' is kept
        // verbatim even if it contains '='; "  key = 5 " becomes "ini key=5".
        size_t equals = line.find('=');
        if (trimmed.front() != '[' && equals != std::string_view::npos) {
            texts.push_back("ini " + std::string(trimBlanks(line.substr(0, equals))) + "=" +
                            std::string(trimBlanks(line.substr(equals + 1))));
        } else {
            texts.push_back("ini " + std::string(line));
        }
    }
    return texts;
}

}  // namespace corvane::sim
