// The GL backend's streaming bookkeeping, kept free of GL so it can be tested on its own:
// where each draw's bytes go in the stream buffers.
#pragma once
#include <cstddef>

// A buffer filled range after range. A draw that does not fit behind the last one starts the
// buffer over at 0 on new storage (the old storage stays with the draws that read it), so no
// range is written while the driver may still read it, and no draw allocates but a wrap.
class GfxStreamRing {
public:
    explicit GfxStreamRing(size_t capacity) : capacity_(capacity ? capacity : 1) {}

    // Offset of `bytes` bytes at a multiple of `align`. *orphan: the buffer needs new storage of
    // Capacity() bytes before this range is written (the first use, a wrap, or a draw larger
    // than the buffer, which grows it).
    size_t Place(size_t bytes, size_t align, bool* orphan)
    {
        align = align ? align : 1;
        size_t at = (next_ + align - 1) / align * align;
        *orphan = !allocated_;
        if (bytes > capacity_) {
            while (capacity_ < bytes)
                capacity_ *= 2;
            *orphan = true;
        }
        if (*orphan || at + bytes > capacity_) {
            if (allocated_)
                ++wraps_;
            *orphan = true;
            allocated_ = true;
            at = 0;
        }
        next_ = at + bytes;
        return at;
    }
    size_t Capacity() const { return capacity_; }
    // Times the buffer got new storage after its first.
    unsigned Wraps() const { return wraps_; }

private:
    size_t capacity_;
    size_t next_ = 0;
    unsigned wraps_ = 0;
    bool allocated_ = false;
};
