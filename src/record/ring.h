// The single-producer single-consumer ring between the host's thread (the producer, which
// must never wait) and the writer thread. Its slots are allocated once, at Load; a full ring
// drops records and counts them, and the count reaches the writer ahead of the next record
// that fits.
#pragma once

#include <atomic>
#include <cstdint>

#include "record/record.h"

namespace corvane::record {

class Ring {
public:
    // SLOTS: storage for CAPACITY records, CAPACITY a power of two. The ring does not own it.
    void attach(Record* slots, uint32_t capacity) {
        slots_ = slots;
        mask_ = capacity - 1;
        head_.store(0, std::memory_order_relaxed);
        tail_.store(0, std::memory_order_relaxed);
        dropped_ = 0;
    }

    // Producer: appends R, or drops it when the ring is full. Never waits.
    bool push(const Record& r) {
        uint32_t head = head_.load(std::memory_order_relaxed);
        const uint32_t free = mask_ + 1 - (head - tail_.load(std::memory_order_acquire));
        if (dropped_ != 0) {
            if (free < 2) return drop();
            slots_[head & mask_] = Record{Kind::lost, {static_cast<int32_t>(dropped_)}};
            ++head;
            dropped_ = 0;
        } else if (free == 0) {
            return drop();
        }
        slots_[head & mask_] = r;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    // Producer: true when R (and a pending count of dropped records) would fit now.
    bool hasRoom() const {
        const uint32_t used = head_.load(std::memory_order_relaxed) - tail_.load(std::memory_order_acquire);
        return mask_ + 1 - used >= 2;
    }

    // Consumer: moves up to MAX records into OUT; the number moved.
    uint32_t pop(Record* out, uint32_t max) {
        const uint32_t tail = tail_.load(std::memory_order_relaxed);
        uint32_t available = head_.load(std::memory_order_acquire) - tail;
        if (available > max) available = max;
        for (uint32_t i = 0; i < available; ++i) out[i] = slots_[(tail + i) & mask_];
        tail_.store(tail + available, std::memory_order_release);
        return available;
    }

private:
    bool drop() {
        if (dropped_ != INT32_MAX) ++dropped_;
        return false;
    }

    Record* slots_ = nullptr;
    uint32_t mask_ = 0;
    uint32_t dropped_ = 0;  // producer only
    alignas(64) std::atomic<uint32_t> head_{0};
    alignas(64) std::atomic<uint32_t> tail_{0};
};

}  // namespace corvane::record
