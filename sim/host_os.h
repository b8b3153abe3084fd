// The few operating-system services corvane-sim needs that the standard library lacks: the
// simulator's own file path, a fresh folder for a run and its removal on a signal, binary
// standard output. One implementation per platform (host_os_posix.cpp, host_os_win32.cpp);
// loading the module is the loaders' (loaders/module_loader.h). Everything else in the
// simulator is portable.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <string>

namespace corvane::sim::os {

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
