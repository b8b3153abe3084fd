// Windows: the kernel's thread, time, folder and file functions. The writer thread holds a
// reference to the module for as long as it runs, so a host that unloads the module without
// Dispose never pulls the code from under it.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "platform/files_threads.h"

namespace corvane::platform {

namespace {

struct Start {
    ThreadRoutine routine;
    void* argument;
    HMODULE module;
};

Start starts[1];  // the recorder runs one thread at a time

DWORD WINAPI runThread(LPVOID start) {
    Start* s = static_cast<Start*>(start);
    const HMODULE module = s->module;
    s->routine(s->argument);
    if (module != nullptr) FreeLibraryAndExitThread(module, 0);
    return 0;
}

}  // namespace

bool startThread(Thread& thread, ThreadRoutine routine, void* argument) {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&runThread), &module);
    starts[0] = {routine, argument, module};
    thread.handle = CreateThread(nullptr, 0, runThread, &starts[0], 0, nullptr);
    if (thread.handle == nullptr && module != nullptr) FreeLibrary(module);
    return thread.handle != nullptr;
}

void joinThread(Thread& thread) {
    if (thread.handle == nullptr) return;
    WaitForSingleObject(thread.handle, INFINITE);
    CloseHandle(thread.handle);
    thread.handle = nullptr;
}

void sleepMs(uint32_t milliseconds) { Sleep(milliseconds); }

uint32_t steadyMs() { return GetTickCount(); }

LocalTime localTime() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

bool makeFolder(const char* path) {
    if (CreateDirectoryA(path, nullptr)) return true;
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool listFolder(const char* path, void (*visit)(const char* name, void* context), void* context) {
    char pattern[MAX_PATH + 4];
    const int n = std::snprintf(pattern, sizeof pattern, "%s\\*", path);
    if (n <= 0 || n >= MAX_PATH) return false;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) visit(entry.cFileName, context);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return true;
}

bool removeFile(const char* path) { return DeleteFileA(path) != 0; }

CreateResult createNewFile(const char* path, AppendFile& file) {
    HANDLE h =
        CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        file.handle = nullptr;
        const DWORD error = GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? CreateResult::exists
                                                                           : CreateResult::failed;
    }
    file.handle = h;
    return CreateResult::created;
}

bool appendToFile(AppendFile& file, const char* data, uint32_t size) {
    if (file.handle == nullptr) return false;
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(file.handle, data, size, &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

void closeFile(AppendFile& file) {
    if (file.handle != nullptr) CloseHandle(file.handle);
    file.handle = nullptr;
}

}  // namespace corvane::platform
