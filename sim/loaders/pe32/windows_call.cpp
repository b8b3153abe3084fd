#include "windows_call.h"

static_assert(sizeof(void*) == 4, "the PE32 loader runs as a 32-bit x86 program");

extern "C" uint32_t corvane_pe32_call(uint32_t function, const void* arguments, uint32_t bytes, uint32_t* popped);

// corvane_pe32_call(FUNCTION, ARGUMENTS, BYTES, POPPED): copies the arguments below a 16-byte
// aligned stack pointer, calls, and measures how far the callee moved ESP. ESI holds the
// complement of the expected EBX as a witness that the callee kept its callee-saved registers;
// if not, POPPED is set to 0xFFFFFFFF.
asm(R"(
    .text
    .globl corvane_pe32_call
    .type corvane_pe32_call, @function
corvane_pe32_call:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    subl $8, %esp
    fnstcw -16(%ebp)
    movw $0x27f, -20(%ebp)
    movl 16(%ebp), %ecx
    movl %esp, %eax
    subl %ecx, %eax
    andl $-16, %eax
    movl %eax, %esp
    movl %esp, %edi
    movl 12(%ebp), %esi
    cld
    rep movsb
    movl %esp, %ebx
    movl %ebx, %esi
    notl %esi
    fldcw -20(%ebp)
    call *8(%ebp)
    fldcw -16(%ebp)
    movl %esp, %ecx
    subl %ebx, %ecx
    notl %esi
    cmpl %esi, %ebx
    je 1f
    movl $-1, %ecx
1:
    movl 20(%ebp), %edx
    movl %ecx, (%edx)
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
    .size corvane_pe32_call, .-corvane_pe32_call
)");

namespace corvane::sim::pe32 {

CallResult callWindows(Address function, const void* arguments, uint32_t bytes) {
    uint32_t popped = 0;
    uint32_t eax = corvane_pe32_call(function, arguments, bytes, &popped);
    CallResult result{eax, popped, popped != 0xFFFFFFFFu};
    if (!result.registersKept) result.popped = 0;
    return result;
}

}  // namespace corvane::sim::pe32

namespace corvane::sim::pe32 {

std::string conventionFault(const char* what, const CallResult& result, uint32_t expectedPop) {
    if (!result.registersKept) return std::string(what) + " did not keep the registers EBX, ESI, EDI and EBP";
    if (result.popped == expectedPop) return {};
    return std::string(what) + " removed " + std::to_string(static_cast<int32_t>(result.popped)) +
           " bytes of arguments from the stack instead of " + std::to_string(expectedPop);
}

}  // namespace corvane::sim::pe32
