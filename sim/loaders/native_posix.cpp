// The platform's own loader on POSIX systems: dlopen and dlsym. A module's writable memory is
// kept as dlopen left it, so that the module can be put back to it (rewind) and run again
// without unloading: unmapping a library costs more than a short script's whole run.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <vector>

#include "module_loader.h"

namespace corvane::sim {

namespace {

// The bytes of one writable stretch of a loaded module, as dlopen left them.
struct Stretch {
    unsigned char* at;
    std::vector<unsigned char> bytes;
};

// Per module loaded by openModule: how many opens it has, and its writable stretches (none
// when it cannot be rewound). The platform's loader gives the same module to a second open of
// it (by path or by file), so it is forgotten only at its last close.
struct Kept {
    int opens = 0;
    std::vector<Stretch> stretches;
};

// Copies module memory byte by byte, unseen by AddressSanitizer: in a sanitizer build the
// module's writable segments hold the poisoned zones it puts around each variable, which are
// the module's and are copied with the rest.
__attribute__((no_sanitize("address"))) void copyBytes(unsigned char* to, const unsigned char* from, size_t size) {
    // Volatile, so that the loop is not turned into a call of memcpy, which is checked.
    volatile unsigned char* out = to;
    const volatile unsigned char* in = from;
    for (size_t i = 0; i < size; ++i) out[i] = in[i];
}

// Never destroyed: a module may be closed by the destructor of another static object, after
// this function's own static would have gone.
std::map<void*, Kept>& kept() {
    static auto* modules = new std::map<void*, Kept>;
    return *modules;
}

struct Search {
    ElfW(Addr) base;
    const char* name;
    std::vector<Stretch>* stretches;
    bool found = false;
    bool rewindable = true;
};

// The module's writable segments, less the part the loader made read-only after relocating
// (whole pages: the start and end of that part are rounded down to a page, as the loader does).
// A module with thread-local storage keeps state outside these segments and is not rewound.
int collectStretches(dl_phdr_info* info, size_t, void* data) {
    auto& search = *static_cast<Search*>(data);
    if (info->dlpi_addr != search.base || std::strcmp(info->dlpi_name, search.name) != 0) return 0;
    search.found = true;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    uintptr_t lockedFrom = 0, lockedTo = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& h = info->dlpi_phdr[i];
        if (h.p_type == PT_TLS) search.rewindable = false;
        if (h.p_type == PT_GNU_RELRO) {
            lockedFrom = (info->dlpi_addr + h.p_vaddr) & ~(page - 1);
            lockedTo = (info->dlpi_addr + h.p_vaddr + h.p_memsz) & ~(page - 1);
        }
    }
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& h = info->dlpi_phdr[i];
        if (h.p_type != PT_LOAD || (h.p_flags & PF_W) == 0) continue;
        uintptr_t from = info->dlpi_addr + h.p_vaddr;
        const uintptr_t to = from + h.p_memsz;
        if (from >= lockedFrom && from < lockedTo) from = lockedTo < to ? lockedTo : to;
        if (from >= to) continue;
        auto* at = reinterpret_cast<unsigned char*>(from);
        Stretch& s = search.stretches->emplace_back(Stretch{at, std::vector<unsigned char>(to - from)});
        copyBytes(s.bytes.data(), at, s.bytes.size());
    }
    return 1;
}

std::vector<Stretch> writableStretches(void* module) {
    std::vector<Stretch> stretches;
    link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return {};
    Search search{map->l_addr, map->l_name, &stretches};
    dl_iterate_phdr(collectStretches, &search);
    if (!search.found || !search.rewindable) return {};
    return stretches;
}

void* openModule(const std::string& path, std::string& error) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : "unknown error";
        return nullptr;
    }
    Kept& k = kept()[module];
    // Opened again while still loaded, it keeps what its first opening left.
    if (k.opens++ == 0) k.stretches = writableStretches(module);
    return module;
}

Proc findExport(void* module, const char* name) { return reinterpret_cast<Proc>(dlsym(module, name)); }

void closeModule(void* module) {
    const auto found = kept().find(module);
    if (found != kept().end() && --found->second.opens == 0) kept().erase(found);
    dlclose(module);
}

bool stillLoaded(const std::string& path) {
    void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (module == nullptr) return false;
    dlclose(module);
    return true;
}

// Only a module opened once can be put back: a second holder expects it as it is.
bool rewind(void* module) {
    const auto found = kept().find(module);
    if (found == kept().end() || found->second.opens != 1 || found->second.stretches.empty()) return false;
    for (const Stretch& s : found->second.stretches) copyBytes(s.at, s.bytes.data(), s.bytes.size());
    return true;
}

}  // namespace

const ModuleLoader nativeLoader{"Corvane.so", openModule, findExport, closeModule, stillLoaded, rewind};

}  // namespace corvane::sim
