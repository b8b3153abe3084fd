// Hostile INI files: arbitrary bytes (binary, zero bytes, no line end, very long lines, up to a
// megabyte of text) as the INI file beside the module and as ./ATS.INI. The module starts up
// and attaches as when it is loaded, optionally Load runs, then Dispose writes the settings
// back. Checked for every input:
//
// - start-up, Load and Dispose do not crash (AddressSanitizer and UndefinedBehaviorSanitizer);
// - reading the written file gives the settings record that Dispose wrote: integers exactly,
//   doubles as their "%f" text reads back, and the text keys as written;
// - every line of the old file that is not a key line of the DATA section survives byte for
//   byte and in order (a last line without line end may gain one);
// - ./ATS.INI is not touched, and no temporary file is left beside the module.
//
// Input: a flags byte (1: no file beside the module, 2: an ./ATS.INI, 4: Load before
// Dispose), two bytes that now and then make the file beside the module its text repeated to
// 64 KiB (0x4B40) or to a megabyte (0x4D42), two bytes for the length of ./ATS.INI, its bytes,
// and the rest as the file beside the module.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "byte_reader.h"
#include "platform/platform.h"
#include "plugin/entry_points.h"
#include "plugin/lifecycle.h"
#include "plugin/module_state.h"
#include "private_folder.h"
#include "settings/settings_record.h"

namespace corvane::fuzzing {
namespace {

namespace fs = std::filesystem;

std::string moduleFolder;  // the module's folder inside it
std::string moduleFile;    // the module file the attach routine derives the INI path from

constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";

constexpr const char* keyNames[] = {"SnEnabled",     "PEnabled",     "PsEnabled",    "EBEnabled",   "LogEnabled",
                                    "PsMaxspeed",    "Speedmeter",   "Psdecelerate", "Pdecelerate", "BarFullGauge",
                                    "BarFullNumber", "SnSpeedTimer", "DIR",          "Margin",      "ATCdisplay",
                                    "West",          "Version",      "OutputLogSn",  "OutputLogP",  "OutputLogPs"};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "\n*** %s\n", what.c_str());
    leavePrivateFolder();
    std::abort();
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) fail("cannot write " + path);
}

// A profile file as a sequence of characters: its bytes, or after a UTF-16 byte-order mark its
// 16-bit code units (an odd last byte kept aside). A UTF-8 mark is not part of the text.
enum class Form { bytes, utf8Marked, utf16Little, utf16Big };

struct Text {
    Form form = Form::bytes;
    bool innerMark = false;  // a UTF-16 text that starts with U+FEFF again: read as a mark too
    std::u16string units;
    std::string oddByte;
};

Text decode(std::string_view file) {
    Text text;
    if (file.starts_with("\xFF\xFE") || file.starts_with("\xFE\xFF")) {
        text.form = file[0] == '\xFF' ? Form::utf16Little : Form::utf16Big;
        file.remove_prefix(2);
        if (file.size() % 2 != 0) {
            text.oddByte = file.back();
            file.remove_suffix(1);
        }
        for (size_t i = 0; i < file.size(); i += 2) {
            const auto first = static_cast<uint8_t>(file[i]);
            const auto second = static_cast<uint8_t>(file[i + 1]);
            text.units +=
                static_cast<char16_t>(text.form == Form::utf16Little ? second << 8 | first : first << 8 | second);
        }
        if (text.units.starts_with(u'\uFEFF')) {
            text.innerMark = true;
            text.units.erase(0, 1);
        }
        return text;
    }
    if (file.starts_with(utf8Mark)) {
        text.form = Form::utf8Marked;
        file.remove_prefix(utf8Mark.size());
    }
    for (char c : file) text.units += static_cast<char16_t>(static_cast<uint8_t>(c));
    return text;
}

std::u16string_view trimBlanks(std::u16string_view s) {
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
    return s;
}

bool sameName(std::u16string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; };
        if (lower(a[i]) != lower(static_cast<char16_t>(static_cast<uint8_t>(b[i])))) return false;
    }
    return true;
}

// A line ends with CRLF, LF or a lone CR, or with the end of the file.
struct Line {
    std::u16string_view all;   // with its line end
    std::u16string_view text;  // without it
};

