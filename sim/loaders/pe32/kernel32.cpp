// KERNEL32: what the module and its static runtime import, as a single-threaded Windows
// process sees it. The profile functions are the project's Linux profile layer (the same code
// the Linux build of the module runs); file names arrive as Windows paths (drive Z: is the
// root), the wide functions' in UTF-16, the ANSI ones' in UTF-8. Threads other than this one
// never exist: locks are counters, and a wait that only another thread could end stops the run.
#include <sys/stat.h>
#include <time.h>

#include <strings.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host_os.h"
#include "pe_image.h"
#include "platform/platform.h"
#include "system_dlls.h"
#include "thread_block.h"

namespace corvane::sim::pe32 {

namespace {

using BOOL = int32_t;
using DWORD = uint32_t;
using HANDLE = uint32_t;
using WCHAR = uint16_t;

constexpr DWORD errorFileNotFound = 2;
constexpr DWORD errorPathNotFound = 3;
constexpr DWORD errorInvalidHandle = 6;
constexpr DWORD errorInvalidParameter = 87;
constexpr DWORD errorInsufficientBuffer = 122;
constexpr DWORD errorModNotFound = 126;
constexpr DWORD errorProcNotFound = 127;
constexpr DWORD errorTooManyPosts = 298;
constexpr DWORD errorInvalidAddress = 487;
constexpr HANDLE invalidHandleValue = 0xFFFFFFFFu;
constexpr DWORD waitObject0 = 0, waitTimeout = 0x102, waitFailed = 0xFFFFFFFFu, infinite = 0xFFFFFFFFu;
constexpr DWORD tlsOutOfIndexes = 0xFFFFFFFFu;
constexpr DWORD tlsSlotCount = 64 + 1024;

// --- handles ------------------------------------------------------------------------------
struct KernelObject {
    enum class Kind { none, search, semaphore } kind = Kind::none;
    int32_t count = 0;
    int32_t maximum = 0;
};
std::vector<KernelObject> objects;

HANDLE newHandle(const KernelObject& object) {
    auto free = std::find_if(objects.begin(), objects.end(),
                             [](const KernelObject& o) { return o.kind == KernelObject::Kind::none; });
    if (free == objects.end()) free = objects.insert(objects.end(), object);
    *free = object;
    return static_cast<HANDLE>((free - objects.begin() + 1) * 4);
}

KernelObject* objectOf(HANDLE handle, KernelObject::Kind kind) {
    const size_t index = handle / 4 - 1;
    if (handle % 4 != 0 || handle == 0 || index >= objects.size() || objects[index].kind != kind) return nullptr;
    return &objects[index];
}

BOOL closeHandle(HANDLE handle, KernelObject::Kind kind) {
    if (KernelObject* o = objectOf(handle, kind)) {
        o->kind = KernelObject::Kind::none;
        return 1;
    }
    setLastError(errorInvalidHandle);
    return 0;
}

// --- modules ------------------------------------------------------------------------------
// Handles of the system DLLs and of the program: distinct addresses that hold no image, so
// GetProcAddress on them looks in the loader's own tables.
alignas(16) const char programModule = 0;
alignas(16) const char kernel32Module = 0;
alignas(16) const char msvcrtModule = 0;

struct SystemModule {
    const char* name;
    const char* handleObject;
};
constexpr SystemModule systemModules[] = {{"kernel32", &kernel32Module}, {"msvcrt", &msvcrtModule}};

std::string narrow(const WCHAR* text) {
    std::string out;
    if (text != nullptr) {
        for (; *text != 0; ++text) out += static_cast<char>(*text < 0x80 ? *text : '?');
    }
    return out;
}

// --- UTF-16 texts -----------------------------------------------------------------------------
using WideText = std::basic_string<WCHAR>;

// Linux paths are bytes, mostly UTF-8, and the module reaches them in UTF-16: UTF-8 both ways,
// and a byte that is not part of a UTF-8 character carried as the lone surrogate U+DC00 + byte,
// which comes back as that byte, so that every Linux path survives the round trip.
WideText utf16Of(std::string_view bytes) {
    WideText out;
    for (size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<uint8_t>(bytes[i]);
        const size_t n = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
        constexpr uint8_t leadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};  // of a lead byte, by length
        uint32_t c = lead & leadBits[n];
        bool whole = n != 0 && i + n <= bytes.size();
        for (size_t k = 1; whole && k < n; ++k) {
            const auto next = static_cast<uint8_t>(bytes[i + k]);
            whole = (next & 0xC0) == 0x80;
            c = c << 6 | (next & 0x3F);
        }
        // Too long a form, a surrogate or beyond U+10FFFF is no character.
        whole = whole && !(n == 3 && (c < 0x800 || (c >= 0xD800 && c < 0xE000))) &&
                !(n == 4 && (c < 0x10000 || c > 0x10FFFF));
        if (!whole) {
            out += static_cast<WCHAR>(0xDC00 | lead);
            ++i;
        } else if (c >= 0x10000) {
            out += static_cast<WCHAR>(0xD800 | (c - 0x10000) >> 10);
            out += static_cast<WCHAR>(0xDC00 | (c & 0x3FF));
            i += n;
        } else {
            out += static_cast<WCHAR>(c);
            i += n;
        }
    }
    return out;
}

std::string utf8Of(const WCHAR* text, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xDC80 && c < 0xDD00) {
            out += static_cast<char>(c & 0xFF);  // a carried byte
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
        } else if (c < 0x10000) {
            out += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                    static_cast<char>(0x80 | (c & 0x3F))};
        } else {
            out += {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
                    static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        }
    }
    return out;
}

