// What a run says about its script besides the trace: failed expectations and warnings, each
// as SCRIPT:LINE: message. They go to standard error as they come, unless the caller only
// collects them (--check prints one line per script instead).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host_os.h"

namespace corvane::sim {

struct Diagnostics {
    std::string script;         // the script as the user named it
    bool printFailures = true;  // failed expectations to standard error as they come
    bool strict = false;        // warnings are bad lines (--strict)
    bool printWarnings = true;
    int checkedExpectations = 0;
    int failedExpectations = 0;
    int warnings = 0;
    std::string firstFailure;  // SCRIPT:LINE: message of the first failed expectation
    // The first failed expectations, for a caller that prints them later (--sweep).
    static constexpr size_t keptFailures = 20;
    std::vector<std::string> failures;

    // The whole text, whatever bytes it holds.
    static void printLine(const std::string& text) { os::writeText(stderr, text + "\n"); }

    std::string located(int line, const std::string& message) const {
        return script + ":" + std::to_string(line) + ": " + message;
    }
    void expectationFailed(int line, const std::string& message) {
        std::string text = located(line, message);
        if (failedExpectations++ == 0) firstFailure = text;
        if (printFailures) {
            printLine(text);
        } else if (failures.size() < keptFailures) {
            failures.push_back(text);
        }
    }
    void warning(int line, const std::string& message) {
        ++warnings;
        if (printWarnings) printLine(located(line, "warning: " + message));
    }
};

}  // namespace corvane::sim
