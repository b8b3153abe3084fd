// Temporary folders and small file helpers for tests that read and write INI files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace corvane::testing_files {

// TempDir makes a new, uniquely named directory under /tmp when it is built and deletes it with
// all its contents when it is destroyed. Copying is deleted, so no second object can delete the
// same folder.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/corvane-test-XXXXXX";
        // mkdtemp replaces the six X characters in the local buffer and returns that buffer, which
        // is copied into path_ while the buffer still exists.
        path_ = mkdtemp(pattern);
    }
    ~TempDir() {
        std::error_code ignored;
        // The error_code overload reports failure through ignored instead of throwing, so the
        // destructor cannot throw.
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline void writeFile(const std::string& path, const std::string& text) {
    // Binary mode writes the text byte for byte. The temporary stream is flushed and closed at the
    // end of the statement.
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // Streaming the whole buffer reads every byte of the file in one step.
    out << in.rdbuf();
    return out.str();
}

}  // namespace corvane::testing_files
