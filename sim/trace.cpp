#include "trace.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace corvane::sim {

void TraceWriter::header() {
    std::string line = "t,speed,brake,power,reverser,aux";
    for (int k = 0; k < tracePanelCount; ++k) line += ",panel" + std::to_string(k);
    for (int k = 0; k < traceSoundCount; ++k) line += ",sound" + std::to_string(k);
    line += '\n';
    out_.text(line);
}

void TraceWriter::row(int32_t time, float speed, const HandleCommand& command, const int32_t* panel,
                      const int32_t* sound) {
    // 6 + 72 + 25 integers of at most 11 characters and a comma each, and the speed.
    char* p = out_.claim(128 + (6 + tracePanelCount + traceSoundCount) * 12);
    if (std::memcmp(&speed, &lastSpeed_, sizeof speed) != 0) {
        int n = std::snprintf(speedText_, sizeof speedText_, "%.9g", static_cast<double>(speed));
        speedLength_ = n > 0 ? static_cast<size_t>(n) : 0;
        lastSpeed_ = speed;
    }
    p = writeInt(p, time);
    *p++ = ',';
    std::memcpy(p, speedText_, speedLength_);
    p += speedLength_;
    const int32_t fields[4] = {command.brake, command.power, command.reverser, command.auxCommand};
    for (int32_t v : fields) {
        *p++ = ',';
        p = writeInt(p, v);
    }
    for (int k = 0; k < tracePanelCount; ++k) {
        *p++ = ',';
        p = writeInt(p, panel[k]);
    }
    for (int k = 0; k < traceSoundCount; ++k) {
        *p++ = ',';
        p = writeInt(p, sound[k]);
    }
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
    std::ifstream file(path, std::ios::binary);
    if (!file) return {"ini-missing"};
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> texts;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t end = content.find('\n', pos);
        if (end == std::string::npos) end = content.size();
        std::string_view line(content.data() + pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string_view trimmed = trimBlanks(line);
        if (trimmed.empty()) continue;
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
