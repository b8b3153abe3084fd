// Buffered writing to standard output without a stream per value: the trace of a long replay
// is millions of rows, so rows are formatted by hand into one reused buffer.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "host_os.h"

namespace corvane::sim {

class Output {
public:
    // A null FILE takes the text and writes it nowhere (an event log kept only for the report).
    explicit Output(std::FILE* file, size_t capacity = size_t{64} << 10) : file_(file), buffer_(capacity) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() { flush(); }

    // Makes sure that BYTES more can be appended without a check.
    void reserve(size_t bytes) {
        if (used_ + bytes > buffer_.size()) {
            flush();
            if (bytes > buffer_.size()) buffer_.resize(bytes);
        }
    }

    void text(std::string_view s) {
        reserve(s.size());
        for (char c : s) buffer_[used_++] = c;
    }

    // Room for BYTES more characters: write them from the returned pointer on, then hand
    // the end to commit().
    char* claim(size_t bytes) {
        reserve(bytes);
        return buffer_.data() + used_;
    }
    void commit(const char* end) { used_ = static_cast<size_t>(end - buffer_.data()); }

    // Writes the buffered bytes; false once a write has failed (a closed pipe, a full disk).
    bool flush() {
        if (file_ == nullptr) {
            used_ = 0;
            return ok_;
        }
        if (used_ > 0 && ok_) ok_ = os::writeText(file_, std::string_view(buffer_.data(), used_));
        used_ = 0;
        if (ok_) ok_ = std::fflush(file_) == 0;
        if (!ok_ && !readerGone_) readerGone_ = errno == EPIPE;
        return ok_;
    }
    bool ok() const { return ok_; }
    // Whether writing failed because the reader of a pipe has gone (| head): not an error to
    // report, the reader has what it wanted.
    bool readerGone() const { return readerGone_; }

private:
    std::FILE* file_;
    std::vector<char> buffer_;
    size_t used_ = 0;
    bool ok_ = true;
    bool readerGone_ = false;
};

// Writes V in decimal at P and returns the end. Most panel and sound values are single digits.
inline char* writeInt(char* p, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    if (u < 10) {
        *p = static_cast<char>('0' + u);
        return p + 1;
    }
    if (v < 0) {
        *p++ = '-';
        u = 0u - u;
    }
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    while (n > 0) *p++ = digits[--n];
    return p;
}

// Writes TEXT to PATH, replacing the file: written beside it under a name of its own, then put
// in its place, so that a full disk or a run that is stopped leaves the earlier file whole,
// never a cut one. False, with "cannot write the WHAT PATH (...)" in ERROR, if it cannot be.
inline bool writeWholeFile(const std::string& path, std::string_view text, const char* what, std::string& error) {
    std::error_code ec;
    std::filesystem::path part;
    for (int n = 1; n <= 1000; ++n) {
        part = os::pathOf(path + ".part" + std::to_string(n));
        if (!std::filesystem::exists(part, ec)) break;
    }
    std::ofstream file(part, std::ios::binary | std::ios::trunc);
    bool written = file && file.write(text.data(), static_cast<std::streamsize>(text.size())) && file.flush();
    file.close();
    written = written && !file.fail();
    ec.clear();
    if (written) std::filesystem::rename(part, os::pathOf(path), ec);
    if (!written || ec) {
        std::filesystem::remove(part, ec);
        error =
            std::string("cannot write the ") + what + " " + path + " (an earlier " + what + " there is left as it was)";
        return false;
    }
    return true;
}

}  // namespace corvane::sim
