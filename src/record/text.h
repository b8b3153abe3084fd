// A line of text built in a fixed buffer with printf formats; never allocates. A text that
// does not fit is marked full and keeps what fitted, ended by a zero byte.
#pragma once

#include <cstddef>

namespace corvane::record {

class Text {
public:
    Text(char* buffer, size_t size) : data_(buffer), size_(size) {
        if (size_ > 0) data_[0] = '\0';
    }

    void add(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const char* data() const { return data_; }
    size_t length() const { return length_; }
    bool full() const { return full_; }

private:
    char* data_;
    size_t size_;
    size_t length_ = 0;
    bool full_ = false;
};

}  // namespace corvane::record
