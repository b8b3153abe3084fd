// The flight recorder as the entry points see it. With the setting Record at 1, Load starts a
// recording: the ring and the writer's state are allocated once, the writer thread starts.
// From then on every entry point appends fixed-size records to the ring (no allocation, no
// lock, no file), and Dispose drains the ring, joins the writer and frees what Load took.
#pragma once

#include <cstdint>

#include "core/cab_elements.h"
#include "core/records.h"
#include "record/record.h"
#include "settings/settings_record.h"

namespace corvane::record {

struct WriterJob;

// The host elements a recording follows: those the trace shows, among them every element the
// module reads (panel 52 to 71, sound 23 and 24).
constexpr int recordedPanelCount = PanelElement::used;
constexpr int recordedSoundCount = SoundElement::used;

// Host's thread only. Plain data, zero when the module is loaded.
struct Recorder {
    bool on;         // a recording runs
    WriterJob* job;  // allocated at Load, freed at Dispose
    bool wide;       // the host\'s arrays are compared and copied in 32-byte vectors (AVX2)
    // The elements as the last frame left them, aligned for the comparison in vector blocks.
    alignas(32) int32_t panelLeft[recordedPanelCount];
    alignas(32) int32_t soundLeft[recordedSoundCount];
};

extern Recorder recorder;

struct StartOptions {
    const char* folder;     // the records folder
    uint64_t maxFileBytes;  // the size at which a recording stops
    int keptRecordings;     // the folder keeps this many
    bool holdWriter;        // tests: the writer starts held back
};

// Starts a recording with the settings BEFORE and AFTER Load's replacements and the texts the
// INI files held that were not usable; false when no memory or thread could be had (nothing is
// recorded then).
bool start(const StartOptions& options, const SettingValue (&before)[readableSettingCount],
           const SettingValue (&after)[readableSettingCount], const UnusableText (&unusable)[readableSettingCount]);

// Dispose: the last records, then the writer drains the ring, closes the file and returns.
void stop();

// The module is unloaded without Dispose: what the ring holds is written, with the count of
// calls dropped since it last had room, and a last line that says so; the file is closed.
void abandon();

// The same, while the platform's loader unloads the module (Windows), which waits on no thread:
// the writer thread parks between two writes and is ended there, and this thread finishes the
// file.
void abandonAtUnload();

// Tests: holds the writer back, or lets it go on.
void holdWriter(bool hold);

// The recording's file ("" before the writer has created it).
const char* recordingPath();

// The simulator, between two calls: returns once the ring has room for every record one call
// can add, or at once when nothing is recorded (no recording, a writer that stopped or is held
// back). The host's frames never come here.
void waitForRoom();

void add(Kind kind, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0);

// Elapse, while a recording runs (recorder.on): the host elements that changed since the
// module left them, before the frame; the frame with its result, after it.
void beforeFrame(const int32_t* panel, const int32_t* sound);
void afterFrame(const VehicleStateRecord& state, const HandleCommand& command, const int32_t* panel,
                const int32_t* sound);

}  // namespace corvane::record