std::vector<Line> splitLines(std::u16string_view s) {
    std::vector<Line> lines;
    while (!s.empty()) {
        const size_t lineEnd = s.find_first_of(u"\r\n");
        const size_t end = lineEnd == std::u16string_view::npos ? s.size()
                           : s.substr(lineEnd, 2) == u"\r\n"    ? lineEnd + 2
                                                                : lineEnd + 1;
        lines.push_back(Line{s.substr(0, end), s.substr(0, std::min(lineEnd, s.size()))});
        s.remove_prefix(end);
    }
    return lines;
}

// The lines of a profile file, less the key lines of the twenty settings in DATA sections:
// what a write of the settings must leave alone. HASDATA tells whether a DATA header exists.
std::vector<Line> otherLines(std::u16string_view text, bool& hasData) {
    std::vector<Line> kept;
    bool inData = false;
    hasData = false;
    for (const Line& line : splitLines(text)) {
        const std::u16string_view body = trimBlanks(line.text);
        const size_t close = body.rfind(u']');  // a name ends at the last ']'
        if (!body.empty() && body.front() == u'[' && close != std::u16string_view::npos) {
            inData = sameName(trimBlanks(body.substr(1, close - 1)), "DATA");
            hasData = hasData || inData;
        } else if (inData && !body.empty() && body.front() != u';') {
            // Any other line of the section names a key: the text before '=', or all of it.
            const size_t equals = line.text.find(u'=');
            const std::u16string_view name =
                equals == std::u16string_view::npos ? body : trimBlanks(line.text.substr(0, equals));
            bool isKey = false;
            for (const char* key : keyNames) isKey = isKey || sameName(name, key);
            if (isKey) continue;
        }
        kept.push_back(line);
    }
    return kept;
}

void checkOtherLinesSurvive(std::string_view beforeFile, std::string_view afterFile) {
    const Text before = decode(beforeFile);
    const Text after = decode(afterFile);
    if (after.form != before.form || after.innerMark != before.innerMark) {
        fail("the file's form (8-bit, UTF-8 mark, UTF-16) changed");
    }
    if (after.oddByte != before.oddByte) fail("odd last byte of a UTF-16 file lost");
    bool hadData = false, hasData = false;
    const std::vector<Line> old = otherLines(before.units, hadData);
    std::vector<Line> now = otherLines(after.units, hasData);
    if (!hadData) {
        // The section is added as one header line "[DATA]".
        auto header = std::find_if(now.begin(), now.end(), [](const Line& l) { return l.text == u"[DATA]"; });
        if (header == now.end()) fail("no DATA section after Dispose");
        now.erase(header);
    }
    if (old.size() != now.size()) {
        fail("count of other lines changed: " + std::to_string(old.size()) + " -> " + std::to_string(now.size()));
    }
    // A last line without line end may gain one.
    const std::u16string_view units = before.units;
    const bool lastWithoutEnd = !units.empty() && units.back() != u'\n' && units.back() != u'\r';
    for (size_t i = 0; i < old.size(); ++i) {
        const bool last = lastWithoutEnd && old[i].all.data() + old[i].all.size() == units.data() + units.size();
        const bool same = last ? old[i].text == now[i].text : old[i].all == now[i].all;
        if (!same) fail("line " + std::to_string(i) + " of the other lines changed");
    }
}

// A double as it must read back after Dispose: as its "%f" text (six decimals), or exactly
// when that text is too long to come back whole through the 256-byte read buffer or would make
// a positive value 0.
double throughText(double value) {
    char text[1024];
    const int length = std::snprintf(text, sizeof text, "%f", value);
    if (length >= 256) return value;
    const double read = std::strtod(text, nullptr);
    return value > 0.0 && !(read > 0.0) ? value : read;
}

