// The writer thread: turns the ring's records into the recording's text and appends it to the
// file, the only code that touches the file or the records folder while a recording runs. It
// flushes at least every quarter second, drops the folder's oldest recordings beyond the newest
// few, and writes whole lines only: at the size limit, or when a write fails, the file ends at
// its last whole line with a last comment line that says why. When the thread has returned (or
// is parked), finishRecording writes what is left on the calling thread, and a last line that
// says the drive ended there: a recording without such a last line was cut.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/files_threads.h"
#include "platform/platform.h"
#include "record/format.h"
#include "record/ring.h"

namespace corvane::record {

constexpr uint64_t defaultMaxFileBytes = uint64_t{256} << 20;
constexpr int defaultKeptRecordings = 20;
constexpr uint32_t flushIntervalMs = 250;
// A recording's path: the module's folder (as long as the platform allows) with the records
// folder and a file name after it.
constexpr uint32_t pathSize = platform::pathBufferSize + 64;
constexpr uint32_t textBufferSize = 64 * 1024;

// Everything the writer thread needs, handed over when it starts; allocated at Load.
struct WriterJob {
    Ring ring;
    Header header;
    char folder[pathSize];
    uint64_t maxFileBytes;
    int keptRecordings;

    std::atomic<bool> running;  // set by the writer when its thread has started
    std::atomic<bool> stopped;  // set by the writer: no more records are wanted
    std::atomic<bool> finish;   // set by the host's thread: return; finishRecording does the rest
    std::atomic<bool> park;     // set by the host's thread at unload: wait in parkThisThread
    std::atomic<bool> parked;   // set by the writer: it waits there, between two writes
    std::atomic<bool> hold;     // tests: the writer takes nothing from the ring while set

    // The writer's own state.
    char path[pathSize];  // the recording's file, once created
    platform::AppendFile file;
    uint64_t fileBytes;  // written whole: the file ends with a complete line there
    uint32_t lastFlushMs;
    bool limitReached;
    char limitLine[96];  // the last line at the size limit, which states the limit
    uint32_t limitLineLength;
    CommandState commands;
    char text[textBufferSize];
    uint32_t textLength;
    Record batch[256];
};

// The writer thread's routine; ARGUMENT is the WriterJob.
void runWriter(void* argument);

// After the writer thread has returned or parked, on the host's thread: writes what the ring
// still holds, the count of calls dropped since it last had room, and the last line, which says
// the drive ended there (after `dispose`, or after the last call of a module unloaded without
// it); then closes the file.
void finishRecording(WriterJob& job);

// The recording's file name for DATE, with SUFFIX (2, 3, ...) when the plain name exists.
void recordingName(char* out, uint32_t size, const platform::LocalTime& date, int suffix);

// Removes the oldest recordings in FOLDER, by the time in their names, until at most KEEP are
// left, in one listing of the folder. OWN (the file name of the recording being written) and
// the newest before it are kept whatever the folder holds, names from a clock that was ahead
// included; a recording that cannot be removed is passed over.
void removeOldRecordings(const char* folder, const char* own, int keep);

}  // namespace corvane::record
