// The few operating-system services corvane-sim needs that the standard library lacks:
// loading a dynamic library and looking up its exports, the simulator's own file path and a
// fresh folder for a run. One implementation per platform (host_os_posix.cpp,
// host_os_win32.cpp, and pe32/ for the 32-bit Windows DLL on Linux); everything else in the
// simulator is portable.
#pragma once

#include <string>

namespace corvane::sim::os {

// An untyped function pointer; callers cast it to the entry point's real type.
using Proc = void (*)();

// Loads the library at PATH (its start-up and attach routines run). Returns null and fills
// ERROR with the system's explanation when it cannot be loaded.
void* openLibrary(const std::string& path, std::string& error);

// The exported function NAME of LIBRARY, or null if the library does not export it.
Proc findExport(void* library, const char* name);

// Unloads a library opened by openLibrary.
void closeLibrary(void* library);

// Whether the library at PATH is loaded in this process (after closeLibrary: whether it stayed).
bool stillLoaded(const std::string& path);

// The full path of the running corvane-sim executable; empty if it cannot be had.
std::string executablePath();

// Creates a new, empty folder with a unique name in the system's temporary folder and returns
// its path; empty (with ERROR filled) on failure.
std::string makeRunFolder(std::string& error);

// The file name of the module built beside corvane-sim on this platform.
const char* defaultModuleName();

// Makes standard output write "\n" as it is (no text-mode translation).
void useBinaryOutput();

// While a run folder exists: if the process is ended by SIGINT, SIGTERM or SIGHUP, the files in
// FOLDER and FOLDER itself are removed before it ends. A reader that closes standard output
// (| head) is not a signal here: SIGPIPE is ignored, the write fails and the run ends normally.
// An empty FOLDER disarms it.
void removeOnSignal(const std::string& folder);

}  // namespace corvane::sim::os
