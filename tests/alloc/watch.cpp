/*
 * Counts heap allocations and file opens, stats and access checks made by the arming thread, by
 * defining the C library and C++ allocation entry points in the binary itself so that callers
 * reach these versions first. Each replacement adds to a counter through noteAllocation or
 * noteFileAccess, which count only while the thread-local flag is set, and then hands the call on.
 * Allocation goes to glibc's internal __libc_ functions, or under AddressSanitizer a sanitizer
 * malloc hook does the counting instead. File calls go to the next definition found with
 * dlsym(RTLD_NEXT). Those pointers are resolved during static initialisation, so arm, the watched
 * calls, counts and reset can follow without a look-up in between.
 */
#include "watch.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

// The replacements must be visible outside the binary, whatever the build's default.
#pragma GCC visibility push(default)

#if defined(__SANITIZE_ADDRESS__)
#define CORVANE_WATCH_SANITIZER_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANE_WATCH_SANITIZER_HOOKS 1
#endif
#endif

namespace {

// Plain data, zero before any constructor runs: the hooks may be called that early. Armed per
// thread: only the thread that runs the watched calls counts, not a thread of the module's
// own (the flight recorder's writer) that works beside it.
thread_local bool armed = false;
// Shared by all threads; only a thread whose armed flag is set adds to them, and reset clears them
// for every thread.
long allocations = 0;
long fileAccesses = 0;

void noteAllocation() {
    if (armed) ++allocations;
}

void noteFileAccess() {
    if (armed) ++fileAccesses;
}

// The definition that the replaced function hides, looked up once.
template <typename F>
F next(const char* name) {
    // RTLD_NEXT searches the objects loaded after this one, so it finds the definition this
    // binary's replacement hides; the result is null if no later object defines the name.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

namespace corvane::watch {

void arm() { armed = true; }
void disarm() { armed = false; }
// Returns both totals as they stand; arming and disarming do not clear them, so a test calls reset
// first to count one stretch alone.
Counts counts() { return {allocations, fileAccesses}; }
// Leaves the armed flag as it is, so a thread that is still armed keeps counting from zero.
void reset() {
    allocations = 0;
    fileAccesses = 0;
}

}  // namespace corvane::watch

// ---- Allocation ----

#ifdef CORVANE_WATCH_SANITIZER_HOOKS

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));

namespace {

void onMalloc(const volatile void*, size_t) { noteAllocation(); }
// Frees are not counted, so the free hook does nothing.
void onFree(const volatile void*) {}
// Runs as a namespace-scope initialiser, installing the hooks during static initialisation; the
// result is kept only so that allocationWatch can report it.
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);

}  // namespace

const char* corvane::watch::allocationWatch() {
    // A nonzero result means the sanitizer accepted the hooks.
    return hooksInstalled != 0 ? "the sanitizer's allocation hook" : "nothing (the sanitizer refused the hook)";
}

#else

