// Compares an expected trace or event log with the actual one byte for byte and, when they
// differ, explains the first difference: the line, both texts and, for trace rows, the names
// of the columns that differ. An event log's first line names the module's version and build,
// "(Corvane 2.21 build 27be962)": expected files hold "(Corvane * build *)" there (regen.sh
// writes it so), and that much of the line is not compared, so that neither a commit nor a new
// version rewrites every expected event log.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool readFile(const char* path, std::string& content) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

void maskBuildIdentity(std::string& text) {
    if (text.rfind("module ", 0) != 0) return;
    const size_t lineEnd = text.find('\n');
    const size_t open = text.find(" (Corvane ");
    const size_t close = text.find(')', open);
    if (open == std::string::npos || close == std::string::npos || close > lineEnd) return;
    text.replace(open, close + 1 - open, " (Corvane * build *)");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: trace_diff EXPECTED ACTUAL\n";
        return 2;
    }
    std::string expected, actual;
    if (!readFile(argv[1], expected)) {
        std::cerr << "no expected file " << argv[1] << "\n";
        return 1;
    }
    if (!readFile(argv[2], actual)) {
        std::cerr << "no actual file " << argv[2] << "\n";
        return 1;
    }
    maskBuildIdentity(expected);
    maskBuildIdentity(actual);
    if (expected == actual) return 0;

    std::vector<std::string> want = split(expected, '\n'), got = split(actual, '\n');
    std::vector<std::string> columns = want.empty() ? std::vector<std::string>{} : split(want[0], ',');
    size_t differing = 0, first = 0;
    size_t lines = std::max(want.size(), got.size());
    for (size_t k = 0; k < lines; ++k) {
        const std::string a = k < want.size() ? want[k] : "<no line>";
        const std::string b = k < got.size() ? got[k] : "<no line>";
        if (a == b) continue;
        if (differing++ == 0) first = k;
    }
    const std::string a = first < want.size() ? want[first] : "<no line>";
    const std::string b = first < got.size() ? got[first] : "<no line>";
    std::cerr << "output differs from " << argv[1] << " in " << differing << " line(s); first at line " << first + 1
              << "\n  expected: " << a << "\n  actual:   " << b << "\n";
    if (!a.empty() && a[0] != '#' && !b.empty() && b[0] != '#' && columns.size() > 1) {
        std::vector<std::string> x = split(a, ','), y = split(b, ',');
        std::cerr << "  columns:";
        int shown = 0;
        for (size_t c = 0; c < std::max(x.size(), y.size()) && shown < 12; ++c) {
            std::string u = c < x.size() ? x[c] : "-", v = c < y.size() ? y[c] : "-";
            if (u == v) continue;
            std::cerr << " " << (c < columns.size() ? columns[c] : "column " + std::to_string(c + 1)) << " " << u
                      << " -> " << v << ";";
            ++shown;
        }
        std::cerr << "\n";
    }
    std::cerr << "  (actual output: " << argv[2] << ")\n";
    return 1;
}
