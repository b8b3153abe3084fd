// Windows services: the wide command line, GetModuleFileNameW, a folder under the user's
// temporary folder, the system's error messages, and text on the console through
// WriteConsoleW. Every name goes to the system in UTF-16, converted from the simulator's UTF-8.
#include "host_os.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <shellapi.h>

#include <conio.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace corvane::sim::os {

namespace {

std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string utf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

std::string systemMessage(unsigned long code) {
    wchar_t* text = nullptr;
    DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = n > 0 && text != nullptr ? utf8({text, n}) : "error " + std::to_string(code);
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

std::vector<std::string> arguments(int, char**) {
    int count = 0;
    wchar_t** wideArgs = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int k = 1; wideArgs != nullptr && k < count; ++k) args.push_back(utf8(wideArgs[k]));
    if (wideArgs != nullptr) LocalFree(wideArgs);
    return args;
}

std::FILE* openFile(const std::string& path, const char* mode) {
    return _wfopen(wide(path).c_str(), wide(mode).c_str());
}

std::string executablePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return utf8({buffer.data(), n});
        buffer.resize(buffer.size() * 2);
    }
}

std::string makeRunFolder(std::string& error) {
    wchar_t base[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, base);
    if (n == 0 || n > MAX_PATH) {
        error = systemMessage(GetLastError());
        return {};
    }
    DWORD pid = GetCurrentProcessId();
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        std::string path =
            utf8(base) + "corvane-sim-" + std::to_string(pid) + "-" + std::to_string(GetTickCount() + attempt);
        if (CreateDirectoryW(wide(path).c_str(), nullptr)) return path;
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

namespace {

// The length of TEXT's beginning that ends with a whole UTF-8 character: the bytes of one cut
// at the end wait for the next write.
size_t wholeCharacters(std::string_view text) {
    for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? text.size() - back : text.size();
    }
    return text.size();
}

}  // namespace

bool writeText(std::FILE* stream, std::string_view text) {
    const int index = stream == stderr ? 1 : 0;
    // Whether the stream is a console, asked once; the bytes of a cut character held back.
    static int console[2] = {-1, -1};
    static std::string held[2];
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (console[index] < 0) {
        DWORD mode = 0;
        console[index] = handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? 1 : 0;
    }
    if (console[index] == 0) return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    std::fflush(stream);
    std::string& pending = held[index];
    pending.append(text);
    const size_t whole = wholeCharacters(pending);
    const std::wstring characters = wide(std::string_view(pending).substr(0, whole));
    pending.erase(0, whole);
    for (size_t at = 0; at < characters.size();) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(characters.size() - at, 16384));
        if (!WriteConsoleW(handle, characters.data() + at, chunk, &written, nullptr) || written == 0) return false;
        at += written;
    }
    return true;
}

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
