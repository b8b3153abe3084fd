// Profile (INI) files on Linux, read and written the way the Windows profile functions treat
// them, so that one settings file serves both builds.
//
// The file is held in memory as plain bytes and is never parsed into a model that could lose
// what it does not understand: a write splices the new text into the old bytes at one place
// and leaves everything else, including line ends, comments, unknown lines and stray bytes,
// exactly as it was. The new contents go to a temporary file in the same folder that is then
// renamed over the old one, so a failed or interrupted write leaves the old file whole.
// Every file is reached through its open folder and its name there (FileAt), so that a path
// longer than the system takes whole is read and written too. The file calls go through the
// table of posix_calls.h, where tests make them fail.
#include "platform/posix_calls.h"  // first: the 64-bit file offsets

#include <time.h>

#include "platform/platform.h"
#include "platform/posix_paths.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/ini_lines.h"

namespace corvane::platform {

namespace {

using ini::classify;
using ini::Entry;
using ini::isBlank;
using ini::Line;
using ini::lineAt;
using ini::LineKind;
using ini::lowerAscii;
using ini::sameName;
using ini::trim;
using ini::utf8Mark;

// Where a key stands in the file, or where it would be added. Only the first section of the
// name counts, and within it the first line of the key.
struct Place {
    bool sectionFound = false;
    size_t sectionTail = 0;      // end of the section's last non-blank line (its header at least)
    bool tailHasLineEnd = true;  // false when that line is the file's last and has no line end
    bool keyFound = false;
    bool keyHasValue = false;
    size_t valueBegin = 0;  // the key line's bytes after '=', or after its name when it has no '='
    size_t valueEnd = 0;
};

Place locate(std::string_view bytes, std::string_view section, std::string_view key) {
    Place place;
    bool inSection = false;
    for (size_t pos = 0; pos < bytes.size();) {
        Line line = lineAt(bytes, pos);
        pos = line.end;
        Entry entry = classify(bytes, line);
        if (entry.kind == LineKind::header) {
            if (inSection) break;
            inSection = sameName(entry.name, section);
            if (!inSection) continue;
            place.sectionFound = true;
        } else if (!inSection) {
            continue;
        } else if (entry.kind == LineKind::key && sameName(entry.name, key)) {
            place.keyFound = true;
            place.keyHasValue = entry.hasValue;
            place.valueBegin = entry.hasValue
                                   ? entry.valueBegin
                                   : static_cast<size_t>(entry.name.data() + entry.name.size() - bytes.data());
            place.valueEnd = line.textEnd;
            return place;
        }
        if (!trim(bytes.substr(line.begin, line.textEnd - line.begin)).empty()) {
            place.sectionTail = line.end;
            place.tailHasLineEnd = line.end > line.textEnd;
        }
    }
    return place;
}

// The value as stored: it ends at a zero byte and loses the blanks around it.
std::string_view storedValue(std::string_view raw) { return trim(raw.substr(0, raw.find('\0'))); }

// The value as the profile functions hand it to a buffer of SIZE bytes (SIZE > 0): at most
// SIZE - 1 characters. A value that starts and ends with the same quote (' or ") loses the
// opening quote; then, when what is left (the closing quote included) is no longer than SIZE,
// its last character goes too. That is the closing quote, except when the text between the
// quotes fills the buffer exactly, where its own last character is the one dropped.
std::string_view valueAsRead(std::string_view stored, size_t size) {
    bool quoted =
        stored.size() >= 2 && (stored.front() == '"' || stored.front() == '\'') && stored.back() == stored.front();
    if (quoted) stored.remove_prefix(1);
    std::string_view copied = stored.substr(0, size - 1);
    if (quoted && size >= stored.size() && !copied.empty()) copied.remove_suffix(1);
    return copied;
}

// Integer values are converted from what fits a buffer of this size.
constexpr size_t integerTextSize = 30;

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    char lower = lowerAscii(c);
    if (lower >= 'a' && lower <= 'z') return lower - 'a' + 10;
    return 99;
}

// Blanks, an optional sign, an optional 0x, 0o or 0b prefix (in lower case only), then digits
// up to the first byte that is not one, in 32-bit arithmetic that wraps. No digits at all
// gives 0.
int32_t parseInteger(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    uint32_t base = 10;
    if (i + 1 < s.size() && s[i] == '0') {
        switch (s[i + 1]) {
            case 'x': base = 16; break;
            case 'o': base = 8; break;
            case 'b': base = 2; break;
            default: break;
        }
        if (base != 10) i += 2;
    }
    uint32_t value = 0;
    for (; i < s.size(); ++i) {
        int digit = digitValue(s[i]);
        if (static_cast<uint32_t>(digit) >= base) break;
        value = value * base + static_cast<uint32_t>(digit);
    }
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

enum class ReadResult { ok, missing, notRegular, failed };

// A file by its folder, held open while this lives, and its name there.
class FileAt {
public:
    explicit FileAt(const std::string& path) {
        const char* name = nullptr;
        folder_ = openFolderOf(path.c_str(), &name);
        error_ = errno;
        name_ = name;
    }
    ~FileAt() {
        if (folder_ >= 0) posixCalls.close(folder_);
    }
    FileAt(const FileAt&) = delete;
    FileAt& operator=(const FileAt&) = delete;
    // False when the folder could not be opened; errno is then set as that open left it.
    bool reached() const {
        errno = error_;
        return folder_ >= 0;
    }
    int folder() const { return folder_; }
    const char* name() const { return name_.c_str(); }

private:
    int folder_ = -1;
    int error_ = 0;
    std::string name_;
};

// Only a regular file is read. Anything else at the path (a folder, a device, a named pipe
// that would block until someone writes to it) is not opened, and the open itself does not
// wait, should the path change in between.
ReadResult readFile(const FileAt& file, std::string& bytes, struct stat& info) {
    if (!file.reached()) return errno == ENOENT ? ReadResult::missing : ReadResult::failed;
    if (posixCalls.fstatat(file.folder(), file.name(), &info, 0) == 0 && !S_ISREG(info.st_mode)) {
        return ReadResult::notRegular;
    }
    int fd = posixCalls.openat(file.folder(), file.name(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) return errno == ENOENT ? ReadResult::missing : ReadResult::failed;
    ReadResult result = ReadResult::ok;
    if (posixCalls.fstat(fd, &info) != 0) {
        result = ReadResult::failed;
    } else if (!S_ISREG(info.st_mode)) {
        result = ReadResult::notRegular;
    } else {
        bytes.clear();
        if (info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
        char chunk[65536];
        for (;;) {
            ssize_t n = posixCalls.read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) result = ReadResult::failed;
            if (n <= 0) break;
            bytes.append(chunk, static_cast<size_t>(n));
        }
    }
    posixCalls.close(fd);
    return result;
}

// Files in UTF-16, known by their byte-order mark, are read and written in UTF-16; their lines
// are worked on in UTF-8. A lone surrogate keeps its three-byte form and an odd last byte is
// kept aside, so that every such file converts back to its own bytes.
enum class Utf16 { none, littleEndian, bigEndian };

Utf16 utf16FormOf(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE")) return Utf16::littleEndian;
    if (bytes.starts_with("\xFE\xFF")) return Utf16::bigEndian;
    return Utf16::none;
}

void appendUtf8(std::string& out, uint32_t c) {
    auto put = [&out](uint32_t byte) { out += static_cast<char>(byte); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | c >> 6);
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | c >> 12);
        put(0x80 | (c >> 6 & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | c >> 18);
        put(0x80 | (c >> 12 & 0x3F));
        put(0x80 | (c >> 6 & 0x3F));
        put(0x80 | (c & 0x3F));
    }
}

// The text of a UTF-16 file (mark and odd last byte left out) in UTF-8.
std::string fromUtf16(std::string_view bytes, Utf16 form, std::string& oddByte) {
    bytes.remove_prefix(2);
    oddByte.clear();
    if (bytes.size() % 2 != 0) {
        oddByte = bytes.back();
        bytes.remove_suffix(1);
    }
    auto unitAt = [&](size_t i) -> uint32_t {
        uint32_t first = static_cast<uint8_t>(bytes[i]);
        uint32_t second = static_cast<uint8_t>(bytes[i + 1]);
        return form == Utf16::littleEndian ? (second << 8 | first) : (first << 8 | second);
    };
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); i += 2) {
        uint32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 2 < bytes.size()) {
            uint32_t next = unitAt(i + 2);
            if (next >= 0xDC00 && next < 0xE000) {
                appendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                i += 2;
                continue;
            }
        }
        appendUtf8(text, unit);
    }
    return text;
}

