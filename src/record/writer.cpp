#include "record/writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "record/comment_lines.h"

namespace corvane::record {

namespace {

bool joinPath(char* out, uint32_t size, const char* folder, const char* name) {
    const int n = std::snprintf(out, size, "%s%c%s", folder, platform::pathSeparator, name);
    return n > 0 && static_cast<uint32_t>(n) < size;
}

// A recording's time and suffix as one number that orders recordings by age:
// YYYYMMDDHHMMSS * 100000 + suffix (1 for none, as recordingName writes them).
constexpr uint64_t suffixRange = 100000;

// Corvane-YYYYMMDD-HHMMSS.scn or Corvane-YYYYMMDD-HHMMSS-N.scn, N from 2 without leading zeros
// (the names recordingName writes): its key; 0 for any other name, which is left alone.
uint64_t recordingKey(const char* name) {
    constexpr char pattern[] = "Corvane-########-######";
    uint64_t stamp = 0;
    for (int i = 0; pattern[i] != '\0'; ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (pattern[i] == '#' ? !digit : name[i] != pattern[i]) return 0;
        if (digit) stamp = stamp * 10 + static_cast<uint64_t>(name[i] - '0');
    }
    const char* rest = name + sizeof pattern - 1;
    uint64_t suffix = 1;
    if (*rest == '-') {
        ++rest;
        if (*rest < '1' || *rest > '9') return 0;
        for (suffix = 0; *rest >= '0' && *rest <= '9'; ++rest) {
            suffix = suffix * 10 + static_cast<uint64_t>(*rest - '0');
            if (suffix >= suffixRange) return 0;
        }
        if (suffix < 2) return 0;
    }
    return std::strcmp(rest, ".scn") == 0 ? stamp * suffixRange + suffix : 0;
}

// The name of the recording with KEY; the key holds all of it.
void keyName(char (&out)[64], uint64_t key) {
    const uint64_t stamp = key / suffixRange;
    const auto suffix = static_cast<int>(key % suffixRange);
    char tail[16] = "";
    if (suffix > 1) std::snprintf(tail, sizeof tail, "-%d", suffix);
    std::snprintf(out, sizeof out, "Corvane-%08u-%06u%s.scn", static_cast<unsigned>(stamp / 1000000),
                  static_cast<unsigned>(stamp % 1000000), tail);
}

// The recordings of one listing of the folder, by key, in a block that grows as it fills (the
// writer thread's own, freed when the rotation is done).
struct Listing {
    uint64_t* keys;
    uint32_t count;
    uint32_t capacity;
    bool full;  // no memory for more: the rest is not rotated this time
};

void visitRecording(const char* name, void* context) {
    Listing& list = *static_cast<Listing*>(context);
    const uint64_t key = recordingKey(name);
    if (key == 0 || list.full) return;
    if (list.count == list.capacity) {
        const uint32_t capacity = list.capacity == 0 ? 256 : list.capacity * 2;
        auto* keys = static_cast<uint64_t*>(std::calloc(capacity, sizeof(uint64_t)));
        if (keys == nullptr) {
            list.full = true;
            return;
        }
        if (list.count > 0) std::memcpy(keys, list.keys, list.count * sizeof(uint64_t));
        std::free(list.keys);
        list.keys = keys;
        list.capacity = capacity;
    }
    list.keys[list.count++] = key;
}

// A write failed: the file is cut back to its last whole line and ends with a line that says
// why, when that fits; no more is written.
void stopAfterFailedWrite(WriterJob& job, platform::WriteResult result) {
    job.stopped.store(true, std::memory_order_relaxed);
    job.textLength = 0;
    if (platform::truncateFile(job.file, job.fileBytes)) {
        const char* line = result == platform::WriteResult::full
                               ? (CORVANE_RECORD_STOPS_START "the disk is full.\n")
                               : (CORVANE_RECORD_STOPS_START "the file could not be written.\n");
        const auto length = static_cast<uint32_t>(std::strlen(line));
        if (platform::appendToFile(job.file, line, length) == platform::WriteResult::written) {
            job.fileBytes += length;
        } else {
            platform::truncateFile(job.file, job.fileBytes);
        }
    }
    platform::closeFile(job.file);
}

bool flush(WriterJob& job) {
    if (job.textLength == 0 || job.file.handle == nullptr) return true;
    const platform::WriteResult result = platform::appendToFile(job.file, job.text, job.textLength);
    if (result != platform::WriteResult::written) {
        // A full disk or a lost drive: the recording ends, the drive goes on.
        stopAfterFailedWrite(job, result);
        return false;
    }
    job.fileBytes += job.textLength;
    job.textLength = 0;
    job.lastFlushMs = platform::steadyMs();
    return true;
}
// The file's last line at its size limit, which it states: in MiB when it is a whole number
// of them (256 MiB unless a test asks for less), in bytes otherwise. Written through a double,
// exact far beyond any limit, as the Windows runtime's printf may not know 64-bit formats.
void prepareLimitLine(WriterJob& job) {
    constexpr uint64_t mib = uint64_t{1} << 20;
    const bool wholeMib = job.maxFileBytes % mib == 0;
    Text line(job.limitLine, sizeof job.limitLine);
    line.add(CORVANE_RECORD_STOPS_START "the file reached its size limit of %.0f %s.\n",
             static_cast<double>(wholeMib ? job.maxFileBytes / mib : job.maxFileBytes), wholeMib ? "MiB" : "bytes");
    job.limitLineLength = static_cast<uint32_t>(line.length());
}

// Appends TEXT to the pending text, within the file's size limit; past it, the last line.
void append(WriterJob& job, const char* text, uint32_t length) {
    if (job.limitReached || job.file.handle == nullptr) return;
    if (job.fileBytes + job.textLength + length + job.limitLineLength > job.maxFileBytes) {
        job.limitReached = true;
        job.stopped.store(true, std::memory_order_relaxed);
        text = job.limitLine;
        length = job.limitLineLength;
    }
    if (job.textLength + length > sizeof job.text && !flush(job)) return;
    std::memcpy(job.text + job.textLength, text, length);
    job.textLength += length;
}

// Creates the recording's file and writes its header. A file that cannot hold even its header
// is removed again: nothing is left that replays nothing, or takes the place of a recording.
bool openRecording(WriterJob& job) {
    if (!platform::makeFolder(job.folder)) return false;
    char name[64];
    for (int suffix = 1; suffix < 1000; ++suffix) {
        recordingName(name, sizeof name, job.header.date, suffix);
        if (!joinPath(job.path, sizeof job.path, job.folder, name)) return false;
        const platform::CreateResult result = platform::createNewFile(job.path, job.file);
        if (result == platform::CreateResult::created) break;
        if (result == platform::CreateResult::failed) return false;
    }
    if (job.file.handle == nullptr) return false;
    prepareLimitLine(job);
    Text header(job.text, sizeof job.text);
    formatHeader(job.header, header);
    const auto length = static_cast<uint32_t>(header.length());
    if (platform::appendToFile(job.file, job.text, length) != platform::WriteResult::written) {
        platform::closeFile(job.file);
        platform::removeFile(job.path);
        job.path[0] = '\0';
        return false;
    }
    job.fileBytes = length;
    job.lastFlushMs = platform::steadyMs();
    removeOldRecordings(job.folder, name, job.keptRecordings);
    return true;
}

// Takes what the ring holds; true when the Dispose record was among it.
bool drain(WriterJob& job) {
    bool disposed = false;
    uint32_t n;
    while ((n = job.ring.pop(job.batch, sizeof job.batch / sizeof job.batch[0])) > 0) {
        for (uint32_t i = 0; i < n; ++i) {
            char line[512];
            Text text(line, sizeof line);
            formatRecord(job.batch[i], job.commands, text);
            append(job, line, static_cast<uint32_t>(text.length()));
            disposed = disposed || job.batch[i].kind == Kind::dispose;
        }
    }
    return disposed;
}

}  // namespace

void recordingName(char* out, uint32_t size, const platform::LocalTime& d, int suffix) {
    char tail[16] = "";
    if (suffix > 1) std::snprintf(tail, sizeof tail, "-%d", suffix);
    std::snprintf(out, size, "Corvane-%04d%02d%02d-%02d%02d%02d%s.scn", d.year, d.month, d.day, d.hour, d.minute,
                  d.second, tail);
}

void removeOldRecordings(const char* folder, const char* own, int keep) {
    Listing list{};
    if (platform::listFolder(folder, visitRecording, &list) && list.count > static_cast<uint32_t>(keep)) {
        // Newest first, by a heap: no call into the C library (std::sort would move with memmove).
        const auto newer = [](uint64_t a, uint64_t b) { return a > b; };
        std::make_heap(list.keys, list.keys + list.count, newer);
        std::sort_heap(list.keys, list.keys + list.count, newer);
        // The newest before this recording: the drive before this one, kept even when names from
        // a clock that was ahead outnumber the places.
        const uint64_t ownKey = recordingKey(own);
        uint32_t previous = 0;
        while (previous < list.count && list.keys[previous] >= ownKey) ++previous;
        const auto alwaysKept = [&](uint32_t i) { return list.keys[i] == ownKey || i == previous; };
        int kept = 0;
        for (uint32_t i = 0; i < list.count; ++i) kept += alwaysKept(i) ? 1 : 0;
        for (uint32_t i = 0; i < list.count; ++i) {
            if (alwaysKept(i)) continue;
            if (kept < keep) {
                ++kept;
                continue;
            }
            char name[64];
            char path[pathSize];
            keyName(name, list.keys[i]);
            // One that cannot be removed (read-only, in use) is passed over.
            if (joinPath(path, sizeof path, folder, name)) platform::removeFile(path);
        }
    }
    std::free(list.keys);
}

void runWriter(void* argument) {
    WriterJob& job = *static_cast<WriterJob*>(argument);
    job.running.store(true, std::memory_order_release);
    if (!openRecording(job)) {
        // No folder, no file: nothing is recorded, and the host's thread stops handing records.
        job.stopped.store(true, std::memory_order_relaxed);
        platform::closeFile(job.file);
    }
    for (;;) {
        if (job.park.load(std::memory_order_acquire)) {
            job.parked.store(true, std::memory_order_release);
            platform::parkThisThread();
        }
        if (job.finish.load(std::memory_order_acquire)) return;
        if (job.hold.load(std::memory_order_acquire)) {
            platform::sleepMs(5);
            continue;
        }
        if (drain(job)) return;  // Dispose: nothing follows
        if (job.textLength > 0 && platform::steadyMs() - job.lastFlushMs >= flushIntervalMs) flush(job);
        platform::sleepMs(10);
    }
}

void finishRecording(WriterJob& job) {
    drain(job);
    // The calls dropped since the ring last had room: the host's thread, which dropped them, is
    // the one here, and hands the count on through the ring, empty now, as a frame would have.
    if (const uint32_t lost = job.ring.takeDropped(); lost != 0) {
        job.ring.push(Record{Kind::lost, {static_cast<int32_t>(lost)}});
        drain(job);
    }
    // The last line says the drive ended here; a recording that stopped early already ends with
    // the line that says why, and takes no more.
    static constexpr char last[] = CORVANE_RECORD_DRIVE_ENDS "\n";
    append(job, last, sizeof last - 1);
    flush(job);
    platform::closeFile(job.file);
}

}  // namespace corvane::record
