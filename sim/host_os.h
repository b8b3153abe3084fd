// The few operating-system services corvane-sim needs that the standard library lacks: the
// command line and file names in UTF-8, the simulator's own file path, a fresh folder for a run
// and its removal on a signal, standard output in binary and on a console. One implementation
// per platform (host_os_posix.cpp, host_os_win32.cpp); loading the module is the loaders'
// (loaders/module_loader.h). Everything else in the simulator is portable.
//
// Every text in the simulator is UTF-8, paths included. On Windows the C library's narrow file
// functions, a std::filesystem::path made of a narrow string and its string() use the ANSI code
// page, which cannot spell every name a folder may have: a path goes to the file system as
// pathOf(text), comes back as textOf(path), and a C stream is opened with openFile.
#pragma once

#include <compare>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::sim::os {

inline std::filesystem::path pathOf(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string textOf(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The program's arguments, ARGV[1] on, in UTF-8 (on Windows taken from the wide command line:
// ARGV there is in the ANSI code page).
std::vector<std::string> arguments(int argc, char** argv);

// std::fopen of the file at PATH.
std::FILE* openFile(const std::string& path, const char* mode);

// Writes TEXT to STREAM, standard output or standard error. On a Windows console it is shown
// as the characters it spells, whatever the console's code page (a character cut between two
// writes is held back until its rest comes); redirected to a file or a pipe, and elsewhere, it
// goes out as UTF-8 bytes. False when it could not be written.
bool writeText(std::FILE* stream, std::string_view text);

// The full path of the running corvane-sim executable; empty if it cannot be had.
std::string executablePath();

// Creates a new, empty folder with a unique name in the system's temporary folder and returns
// its path; empty (with ERROR filled) on failure.
std::string makeRunFolder(std::string& error);

// Makes standard output write "\n" as it is (no text-mode translation).
void useBinaryOutput();

// While a run folder exists: if the process is ended by SIGINT, SIGTERM or SIGHUP, everything in
// FOLDER (the folders below it with their files, such as the recorder's) and FOLDER itself are
// removed before it ends. A reader that closes standard output (| head) is not a signal here:
// SIGPIPE is ignored, the write fails and the run ends normally. An empty FOLDER disarms it.
void removeOnSignal(const std::string& folder);

// What tells one file or folder from another whatever path reaches it (a link, a junction, a
// `..`): the file system's device or volume and the file's number on it.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

// The identity of what PATH names, links followed; false when it cannot be had.
bool fileIdentity(const std::filesystem::path& path, FileIdentity& identity);

// Whether the program was started on its own console window, as a double-click in the file
// manager starts a console program (no shell shares the console): its window closes when it ends.
bool startedInOwnWindow();

// Waits until a key is pressed on the console.
void waitForKey();

#if defined(_WIN32)
// The system's explanation of the error CODE (GetLastError's), without its line end.
std::string systemMessage(unsigned long code);
#endif

}  // namespace corvane::sim::os
