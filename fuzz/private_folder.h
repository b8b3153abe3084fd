// The harnesses work in a private, empty folder (in memory where there is /dev/shm): the
// module reads ./ATS.INI from the working folder and Dispose may write there. Paths given to
// the fuzzer must therefore be absolute. Before a harness stops on a broken invariant it goes
// back to the folder it started in, so that a relative artifact prefix still lands there.
#pragma once

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace corvane::fuzzing {

inline std::string& privateFolder() {
    static std::string folder;
    return folder;
}

inline std::string& startFolder() {
    static std::string folder;
    return folder;
}

inline void leavePrivateFolder() {
    if (privateFolder().empty()) return;
    if (!startFolder().empty() && chdir(startFolder().c_str()) != 0) return;
    std::error_code ignored;
    std::filesystem::remove_all(privateFolder(), ignored);
    privateFolder().clear();
}

// Makes and enters the folder; aborts when it cannot.
inline void enterPrivateFolder(const char* name) {
    char start[PATH_MAX];
    if (getcwd(start, sizeof start) != nullptr) startFolder() = start;
    for (const char* base : {"/dev/shm", "/tmp"}) {
        std::string pattern = std::string(base) + "/" + name + "-XXXXXX";
        if (char* made = mkdtemp(pattern.data())) {
            privateFolder() = made;
            break;
        }
    }
    if (privateFolder().empty() || chdir(privateFolder().c_str()) != 0) std::abort();
    std::atexit(leavePrivateFolder);
}

}  // namespace corvane::fuzzing
