// What the module makes of its INI files, key by key: the text found, the value it will use and
// why, what Dispose writes back, and warnings in plain words where a line does not do what its
// author probably meant.
//
// The values are exact: they come from the module's own settings record and profile layer,
// compiled into corvane-sim (on Windows the system's profile functions, which the module uses
// there), with the module's own Load checks. Only the line numbers and the notes about lines
// come from corvane-sim's own scan of the file, which follows the same line rules.
#pragma once

#include <string>
#include <vector>

#include "settings/settings_record.h"

namespace corvane::sim {

// An INI file the module reads, in the order it reads them: ./ATS.INI first, then the file
// beside the module, whose keys win and which Dispose writes.
struct IniSource {
    std::string label;  // how messages name it: "Corvane.ini", "ATS.INI"
    std::string path;
};

// Where the value the module uses comes from.
enum class Origin { Default, Read, Replaced, WrittenOnly };

struct KeyExplanation {
    std::string key;   // spelled as the module spells it
    std::string file;  // the file whose line counts; empty when no file has the key
    int line = 0;      // that line's number, 0 without one
    std::string text;  // the text after '=', blanks trimmed ("" without a line)
    std::string used;  // the value the module uses; "-" for the keys it only writes
    Origin origin = Origin::Default;
    std::string why;                    // in a few words: "read", "default (no line)", ...
    std::string writes;                 // the text Dispose writes for the key, "(not written)" for Record
    std::vector<std::string> warnings;  // about FILE's LINE when the key has one
};

// A line that is not one of the module's keys where the module reads them.
struct LineNote {
    std::string file;
    int line;
    std::string text;
};

struct IniExplanation {
    std::vector<std::string> missing;  // labels of the sources that do not exist
    std::vector<KeyExplanation> keys;  // every key of the module, in the module's order
    std::vector<LineNote> notes;       // in file order
    int warningCount() const;
};

// Explains the files as the module would read them at load, the last of SOURCES being the file
// beside the module.
IniExplanation explainIni(const std::vector<IniSource>& sources);

// The settings as the module holds them after Load, read from SOURCES by the module's own code.
SettingsRecord settingsAfterLoad(const std::vector<IniSource>& sources);

// The report of --explain-ini: a table of the keys, the warnings under their key, then the notes.
std::string formatExplanation(const IniExplanation& explanation);

// The same, shorter, for the event log: the keys that a file sets or Load replaces, the warnings
// and notes, and one line for the keys left at their defaults.
std::vector<std::string> explanationEvents(const IniExplanation& explanation);

}  // namespace corvane::sim
