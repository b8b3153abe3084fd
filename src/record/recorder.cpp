#include "record/recorder.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "record/host_arrays.h"
#include "record/writer.h"

namespace corvane::record {

Recorder recorder;

namespace {

constexpr uint32_t ringCapacity = 8192;  // records: several seconds of frames with changes
constexpr size_t pageSize = 4096;        // the smallest page of the platforms the module runs on

// The job and the ring's slots, in one allocation.
struct Allocation {
    WriterJob job;
    Record slots[ringCapacity];
};

platform::Thread writerThread;

bool wanted() { return recorder.on && !recorder.job->stopped.load(std::memory_order_relaxed); }

void release() {
    recorder.job->~WriterJob();
    std::free(recorder.job);
    recorder = {};
}

}  // namespace

bool start(const StartOptions& options, const SettingValue (&before)[readableSettingCount],
           const SettingValue (&after)[readableSettingCount], const UnusableText (&unusable)[readableSettingCount]) {
    if (recorder.on) return true;
    if (std::strlen(options.folder) >= pathSize) return false;  // never a cut path
    void* memory = std::calloc(1, sizeof(Allocation));
    if (memory == nullptr) return false;
    Allocation* a = new (memory) Allocation;
    // Fresh pages are mapped at their first write: each is written here, at Load, so that no
    // frame waits for one.
    for (size_t at = 0; at < sizeof(Allocation); at += pageSize) static_cast<volatile char*>(memory)[at] = 0;
    WriterJob& job = a->job;
    job.ring.attach(a->slots, ringCapacity);
    job.header.date = platform::localTime();
    std::memcpy(job.header.before, before, sizeof before);
    std::memcpy(job.header.after, after, sizeof after);
    std::memcpy(job.header.unusable, unusable, sizeof unusable);
    std::memcpy(job.folder, options.folder, std::strlen(options.folder) + 1);
    job.maxFileBytes = options.maxFileBytes;
    job.keptRecordings = options.keptRecordings;
    job.hold.store(options.holdWriter, std::memory_order_relaxed);
    job.lastFlushMs = platform::steadyMs();
    recorder.job = &job;
    if (!platform::startThread(writerThread, runWriter, &job)) {
        release();
        return false;
    }
    // Load may wait, the frames may not: the thread is running before the module can be
    // unloaded, so an unload never waits on a thread the loader has yet to start.
    while (!job.running.load(std::memory_order_acquire)) platform::sleepMs(1);
    recorder.wide = wideVectorsAvailable();
    recorder.on = true;
    return true;
}

void stop() {
    if (!recorder.on) return;
    WriterJob& job = *recorder.job;
    // Dispose may wait, the frames may not: room for the last record, unless the writer has
    // stopped or does not come within a few seconds.
    for (int waited = 0; !job.ring.hasRoom() && !job.stopped.load(std::memory_order_relaxed) && waited < 5000;
         ++waited) {
        platform::sleepMs(1);
    }
    add(Kind::dispose);
    abandon();
}

void abandon() {
    if (!recorder.on) return;
    recorder.job->finish.store(true, std::memory_order_release);
    platform::joinThread(writerThread);
    finishRecording(*recorder.job);
    release();
}

void abandonAtUnload() {
    if (!recorder.on) return;
    WriterJob& job = *recorder.job;
    job.park.store(true, std::memory_order_release);
    while (!job.parked.load(std::memory_order_acquire)) platform::sleepMs(1);
    platform::endParkedThread(writerThread);
    finishRecording(job);
    release();
}

void holdWriter(bool hold) {
    if (recorder.job != nullptr) recorder.job->hold.store(hold, std::memory_order_release);
}

const char* recordingPath() { return recorder.job != nullptr ? recorder.job->path : ""; }

void waitForRoom() {
    // A frame adds the most: every followed host element, the frame, and a count of lost records.
    constexpr uint32_t mostOfOneCall = recordedPanelCount + recordedSoundCount + 2;
    while (wanted() && !recorder.job->hold.load(std::memory_order_acquire) &&
           recorder.job->ring.room() < mostOfOneCall) {
        platform::sleepMs(1);
    }
}

void add(Kind kind, int32_t a, int32_t b, int32_t c, int32_t d) {
    if (!wanted()) return;
    recorder.job->ring.push(Record{kind, {a, b, c, d}});
}

void beforeFrame(const int32_t* panel, const int32_t* sound) {
    if (!wanted()) return;  // a recording that stopped costs the frame nothing more
    // Both arrays compared as a whole first; the elements one by one only when something changed.
    if (!hostArraysDiffer(panel, sound, recorder.wide)) return;
    Ring& ring = recorder.job->ring;
    for (int i = 0; i < recordedPanelCount; ++i) {
        if (panel[i] != recorder.panelLeft[i]) ring.push(Record{Kind::panel, {i, panel[i]}});
    }
    for (int i = 0; i < recordedSoundCount; ++i) {
        if (sound[i] != recorder.soundLeft[i]) ring.push(Record{Kind::sound, {i, sound[i]}});
    }
}

// Out of line: inlined into Elapse, its registers cost the frames that do not record a few
// instructions more.
[[gnu::noinline]] void afterFrame(const VehicleStateRecord& state, const HandleCommand& command, const int32_t* panel,
                                  const int32_t* sound) {
    // Only while a recording runs (the caller checks); after the writer stopped, it drops the
    // records it still gets.
    Ring& ring = recorder.job->ring;
    if (Record* r = ring.claim()) {  // written in place: no record built and copied
        *r = Record{
            Kind::frame,
            {state.time, floatBits(state.speed), command.brake, command.power, command.reverser, command.auxCommand}};
        ring.publish();
    }
    keepHostArrays(panel, sound, recorder.wide);
}

}  // namespace corvane::record
