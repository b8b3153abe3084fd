// msvcrt: the C runtime functions the module's static runtime imports, with the Windows
// runtime's data layouts (FILE, struct lconv) and the C locale it starts in. Most are the
// Linux C library's functions behind an entry that realigns the stack; those whose Windows
// behaviour differs (16-bit wchar_t, the runtime's exits) are written out.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "system_dlls.h"
#include "windows_call.h"

namespace corvane::sim::pe32 {

namespace {

// The Windows runtime's FILE: only _iob[0..2] (stdin, stdout, stderr) are ever handed in, as
// nothing in the module opens a file through the runtime.
struct MsvcrtFile {
    uint32_t ptr;
    int32_t count;
    uint32_t base;
    int32_t flag;
    int32_t file;
    int32_t charBuffer;
    int32_t bufferSize;
    uint32_t tempFileName;
};
static_assert(sizeof(MsvcrtFile) == 32);
MsvcrtFile iob[20] = {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 2, 0, 0, 0}};

FILE* linuxFile(MsvcrtFile* file) {
    if (file == &iob[0]) return stdin;
    if (file == &iob[1]) return stdout;
    if (file == &iob[2]) return stderr;
    return nullptr;
}

int32_t mbCurMax = 1;  // single-byte characters: the C locale
int32_t errorNumber = 0;
uint32_t userMathError = 0;

// struct lconv of the Windows runtime in the C locale.
struct MsvcrtLconv {
    const char* decimalPoint;
    const char* thousandsSep;
    const char* grouping;
    const char* intCurrSymbol;
    const char* currencySymbol;
    const char* monDecimalPoint;
    const char* monThousandsSep;
    const char* monGrouping;
    const char* positiveSign;
    const char* negativeSign;
    char formats[8];  // int_frac_digits ... n_sign_posn
};
const MsvcrtLconv cLocale{".",
                          "",
                          "",
                          "",
                          "",
                          "",
                          "",
                          "",
                          "",
                          "",
                          {CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX}};

// --- start-up and exits ---------------------------------------------------------------------

// Runs the initialisers in [BEGIN, END): C-convention functions without arguments.
void WINCRT _initterm(const uint32_t* begin, const uint32_t* end) {
    for (const uint32_t* at = begin; at < end; ++at) {
        if (*at == 0) continue;
        const std::string fault = conventionFault("an initialiser of the module", callWindows(*at, nullptr, 0), 0);
        if (!fault.empty()) endProcess(3, fault.c_str());
    }
}

void WINCRT setUserMathErr(uint32_t handler) { userMathError = handler; }

void WINCRT _lock(int32_t) {}

void WINCRT _unlock(int32_t) {}

[[noreturn]] void WINCRT _amsg_exit(int32_t code) {
    char message[80];
    std::snprintf(message, sizeof message, "the module's runtime stopped with runtime error R60%02d", code);
    endProcess(255, message);
}

[[noreturn]] void WINCRT abort() {
    endProcess(3, "the module called abort(): it asked the runtime to terminate it in an unusual way");
}

int32_t* WINCRT _errno() { return &errorNumber; }

// --- memory and strings ---------------------------------------------------------------------
void* WINCRT malloc(size_t size) { return std::malloc(size); }
void* WINCRT calloc(size_t count, size_t size) { return std::calloc(count, size); }
void* WINCRT realloc(void* block, size_t size) { return std::realloc(block, size); }
void WINCRT free(void* block) { std::free(block); }
const void* WINCRT memchr(const void* s, int c, size_t n) { return std::memchr(s, c, n); }
int WINCRT memcmp(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n); }
void* WINCRT memcpy(void* to, const void* from, size_t n) { return std::memcpy(to, from, n); }
void* WINCRT memmove(void* to, const void* from, size_t n) { return std::memmove(to, from, n); }
void* WINCRT memset(void* to, int c, size_t n) { return std::memset(to, c, n); }
const char* WINCRT strchr(const char* s, int c) { return std::strchr(s, c); }
int WINCRT strcmp(const char* a, const char* b) { return std::strcmp(a, b); }
size_t WINCRT strlen(const char* s) { return std::strlen(s); }
int WINCRT strncmp(const char* a, const char* b, size_t n) { return std::strncmp(a, b, n); }
const char* WINCRT strerror(int code) { return std::strerror(code); }

