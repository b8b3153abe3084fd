#include "plugin/recording.h"

#include <cstdio>

#include "core/file_name.h"
#include "platform/platform.h"
#include "record/writer.h"

namespace corvane {

bool recordsFolder(char* out, uint32_t size) {
    char file[record::pathSize];
    if (!platform::moduleFilePath(file, sizeof file)) return false;
    const size_t folderEnd = fileNameStart(file);
    // A path without a folder: the records folder in the working directory.
    const int n = std::snprintf(out, size, "%.*sCorvane-records", static_cast<int>(folderEnd), file);
    return n > 0 && static_cast<uint32_t>(n) < size;
}

void startRecording(const SettingValue (&before)[readableSettingCount]) {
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
    if (record::start(options, before, after, settings.unusable)) record::add(record::Kind::load);
}

}  // namespace corvane
