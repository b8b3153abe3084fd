// The operating-system services of the flight recorder: one background thread, the clock, the
// records folder and an append-only file. Only the recorder's writer thread touches the file
// and the folder; the host's thread only starts and joins the thread.
#pragma once

#include <cstdint>

namespace corvane::platform {

// A started thread; zero when none.
struct Thread {
    void* handle;
};

using ThreadRoutine = void (*)(void* argument);

// Starts ROUTINE(ARGUMENT) on a new thread. False when no thread could be started.
bool startThread(Thread& thread, ThreadRoutine routine, void* argument);

// Waits until the thread has returned from its routine, then forgets it.
void joinThread(Thread& thread);

// The calling thread waits for good: a thread that must never run the module's code again,
// because the module is being unloaded, waits here until endParkedThread ends it.
[[noreturn]] void parkThisThread();

// Ends a thread that waits in parkThisThread, without running any more of its code, and forgets
// it. For the module's unload on Windows, where the loader would wait on the thread's own exit
// and the thread on the loader.
void endParkedThread(Thread& thread);

void sleepMs(uint32_t milliseconds);

// A clock that only moves forward, in milliseconds from an arbitrary start (wraps).
uint32_t steadyMs();

struct LocalTime {
    int year, month, day, hour, minute, second;
};

LocalTime localTime();

// What separates a folder from the name after it.
#ifdef _WIN32
inline constexpr char pathSeparator = '\\';
#else
inline constexpr char pathSeparator = '/';
#endif

// Creates the folder unless it exists. True when it exists afterwards.
bool makeFolder(const char* path);

// Calls VISIT with the name of every file in the folder (not its folders), in one listing.
// False when it cannot be listed.
bool listFolder(const char* path, void (*visit)(const char* name, void* context), void* context);

bool removeFile(const char* path);

// An open file written only at its end; null when none.
struct AppendFile {
    void* handle;
};

enum class CreateResult { created, exists, failed };

// Creates a new file for appending; never opens one that exists.
CreateResult createNewFile(const char* path, AppendFile& file);

enum class WriteResult { written, full, failed };

// Writes SIZE bytes at the end of the file and hands them to the operating system, so that they
// survive the end of the host's process. Full when the disk had no room for all of them, failed
// for any other error; a part of them may then have been written.
WriteResult appendToFile(AppendFile& file, const char* data, uint32_t size);

// Cuts the file back to its first SIZE bytes; the next write follows them. False if it could not.
bool truncateFile(AppendFile& file, uint64_t size);

void closeFile(AppendFile& file);

}  // namespace corvane::platform
