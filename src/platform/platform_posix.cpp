// Linux: the module's own path through the dynamic loader, and file existence through stat.
#include "platform/platform.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

// <link.h> declares the program's dynamic section; a static program has none.
#pragma weak _DYNAMIC

namespace corvane::platform {

namespace {

// Any object defined in this file lies inside the shared object (or executable) that holds
// the module, so the loader can tell which file it came from.
const char moduleAnchor = 0;

bool copyPath(const char* path, char* buffer, uint32_t size) {
    size_t length = std::strlen(path);
    if (length == 0 || length >= size) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, path, length + 1);
    return true;
}

}  // namespace

bool moduleFilePath(char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) return false;
    buffer[0] = '\0';

    // A statically linked program has no dynamic section and no loader's list to ask: the
    // code is then in the program's own file.
    const bool staticProgram = _DYNAMIC == nullptr;

    Dl_info info{};
    link_map* map = nullptr;
    if (!staticProgram && (dladdr1(&moduleAnchor, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
                           info.dli_fname == nullptr)) {
        return false;
    }

    // The main program has no name of its own in the loader's list (it reports argv[0],
    // which may be relative or found on the search path); the kernel knows its real file.
    if (staticProgram || map == nullptr || map->l_name == nullptr || map->l_name[0] == '\0') {
        char exe[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof exe) return false;
        exe[n] = '\0';
        return copyPath(exe, buffer, size);
    }

    // A library keeps the name it was opened by: as given when absolute, made absolute
    // otherwise (it was opened relative to the working directory of that moment).
    if (info.dli_fname[0] == '/') return copyPath(info.dli_fname, buffer, size);
    char* absolute = realpath(info.dli_fname, nullptr);
    if (absolute == nullptr) return false;
    bool ok = copyPath(absolute, buffer, size);
    std::free(absolute);
    return ok;
}

bool fileExists(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    struct stat st {};
    return stat(path, &st) == 0;
}

}  // namespace corvane::platform
