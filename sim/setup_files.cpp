#include "setup_files.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string_view>

namespace corvane::sim {

namespace {

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool sameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
        if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k]))) {
            return false;
        }
    }
    return true;
}

// Reads the two bar keys of section DATA from the lines of one file over SCALE, the way the
// profile functions read them: names without regard to case and blanks, an integer from its
// leading digits, a real number only when the whole text is one.
void readBarKeys(const IniText& file, double& gauge, int32_t& number) {
    bool inData = false;
    for (const std::string& text : file.lines) {
        std::string_view line = trimBlanks(text);
        if (!line.empty() && line.front() == '[') {
            size_t close = line.find(']');
            inData = close != std::string_view::npos && sameWord(trimBlanks(line.substr(1, close - 1)), "DATA");
            continue;
        }
        size_t equals = line.find('=');
        if (!inData || equals == std::string_view::npos) continue;
        std::string_view key = trimBlanks(line.substr(0, equals));
        std::string value(trimBlanks(line.substr(equals + 1)));
        if (sameWord(key, "BarFullGauge")) {
            char* end = nullptr;
            double v = std::strtod(value.c_str(), &end);
            if (!value.empty() && end != nullptr && *end == '\0') gauge = v;
        } else if (sameWord(key, "BarFullNumber")) {
            long long v = std::strtoll(value.c_str(), nullptr, 10);
            number = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
        }
    }
}

}  // namespace

bool writeIniText(const IniText& file, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : file.lines) out << line << '\n';
    out.flush();
    return static_cast<bool>(out);
}

BarScale barScale(const Script& script) {
    double gauge = 140.0;
    int32_t number = 60;
    readBarKeys(script.atsIni, gauge, number);
    readBarKeys(script.moduleIni, gauge, number);
    BarScale scale;
    if (gauge > 0) scale.fullGauge = gauge;
    if (number > 0) scale.fullNumber = number;
    return scale;
}

}  // namespace corvane::sim
