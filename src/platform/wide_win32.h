// Windows: the module keeps its paths as UTF-8 text and reaches files through the system's wide
// (UTF-16) functions, so that a folder whose name the ANSI code page cannot spell is found as
// well, and no byte of a double-byte character is ever taken for a '\' (in UTF-8 every byte of
// a character outside ASCII is 0x80 or more). The texts inside a profile file (sections, keys,
// values) stay in the ANSI code page, as the ANSI profile functions read and write them.
#pragma once

#include <windows.h>

#include <cstdint>

namespace corvane::platform {

// Room for a path in UTF-16 units: any UTF-8 path the module makes (pathBufferSize bytes, a
// recording's name added) fits.
inline constexpr int widePathSize = 1024;

// PATH (UTF-8) in UTF-16: the number of units written, its ending zero included; 0, with OUT
// empty, when it is not UTF-8 or does not fit.
inline int widePath(const char* path, wchar_t (&out)[widePathSize]) {
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, out, widePathSize);
    if (n <= 0) out[0] = L'\0';
    return n > 0 ? n : 0;
}

// PATH (UTF-16) in UTF-8 into OUT of SIZE bytes; false, with OUT empty, when it does not fit.
inline bool utf8Path(const wchar_t* path, char* out, uint32_t size) {
    if (size == 0) return false;
    if (WideCharToMultiByte(CP_UTF8, 0, path, -1, out, static_cast<int>(size), nullptr, nullptr) > 0) return true;
    out[0] = '\0';
    return false;
}

}  // namespace corvane::platform