size_t lengthOf(const WCHAR* text) {
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

// The ANSI code page here is single-byte with each byte its own code point (Latin-1).
WideText latin1ToWide(std::string_view bytes) {
    WideText out;
    for (char b : bytes) out += static_cast<uint8_t>(b);
    return out;
}

// A wide argument as the ANSI function of the same name takes it: a path in UTF-8, any other
// text in the ANSI code page (a character it lacks becomes '?'); null stays null.
class AnsiArgument {
public:
    AnsiArgument(const WCHAR* text, bool path) : null_(text == nullptr) {
        if (null_) return;
        if (path) {
            text_ = utf8Of(text, lengthOf(text));
        } else {
            for (const WCHAR* c = text; *c != 0; ++c) text_ += static_cast<char>(*c <= 0xFF ? *c : '?');
        }
    }
    const char* get() const { return null_ ? nullptr : text_.c_str(); }

private:
    bool null_;
    std::string text_;
};

AnsiArgument pathArgument(const WCHAR* path) { return AnsiArgument(path, true); }
AnsiArgument textArgument(const WCHAR* text) { return AnsiArgument(text, false); }

HANDLE moduleNamed(const std::string& name) {
    if (Image* image = imageNamed(name)) return image->base();
    const size_t slash = name.find_last_of("\\/");
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    if (file.size() > 4 && strcasecmp(file.c_str() + file.size() - 4, ".dll") == 0) file.resize(file.size() - 4);
    for (const SystemModule& m : systemModules) {
        if (strcasecmp(m.name, file.c_str()) == 0) return addressOf(m.handleObject);
    }
    setLastError(errorModNotFound);
    return 0;
}

// --- profile files ------------------------------------------------------------------------
// The Linux path of a profile file; a bare name means a file in the Windows folder, which
// this process has none of (an empty path: nothing found, nothing written).
std::string profilePath(const char* file) {
    std::string path;
    return linuxPathOf(file, path) ? path : std::string();
}

// --- the functions ------------------------------------------------------------------------

BOOL WINAPI CloseHandle(HANDLE handle) { return closeHandle(handle, KernelObject::Kind::semaphore); }

HANDLE WINAPI CreateSemaphoreW(void*, int32_t initial, int32_t maximum, const WCHAR*) {
    if (maximum <= 0 || initial < 0 || initial > maximum) {
        setLastError(errorInvalidParameter);
        return 0;
    }
    return newHandle({KernelObject::Kind::semaphore, initial, maximum});
}

BOOL WINAPI ReleaseSemaphore(HANDLE handle, int32_t count, int32_t* previous) {
    KernelObject* o = objectOf(handle, KernelObject::Kind::semaphore);
    if (o == nullptr) {
        setLastError(errorInvalidHandle);
        return 0;
    }
    if (count <= 0 || count > o->maximum - o->count) {
        setLastError(errorTooManyPosts);
        return 0;
    }
    if (previous != nullptr) *previous = o->count;
    o->count += count;
    return 1;
}

void WINAPI Sleep(DWORD milliseconds) {
    timespec t{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    KernelObject* o = objectOf(handle, KernelObject::Kind::semaphore);
    if (o == nullptr) {
        setLastError(errorInvalidHandle);
        return waitFailed;
    }
    if (o->count > 0) {
        --o->count;
        return waitObject0;
    }
    if (milliseconds == infinite) {
        endProcess(1, "the module waits for ever on a semaphore that only another thread could release");
    }
    Sleep(milliseconds);
    return waitTimeout;
}

// CRITICAL_SECTION: only its owner and counts matter to one thread.
struct CriticalSection {
    uint32_t debugInfo;
    int32_t lockCount;
    int32_t recursionCount;
    uint32_t owningThread;
    uint32_t lockSemaphore;
    uint32_t spinCount;
};
static_assert(sizeof(CriticalSection) == 24);

void WINAPI InitializeCriticalSection(CriticalSection* section) { *section = CriticalSection{0, -1, 0, 0, 0, 0}; }

void WINAPI DeleteCriticalSection(CriticalSection* section) { *section = CriticalSection{}; }

void WINAPI EnterCriticalSection(CriticalSection* section) {
    const uint32_t self = currentThread().threadId;
    if (section->recursionCount > 0 && section->owningThread != self) {
        endProcess(1, "the module waits for ever on a critical section held by a thread that does not exist");
    }
    ++section->lockCount;
    ++section->recursionCount;
    section->owningThread = self;
}

void WINAPI LeaveCriticalSection(CriticalSection* section) {
    if (section->recursionCount <= 0) return;
    --section->lockCount;
    if (--section->recursionCount == 0) section->owningThread = 0;
}

DWORD WINAPI GetCurrentThreadId() { return currentThread().threadId; }

DWORD WINAPI GetLastError() { return currentThread().lastError; }

void WINAPI SetLastError(DWORD code) { setLastError(code); }

// --- thread-local storage slots -------------------------------------------------------------
std::vector<bool> tlsUsed(tlsSlotCount);

uint32_t* tlsSlot(DWORD index) {
    ThreadBlock& t = currentThread();
    if (index < 64) return &t.tlsSlots[index];
    if (t.tlsExpansionSlots == 0) {
        static uint32_t expansion[tlsSlotCount - 64];
        t.tlsExpansionSlots = addressOf(expansion);
    }
    return pointerAt<uint32_t>(t.tlsExpansionSlots) + (index - 64);
}

DWORD WINAPI TlsAlloc() {
    auto free = std::find(tlsUsed.begin(), tlsUsed.end(), false);
    if (free == tlsUsed.end()) return tlsOutOfIndexes;
    *free = true;
    const auto index = static_cast<DWORD>(free - tlsUsed.begin());
    *tlsSlot(index) = 0;
    return index;
}

BOOL WINAPI TlsFree(DWORD index) {
    if (index >= tlsSlotCount || !tlsUsed[index]) {
        setLastError(errorInvalidParameter);
        return 0;
    }
    tlsUsed[index] = false;
    *tlsSlot(index) = 0;
    return 1;
}

// Succeeds with the last error cleared, as Windows does: callers tell a stored null from a
// failure by it.
uint32_t WINAPI TlsGetValue(DWORD index) {
    if (index >= tlsSlotCount || !tlsUsed[index]) {
        setLastError(errorInvalidParameter);
        return 0;
    }
    setLastError(0);
    return *tlsSlot(index);
}

BOOL WINAPI TlsSetValue(DWORD index, uint32_t value) {
    if (index >= tlsSlotCount || !tlsUsed[index]) {
        setLastError(errorInvalidParameter);
        return 0;
    }
    *tlsSlot(index) = value;
    return 1;
}

// --- memory ---------------------------------------------------------------------------------
struct MemoryBasicInformation {
    uint32_t baseAddress;
    uint32_t allocationBase;
    uint32_t allocationProtect;
    uint32_t regionSize;
    uint32_t state;
    uint32_t protect;
    uint32_t type;
};
static_assert(sizeof(MemoryBasicInformation) == 28);

// Only the module's own image is known page by page: the runtime asks about its sections.
DWORD WINAPI VirtualQuery(uint32_t address, MemoryBasicInformation* info, DWORD length) {
    Image* image = imageContaining(address);
    if (image == nullptr || length < sizeof *info) {
        setLastError(image == nullptr ? errorInvalidAddress : errorInvalidParameter);
        return 0;
    }
    const uint32_t page = address & ~0xFFFu;
    *info = MemoryBasicInformation{page,
                                   image->base(),
                                   0x80 /* PAGE_EXECUTE_WRITECOPY */,
                                   image->regionSize(page),
                                   0x1000 /* MEM_COMMIT */,
                                   image->pageProtection(page),
                                   0x1000000 /* MEM_IMAGE */};
    return sizeof *info;
}

BOOL WINAPI VirtualProtect(uint32_t address, DWORD size, DWORD protection, DWORD* old) {
    Image* image = imageContaining(address);
    if (image == nullptr || old == nullptr) {
        setLastError(image == nullptr ? errorInvalidAddress : errorInvalidParameter);
        return 0;
    }
    *old = image->pageProtection(address);
    if (!image->protect(address, size, protection)) {
        setLastError(errorInvalidParameter);
        return 0;
    }
    return 1;
}

// --- modules ------------------------------------------------------------------------------
HANDLE WINAPI GetModuleHandleA(const char* name) {
    return name == nullptr ? addressOf(&programModule) : moduleNamed(name);
}

HANDLE WINAPI GetModuleHandleW(const WCHAR* name) {
    return name == nullptr ? addressOf(&programModule) : moduleNamed(narrow(name));
}

// The module loads nothing new here: asking for itself or a system DLL gives its handle.
HANDLE WINAPI LoadLibraryA(const char* name) { return name == nullptr ? 0 : moduleNamed(name); }

HANDLE WINAPI LoadLibraryW(const WCHAR* name) { return name == nullptr ? 0 : moduleNamed(narrow(name)); }

BOOL WINAPI FreeLibrary(HANDLE module) {
    if (imageAt(module) != nullptr) return 1;
    for (const SystemModule& m : systemModules) {
        if (module == addressOf(m.handleObject)) return 1;
    }
    setLastError(errorModNotFound);
    return 0;
}

uint32_t WINAPI GetProcAddress(HANDLE module, const char* name) {
    const auto nameAddress = addressOf(name);
    Address found = 0;
    if (Image* image = imageAt(module)) {
        found = nameAddress < 0x10000 ? image->exportByOrdinal(nameAddress) : image->exportNamed(name);
    } else if (nameAddress >= 0x10000) {
        for (const SystemModule& m : systemModules) {
            if (module == addressOf(m.handleObject)) found = systemExport(m.name, name);
        }
    }
    if (found == 0) setLastError(errorProcNotFound);
    return found;
}

// The Windows path of MODULE; false, with the error set, when it is no module.
bool modulePathOf(HANDLE module, std::string& path) {
    if (module == 0 || module == addressOf(&programModule)) {
        path = windowsPathOf(os::executablePath());
    } else if (Image* image = imageAt(module)) {
        path = image->windowsPath();
    } else {
        setLastError(errorModNotFound);
        return false;
    }
    return true;
}

// PATH cut to the buffer and still ended by a zero, the size returned (as since Vista).
template <typename Text>
DWORD copyModuleFileName(const Text& path, typename Text::value_type* buffer, DWORD size) {
    if (size == 0) {
        setLastError(errorInsufficientBuffer);
        return 0;
    }
    const DWORD length = static_cast<DWORD>(std::min<size_t>(path.size(), size - 1));
    std::copy_n(path.data(), length, buffer);
    buffer[length] = 0;
    if (path.size() >= size) {
        setLastError(errorInsufficientBuffer);
        return size;
    }
    return length;
}

DWORD WINAPI GetModuleFileNameA(HANDLE module, char* buffer, DWORD size) {
    std::string path;
    return modulePathOf(module, path) ? copyModuleFileName(path, buffer, size) : 0;
}

// In UTF-16 units.
DWORD WINAPI GetModuleFileNameW(HANDLE module, WCHAR* buffer, DWORD size) {
    std::string path;
    return modulePathOf(module, path) ? copyModuleFileName(utf16Of(path), buffer, size) : 0;
}

// --- files ----------------------------------------------------------------------------------
struct FindData {
    uint32_t attributes;
    uint32_t times[6];  // creation, last access, last write: 100 ns since 1601
    uint32_t sizeHigh;
    uint32_t sizeLow;
    uint32_t reserved[2];
    char fileName[260];
    char alternateFileName[14];
};
static_assert(sizeof(FindData) == 320);

void fileTime(time_t seconds, uint32_t* out) {
    const uint64_t ticks = (static_cast<uint64_t>(seconds) + 11644473600ull) * 10000000ull;
    out[0] = static_cast<uint32_t>(ticks);
    out[1] = static_cast<uint32_t>(ticks >> 32);
}

// The one file of that name (wildcards are taken as plain characters, as no caller here uses
// them); the search then has no further files.
HANDLE WINAPI FindFirstFileA(const char* name, FindData* data) {
    std::string path;
    struct stat st {};
    if (!linuxPathOf(name, path) || stat(path.c_str(), &st) != 0) {
        setLastError(errno == ENOTDIR || path.empty() ? errorPathNotFound : errorFileNotFound);
        return invalidHandleValue;
    }
    *data = FindData{};
    data->attributes = S_ISDIR(st.st_mode) ? 0x10 /* DIRECTORY */ : 0x20 /* ARCHIVE */;
    if ((st.st_mode & S_IWUSR) == 0) data->attributes |= 0x01;  // READONLY
    fileTime(st.st_mtime, &data->times[0]);
    fileTime(st.st_atime, &data->times[2]);
    fileTime(st.st_mtime, &data->times[4]);
    data->sizeHigh = static_cast<uint32_t>(static_cast<uint64_t>(st.st_size) >> 32);
    data->sizeLow = static_cast<uint32_t>(st.st_size);
    const size_t slash = path.find_last_of('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    std::strncpy(data->fileName, file.c_str(), sizeof data->fileName - 1);
    return newHandle({KernelObject::Kind::search, 0, 0});
}

BOOL WINAPI FindClose(HANDLE handle) { return closeHandle(handle, KernelObject::Kind::search); }

struct FindDataW {
    uint32_t attributes;
    uint32_t times[6];
    uint32_t sizeHigh;
    uint32_t sizeLow;
    uint32_t reserved[2];
    WCHAR fileName[260];
    WCHAR alternateFileName[14];
};
static_assert(sizeof(FindDataW) == 592);

HANDLE WINAPI FindFirstFileW(const WCHAR* name, FindDataW* data) {
    FindData found{};
    const HANDLE search = FindFirstFileA(pathArgument(name).get(), &found);
    if (search == invalidHandleValue) return search;
    *data = FindDataW{};
    data->attributes = found.attributes;
    std::copy_n(found.times, 6, data->times);
    data->sizeHigh = found.sizeHigh;
    data->sizeLow = found.sizeLow;
    const WideText file = utf16Of(found.fileName);
    std::copy_n(file.data(), std::min<size_t>(file.size(), std::size(data->fileName) - 1), data->fileName);
    return search;
}

DWORD WINAPI GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer,
                                      DWORD size, const char* file) {
    if (section == nullptr || key == nullptr) {
        // Listing the sections or keys is not provided: an empty list.
        if (buffer != nullptr && size >= 2) buffer[0] = buffer[1] = '\0';
        return 0;
    }
    return platform::getProfileString(section, key, defaultValue, buffer, size, profilePath(file).c_str());
}

DWORD WINAPI GetPrivateProfileIntA(const char* section, const char* key, int32_t defaultValue, const char* file) {
    return static_cast<DWORD>(platform::getProfileInt(section, key, defaultValue, profilePath(file).c_str()));
}

// Deleting a key or a section (a null value or key) is not provided: it fails.
BOOL WINAPI WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file) {
    if (section == nullptr && key == nullptr && value == nullptr) return 1;  // flushes a cache there is none of
    const std::string path = profilePath(file);
    if (path.empty() || section == nullptr || key == nullptr || value == nullptr) {
        setLastError(path.empty() ? errorPathNotFound : errorInvalidParameter);
        return 0;
    }
    if (platform::writeProfileString(section, key, value, path.c_str())) return 1;
    setLastError(errno == ENOENT ? errorPathNotFound : 5 /* ERROR_ACCESS_DENIED */);
    return 0;
}

// The wide profile functions: the ANSI ones with the texts in the ANSI code page (the file's
// bytes) and the path in UTF-8.
DWORD WINAPI GetPrivateProfileStringW(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, WCHAR* buffer,
                                      DWORD size, const WCHAR* file) {
    std::string text(size, '\0');
    const DWORD n =
        GetPrivateProfileStringA(textArgument(section).get(), textArgument(key).get(), textArgument(defaultValue).get(),
                                 size > 0 ? text.data() : nullptr, size, pathArgument(file).get());
    // A list of names ends with two zero bytes, which are part of what is copied back.
    const WideText wide = latin1ToWide(std::string_view(text.data(), std::min<size_t>(size, n + 2)));
    std::copy_n(wide.data(), wide.size(), buffer);
    return n;
}

DWORD WINAPI GetPrivateProfileIntW(const WCHAR* section, const WCHAR* key, int32_t defaultValue, const WCHAR* file) {
    return GetPrivateProfileIntA(textArgument(section).get(), textArgument(key).get(), defaultValue,
                                 pathArgument(file).get());
}

BOOL WINAPI WritePrivateProfileStringW(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file) {
    return WritePrivateProfileStringA(textArgument(section).get(), textArgument(key).get(), textArgument(value).get(),
                                      pathArgument(file).get());
}

// --- the flight recorder's calls -----------------------------------------------------------
// The module starts a writer thread only when its INI file asks for a recording (Record=1).
// This process runs no thread but its own, so the thread is refused: the module then records
// nothing and goes on. The file calls only that thread makes fail as in a folder that cannot
// be written; the others are as on Windows.
HANDLE WINAPI CreateThread(void*, DWORD, uint32_t, uint32_t, DWORD, DWORD*) {
    setLastError(8 /* ERROR_NOT_ENOUGH_MEMORY */);
    return 0;
}

BOOL WINAPI TerminateThread(HANDLE, DWORD) {
    endProcess(1, "the module ends a thread that does not exist (TerminateThread)");
    return 0;
}

// The writer's file never exists here (CreateFileA fails): cutting one back fails too.
BOOL WINAPI SetFilePointerEx(HANDLE, int64_t, int64_t*, DWORD) {
    setLastError(errorInvalidHandle);
    return 0;
}

BOOL WINAPI SetEndOfFile(HANDLE) {
    setLastError(errorInvalidHandle);
    return 0;
}

DWORD WINAPI GetTickCount() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<DWORD>(static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u);
}

