// The lines of a profile (INI) file as the Windows profile functions see them: which lines are
// section headers, which are keys, where a key's value starts. Shared by the Linux profile
// layer and by corvane-sim's explanation of a settings file, so both read a file alike.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace corvane::platform::ini {

inline constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

inline std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Section and key names match without regard to letter case.
inline bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// One line of the file as offsets into its bytes: the text runs from begin to textEnd, the
// line end from textEnd to end. A line ends with CRLF, LF or a lone CR (as in files from old
// Macintosh editors), or with the end of the file.
struct Line {
    size_t begin = 0;
    size_t textEnd = 0;
    size_t end = 0;
};

// The line that starts at POS. A byte-order mark in front of the first line is not part of
// its text, so a header on that line is still seen.
inline Line lineAt(std::string_view bytes, size_t pos) {
    Line line;
    line.begin = (pos == 0 && bytes.starts_with(utf8Mark)) ? utf8Mark.size() : pos;
    size_t lineEnd = bytes.find_first_of("\r\n", line.begin);
    if (lineEnd == std::string_view::npos) {
        line.textEnd = line.end = bytes.size();
    } else {
        line.textEnd = lineEnd;
        line.end = bytes.substr(lineEnd, 2) == "\r\n" ? lineEnd + 2 : lineEnd + 1;
    }
    return line;
}

enum class LineKind { other, header, key };

struct Entry {
    LineKind kind = LineKind::other;
    std::string_view name;  // section or key name, blanks trimmed
    bool hasValue = false;  // for a key line: whether it has '=' and so a value
    size_t valueBegin = 0;  // for a key line with a value: offset of the first byte after '='
};

// Blank lines and comments (';' first) are neither headers nor keys. Any other line in a
// section is a key: a line without '=' names a key that has no value, which reads as a missing
// key but is the line a write of that key fills in.
inline Entry classify(std::string_view bytes, const Line& line) {
    std::string_view text = bytes.substr(line.begin, line.textEnd - line.begin);
    std::string_view body = trim(text);
    Entry entry;
    if (body.empty() || body.front() == ';') return entry;
    if (body.front() == '[') {
        // As on the platform, the name ends at the line's last ']'.
        size_t close = body.rfind(']');
        if (close != std::string_view::npos) {
            entry.kind = LineKind::header;
            entry.name = trim(body.substr(1, close - 1));
            return entry;
        }
    }
    entry.kind = LineKind::key;
    size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        entry.name = body;
        return entry;
    }
    entry.name = trim(text.substr(0, equals));
    entry.hasValue = true;
    entry.valueBegin = line.begin + equals + 1;
    return entry;
}

}  // namespace corvane::platform::ini