// glibc's own allocator under its internal names: calling these needs no look-up, which could
// itself allocate.
extern "C" {
// Declared with C linkage and called directly, so the replacements below reach glibc's allocator
// without calling back into themselves.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);

void* malloc(size_t size) noexcept {
    noteAllocation();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept {
    noteAllocation();
    return __libc_calloc(count, size);
}

// Counted on every call, whether the block grows, shrinks or is new.
void* realloc(void* block, size_t size) noexcept {
    noteAllocation();
    return __libc_realloc(block, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept {
    noteAllocation();
    // Passes alignment and size unchanged to glibc's memalign.
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** block, size_t alignment, size_t size) noexcept {
    // Counted before validation, so a call rejected with EINVAL still counts.
    noteAllocation();
    // The alignment must be a multiple of the pointer size and a power of two; with 8-byte
    // pointers, 24 passes the first test (24 % 8 == 0) but fails the second (24 & 23 == 16), 4
    // fails the first, and 16 passes both.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = __libc_memalign(alignment, size);
    // On failure *block is left untouched and the error is returned, not placed in errno.
    if (p == nullptr) return ENOMEM;
    *block = p;
    return 0;
}
}

// operator new would reach malloc anyway; replacing it counts it even where the library's
// version is bypassed. The library's operator delete frees what malloc gave.
namespace {

void* allocateOrThrow(size_t size) {
    noteAllocation();
    // A zero-byte request becomes one byte so that new still returns a usable non-null pointer; a
    // null result throws at once, with no new-handler consulted.
    void* p = __libc_malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void* allocateAlignedOrThrow(size_t size, std::align_val_t alignment) {
    noteAllocation();
    // The enum's value is the alignment in bytes, so it converts straight to memalign's argument.
    void* p = __libc_memalign(static_cast<size_t>(alignment), size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(size_t size) { return allocateOrThrow(size); }
void* operator new[](size_t size) { return allocateOrThrow(size); }
void* operator new(size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow(size, alignment); }
void* operator new[](size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow(size, alignment); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    noteAllocation();
    // The nothrow forms return null on failure instead of throwing.
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    noteAllocation();
    return __libc_malloc(size == 0 ? 1 : size);
}
// Every delete form ignores size and alignment and calls free, which takes blocks from
// __libc_malloc and __libc_memalign alike.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }

const char* corvane::watch::allocationWatch() { return "replaced malloc, calloc, realloc, aligned allocators and new"; }

#endif

// ---- Files ----

namespace {

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);
using Open2Fn = int (*)(const char*, int);
using OpenAt2Fn = int (*)(int, const char*, int);
using CreatFn = int (*)(const char*, mode_t);
using FopenFn = FILE* (*)(const char*, const char*);
using FreopenFn = FILE* (*)(const char*, const char*, FILE*);
using StatFn = int (*)(const char*, struct stat*);
using StatAtFn = int (*)(int, const char*, struct stat*, int);
using AccessFn = int (*)(const char*, int);

// One pointer per replaced file function, each filled by next in its member initialiser when the
// single instance is built.
struct NextFunctions {
    OpenFn open = next<OpenFn>("open");
    OpenFn open64 = next<OpenFn>("open64");
    OpenAtFn openat = next<OpenAtFn>("openat");
    OpenAtFn openat64 = next<OpenAtFn>("openat64");
    // glibc's fortified entry points take no mode argument, so they get their own pointer type.
    Open2Fn open2 = next<Open2Fn>("__open_2");
    Open2Fn open64_2 = next<Open2Fn>("__open64_2");
    OpenAt2Fn openat2 = next<OpenAt2Fn>("__openat_2");
    CreatFn creat = next<CreatFn>("creat");
    FopenFn fopen = next<FopenFn>("fopen");
    FopenFn fopen64 = next<FopenFn>("fopen64");
    FreopenFn freopen = next<FreopenFn>("freopen");
    FreopenFn freopen64 = next<FreopenFn>("freopen64");
    StatFn stat = next<StatFn>("stat");
    StatFn stat64 = next<StatFn>("stat64");
    StatFn lstat = next<StatFn>("lstat");
    StatFn lstat64 = next<StatFn>("lstat64");
    StatAtFn fstatat = next<StatAtFn>("fstatat");
    StatAtFn fstatat64 = next<StatAtFn>("fstatat64");
    AccessFn access = next<AccessFn>("access");
};

// Looked up on first use (a constructor elsewhere may open a file before this file's
// constructors run) and forced at start-up below, so that no look-up happens while armed.
const NextFunctions& nextFunctions() {
    static const NextFunctions functions;
    return functions;
}
// This namespace-scope reference forces the look-ups during static initialisation, before any test
// can arm.
const NextFunctions& lookedUpAtStartUp = nextFunctions();

// The mode argument is there only when the flags create a file.
mode_t modeArgument(int flags, va_list args) {
    // O_TMPFILE spans several bits that include O_DIRECTORY, so it is matched by comparing the
    // masked bits with the whole value; a plain nonzero test would also take O_DIRECTORY alone as
    // creating a file. Otherwise no mode was passed and 0 is forwarded.
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" {

int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);
int __openat_2(int folder, const char* path, int flags);

// Reads the optional mode before forwarding and always passes one on; the callee reads it only
// when the flags create a file.
int open(const char* path, int flags, ...) {
    noteFileAccess();
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return nextFunctions().open(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    noteFileAccess();
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return nextFunctions().open64(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
    noteFileAccess();
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return nextFunctions().openat(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
    noteFileAccess();
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return nextFunctions().openat64(folder, path, flags, mode);
}

int __open_2(const char* path, int flags) {
    noteFileAccess();
    return nextFunctions().open2(path, flags);
}

int __open64_2(const char* path, int flags) {
    noteFileAccess();
    return nextFunctions().open64_2(path, flags);
}

int __openat_2(int folder, const char* path, int flags) {
    noteFileAccess();
    return nextFunctions().openat2(folder, path, flags);
}

int creat(const char* path, mode_t mode) {
    noteFileAccess();
    return nextFunctions().creat(path, mode);
}

FILE* fopen(const char* __restrict path, const char* __restrict mode) {
    noteFileAccess();
    return nextFunctions().fopen(path, mode);
}

FILE* fopen64(const char* __restrict path, const char* __restrict mode) {
    noteFileAccess();
    return nextFunctions().fopen64(path, mode);
}

FILE* freopen(const char* __restrict path, const char* __restrict mode, FILE* __restrict stream) {
    noteFileAccess();
    return nextFunctions().freopen(path, mode, stream);
}

FILE* freopen64(const char* __restrict path, const char* __restrict mode, FILE* __restrict stream) {
    noteFileAccess();
    return nextFunctions().freopen64(path, mode, stream);
}

int stat(const char* __restrict path, struct stat* __restrict info) noexcept {
    noteFileAccess();
    return nextFunctions().stat(path, info);
}

int stat64(const char* __restrict path, struct stat64* __restrict info) noexcept {
    noteFileAccess();
    // The pointer is cast only to fit the shared StatFn type; the function called is still stat64,
    // which fills the caller's struct stat64.
    return nextFunctions().stat64(path, reinterpret_cast<struct stat*>(info));
}

int lstat(const char* __restrict path, struct stat* __restrict info) noexcept {
    noteFileAccess();
    return nextFunctions().lstat(path, info);
}

int lstat64(const char* __restrict path, struct stat64* __restrict info) noexcept {
    noteFileAccess();
    return nextFunctions().lstat64(path, reinterpret_cast<struct stat*>(info));
}

int fstatat(int folder, const char* __restrict path, struct stat* __restrict info, int flags) noexcept {
    noteFileAccess();
    return nextFunctions().fstatat(folder, path, info, flags);
}

int fstatat64(int folder, const char* __restrict path, struct stat64* __restrict info, int flags) noexcept {
    noteFileAccess();
    return nextFunctions().fstatat64(folder, path, reinterpret_cast<struct stat*>(info), flags);
}

// Counted as a file access even though it opens nothing, like the stat family.
int access(const char* path, int how) noexcept {
    noteFileAccess();
    return nextFunctions().access(path, how);
}
}

#pragma GCC visibility pop
