// Buffered writing to standard output without a stream per value: the trace of a long replay
// is millions of rows, so rows are formatted by hand into one reused buffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace corvane::sim {

class Output {
public:
    explicit Output(std::FILE* file, size_t capacity = size_t{1} << 20)
        : file_(file), buffer_(capacity) {}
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

    // Unchecked appends, after reserve().
    void put(char c) { buffer_[used_++] = c; }
    void putInt(int32_t v) {
        char* p = buffer_.data() + used_;
        uint32_t u = static_cast<uint32_t>(v);
        if (v < 0) {
            *p++ = '-';
            u = 0u - u;
        }
        if (u < 10) {
            *p++ = static_cast<char>('0' + u);
        } else {
            char digits[10];
            int n = 0;
            while (u != 0) {
                digits[n++] = static_cast<char>('0' + u % 10);
                u /= 10;
            }
            while (n > 0) *p++ = digits[--n];
        }
        used_ = static_cast<size_t>(p - buffer_.data());
    }

    // Writes the buffered bytes; false once a write has failed (a closed pipe, a full disk).
    bool flush() {
        if (used_ > 0 && ok_) ok_ = std::fwrite(buffer_.data(), 1, used_, file_) == used_;
        used_ = 0;
        if (ok_) ok_ = std::fflush(file_) == 0;
        return ok_;
    }
    bool ok() const { return ok_; }

private:
    std::FILE* file_;
    std::vector<char> buffer_;
    size_t used_ = 0;
    bool ok_ = true;
};

}  // namespace corvane::sim
