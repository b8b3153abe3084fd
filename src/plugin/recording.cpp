#include "plugin/recording.h"

#include <cstdio>

#include "core/driver_controls.h"
#include "core/file_name.h"
#include "plugin/lifecycle.h"
#include "record/writer.h"

namespace corvane {

bool recordsFolder(char* out, uint32_t size) {
    if (moduleOwnFile[0] == '\0') return false;
    const size_t folderEnd = fileNameStart(moduleOwnFile);
    // A path without a folder: the records folder in the working directory.
    const int n = std::snprintf(out, size, "%.*sCorvane-records", static_cast<int>(folderEnd), moduleOwnFile);
    return n > 0 && static_cast<uint32_t>(n) < size;
}

namespace {

// What Load leaves as it was and Initialize does not reset: the vehicle and the driver's
// handles and doors, as calls.
void recordCarriedControls() {
    using record::Kind;
    const DriverControls& c = controls;
    record::add(Kind::carried);
    if (c.brakeNotches != 0 || c.checkNotch != 0) record::add(Kind::vehicle, c.brakeNotches, c.checkNotch);
    if (c.brakeNotch != 0) record::add(Kind::brake, c.brakeNotch);
    if (c.powerNotch != 0) record::add(Kind::power, c.powerNotch);
    if (c.reverser != 0) record::add(Kind::reverser, c.reverser);
    if (c.doorsClosed != 0) record::add(Kind::doorClose);
}

}  // namespace

void startRecording(const SettingValue (&before)[readableSettingCount]) {
    const bool again = loadedBefore;
    loadedBefore = true;
    if (record::recorder.on) {
        record::add(record::Kind::load, 1);
        return;
    }
    if (settings.Record == 0) return;
    char folder[record::pathSize];
    if (!recordsFolder(folder, sizeof folder)) return;
    SettingValue after[readableSettingCount];
    copyReadableSettings(settings, after);
    const record::StartOptions options{folder, record::defaultMaxFileBytes, record::defaultKeptRecordings, false};
    if (!record::start(options, before, after, settings.unusable)) return;
    record::add(record::Kind::load);
    if (again) recordCarriedControls();
}

}  // namespace corvane
