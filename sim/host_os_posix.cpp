// POSIX services: dlopen/dlsym, /proc/self/exe and mkdtemp.
#include "host_os.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace corvane::sim::os {

void* openLibrary(const std::string& path, std::string& error) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : "unknown error";
    }
    return library;
}

Proc findExport(void* library, const char* name) { return reinterpret_cast<Proc>(dlsym(library, name)); }

void closeLibrary(void* library) { dlclose(library); }

std::string executablePath() {
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

std::string makeRunFolder(std::string& error) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = (base != nullptr && *base != '\0') ? base : "/tmp";
    pattern += "/corvane-sim-XXXXXX";
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    if (mkdtemp(text.data()) == nullptr) {
        error = std::strerror(errno);
        return {};
    }
    return text.data();
}

const char* defaultModuleName() { return "Corvane.so"; }

void useBinaryOutput() {}

}  // namespace corvane::sim::os
