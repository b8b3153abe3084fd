// What a run says about its script besides the trace: failed expectations and warnings, each
// as SCRIPT:LINE: message. They go to standard error as they come, unless the caller only
// collects them (--check prints one line per script instead).
#pragma once

#include <cstdio>
#include <string>

namespace corvane::sim {

struct Diagnostics {
    std::string script;  // the script as the user named it
    bool print = true;   // to standard error as they come
    int failedExpectations = 0;
    int warnings = 0;
    std::string firstFailure;  // SCRIPT:LINE: message of the first failed expectation

    std::string located(int line, const std::string& message) const {
        return script + ":" + std::to_string(line) + ": " + message;
    }
    void expectationFailed(int line, const std::string& message) {
        std::string text = located(line, message);
        if (failedExpectations++ == 0) firstFailure = text;
        if (print) std::fprintf(stderr, "%s\n", text.c_str());
    }
    void warning(int line, const std::string& message) {
        ++warnings;
        if (print) std::fprintf(stderr, "%s\n", located(line, "warning: " + message).c_str());
    }
};

}  // namespace corvane::sim
