#include "record/writer.h"

#include <cstdio>
#include <cstring>

namespace corvane::record {

namespace {

char separatorOf(const char* folder) { return std::strchr(folder, '\\') != nullptr ? '\\' : '/'; }

bool joinPath(char* out, uint32_t size, const char* folder, const char* name) {
    const int n = std::snprintf(out, size, "%s%c%s", folder, separatorOf(folder), name);
    return n > 0 && static_cast<uint32_t>(n) < size;
}

// Corvane-YYYYMMDD-HHMMSS.scn or Corvane-YYYYMMDD-HHMMSS-N.scn: the stamp's 23 characters and the
// suffix (1 for none); false for any other name.
bool parseRecordingName(const char* name, int& suffix) {
    constexpr char pattern[] = "Corvane-########-######";
    for (int i = 0; pattern[i] != '\0'; ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (pattern[i] == '#' ? !digit : name[i] != pattern[i]) return false;
    }
    const char* rest = name + sizeof pattern - 1;
    suffix = 1;
    if (*rest == '-') {
        suffix = 0;
        ++rest;
        if (*rest < '0' || *rest > '9') return false;
        for (; *rest >= '0' && *rest <= '9'; ++rest) {
            if (suffix > 99999) return false;
            suffix = suffix * 10 + (*rest - '0');
        }
    }
    return std::strcmp(rest, ".scn") == 0;
}

// True when recording A was made before recording B.
bool older(const char* a, int suffixA, const char* b, int suffixB) {
    const int stamp = std::strncmp(a, b, 23);
    return stamp != 0 ? stamp < 0 : suffixA < suffixB;
}

struct Oldest {
    const char* own;  // the recording being written: counted, never removed
    int count;
    int suffix;
    bool found;
    char name[256];
};

void visitRecording(const char* name, void* context) {
    Oldest& oldest = *static_cast<Oldest*>(context);
    int suffix = 0;
    if (std::strlen(name) >= sizeof oldest.name || !parseRecordingName(name, suffix)) return;
    ++oldest.count;
    if (std::strcmp(name, oldest.own) == 0) return;
    if (!oldest.found || older(name, suffix, oldest.name, oldest.suffix)) {
        std::memcpy(oldest.name, name, std::strlen(name) + 1);
        oldest.suffix = suffix;
        oldest.found = true;
    }
}

bool flush(WriterJob& job) {
    if (job.textLength == 0 || job.file.handle == nullptr) return true;
    const bool written = platform::appendToFile(job.file, job.text, job.textLength);
    job.fileBytes += job.textLength;
    job.textLength = 0;
    job.lastFlushMs = platform::steadyMs();
    if (!written) {
        // A full disk or a lost drive: the recording ends, the drive goes on.
        platform::closeFile(job.file);
        job.stopped.store(true, std::memory_order_relaxed);
    }
    return written;
}

// The file's last line at its size limit, which it states: in MiB when it is a whole number
// of them (256 MiB unless a test asks for less), in bytes otherwise. Written through a double,
// exact far beyond any limit, as the Windows runtime's printf may not know 64-bit formats.
void prepareLimitLine(WriterJob& job) {
    constexpr uint64_t mib = uint64_t{1} << 20;
    const bool wholeMib = job.maxFileBytes % mib == 0;
    Text line(job.limitLine, sizeof job.limitLine);
    line.add("# The recording stops here: the file reached its size limit of %.0f %s.\n",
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
    removeOldRecordings(job.folder, name, job.keptRecordings);
    Text header(job.text, sizeof job.text);
    formatHeader(job.header, header);
    job.textLength = static_cast<uint32_t>(header.length());
    return flush(job);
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
    for (;;) {
        Oldest oldest{};
        oldest.own = own;
        if (!platform::listFolder(folder, visitRecording, &oldest) || oldest.count <= keep || !oldest.found) return;
        char path[pathSize];
        if (!joinPath(path, sizeof path, folder, oldest.name) || !platform::removeFile(path)) return;
    }
}

void runWriter(void* argument) {
    WriterJob& job = *static_cast<WriterJob*>(argument);
    if (!openRecording(job)) {
        // No folder, no file: nothing is recorded, and the host's thread stops handing records.
        job.stopped.store(true, std::memory_order_relaxed);
        platform::closeFile(job.file);
    }
    bool disposed = false;
    while (!disposed) {
        const bool finishing = job.finish.load(std::memory_order_acquire);
        if (job.hold.load(std::memory_order_acquire) && !finishing) {
            platform::sleepMs(5);
            continue;
        }
        disposed = drain(job);
        if (disposed || finishing) break;
        if (job.textLength > 0 && platform::steadyMs() - job.lastFlushMs >= flushIntervalMs) flush(job);
        platform::sleepMs(10);
    }
    flush(job);
    platform::closeFile(job.file);
}

}  // namespace corvane::record
