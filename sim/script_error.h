// A bad line of a script, or a script file that cannot be read as it was checked: reported as
// SCRIPT:LINE: message. Below the script reader and what it uses (its source, the recording's
// gaps), so that none of them includes another's users.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace corvane::sim {

struct ScriptError : std::runtime_error {
    int line;
    // The NAME of a ${NAME} the line holds where a number belongs: a sweep script, which is bad
    // only until --sweep or --set gives NAME its value. Empty for any other bad line.
    std::string unfilled;
    ScriptError(int lineNumber, const std::string& message, std::string unfilledName = {})
        : std::runtime_error(message), line(lineNumber), unfilled(std::move(unfilledName)) {}
};

}  // namespace corvane::sim
