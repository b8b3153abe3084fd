// The writer thread: turns the ring's records into the recording's text and appends it to the
// file, the only code that touches the file or the records folder. It flushes at least every
// quarter second, drops the folder's oldest recordings beyond the newest few, and stops the
// file at its size limit with a last comment line.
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

    std::atomic<bool> stopped;  // set by the writer: no more records are wanted
    std::atomic<bool> finish;   // set by the host's thread: drain the ring, close and return
    std::atomic<bool> hold;     // tests: the writer takes nothing from the ring while set

    // The writer's own state.
    char path[pathSize];  // the recording's file, once created
    platform::AppendFile file;
    uint64_t fileBytes;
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

// The recording's file name for DATE, with SUFFIX (2, 3, ...) when the plain name exists.
void recordingName(char* out, uint32_t size, const platform::LocalTime& date, int suffix);

// Removes the oldest recordings in FOLDER until at most KEEP are left, never OWN (the file name
// of the recording being written, even when the clock has gone back behind older names).
void removeOldRecordings(const char* folder, const char* own, int keep);

}  // namespace corvane::record
