// Windows: the kernel's own functions.
#include "platform/platform.h"

#include <windows.h>

namespace corvane::platform {

extern HMODULE moduleHandle;  // set by the attach notification (plugin/entry_win32.cpp)
HMODULE moduleHandle = nullptr;

bool moduleFilePath(char* buffer, uint32_t size) {
    if (size == 0) return false;
    DWORD n = GetModuleFileNameA(moduleHandle, buffer, size);
    if (n == 0 || n >= size) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}

bool fileExists(const char* path) {
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(path, &data);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    return true;
}

// The platform's profile functions read the file themselves.
ProfileReadBatch::ProfileReadBatch() = default;
ProfileReadBatch::~ProfileReadBatch() = default;

int32_t getProfileInt(const char* section, const char* key, int32_t defaultValue, const char* path) {
    return static_cast<int32_t>(GetPrivateProfileIntA(section, key, defaultValue, path));
}

uint32_t getProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, uint32_t size,
                          const char* path) {
    return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, path);
}

bool writeProfileString(const char* section, const char* key, const char* value, const char* path) {
    return WritePrivateProfileStringA(section, key, value, path) != 0;
}

bool writeProfileStrings(const char* section, const ProfileEntry* entries, uint32_t count, const char* path) {
    bool written = true;
    for (uint32_t i = 0; i < count; ++i) {
        written = writeProfileString(section, entries[i].key, entries[i].value, path) && written;
    }
    return written;
}

}  // namespace corvane::platform
