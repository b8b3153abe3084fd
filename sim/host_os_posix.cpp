// POSIX services: /proc/self/exe, mkdtemp and the signal handler that clears a run folder;
// file names and texts are bytes as they are.
#include "host_os.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace corvane::sim::os {

std::string executablePath() {
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

std::string makeRunFolder(std::string& error) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = (base != nullptr && *base != '\0') ? base : "/tmp";
    pattern += "/corvane-sim-XXXXXX";
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    if (mkdtemp(text.data()) == nullptr) {
        error = std::strerror(errno);
        return {};
    }
    return text.data();
}

void useBinaryOutput() {}

std::vector<std::string> arguments(int argc, char** argv) { return {argv + (argc > 0 ? 1 : 0), argv + argc}; }

std::FILE* openFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool writeText(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

namespace {

// The folder to clear, kept where a signal handler may read it.
char signalFolder[4096];
volatile sig_atomic_t signalFolderSet = 0;

// How deep below the run folder the handler still removes: a run makes a level or two (the
// recorder's Corvane-records); a script's setup lines a few more.
constexpr int removalDepth = 16;

// Removes everything in the folder FOLDER (an open descriptor, closed here) and below it, with
// only calls that are safe in a signal handler: the entries are read with the raw system call
// into a buffer on the stack, not with opendir, and nothing is allocated. An entry that is a
// folder is emptied the same way and then removed.
void removeEntries(int folder, int depth) {
    alignas(8) char entries[4096];
    for (;;) {
        const long length = syscall(SYS_getdents64, folder, entries, sizeof entries);
        if (length <= 0) break;
        for (long at = 0; at < length;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
            if (unlinkat(folder, name, 0) == 0 || errno != EISDIR || depth >= removalDepth) continue;
            const int below = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (below < 0) continue;
            removeEntries(below, depth + 1);
            unlinkat(folder, name, AT_REMOVEDIR);
        }
    }
    close(folder);
}

void clearFolderAndEnd(int signal) {
    if (signalFolderSet != 0) {
        // The module's recorder may still add a file while the first pass runs: a few passes
        // until the folder itself goes.
        for (int pass = 0; pass < 3; ++pass) {
            const int folder = open(signalFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder >= 0) removeEntries(folder, 1);
            if (rmdir(signalFolder) == 0 || errno != ENOTEMPTY) break;
        }
    }
    ::signal(signal, SIG_DFL);
    raise(signal);
}

}  // namespace

void removeOnSignal(const std::string& folder) {
    static const bool installed = [] {
        ::signal(SIGPIPE, SIG_IGN);
        struct sigaction action {};
        action.sa_handler = clearFolderAndEnd;
        sigemptyset(&action.sa_mask);
        for (int s : {SIGINT, SIGTERM, SIGHUP}) {
            // A signal ignored when we started (nohup, a background job) stays ignored.
            struct sigaction before {};
            if (sigaction(s, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) sigaction(s, &action, nullptr);
        }
        return true;
    }();
    (void)installed;
    signalFolderSet = 0;
    if (folder.empty() || folder.size() >= sizeof signalFolder) return;
    std::memcpy(signalFolder, folder.c_str(), folder.size() + 1);
    signalFolderSet = 1;
}

bool fileIdentity(const std::filesystem::path& path, FileIdentity& identity) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return false;
    identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return true;
}

// A terminal's program is started from a shell, which stays.
bool startedInOwnWindow() { return false; }

void waitForKey() {}

}  // namespace corvane::sim::os
