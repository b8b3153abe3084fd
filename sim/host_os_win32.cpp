// Windows services: GetModuleFileNameA, a folder under the user's temporary folder and the
// system's error messages.
#include "host_os.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <conio.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <vector>

namespace corvane::sim::os {

std::string systemMessage(unsigned long code) {
    char* text = nullptr;
    DWORD n =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = n > 0 && text != nullptr ? std::string(text, n) : "error " + std::to_string(code);
    if (text != nullptr) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    // Messages about a file carry a placeholder for its name.
    for (size_t at = message.find("%1"); at != std::string::npos; at = message.find("%1")) {
        message.replace(at, 2, "the file");
    }
    return message;
}

std::string executablePath() {
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return std::string(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

std::string makeRunFolder(std::string& error) {
    char base[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof base, base);
    if (n == 0 || n > MAX_PATH) {
        error = systemMessage(GetLastError());
        return {};
    }
    DWORD pid = GetCurrentProcessId();
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        std::string path =
            std::string(base) + "corvane-sim-" + std::to_string(pid) + "-" + std::to_string(GetTickCount() + attempt);
        if (CreateDirectoryA(path.c_str(), nullptr)) return path;
        DWORD code = GetLastError();
        if (code != ERROR_ALREADY_EXISTS) {
            error = systemMessage(code);
            return {};
        }
    }
    error = "no free folder name";
    return {};
}

void useBinaryOutput() { _setmode(_fileno(stdout), _O_BINARY); }

// A console window closed or Ctrl+C ends the process without a chance to clean up here; the
// run folder stays in the temporary folder, as Windows leaves other programs' files there.
void removeOnSignal(const std::string&) {}

// A folder is opened for its identity only with the backup flag; no access is asked, so that
// neither the folder nor anyone else's use of it is disturbed.
bool fileIdentity(const std::filesystem::path& path, FileIdentity& identity) {
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (known) {
        identity = {info.dwVolumeSerialNumber,
                    static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
    }
    return known;
}

bool startedInOwnWindow() {
    // Started from a command prompt, the console has two processes: the shell and this one.
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

void waitForKey() { _getch(); }

}  // namespace corvane::sim::os
