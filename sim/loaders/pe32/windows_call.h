// Calls into a loaded module's code the way a Windows thread calls it, and the conventions of
// the loader's own functions that the module calls back.
#pragma once

#include <cstdint>
#include <string>

// The loader's implementations of the system functions the module imports: KERNEL32's use the
// standard call convention (the callee removes its arguments), msvcrt's the C one. The
// module's code keeps the stack 4-byte aligned only, so each one realigns it on entry.
#define WINAPI __attribute__((stdcall, force_align_arg_pointer))
#define WINCRT __attribute__((cdecl, force_align_arg_pointer))

namespace corvane::sim::pe32 {

// An address in the 32-bit process (the module and the loader share one address space).
using Address = uint32_t;

struct CallResult {
    uint32_t eax;        // the returned value (or the address of a returned record)
    uint32_t popped;     // bytes of arguments the function removed from the stack
    bool registersKept;  // EBX, ESI, EDI and EBP came back unchanged, as the ABI requires
};

// Calls FUNCTION with BYTES of ARGUMENTS laid out on the stack as pushed by the caller (the
// first argument at the lowest address). The stack is 16-byte aligned at the call and the x87
// unit works in the double precision Windows sets for its threads (control word 0x27F: the
// runtime's decimal conversions use the x87 unit); the caller's control word is restored on
// return.
CallResult callWindows(Address function, const void* arguments, uint32_t bytes);

// What a call of WHAT broke of the calling convention, given the bytes its arguments take
// that the callee must remove (0 for the C convention); empty if nothing.
std::string conventionFault(const char* what, const CallResult& result, uint32_t expectedPop);

template <typename T>
Address addressOf(T* pointer) {
    return static_cast<Address>(reinterpret_cast<uintptr_t>(pointer));
}

template <typename T>
T* pointerAt(Address address) {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(address));
}

}  // namespace corvane::sim::pe32
