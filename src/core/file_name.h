// Paths as the module's own file path and the INI paths come: folders end in '/', or on Windows
// in '/' or '\' (elsewhere '\' is an ordinary character of a name).
#pragma once

#include <cstddef>

namespace corvane {

// The index in PATH where its file name starts: just past the last folder separator, or 0.
inline size_t fileNameStart(const char* path) {
    size_t start = 0;
    for (size_t i = 0; path[i] != '\0'; ++i) {
#ifdef _WIN32
        if (path[i] == '\\') start = i + 1;
#endif
        if (path[i] == '/') start = i + 1;
    }
    return start;
}

}  // namespace corvane
