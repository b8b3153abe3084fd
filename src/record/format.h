// The recording's text: a corvane-sim script. The header (comments and Setup lines) once, then
// one or more lines per record.
#pragma once

#include <cstdint>

#include "platform/files_threads.h"
#include "record/record.h"
#include "record/text.h"
#include "settings/settings_record.h"

namespace corvane::record {

// What a recording states before the first call: when it was made, and the settings as the
// module read them, before and after Load replaced unusable values.
struct Header {
    platform::LocalTime date;
    SettingValue before[readableSettingCount];  // as read from the INI files
    SettingValue after[readableSettingCount];   // as Load left them
    UnusableText unusable[readableSettingCount];
};

void formatHeader(const Header& header, Text& out);

// The returned commands of the last frame written, so that `expect` lines follow changes only.
struct CommandState {
    bool known;
    int32_t value[4];  // brake, power, reverser, aux
};

// The lines of one record, ended by a newline each.
void formatRecord(const Record& record, CommandState& commands, Text& out);

}  // namespace corvane::record