// UTF-8 text back to UTF-16 with the mark. Bytes that do not form a UTF-8 sequence (only text
// handed to a write can hold them) stand for the characters U+0080 to U+00FF.
std::string toUtf16(std::string_view text, Utf16 form) {
    std::string out = form == Utf16::littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    out.reserve(2 + 2 * text.size());
    auto putUnit = [&](uint32_t unit) {
        char high = static_cast<char>(unit >> 8);
        char low = static_cast<char>(unit & 0xFF);
        out += form == Utf16::littleEndian ? low : high;
        out += form == Utf16::littleEndian ? high : low;
    };
    for (size_t i = 0; i < text.size();) {
        uint32_t lead = static_cast<uint8_t>(text[i]);
        size_t length = lead < 0x80                    ? 1
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
        uint32_t c = lead;
        bool valid = length > 0 && i + length <= text.size();
        if (valid && length > 1) {
            c = lead & (0x7Fu >> length);
            for (size_t k = 1; k < length && valid; ++k) {
                uint32_t next = static_cast<uint8_t>(text[i + k]);
                valid = (next & 0xC0) == 0x80;
                c = c << 6 | (next & 0x3F);
            }
            valid = valid && (length != 3 || c >= 0x800) && (length != 4 || (c >= 0x10000 && c <= 0x10FFFF));
        }
        if (!valid) {
            c = lead;
            length = 1;
        }
        if (c >= 0x10000) {
            putUnit(0xD800 + ((c - 0x10000) >> 10));
            putUnit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            putUnit(c);
        }
        i += length;
    }
    return out;
}