bool sameDouble(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

void checkReadBack(const SettingsRecord& written, const char* path) {
    SettingsRecord again;
    again.transfer(path, SettingsRecord::Direction::reading);
    auto integer = [](const char* name, int32_t want, int32_t got) {
        if (want != got)
            fail(std::string(name) + " reads back as " + std::to_string(got) + ", written " + std::to_string(want));
    };
    auto real = [](const char* name, double want, double got) {
        char message[200];
        std::snprintf(message, sizeof message, "%s reads back as %.17g, written %.17g", name, got, want);
        if (!sameDouble(throughText(want), got)) fail(message);
    };
    integer("SnEnabled", written.SnEnabled, again.SnEnabled);
    integer("PEnabled", written.PEnabled, again.PEnabled);
    integer("PsEnabled", written.PsEnabled, again.PsEnabled);
    integer("EBEnabled", written.EBEnabled, again.EBEnabled);
    integer("LogEnabled", written.LogEnabled, again.LogEnabled);
    integer("PsMaxspeed", written.PsMaxspeed, again.PsMaxspeed);
    integer("Speedmeter", written.Speedmeter, again.Speedmeter);
    real("Psdecelerate", written.Psdecelerate, again.Psdecelerate);
    real("Pdecelerate", written.Pdecelerate, again.Pdecelerate);
    real("BarFullGauge", written.BarFullGauge, again.BarFullGauge);
    integer("BarFullNumber", written.BarFullNumber, again.BarFullNumber);
    integer("SnSpeedTimer", written.SnSpeedTimer, again.SnSpeedTimer);
    integer("DIR", written.DIR, again.DIR);
    integer("Margin", written.Margin, again.Margin);
    integer("ATCdisplay", written.ATCdisplay, again.ATCdisplay);
    integer("West", written.West, again.West);

    const std::pair<const char*, const char*> texts[] = {{"Version", written.Version},
                                                         {"OutputLogSn", written.OutputLogSn},
                                                         {"OutputLogP", written.OutputLogP},
                                                         {"OutputLogPs", written.OutputLogPs}};
    for (const auto& [name, value] : texts) {
        char buffer[256];
        platform::getProfileString("DATA", name, "(missing)", buffer, sizeof buffer, path);
        if (std::strcmp(value, buffer) != 0) fail(std::string(name) + " reads back as " + buffer);
    }
}

void run(ByteReader& in) {
    const uint8_t flags = in.u8();
    const bool besideExists = (flags & 1) == 0;
    const bool atsExists = (flags & 2) != 0;
    const bool load = (flags & 4) != 0;
    // A megabyte takes the profile functions a second or more under the sanitizers (up to
    // 20 s when it is all short lines), so the trigger is a value the mutations do not produce
    // readily.
    const uint16_t sizeClass = in.u16();
    const size_t repeatTo = sizeClass == 0x4D42 ? (1u << 20) : sizeClass == 0x4B40 ? (1u << 16) : 0;
    const std::string atsBytes = in.bytes(in.u16());
    std::string besideBytes = in.rest();
    if (repeatTo > 0 && !besideBytes.empty()) {
        std::string big;
        big.reserve(repeatTo + besideBytes.size());
        while (big.size() < repeatTo) big += besideBytes;
        besideBytes.swap(big);
    }

    char iniPath[modulePathSize];
    if (!iniPathForModule(moduleFile.c_str(), iniPath, sizeof iniPath)) fail("no INI path for the module");
    std::remove(iniPath);
    std::remove("ATS.INI");
    if (besideExists) writeAll(iniPath, besideBytes);
    if (atsExists) writeAll("ATS.INI", atsBytes);

    // Start-up and attach as when the module is loaded, with the module file placed here.
    resetModuleState();
    staticStartup();
    std::memcpy(modulePath, iniPath, sizeof iniPath);
    settings.load(modulePath);
    if (load) Load();
    const SettingsRecord written = [] {
        SettingsRecord r = settings;
        r.clearLogFlags();
        return r;
    }();
    Dispose();

    const std::string after = readAll(iniPath);
    checkOtherLinesSurvive(besideExists ? std::string_view(besideBytes) : std::string_view(), after);
    checkReadBack(written, iniPath);
    if (atsExists && readAll("ATS.INI") != atsBytes) fail("ATS.INI changed");
    if (!atsExists && fs::exists("ATS.INI")) fail("ATS.INI created");
    for (const auto& entry : fs::directory_iterator(moduleFolder)) {
        if (entry.path().filename() != fs::path(iniPath).filename()) fail("stray file " + entry.path().string());
    }
}

}  // namespace
}  // namespace corvane::fuzzing

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace corvane::fuzzing;
    enterPrivateFolder("corvane-ini-fuzz");
    moduleFolder = privateFolder() + "/module";
    moduleFile = moduleFolder + "/Corvane.so";
    std::filesystem::create_directory(moduleFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvane::fuzzing::ByteReader in(data, size);
    corvane::fuzzing::run(in);
    return 0;
}
