// POSIX: threads through pthreads, the folder through opendir, the file through open and write
// (no buffering of the C library between the writer and the kernel). The file calls go through
// the table of posix_calls.h, where tests make them fail.
#include "platform/posix_calls.h"  // first: the 64-bit file offsets

#include <pthread.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "platform/files_threads.h"

namespace corvane::platform {

namespace {

struct Start {
    ThreadRoutine routine;
    void* argument;
};

// The routine and its argument are passed through the thread's own start record, which the
// new thread reads before the starting thread may reuse anything.
void* runThread(void* start) {
    Start* s = static_cast<Start*>(start);
    s->routine(s->argument);
    return nullptr;
}

Start starts[1];  // the recorder runs one thread at a time

}  // namespace

bool startThread(Thread& thread, ThreadRoutine routine, void* argument) {
    starts[0] = {routine, argument};
    pthread_t id;
    if (pthread_create(&id, nullptr, runThread, &starts[0]) != 0) {
        thread.handle = nullptr;
        return false;
    }
    static_assert(sizeof(pthread_t) <= sizeof(void*));
    thread.handle = reinterpret_cast<void*>(id);
    return true;
}

void joinThread(Thread& thread) {
    if (thread.handle == nullptr) return;
    pthread_join(reinterpret_cast<pthread_t>(thread.handle), nullptr);
    thread.handle = nullptr;
}

void parkThisThread() {
    for (;;) pause();
}

// A parked thread holds no lock and waits in the kernel: cancelling it runs none of its code.
void endParkedThread(Thread& thread) {
    if (thread.handle == nullptr) return;
    pthread_cancel(reinterpret_cast<pthread_t>(thread.handle));
    joinThread(thread);
}

void sleepMs(uint32_t milliseconds) {
    timespec t{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

uint32_t steadyMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint32_t>(static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u);
}

LocalTime localTime() {
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

bool makeFolder(const char* path) {
    if (posixCalls.mkdir(path, 0777) == 0) return true;
    struct stat info {};
    return errno == EEXIST && posixCalls.stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool listFolder(const char* path, void (*visit)(const char* name, void* context), void* context) {
    DIR* folder = posixCalls.opendir(path);
    if (folder == nullptr) return false;
    while (const dirent* entry = posixCalls.readdir(folder)) {
        if (entry->d_name[0] != '.' && entry->d_type != DT_DIR) visit(entry->d_name, context);
    }
    posixCalls.closedir(folder);
    return true;
}

bool removeFile(const char* path) { return posixCalls.unlink(path) == 0; }

CreateResult createNewFile(const char* path, AppendFile& file) {
    const int fd = posixCalls.open(path, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        file.handle = nullptr;
        return errno == EEXIST ? CreateResult::exists : CreateResult::failed;
    }
    file.handle = reinterpret_cast<void*>(static_cast<intptr_t>(fd) + 1);  // descriptor 0 is not null
    return CreateResult::created;
}

namespace {
int descriptor(const AppendFile& file) { return static_cast<int>(reinterpret_cast<intptr_t>(file.handle) - 1); }
}  // namespace

WriteResult appendToFile(AppendFile& file, const char* data, uint32_t size) {
    if (file.handle == nullptr) return WriteResult::failed;
    while (size > 0) {
        const ssize_t n = posixCalls.write(descriptor(file), data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 && (errno == ENOSPC || errno == EDQUOT) ? WriteResult::full : WriteResult::failed;
        data += n;
        size -= static_cast<uint32_t>(n);
    }
    return WriteResult::written;
}

bool truncateFile(AppendFile& file, uint64_t size) {
    return file.handle != nullptr && posixCalls.ftruncate(descriptor(file), static_cast<off_t>(size)) == 0;
}

void closeFile(AppendFile& file) {
    if (file.handle != nullptr) posixCalls.close(descriptor(file));
    file.handle = nullptr;
}

}  // namespace corvane::platform
