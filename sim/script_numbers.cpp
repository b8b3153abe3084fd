/*
 * Checks the exact text of a number by hand before converting it, so that only plain decimal forms
 * pass: parseInt32 builds the value digit by digit in 64 bits, and parseReal checks the form, then
 * lets strtod convert it.
 */
#include "script_numbers.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace corvane::sim {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool parseInt32(std::string_view text, int32_t& value) {
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    // An empty text or a lone sign has no digits and fails.
    if (pos == text.size()) return false;
    int64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        if (!isDigit(text[pos])) return false;
        magnitude = magnitude * 10 + (text[pos] - '0');
        // Stopping past 2^31 keeps a long run of digits from overflowing; 2^31 itself passes so
        // that -2147483648 parses, and the next check refuses +2147483648.
        if (magnitude > int64_t{1} << 31) return false;
    }
    int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT32_MAX) return false;
    value = static_cast<int32_t>(signedValue);
    return true;
}

bool parseReal(std::string_view text, double& value) {
    // [sign] digits [. digits] [e [sign] digits], with at least one digit before the exponent.
    size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    size_t digits = 0;
    while (pos < text.size() && isDigit(text[pos])) ++pos, ++digits;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && isDigit(text[pos])) ++pos, ++digits;
    }
    if (digits == 0) return false;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
        size_t exponentDigits = 0;
        while (pos < text.size() && isDigit(text[pos])) ++pos, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    if (pos != text.size()) return false;
    // strtod needs a terminated string; the form checked above already keeps out spaces, inf and
    // hexadecimal, and 1e999 is refused below as infinite.
    std::string copy(text);
    double parsed = std::strtod(copy.c_str(), nullptr);
    if (!std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

}  // namespace corvane::sim
