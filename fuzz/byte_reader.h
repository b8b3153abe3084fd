// Reads a fuzzer input from the front, so that seed inputs can be written by hand (see
// make_seeds.py). Past the end every read gives 0.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>

namespace corvane::fuzzing {

constexpr float floatNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float floatInf = std::numeric_limits<float>::infinity();
constexpr double doubleNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double doubleInf = std::numeric_limits<double>::infinity();

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }
    size_t remaining() const { return empty() ? 0 : size_ - pos_; }

    uint8_t u8() { return empty() ? 0 : data_[pos_++]; }
    // Little-endian.
    uint16_t u16() {
        const uint16_t low = u8();
        return static_cast<uint16_t>(low | (u8() << 8));
    }
    uint32_t u32() {
        const uint32_t low = u16();
        return low | (static_cast<uint32_t>(u16()) << 16);
    }
    uint64_t u64() {
        const uint64_t low = u32();
        return low | (static_cast<uint64_t>(u32()) << 32);
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }

    // The next COUNT bytes (fewer at the end).
    std::string bytes(size_t count) {
        if (count > remaining()) count = remaining();
        std::string out(reinterpret_cast<const char*>(data_ + pos_), count);
        pos_ += count;
        return out;
    }
    std::string rest() { return bytes(remaining()); }

    // One byte chooses an entry of TABLE; the one choice past its end takes the next four (or
    // eight) bytes as any value of the type.
    int32_t pickInt(std::initializer_list<int32_t> table) {
        const size_t i = u8() % (table.size() + 1);
        return i < table.size() ? table.begin()[i] : i32();
    }
    float pickFloat(std::initializer_list<float> table) {
        const size_t i = u8() % (table.size() + 1);
        return i < table.size() ? table.begin()[i] : std::bit_cast<float>(u32());
    }
    double pickDouble(std::initializer_list<double> table) {
        const size_t i = u8() % (table.size() + 1);
        return i < table.size() ? table.begin()[i] : std::bit_cast<double>(u64());
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Floats that sit on a boundary somewhere in the module, and the extremes of the type.
constexpr float specialFloats[] = {0.0f,
                                   -0.0f,
                                   7.0f,
                                   -7.0f,
                                   -7.5f,
                                   -7.0001f,
                                   10.0f,
                                   10.0001f,
                                   0.01f,
                                   1e-45f,
                                   std::numeric_limits<float>::min(),
                                   std::numeric_limits<float>::max(),
                                   -std::numeric_limits<float>::max(),
                                   1e9f,
                                   -1e9f,
                                   2147483648.0f,
                                   -2147483904.0f,
                                   floatNaN,
                                   -floatNaN,
                                   floatInf,
                                   -floatInf};

}  // namespace corvane::fuzzing