struct SystemTime {
    uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};
static_assert(sizeof(SystemTime) == 16);

void WINAPI GetLocalTime(SystemTime* out) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    *out = SystemTime{static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
                      static_cast<uint16_t>(local.tm_wday),        static_cast<uint16_t>(local.tm_mday),
                      static_cast<uint16_t>(local.tm_hour),        static_cast<uint16_t>(local.tm_min),
                      static_cast<uint16_t>(local.tm_sec),         static_cast<uint16_t>(now.tv_nsec / 1000000)};
}

DWORD WINAPI GetFileAttributesA(const char* name) {
    std::string path;
    struct stat st {};
    if (!linuxPathOf(name, path) || stat(path.c_str(), &st) != 0) {
        setLastError(errno == ENOTDIR || path.empty() ? errorPathNotFound : errorFileNotFound);
        return 0xFFFFFFFFu;  // INVALID_FILE_ATTRIBUTES
    }
    return S_ISDIR(st.st_mode) ? 0x10 : 0x20;
}

// FindFirstFileA finds one file at most: there is never a next one.
BOOL WINAPI FindNextFileA(HANDLE handle, FindData*) {
    setLastError(objectOf(handle, KernelObject::Kind::search) != nullptr ? 18 /* ERROR_NO_MORE_FILES */
                                                                         : errorInvalidHandle);
    return 0;
}

