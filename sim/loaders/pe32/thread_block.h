// The Windows thread environment block of the one thread that runs the module. Windows code
// finds it through the FS segment register: the runtime's start-up reads its own address and
// the stack base from it, and the thread's last error and TLS slots live in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "windows_call.h"

namespace corvane::sim::pe32 {

struct ThreadBlock {
    uint32_t exceptionList;  // end of the structured exception handler chain: 0xFFFFFFFF
    uint32_t stackBase;
    uint32_t stackLimit;
    uint32_t subSystemTib;
    uint32_t fiberData;
    uint32_t arbitraryUserPointer;
    uint32_t self;  // the block's own address
    uint32_t environmentPointer;
    uint32_t processId;
    uint32_t threadId;
    uint32_t activeRpcHandle;
    uint32_t threadLocalStoragePointer;  // the implicit TLS blocks of the modules, by TLS index
    uint32_t processBlock;
    uint32_t lastError;
    uint8_t unused1[0xE10 - 0x38];
    uint32_t tlsSlots[64];
    uint8_t unused2[0xF94 - 0xF10];
    uint32_t tlsExpansionSlots;  // 1024 more slots, allocated on first use
    uint8_t unused3[0x1000 - 0xF98];
};
static_assert(offsetof(ThreadBlock, self) == 0x18);
static_assert(offsetof(ThreadBlock, threadLocalStoragePointer) == 0x2C);
static_assert(offsetof(ThreadBlock, lastError) == 0x34);
static_assert(offsetof(ThreadBlock, tlsSlots) == 0xE10);
static_assert(offsetof(ThreadBlock, tlsExpansionSlots) == 0xF94);
static_assert(sizeof(ThreadBlock) == 0x1000);

// The thread's block, set up on first use: FS then selects a segment based at it.
// Returns null (with ERROR filled) if the segment cannot be had.
ThreadBlock* threadBlock(std::string& error);

// The block once set up (the module's code runs only after that).
ThreadBlock& currentThread();

inline void setLastError(uint32_t code) { currentThread().lastError = code; }

// The implicit TLS blocks, indexed by the TLS index the loader gives each module.
constexpr uint32_t implicitTlsCount = 8;
uint32_t* implicitTlsBlocks();

}  // namespace corvane::sim::pe32
