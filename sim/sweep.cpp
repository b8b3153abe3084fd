/*
 * Reads the --set and --sweep arguments, expands a sweep range into the value texts its runs
 * receive, puts a value in place of each ${NAME} in a script, and lays out the results of a sweep
 * as one table. parseSweep calls sweepValues itself, so a range whose values would print alike is
 * refused before any run starts. sweepTable builds each row from the run's summary and expectation
 * counts through the local text helpers.
 */
#include "sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "script_numbers.h"

namespace corvane::sim {

namespace {

// A name starts with a letter or '_', and digits count only after the first character, so "V2"
// passes and "2V" does not.
bool isNameCharacter(char c, bool first) {
    return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (!first && c >= '0' && c <= '9');
}

// Callers here pass only "%.1f", so 92.46 becomes "92.5".
std::string format(const char* pattern, double value) {
    char text[48];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Where the train stood: first after imposed braking, else at the end if it stood there.
std::string standText(const RunSummary& s, std::string& how) {
    // HOW is an out-parameter that fills the "when" column, and the return value fills "stood at
    // m".
    if (s.standAfterBraking) {
        how = "after braking";
        return format("%.1f", s.standAfterBrakingM);
    }
    // Only an exact 0.0 end speed counts as standing, so a train still at 0.01 km/h is reported as
    // moving, with "-" as its position.
    if (s.endSpeedKmh == 0.0) {
        how = "at the end";
        return format("%.1f", s.endPositionM);
    }
    how = "moving, at " + format("%.1f", s.endPositionM) + " m";
    return "-";
}

std::string brakingText(const RunSummary& s) {
    // The combined case is tested first, because either single test would otherwise hide the other
    // flag.
    if (s.emergency && s.service) return "emergency, service";
    if (s.emergency) return "emergency";
    if (s.service) return "service";
    return "none";
}

std::string expectText(const RunResult& r) {
    const Diagnostics& d = r.diagnostics;
    // "-" when the script checked nothing; 5 checked with 1 failed gives "FAILED, passed 4 of 5",
    // and 5 with none failed gives "passed 5 of 5".
    if (d.checkedExpectations == 0) return "-";
    std::string counts =
        std::to_string(d.checkedExpectations - d.failedExpectations) + " of " + std::to_string(d.checkedExpectations);
    return (d.failedExpectations == 0 ? "passed " : "FAILED, passed ") + counts;
}

}  // namespace

bool parseScriptValue(std::string_view text, ScriptValue& value, std::string& error) {
    const size_t equals = text.find('=');
    value.name = std::string(text.substr(0, equals));
    // The '=' must be neither the first nor the last character, so "V=", "=120" and "V" all fail;
    // the VALUE is kept as text and is not checked to be a number here.
    bool named = equals != std::string_view::npos && equals > 0 && equals + 1 < text.size();
    for (size_t k = 0; named && k < value.name.size(); ++k) named = isNameCharacter(value.name[k], k == 0);
    if (!named) {
        error = "--set " + std::string(text) + ": not NAME=VALUE with a NAME of letters, digits and _ (--set V=120)";
        return false;
    }
    value.value = std::string(text.substr(equals + 1));
    return true;
}

bool parseSweep(std::string_view text, SweepRange& range, std::string& error) {
    const std::string usage = " (--sweep NAME=FROM:TO:STEP, as in --sweep V=60:120:10)";
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0) {
        error = "--sweep " + std::string(text) + ": no NAME=" + usage;
        return false;
    }
    range.name = std::string(text.substr(0, equals));
    for (size_t k = 0; k < range.name.size(); ++k) {
        if (!isNameCharacter(range.name[k], k == 0)) {
            error = "--sweep: the name " + range.name + " is not letters, digits and _" + usage;
            return false;
        }
    }
    std::string_view rest = text.substr(equals + 1);
    double* parts[] = {&range.from, &range.to, &range.step};
    for (size_t k = 0; k < 3; ++k) {
        // FROM and TO each end at the next colon, while STEP takes everything left, so
        // "V=60:120:10:5" hands "10:5" to parseReal as STEP.
        const size_t colon = k < 2 ? rest.find(':') : rest.size();
        if (colon == std::string_view::npos || !parseReal(rest.substr(0, colon), *parts[k])) {
            error = "--sweep " + std::string(text) + ": FROM, TO and STEP must be numbers" + usage;
            return false;
        }
        rest = colon < rest.size() ? rest.substr(colon + 1) : std::string_view();
    }
    // The negated comparison also refuses a NaN STEP, which step <= 0.0 would let through; TO
    // equal to FROM is allowed and makes one run.
    if (!(range.step > 0.0) || range.to < range.from) {
        error = "--sweep " + std::string(text) + ": STEP must be above 0 and TO not below FROM" + usage;
        return false;
    }
    // The quotient counts steps, one fewer than runs: 0:999:1 gives 999 and passes with 1000 runs,
    // while 0:1000:1 gives 1000 and is refused.
    if ((range.to - range.from) / range.step >= maxSweepRuns) {
        error = "--sweep " + std::string(text) + ": more than " + std::to_string(maxSweepRuns) + " runs";
        return false;
    }
    const std::vector<std::string> values = sweepValues(range);
    // Equal neighbours survive only when even 17 significant digits cannot separate them, as with
    // FROM 1e20 and STEP 1, where adding 1 leaves the double unchanged; values[0] always exists
    // because there is at least one value.
    if (std::adjacent_find(values.begin(), values.end()) != values.end()) {
        error = "--sweep " + std::string(text) + ": STEP is finer than a number can tell apart near " + values[0] +
                " (the runs would all get the same value)";
        return false;
    }
    return true;
}

std::vector<std::string> sweepValues(const SweepRange& range) {
    // Each value from FROM, not by adding STEP up, so that 0.1 steps stay 0.3 and not
    // 0.30000000000000004: ten digits, or as many more as it takes to tell the values apart.
    const auto count = static_cast<size_t>(std::floor((range.to - range.from) / range.step + 1e-9)) + 1;
    std::vector<std::string> values;
    // Starts at 10 significant digits and adds one per pass up to 17, which is enough for a double
    // to read back exactly; "%g" drops trailing zeros, so 92.5 stays "92.5", and the last pass is
    // returned even if its values still collide.
    for (int digits = 10; digits <= 17; ++digits) {
        values.clear();
        for (size_t k = 0; k < count; ++k) {
            char text[48];
            std::snprintf(text, sizeof text, "%.*g", digits, range.from + static_cast<double>(k) * range.step);
            values.emplace_back(text);
        }
        if (std::adjacent_find(values.begin(), values.end()) == values.end()) break;
    }
    return values;
}

std::string substitute(std::string_view text, const std::string& name, const std::string& value) {
    const std::string marker = "${" + name + "}";
    std::string out;
    size_t pos = 0;
    // Each search resumes after the marker just replaced, so a VALUE that itself contains ${NAME}
    // is not expanded again.
    for (size_t at; (at = text.find(marker, pos)) != std::string_view::npos; pos = at + marker.size()) {
        out.append(text.substr(pos, at - pos)).append(value);
    }
    out.append(text.substr(pos));
    return out;
}

std::string sweepTable(const std::string& name, const std::vector<SweepRow>& rows) {
    size_t width = name.size();
    // The first column is right-aligned to the longest of NAME and the value texts, so the head
    // line and rows line up.
    for (const SweepRow& row : rows) width = std::max(width, row.value.size());
    const int w = static_cast<int>(width);
    char line[512];
    std::snprintf(line, sizeof line, "%*s  %12s  %-22s  %15s  %-18s  %s\n", w, name.c_str(), "stood at m", "when",
                  "over limit km/h", "braking imposed", "expect");
    std::string table = line;
    for (const SweepRow& row : rows) {
        const RunSummary& s = row.result.summary;
        std::string how;
        const std::string stood = standText(s, how);
        // A run with a message failed outright, and that text takes the place of the expectation
        // counts.
        const bool failed = !row.result.message.empty();
        std::snprintf(line, sizeof line, "%*s  %12s  %-22s  %15.1f  %-18s  %s\n", w, row.value.c_str(), stood.c_str(),
                      how.c_str(), std::max(0.0, s.maxOverLimitKmh), brakingText(s).c_str(),
                      failed ? "run failed (below)" : expectText(row.result).c_str());
        table += line;
    }
    return table;
}

}  // namespace corvane::sim
