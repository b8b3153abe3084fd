// A bad line of a script, or a script file that cannot be read as it was checked: reported as
// SCRIPT:LINE: message. Below the script reader and what it uses (its source, the recording's
// gaps), so that none of them includes another's users.
#pragma once

#include <stdexcept>
#include <string>

namespace corvane::sim {

struct ScriptError : std::runtime_error {
    int line;
    ScriptError(int lineNumber, const std::string& message) : std::runtime_error(message), line(lineNumber) {}
};

}  // namespace corvane::sim