BOOL WINAPI CreateDirectoryA(const char*, void*) {
    setLastError(5 /* ERROR_ACCESS_DENIED */);
    return 0;
}

BOOL WINAPI DeleteFileA(const char*) {
    setLastError(5 /* ERROR_ACCESS_DENIED */);
    return 0;
}

HANDLE WINAPI CreateFileA(const char*, DWORD, DWORD, void*, DWORD, DWORD, HANDLE) {
    setLastError(5 /* ERROR_ACCESS_DENIED */);
    return invalidHandleValue;
}

BOOL WINAPI WriteFile(HANDLE, const void*, DWORD, DWORD*, void*) {
    setLastError(errorInvalidHandle);
    return 0;
}

DWORD WINAPI GetFileAttributesW(const WCHAR* name) { return GetFileAttributesA(pathArgument(name).get()); }

BOOL WINAPI FindNextFileW(HANDLE handle, FindDataW*) { return FindNextFileA(handle, nullptr); }

BOOL WINAPI CreateDirectoryW(const WCHAR* name, void* security) {
    return CreateDirectoryA(pathArgument(name).get(), security);
}

BOOL WINAPI DeleteFileW(const WCHAR* name) { return DeleteFileA(pathArgument(name).get()); }

HANDLE WINAPI CreateFileW(const WCHAR* name, DWORD access, DWORD share, void* security, DWORD creation, DWORD flags,
                          HANDLE pattern) {
    return CreateFileA(pathArgument(name).get(), access, share, security, creation, flags, pattern);
}

