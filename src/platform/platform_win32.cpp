// Windows: the kernel's own functions, the wide ones for every path (platform/wide_win32.h).
#include "platform/platform.h"

#include <windows.h>

#include "platform/wide_win32.h"

namespace corvane::platform {

extern HMODULE moduleHandle;  // set by the attach notification (plugin/entry_win32.cpp)
HMODULE moduleHandle = nullptr;

bool moduleFilePath(char* buffer, uint32_t size) {
    if (size == 0) return false;
    wchar_t path[widePathSize];
    const DWORD n = GetModuleFileNameW(moduleHandle, path, widePathSize);
    if (n == 0 || n >= static_cast<DWORD>(widePathSize) || !utf8Path(path, buffer, size)) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}

bool fileExists(const char* path) {
    wchar_t wide[widePathSize];
    if (!widePath(path, wide)) return false;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(wide, &data);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    return true;
}

// The platform's profile functions read the file themselves.
ProfileReadBatch::ProfileReadBatch() = default;
ProfileReadBatch::~ProfileReadBatch() = default;

namespace {

// What a profile function gets, as the ANSI functions hand it on to the wide ones: the path
// from UTF-8, the section, key and a text (a value or a default) from the ANSI code page, so that
// the file holds the bytes the ANSI functions would read and write. Names are the module's own
// short ASCII names; texts at most the settings' 1024-byte texts.
struct WideCall {
    wchar_t file[widePathSize];
    wchar_t section[64];
    wchar_t key[64];
    wchar_t text[1024];
};

[[gnu::noinline]] bool toWide(WideCall& call, const char* section, const char* key, const char* text,
                              const char* path) {
    return widePath(path, call.file) && MultiByteToWideChar(CP_ACP, 0, section, -1, call.section, 64) > 0 &&
           MultiByteToWideChar(CP_ACP, 0, key, -1, call.key, 64) > 0 &&
           MultiByteToWideChar(CP_ACP, 0, text, -1, call.text, 1024) > 0;
}

}  // namespace

int32_t getProfileInt(const char* section, const char* key, int32_t defaultValue, const char* path) {
    WideCall call;
    if (!toWide(call, section, key, "", path)) return defaultValue;
    return static_cast<int32_t>(GetPrivateProfileIntW(call.section, call.key, defaultValue, call.file));
}

// As the platform's ANSI function does it: the wide text, at most SIZE - 1 characters, then in
// the ANSI code page cut to SIZE - 1 bytes (a double-byte character may then lose its second
// byte, as there). SIZE is at most 1024.
uint32_t getProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, uint32_t size,
                          const char* path) {
    WideCall call;
    wchar_t text[1024];
    if (size == 0 || size > 1024) return 0;
    buffer[0] = '\0';
    if (!toWide(call, section, key, defaultValue, path)) return 0;
    const DWORD n = GetPrivateProfileStringW(call.section, call.key, call.text, text, size, call.file);
    if (n == 0) return 0;
    int length =
        WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(n), buffer, static_cast<int>(size - 1), nullptr, nullptr);
    if (length <= 0) length = static_cast<int>(size - 1);
    buffer[length] = '\0';
    return static_cast<uint32_t>(length);
}

bool writeProfileString(const char* section, const char* key, const char* value, const char* path) {
    WideCall call;
    return toWide(call, section, key, value, path) &&
           WritePrivateProfileStringW(call.section, call.key, call.text, call.file) != 0;
}

bool writeProfileStrings(const char* section, const ProfileEntry* entries, uint32_t count, const char* path) {
    bool written = true;
    for (uint32_t i = 0; i < count; ++i) {
        written = writeProfileString(section, entries[i].key, entries[i].value, path) && written;
    }
    return written;
}

}  // namespace corvane::platform
