// Windows: the kernel's thread, time, folder and file functions, the wide ones for every path
// (platform/wide_win32.h). The writer thread holds no reference to the module: a host that frees
// the module without Dispose unloads it as it would with the recorder off, and the unload ends
// the thread first (endParkedThread).
#include <windows.h>

#include <cstdint>

#include "platform/files_threads.h"
#include "platform/wide_win32.h"

namespace corvane::platform {

namespace {

struct Start {
    ThreadRoutine routine;
    void* argument;
};

Start starts[1];  // the recorder runs one thread at a time

DWORD WINAPI runThread(LPVOID start) {
    Start* s = static_cast<Start*>(start);
    s->routine(s->argument);
    return 0;
}

}  // namespace

bool startThread(Thread& thread, ThreadRoutine routine, void* argument) {
    starts[0] = {routine, argument};
    thread.handle = CreateThread(nullptr, 0, runThread, &starts[0], 0, nullptr);
    return thread.handle != nullptr;
}

void joinThread(Thread& thread) {
    if (thread.handle == nullptr) return;
    WaitForSingleObject(thread.handle, INFINITE);
    CloseHandle(thread.handle);
    thread.handle = nullptr;
}

void parkThisThread() {
    for (;;) Sleep(INFINITE);
}

// Called while the loader unloads the module: a thread that returned would wait for the loader
// to hear of its exit, and the loader waits here. A parked thread holds no lock and waits in
// the kernel, so ending it from outside runs none of its code and notifies no module.
void endParkedThread(Thread& thread) {
    if (thread.handle == nullptr) return;
    TerminateThread(thread.handle, 0);
    joinThread(thread);
}

void sleepMs(uint32_t milliseconds) { Sleep(milliseconds); }

uint32_t steadyMs() { return GetTickCount(); }

LocalTime localTime() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

bool makeFolder(const char* path) {
    wchar_t wide[widePathSize];
    if (!widePath(path, wide)) return false;
    if (CreateDirectoryW(wide, nullptr)) return true;
    const DWORD attributes = GetFileAttributesW(wide);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool listFolder(const char* path, void (*visit)(const char* name, void* context), void* context) {
    wchar_t pattern[widePathSize];
    const int n = widePath(path, pattern) - 1;  // the folder's length
    if (n < 0 || n + 2 >= MAX_PATH) return false;
    pattern[n] = L'\\';
    pattern[n + 1] = L'*';
    pattern[n + 2] = L'\0';
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    do {
        char name[3 * MAX_PATH];
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && utf8Path(entry.cFileName, name, sizeof name)) {
            visit(name, context);
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return true;
}

bool removeFile(const char* path) {
    wchar_t wide[widePathSize];
    return widePath(path, wide) && DeleteFileW(wide) != 0;
}

CreateResult createNewFile(const char* path, AppendFile& file) {
    file.handle = nullptr;
    wchar_t wide[widePathSize];
    if (!widePath(path, wide)) return CreateResult::failed;
    HANDLE h = CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? CreateResult::exists
                                                                           : CreateResult::failed;
    }
    file.handle = h;
    return CreateResult::created;
}

// The file is written in order from its start, so each write goes to its end.
WriteResult appendToFile(AppendFile& file, const char* data, uint32_t size) {
    if (file.handle == nullptr) return WriteResult::failed;
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(file.handle, data, size, &written, nullptr) || written == 0) {
            const DWORD error = GetLastError();
            return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? WriteResult::full
                                                                               : WriteResult::failed;
        }
        data += written;
        size -= written;
    }
    return WriteResult::written;
}

bool truncateFile(AppendFile& file, uint64_t size) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    return file.handle != nullptr && SetFilePointerEx(file.handle, at, nullptr, FILE_BEGIN) &&
           SetEndOfFile(file.handle);
}

void closeFile(AppendFile& file) {
    if (file.handle != nullptr) CloseHandle(file.handle);
    file.handle = nullptr;
}

}  // namespace corvane::platform