// --- text in the ANSI code page and in UTF-8 ----------------------------------------------------
// The ANSI code page is taken as single-byte with each byte its own code point (Latin-1): the
// runtime converts only the plain ASCII text of the C locale. UTF-8 (the module's paths) is
// converted as the Linux paths are (utf16Of, utf8Of).
constexpr DWORD codePageUtf8 = 65001;

BOOL WINAPI IsDBCSLeadByteEx(DWORD, uint8_t) { return 0; }

// Copies TEXT to OUT of OUTSIZE units, or tells its length when OUTSIZE is 0. A text that does
// not fit fails with as much of it as fits written, as on Windows.
template <typename Unit, typename Text>
int32_t copyConverted(const Text& text, Unit* out, int32_t outSize) {
    const auto n = static_cast<int32_t>(text.size());
    if (outSize == 0) return n;
    std::copy_n(text.data(), std::min(n, outSize), out);
    if (n > outSize) {
        setLastError(errorInsufficientBuffer);
        return 0;
    }
    return n;
}

int32_t WINAPI MultiByteToWideChar(DWORD codePage, DWORD, const char* text, int32_t length, WCHAR* out,
                                   int32_t outSize) {
    if (text == nullptr || outSize < 0) {
        setLastError(errorInvalidParameter);
        return 0;
    }
    // With a length of -1 the ending zero is converted too.
    const std::string_view bytes(text, length < 0 ? std::strlen(text) + 1 : static_cast<size_t>(length));
    return copyConverted(codePage == codePageUtf8 ? utf16Of(bytes) : latin1ToWide(bytes), out, outSize);
}

