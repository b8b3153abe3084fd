// The module loader of corvane-sim-pe32: the module is a 32-bit Windows DLL loaded by the
// PE32 loader (pe_image.h), and its sixteen entry points are reached through bridges with
// the simulator's own signatures that call the DLL's stdcall exports the way the host does:
// records by value on the stack, Elapse's record returned through a hidden pointer that comes
// back in EAX, and the callee removing its arguments. Every call is checked for that; a module
// that breaks it is reported and not called again. One module at a time.
#include <cstring>
#include <memory>
#include <type_traits>

#include "loaders/module_loader.h"
#include "pe_image.h"
#include "plugin/entry_points.h"
#include "windows_call.h"

namespace corvane::sim {

namespace {

using pe32::Address;

std::unique_ptr<pe32::Image> loaded;

// The arguments of a call as the caller pushes them: each in 4-byte stack slots.
struct StackArguments {
    uint8_t bytes[64] = {};
    uint32_t size = 0;

    template <typename T>
    void push(const T& value) {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0 && sizeof(T) <= 48);
        std::memcpy(bytes + size, &value, sizeof value);
        size += sizeof value;
    }
};

uint32_t callExport(const char* name, Address function, const StackArguments& arguments) {
    if (loaded == nullptr) throw sim::ModuleError(std::string("the module's ") + name + " was called after unloading");
    const pe32::CallResult result = pe32::callWindows(function, arguments.bytes, arguments.size);
    const std::string fault = pe32::conventionFault(name, result, arguments.size);
    if (!fault.empty()) {
        loaded->markBroken();
        throw sim::ModuleError("the module broke the calling convention: " + fault);
    }
    return result.eax;
}

// One bridge per entry point (the module's list of them), made from its slot's type.
template <auto Slot>
struct Bridge;

template <typename R, typename... A, R (*EntryPointTable::*Slot)(A...)>
struct Bridge<Slot> {
    static inline const char* name = nullptr;
    static inline Address function = 0;

    static R call(A... arguments) {
        StackArguments stack;
        if constexpr (std::is_void_v<R> || std::is_same_v<R, int32_t>) {
            (stack.push(arguments), ...);
            return static_cast<R>(callExport(name, function, stack));
        } else {
            // A record too large for EDX:EAX: the caller passes where to put it first.
            R result{};
            stack.push(pe32::addressOf(&result));
            (stack.push(arguments), ...);
            if (callExport(name, function, stack) != pe32::addressOf(&result)) {
                loaded->markBroken();
                throw sim::ModuleError(std::string("the module's ") + name +
                                       " did not hand back the address of its result in EAX");
            }
            return result;
        }
    }
};

struct Entry {
    const char* name;
    const char** bridgeName;
    Address* bridgeFunction;
    Proc bridge;
};

template <auto Slot>
Entry entry(const char* name) {
    return {name, &Bridge<Slot>::name, &Bridge<Slot>::function, reinterpret_cast<Proc>(&Bridge<Slot>::call)};
}

#define CORVANE_BRIDGE(name, result, parameters) entry<&EntryPointTable::name>(#name),
const Entry entries[] = {CORVANE_ENTRY_POINTS(CORVANE_BRIDGE)};
#undef CORVANE_BRIDGE

void* openModule(const std::string& path, std::string& error) {
    if (loaded != nullptr) {
        error = "a module is already loaded";
        return nullptr;
    }
    loaded = pe32::Image::load(path, error);
    return loaded.get();
}

Proc findExport(void* library, const char* name) {
    if (library == nullptr || library != loaded.get()) return nullptr;
    for (const Entry& e : entries) {
        if (std::strcmp(e.name, name) != 0) continue;
        const Address function = loaded->exportNamed(name);
        if (function == 0) return nullptr;
        *e.bridgeName = e.name;
        *e.bridgeFunction = function;
        return e.bridge;
    }
    return nullptr;
}

void closeModule(void* library) {
    if (library == loaded.get()) loaded.reset();
}

// The image goes with closeModule.
bool stillLoaded(const std::string&) { return false; }

}  // namespace

const ModuleLoader pe32Loader{"Corvane.dll", openModule, findExport, closeModule, stillLoaded, nullptr};

}  // namespace corvane::sim