// wchar_t is 16 bits wide on Windows.
size_t WINCRT wcslen(const uint16_t* s) {
    size_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

// Out-of-range values give INT_MAX or INT_MIN (a 32-bit long saturates).
int WINCRT atoi(const char* s) { return static_cast<int>(std::strtol(s, nullptr, 10)); }

// --- locale ---------------------------------------------------------------------------------
// The C locale is the only one: setlocale names it and refuses any other.
const char* WINCRT setlocale(int32_t category, const char* locale) {
    if (category < 0 || category > 5) return nullptr;
    if (locale == nullptr || locale[0] == '\0' || std::strcmp(locale, "C") == 0) return "C";
    return nullptr;
}

const MsvcrtLconv* WINCRT localeconv() { return &cLocale; }

// --- standard streams -----------------------------------------------------------------------
int WINCRT fputc(int c, MsvcrtFile* file) {
    FILE* f = linuxFile(file);
    if (f == nullptr) {
        errorNumber = EINVAL;
        return EOF;
    }
    return std::fputc(c, f);
}

int WINCRT fputs(const char* text, MsvcrtFile* file) {
    FILE* f = linuxFile(file);
    if (f == nullptr) {
        errorNumber = EINVAL;
        return EOF;
    }
    return std::fputs(text, f);
}

size_t WINCRT fwrite(const void* data, size_t size, size_t count, MsvcrtFile* file) {
    FILE* f = linuxFile(file);
    if (f == nullptr) {
        errorNumber = EINVAL;
        return 0;
    }
    return std::fwrite(data, size, count, f);
}

// On 32-bit x86 a va_list is a pointer to the arguments on the stack on both systems.
int WINCRT vfprintf(MsvcrtFile* file, const char* format, va_list arguments) {
    FILE* f = linuxFile(file);
    if (f == nullptr) {
        errorNumber = EINVAL;
        return -1;
    }
    return std::vfprintf(f, format, arguments);
}

int WINCRT _read(int fd, void* buffer, unsigned size) { return static_cast<int>(::read(fd, buffer, size)); }

int WINCRT _close(int fd) { return ::close(fd); }

#define EXPORT(name) \
    { #name, functionAddress(&name) }
const SystemExport exports[] = {
    {"__mb_cur_max", addressOf(&mbCurMax)},
    {"__setusermatherr", functionAddress(&setUserMathErr)},
    EXPORT(_amsg_exit),
    EXPORT(_errno),
    EXPORT(_initterm),
    {"_iob", addressOf(iob)},
    EXPORT(_lock),
    EXPORT(_unlock),
    EXPORT(abort),
    EXPORT(atoi),
    EXPORT(calloc),
    EXPORT(fputc),
    EXPORT(fputs),
    EXPORT(free),
    EXPORT(fwrite),
    EXPORT(localeconv),
    EXPORT(malloc),
    EXPORT(memchr),
    EXPORT(memcmp),
    EXPORT(memcpy),
    EXPORT(memmove),
    EXPORT(memset),
    EXPORT(realloc),
    EXPORT(setlocale),
    EXPORT(strchr),
    EXPORT(strcmp),
    EXPORT(strerror),
    EXPORT(strlen),
    EXPORT(strncmp),
    EXPORT(vfprintf),
    EXPORT(wcslen),
    EXPORT(_read),
    EXPORT(_close),
};
#undef EXPORT

}  // namespace

std::span<const SystemExport> msvcrtExports() { return exports; }

}  // namespace corvane::sim::pe32