int32_t WINAPI WideCharToMultiByte(DWORD codePage, DWORD, const WCHAR* text, int32_t length, char* out, int32_t outSize,
                                   const char* defaultChar, BOOL* usedDefault) {
    if (text == nullptr || outSize < 0) {
        setLastError(errorInvalidParameter);
        return 0;
    }
    const size_t n = length < 0 ? lengthOf(text) + 1 : static_cast<size_t>(length);
    if (usedDefault != nullptr) *usedDefault = 0;
    std::string bytes;
    if (codePage == codePageUtf8) {
        bytes = utf8Of(text, n);
    } else {
        for (size_t k = 0; k < n; ++k) {
            const bool inCodePage = text[k] <= 0xFF;
            bytes += inCodePage ? static_cast<char>(text[k]) : defaultChar != nullptr ? *defaultChar : '?';
            if (!inCodePage && usedDefault != nullptr) *usedDefault = 1;
        }
    }
    return copyConverted(bytes, out, outSize);
}

#define EXPORT(name) \
    { #name, functionAddress(&name) }
const SystemExport exports[] = {
    EXPORT(CloseHandle),
    EXPORT(CreateDirectoryA),
    EXPORT(CreateDirectoryW),
    EXPORT(CreateFileA),
    EXPORT(CreateFileW),
    EXPORT(CreateSemaphoreW),
    EXPORT(CreateThread),
    EXPORT(DeleteFileA),
    EXPORT(DeleteFileW),
    EXPORT(DeleteCriticalSection),
    EXPORT(EnterCriticalSection),
    EXPORT(FindClose),
    EXPORT(FindFirstFileA),
    EXPORT(FindFirstFileW),
    EXPORT(FindNextFileA),
    EXPORT(FindNextFileW),
    EXPORT(FreeLibrary),
    EXPORT(GetCurrentThreadId),
    EXPORT(GetFileAttributesA),
    EXPORT(GetFileAttributesW),
    EXPORT(GetLastError),
    EXPORT(GetLocalTime),
    EXPORT(GetModuleFileNameA),
    EXPORT(GetModuleFileNameW),
    EXPORT(GetModuleHandleA),
    EXPORT(GetModuleHandleW),
    EXPORT(GetPrivateProfileIntA),
    EXPORT(GetPrivateProfileIntW),
    EXPORT(GetPrivateProfileStringA),
    EXPORT(GetPrivateProfileStringW),
    EXPORT(GetProcAddress),
    EXPORT(GetTickCount),
    EXPORT(InitializeCriticalSection),
    EXPORT(IsDBCSLeadByteEx),
    EXPORT(LeaveCriticalSection),
    EXPORT(LoadLibraryA),
    EXPORT(LoadLibraryW),
    EXPORT(MultiByteToWideChar),
    EXPORT(ReleaseSemaphore),
    EXPORT(SetEndOfFile),
    EXPORT(SetFilePointerEx),
    EXPORT(SetLastError),
    EXPORT(Sleep),
    EXPORT(TerminateThread),
    EXPORT(TlsAlloc),
    EXPORT(TlsFree),
    EXPORT(TlsGetValue),
    EXPORT(TlsSetValue),
    EXPORT(VirtualProtect),
    EXPORT(VirtualQuery),
    EXPORT(WaitForSingleObject),
    EXPORT(WideCharToMultiByte),
    EXPORT(WriteFile),
    EXPORT(WritePrivateProfileStringA),
    EXPORT(WritePrivateProfileStringW),
};
#undef EXPORT

}  // namespace

std::span<const SystemExport> kernel32Exports() { return exports; }

}  // namespace corvane::sim::pe32