// The text of the file at PATH as the reads see it (a UTF-16 file in UTF-8), or false when it
// is missing or cannot be read.
bool readText(const char* path, std::string& text) {
    struct stat info {};
    if (readFile(FileAt(path), text, info) != ReadResult::ok) return false;
    if (Utf16 form = utf16FormOf(text); form != Utf16::none) {
        std::string oddByte;
        text = fromUtf16(text, form, oddByte);
    }
    return true;
}

// The file a ProfileReadBatch keeps: the last one read, or none yet. The host calls Load and
// Dispose on one thread, so one batch at a time is all there is to keep.
struct KeptFile {
    std::string path;
    bool readable = false;
    std::string text;
};
KeptFile* keptFile = nullptr;

// The stored value of KEY in SECTION, or false when the file, the section or the key is
// missing, or the key's line has no value. VALUE points into BYTES, or into the kept file.
bool lookup(const char* section, const char* key, const char* path, std::string& bytes, std::string_view& value) {
    if (section == nullptr || key == nullptr || path == nullptr || path[0] == '\0') return false;
    std::string_view text;
    if (keptFile == nullptr) {
        if (!readText(path, bytes)) return false;
        text = bytes;
    } else {
        if (keptFile->path != path) {
            keptFile->path.clear();  // nothing kept should the read throw
            keptFile->readable = readText(path, keptFile->text);
            keptFile->path = path;
        }
        if (!keptFile->readable) return false;
        text = keptFile->text;
    }
    Place place = locate(text, trim(section), trim(key));
    if (!place.keyFound || !place.keyHasValue) return false;
    value = storedValue(text.substr(place.valueBegin, place.valueEnd - place.valueBegin));
    return true;
}

