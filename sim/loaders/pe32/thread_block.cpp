#include "thread_block.h"

#include <asm/ldt.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>

#include <cstdio>
#include <cstring>

namespace corvane::sim::pe32 {

namespace {

alignas(4096) ThreadBlock block;
alignas(4096) uint8_t processBlock[4096];  // nothing of it is read by the module: all zero
uint32_t tlsBlocks[implicitTlsCount];
bool ready = false;

// The main thread's stack as the kernel (or the emulator) mapped it: the runtime takes the
// stack base as the thread's identity.
void stackBounds(uint32_t& base, uint32_t& limit) {
    int here = 0;
    const auto local = addressOf(&here);
    base = (local | 0xFFFu) + 1;
    limit = base - 0x100000;
    if (FILE* maps = std::fopen("/proc/self/maps", "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, maps) != nullptr) {
            unsigned long from = 0, to = 0;
            if (std::sscanf(line, "%lx-%lx", &from, &to) == 2 && from <= local && local < to) {
                base = static_cast<uint32_t>(to);
                limit = static_cast<uint32_t>(from);
                break;
            }
        }
        std::fclose(maps);
    }
}

}  // namespace

ThreadBlock* threadBlock(std::string& error) {
    if (ready) return &block;
    block.exceptionList = 0xFFFFFFFFu;
    stackBounds(block.stackBase, block.stackLimit);
    block.self = addressOf(&block);
    block.processId = static_cast<uint32_t>(getpid());
    block.threadId = static_cast<uint32_t>(syscall(SYS_gettid));
    block.threadLocalStoragePointer = addressOf(tlsBlocks);
    block.processBlock = addressOf(processBlock);

    // Entry 0 of the local descriptor table: a 4 KB data segment based at the block;
    // selector 0x7 (index 0, local table, privilege 3).
    user_desc segment{};
    segment.entry_number = 0;
    segment.base_addr = block.self;
    segment.limit = sizeof block - 1;
    segment.seg_32bit = 1;
    segment.contents = 0;
    segment.read_exec_only = 0;
    segment.limit_in_pages = 0;
    segment.seg_not_present = 0;
    segment.useable = 1;
    if (syscall(SYS_modify_ldt, 1, &segment, sizeof segment) != 0) {
        error = std::string("cannot set up the thread environment block's segment: ") + std::strerror(errno);
        return nullptr;
    }
    asm volatile("movw %w0, %%fs" : : "r"(0x7) : "memory");
    ready = true;
    return &block;
}

ThreadBlock& currentThread() { return block; }

uint32_t* implicitTlsBlocks() { return tlsBlocks; }

}  // namespace corvane::sim::pe32
