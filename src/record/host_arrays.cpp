/*
 * Compares the host's panel and sound arrays with the copies recorder keeps and refreshes those
 * copies, choosing at run time between AVX2, SSE2 or a plain loop. wideVectorsAvailable is asked
 * once and its answer passed as WIDE to both hostArraysDiffer and keepHostArrays. The vector
 * passes XOR each block against the kept copy, OR all results into one register and test it once,
 * so any nonzero bit means some element changed.
 */
#include "record/host_arrays.h"

#include <cstring>

#include "record/recorder.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define CORVANE_X86 1
#endif

namespace corvane::record {

namespace {

// With the panel a multiple of 8 long and the sound one more than a multiple of 8, every vector
// block is whole and no pass reads past an array's end.
static_assert(recordedPanelCount % 8 == 0 && recordedSoundCount % 8 == 1,
              "the passes below take the panel in whole blocks and the last sound element alone");
constexpr int lastSound = recordedSoundCount - 1;

#if CORVANE_X86
// The differences of all the elements gathered in one accumulator and tested once. The blocks
// are unrolled: a loop's counting would cost as much as the comparisons.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i differenceWide(const int32_t* host, const int32_t* left) {
    // The host array is loaded unaligned and the kept copy aligned, so recorder.panelLeft and
    // recorder.soundLeft must sit on 32-byte boundaries.
    return _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(host)),
                            _mm256_load_si256(reinterpret_cast<const __m256i*>(left)));
}

[[gnu::target("avx2"), gnu::always_inline]] inline void copyWide(int32_t* left, const int32_t* host) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(left), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(host)));
}

[[gnu::target("avx2")]] bool differWide(const int32_t* panel, const int32_t* sound) {
    __m256i any = differenceWide(panel, recorder.panelLeft);
#pragma GCC unroll 16
    for (int i = 8; i < recordedPanelCount; i += 8)
        any = _mm256_or_si256(any, differenceWide(panel + i, recorder.panelLeft + i));
#pragma GCC unroll 4
    for (int i = 0; i < lastSound; i += 8)
        any = _mm256_or_si256(any, differenceWide(sound + i, recorder.soundLeft + i));
    // testz is nonzero only when the accumulator is all zero, so its negation means a difference;
    // the last sound element, outside every block, is compared alone.
    return !_mm256_testz_si256(any, any) || sound[lastSound] != recorder.soundLeft[lastSound];
}

[[gnu::target("avx2")]] void keepWide(const int32_t* panel, const int32_t* sound) {
#pragma GCC unroll 16
    for (int i = 0; i < recordedPanelCount; i += 8) copyWide(recorder.panelLeft + i, panel + i);
#pragma GCC unroll 4
    for (int i = 0; i < lastSound; i += 8) copyWide(recorder.soundLeft + i, sound + i);
    recorder.soundLeft[lastSound] = sound[lastSound];
}
#endif

#if defined(__SSE2__)
bool differNarrow(const int32_t* panel, const int32_t* sound) {
    const auto block = [](const int32_t* host, const int32_t* left) {
        return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(host)),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(left)));
    };
    __m128i any = block(panel, recorder.panelLeft);
#pragma GCC unroll 32
    for (int i = 4; i < recordedPanelCount; i += 4) any = _mm_or_si128(any, block(panel + i, recorder.panelLeft + i));
#pragma GCC unroll 8
    for (int i = 0; i < lastSound; i += 4) any = _mm_or_si128(any, block(sound + i, recorder.soundLeft + i));
    // cmpeq against zero sets every byte of a matching lane, so a mask of 0xFFFF means all sixteen
    // bytes of the accumulator were zero.
    return _mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) != 0xFFFF ||
           sound[lastSound] != recorder.soundLeft[lastSound];
}
#else
bool differNarrow(const int32_t* panel, const int32_t* sound) {
    int32_t any = 0;
    for (int i = 0; i < recordedPanelCount; ++i) any |= panel[i] ^ recorder.panelLeft[i];
    for (int i = 0; i < recordedSoundCount; ++i) any |= sound[i] ^ recorder.soundLeft[i];
    return any != 0;
}
#endif

}  // namespace

bool wideVectorsAvailable() {
#if CORVANE_X86
    // Asked of the processor directly (the compiler's own query brings a table of every model
    // into the module): AVX2, and a system that saves the 32-byte registers.
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
    const unsigned osxsave = 1u << 27, avx = 1u << 28;
    // Leaf 1 ECX bit 28 is AVX and bit 27 says the system enables xgetbv; both are needed before
    // XCR0 may be read.
    if ((c & (osxsave | avx)) != (osxsave | avx)) return false;
    unsigned saved = 0, savedHigh = 0;
    __asm__ volatile("xgetbv" : "=a"(saved), "=d"(savedHigh) : "c"(0));
    if ((saved & 6u) != 6u) return false;  // the SSE and AVX register states
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
    return (b & (1u << 5)) != 0;  // AVX2
#else
    return false;
#endif
}

bool hostArraysDiffer(const int32_t* panel, const int32_t* sound, bool wide) {
#if CORVANE_X86
    if (wide) return differWide(panel, sound);
#else
    (void)wide;
#endif
    return differNarrow(panel, sound);
}

void keepHostArrays(const int32_t* panel, const int32_t* sound, bool wide) {
#if CORVANE_X86
    // keepWide copies the same blocks that differWide compares, plus the last sound element.
    if (wide) return keepWide(panel, sound);
#else
    (void)wide;
#endif
    std::memcpy(recorder.panelLeft, panel, sizeof recorder.panelLeft);
    std::memcpy(recorder.soundLeft, sound, sizeof recorder.soundLeft);
}

}  // namespace corvane::record
