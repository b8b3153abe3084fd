// Linux: the module's own path through the dynamic loader, and files reached through their folder.
#include "platform/posix_calls.h"  // first: the 64-bit file offsets

#include "platform/platform.h"
#include "platform/posix_paths.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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

    // A library keeps the name it was opened by: as given when absolute, otherwise made
    // absolute against the working directory it was opened in (this is called at attach, before
    // the host can change it), links and all: a module opened through a link finds its INI file
    // and records folder beside the link.
    const char* name = info.dli_fname;
    if (name[0] == '/') return copyPath(name, buffer, size);
    while (name[0] == '.' && name[1] == '/') name += 2;
    if (getcwd(buffer, size) == nullptr) {
        buffer[0] = '\0';
        return false;
    }
    const size_t folder = std::strlen(buffer);
    const size_t length = std::strlen(name);
    if (folder + 1 + length >= size) {
        buffer[0] = '\0';
        return false;
    }
    if (folder > 1) buffer[folder] = '/';
    std::memcpy(buffer + (folder > 1 ? folder + 1 : folder), name, length + 1);
    return true;
}

int openFolderOf(const char* path, const char** name) {
    constexpr int flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    const char* slash = std::strrchr(path, '/');
    *name = slash == nullptr ? path : slash[1] == '\0' ? "." : slash + 1;
    if (slash == nullptr) return posixCalls.open(".", flags, 0);
    if (slash == path) return posixCalls.open("/", flags, 0);
    const size_t length = static_cast<size_t>(slash - path);
    char piece[PATH_MAX];
    if (length < sizeof piece) {
        std::memcpy(piece, path, length);
        piece[length] = '\0';
        return posixCalls.open(piece, flags, 0);
    }
    // From the root, or the working folder, each piece as many whole names as fit one call.
    int folder = posixCalls.open(path[0] == '/' ? "/" : ".", flags, 0);
    size_t at = 0;
    while (folder >= 0) {
        while (at < length && path[at] == '/') ++at;
        if (at == length) break;
        size_t end = length;
        if (end - at >= sizeof piece) {
            end = at + sizeof piece - 1;
            while (end > at && path[end] != '/') --end;
            if (end == at) {  // one name longer than any call takes
                posixCalls.close(folder);
                errno = ENAMETOOLONG;
                return -1;
            }
        }
        std::memcpy(piece, path + at, end - at);
        piece[end - at] = '\0';
        const int next = posixCalls.openat(folder, piece, flags, 0);
        const int error = errno;
        posixCalls.close(folder);
        errno = error;
        folder = next;
        at = end;
    }
    return folder;
}

bool fileExists(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    const char* name = nullptr;
    const int folder = openFolderOf(path, &name);
    if (folder < 0) return false;
    struct stat st {};
    const bool exists = posixCalls.fstatat(folder, name, &st, 0) == 0;
    posixCalls.close(folder);
    return exists;
}

}  // namespace corvane::platform
