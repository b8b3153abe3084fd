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

void sleepMs(uint32_t milliseconds);

// A clock that only moves forward, in milliseconds from an arbitrary start (wraps).
uint32_t steadyMs();

struct LocalTime {
    int year, month, day, hour, minute, second;
};

LocalTime localTime();

// Creates the folder unless it exists. True when it exists afterwards.
bool makeFolder(const char* path);

// Calls VISIT with the name of every file in the folder. False when it cannot be listed.
bool listFolder(const char* path, void (*visit)(const char* name, void* context), void* context);

bool removeFile(const char* path);

// An open file written only at its end; null when none.
struct AppendFile {
    void* handle;
};

enum class CreateResult { created, exists, failed };

// Creates a new file for appending; never opens one that exists.
CreateResult createNewFile(const char* path, AppendFile& file);

// Writes SIZE bytes at the end of the file and hands them to the operating system, so that they
// survive the end of the host's process. False if not all could be written.
bool appendToFile(AppendFile& file, const char* data, uint32_t size);

void closeFile(AppendFile& file);

}  // namespace corvane::platform