// New lines follow the file's own line ends (those of its first line); a file without any
// gets CRLF.
std::string_view lineEndOf(std::string_view bytes) {
    size_t lineEnd = bytes.find_first_of("\r\n");
    if (lineEnd == std::string_view::npos || bytes.substr(lineEnd, 2) == "\r\n") return "\r\n";
    return bytes[lineEnd] == '\n' ? "\n" : "\r";
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = posixCalls.write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The folder part of PATH with its final '/', or empty for a name in the working folder.
std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a path names after following symbolic links, also one that does not exist yet (a
// dangling link names the file that a write creates). A loop of links is left as it is, and
// opening it then fails.
std::string followLinks(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        const FileAt file(path);
        struct stat info {};
        if (!file.reached() || posixCalls.fstatat(file.folder(), file.name(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(info.st_mode)) {
            break;
        }
        char link[PATH_MAX];
        ssize_t n = posixCalls.readlinkat(file.folder(), file.name(), link, sizeof link);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof link) break;
        std::string next(link, static_cast<size_t>(n));
        path = next.front() == '/' ? next : folderOf(path) + next;
    }
    return path;
}

// Temporary files are named .ini-PID-N.tmp; any left in the folder while its writer lock is
// held belong to a write that was killed, and can go.
bool isTemporaryName(std::string_view name) {
    if (!name.starts_with(".ini-") || !name.ends_with(".tmp")) return false;
    name = name.substr(5, name.size() - 9);
    size_t dash = name.find('-');
    auto digits = [](std::string_view s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return dash != std::string_view::npos && digits(name.substr(0, dash)) && digits(name.substr(dash + 1));
}

void removeStaleTemporaries(int folderFd) {
    int listFd = posixCalls.dup(folderFd);
    if (listFd < 0) return;
    DIR* listing = posixCalls.fdopendir(listFd);
    if (listing == nullptr) {
        posixCalls.close(listFd);
        return;
    }
    rewinddir(listing);
    while (const dirent* entry = posixCalls.readdir(listing)) {
        if (isTemporaryName(entry->d_name)) (void)posixCalls.unlinkat(folderFd, entry->d_name, 0);
    }
    posixCalls.closedir(listing);
}

// Writers of profile files serialise on an advisory lock of the file's folder, held from the
// read of the old file to the rename of the new one, so that no write is lost between two
// others. The wait is bounded: a lock held for longer makes the write fail. Where the folder
// cannot be locked at all (it cannot be opened, or its file system has no locks) the write
// goes ahead without the lock, as it did before writers took turns.
class FolderLock {
public:
    explicit FolderLock(const FileAt& file) {
        if (!file.reached()) return;
        fd_ = posixCalls.openat(file.folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        if (fd_ < 0) return;
        constexpr int attempts = 2500;  // 5 s in steps of 2 ms
        for (int attempt = 0; attempt < attempts; ++attempt) {
            if (posixCalls.flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                held_ = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) return;
            const struct timespec pause { 0, 2'000'000 };
            nanosleep(&pause, nullptr);
        }
        busy_ = true;
    }
    ~FolderLock() {
        if (fd_ >= 0) posixCalls.close(fd_);  // also releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return held_; }
    bool busy() const { return busy_; }  // another writer kept it for the whole wait
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    bool held_ = false;
    bool busy_ = false;
};

// Puts BYTES at FILE through a temporary file beside it, named in its folder (so never a path
// too long to open, however deep the folder). The new file takes the old one's owner and
// permissions where it may (a failure there does not stop the write).
bool replaceFile(const FileAt& file, std::string_view bytes, const struct stat* old) {
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = ".ini-" + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
        fd = posixCalls.openat(file.folder(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    if (old != nullptr) {
        (void)posixCalls.fchown(fd, old->st_uid, old->st_gid);  // before the mode: a change of owner clears set-id bits
        (void)posixCalls.fchmod(fd, old->st_mode & 07777);
    }
    bool ok = writeAll(fd, bytes) && posixCalls.fsync(fd) == 0;
    ok = posixCalls.close(fd) == 0 && ok;
    ok = ok && posixCalls.renameat(file.folder(), temp.c_str(), file.folder(), file.name()) == 0;
    if (!ok) posixCalls.unlinkat(file.folder(), temp.c_str(), 0);
    return ok;
}

bool containsAny(std::string_view s, std::string_view bytes) {
    return s.find_first_of(bytes) != std::string_view::npos;
}

// Names and values that would read back as something else, or break the line structure, are
// refused rather than written.
bool writableKey(std::string_view keyName, std::string_view text) {
    return !keyName.empty() && keyName.front() != ';' && keyName.front() != '[' && !containsAny(keyName, "=\r\n") &&
           !containsAny(text, "\r\n");
}

// Sets KEYNAME in SECTIONNAME to TEXT in the file's text BYTES.
void setKey(std::string& bytes, std::string_view sectionName, std::string_view keyName, std::string_view text) {
    std::string_view lineEnd = lineEndOf(bytes);
    Place place = locate(bytes, sectionName, keyName);
    std::string updated;
    if (place.keyFound) {
        // The key keeps its line and its spelling; only what follows '=' changes (a line that
        // named the key without a value gets '=' and the value after the name).
        updated.reserve(bytes.size() + text.size() + 1);
        updated.append(bytes, 0, place.valueBegin);
        if (!place.keyHasValue) updated.append("=");
        updated.append(text);
        updated.append(bytes, place.valueEnd);
    } else {
        std::string added;
        size_t at = bytes.size();
        bool needsLineEnd = false;
        if (place.sectionFound) {
            at = place.sectionTail;
            needsLineEnd = !place.tailHasLineEnd;
        } else {
            needsLineEnd = bytes.size() > (std::string_view(bytes).starts_with(utf8Mark) ? utf8Mark.size() : 0) &&
                           bytes.back() != '\n' && bytes.back() != '\r';
        }
        if (needsLineEnd) added.append(lineEnd);
        if (!place.sectionFound) added.append("[").append(sectionName).append("]").append(lineEnd);
        added.append(keyName).append("=").append(text).append(lineEnd);
        // Added lines that end with a lone CR (the file's own line end) must not run into an
        // LF that follows: the two would read as one CRLF, and the empty line that LF ended
        // would be lost.
        if (added.back() == '\r' && at < bytes.size() && bytes[at] == '\n') added.append("\n");
        updated.reserve(bytes.size() + added.size());
        updated.append(bytes, 0, at);
        updated.append(added);
        updated.append(bytes, at);
    }
    bytes.swap(updated);
}

bool writeProfile(const char* section, const ProfileEntry* entries, uint32_t count, const char* path) {
    if (section == nullptr || (entries == nullptr && count > 0) || path == nullptr || path[0] == '\0') return false;
    std::string_view sectionName = trim(section);
    if (containsAny(sectionName, "]\r\n")) return false;
    if (count == 0) return true;
    if (keptFile != nullptr) keptFile->path.clear();  // read again after this write

    // Write through symbolic links to the file they name, not over the link.
    const FileAt target(followLinks(path));
    FolderLock lock(target);
    if (lock.busy()) return false;
    if (lock.held()) removeStaleTemporaries(lock.fd());

    std::string bytes;
    struct stat info {};
    ReadResult read = readFile(target, bytes, info);
    // Never replace a file that could not be read, is not a regular file, or may not be
    // written: one without any write permission bit is read-only, also to the superuser.
    if (read != ReadResult::ok && read != ReadResult::missing) return false;
    const bool existed = read == ReadResult::ok;
    if (existed &&
        ((info.st_mode & 0222) == 0 || posixCalls.faccessat(target.folder(), target.name(), W_OK, AT_EACCESS) != 0)) {
        return false;
    }
    const Utf16 form = utf16FormOf(bytes);
    std::string oddByte;
    if (form != Utf16::none) bytes = fromUtf16(bytes, form, oddByte);

    // The keys are set one after the other in memory, as separate writes would set them.
    std::string updated = bytes;
    bool allWritten = true;
    for (uint32_t i = 0; i < count; ++i) {
        if (entries[i].key == nullptr || entries[i].value == nullptr) {
            allWritten = false;
            continue;
        }
        std::string_view keyName = trim(entries[i].key);
        std::string_view text = entries[i].value;
        if (!writableKey(keyName, text)) {
            allWritten = false;
            continue;
        }
        setKey(updated, sectionName, keyName, text);
    }
    if (updated == bytes) return allWritten;  // nothing to change, or nothing to create
    if (form != Utf16::none) updated = toUtf16(updated, form) + oddByte;
    return target.reached() && replaceFile(target, updated, existed ? &info : nullptr) && allWritten;
}

}  // namespace

ProfileReadBatch::ProfileReadBatch() {
    if (keptFile != nullptr) return;
    try {
        keptFile = new KeptFile;
        outermost_ = true;
    } catch (...) {
        // Without room for the copy every read opens the file, as outside a batch.
    }
}

ProfileReadBatch::~ProfileReadBatch() {
    if (!outermost_) return;
    delete keptFile;
    keptFile = nullptr;
}

int32_t getProfileInt(const char* section, const char* key, int32_t defaultValue, const char* path) {
    try {
        std::string bytes;
        std::string_view value;
        if (!lookup(section, key, path, bytes, value)) return defaultValue;
        value = valueAsRead(value, integerTextSize);
        if (value.empty()) return defaultValue;
        return parseInteger(value);
    } catch (...) {
        return defaultValue;
    }
}

uint32_t getProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, uint32_t size,
                          const char* path) {
    if (buffer == nullptr || size == 0) return 0;
    std::string bytes;
    std::string_view value;
    bool found = false;
    try {
        found = lookup(section, key, path, bytes, value);
    } catch (...) {
        found = false;
    }
    if (found) {
        value = valueAsRead(value, size);
    } else {
        value = defaultValue != nullptr ? defaultValue : "";
    }
    size_t length = std::min<size_t>(value.size(), size - 1);
    std::memcpy(buffer, value.data(), length);
    buffer[length] = '\0';
    return static_cast<uint32_t>(length);
}

bool writeProfileString(const char* section, const char* key, const char* value, const char* path) {
    const ProfileEntry entry{key, value};
    return writeProfileStrings(section, &entry, 1, path);
}

bool writeProfileStrings(const char* section, const ProfileEntry* entries, uint32_t count, const char* path) {
    try {
        return writeProfile(section, entries, count, path);
    } catch (...) {
        return false;
    }
}

}  // namespace corvane::platform
