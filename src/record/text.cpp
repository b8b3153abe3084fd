/*
 * Appends printf-formatted text to the caller's buffer, and after the first piece that does not
 * fit, ignores every later add.
 */
#include "record/text.h"

#include <cstdarg>
#include <cstdio>

namespace corvane::record {

void Text::add(const char* format, ...) {
    if (full_) return;
    va_list arguments;
    va_start(arguments, format);
    const int n = std::vsnprintf(data_ + length_, size_ - length_, format, arguments);
    va_end(arguments);
    // vsnprintf returns the full length it needed, so n equal to the room left also means a cut:
    // with 10 bytes left, n = 10 leaves no room for the zero byte.
    if (n < 0 || static_cast<size_t>(n) >= size_ - length_) {
        full_ = true;
        data_[length_] = '\0';  // keep whole lines only
        return;
    }
    length_ += static_cast<size_t>(n);
}

}  // namespace corvane::record
