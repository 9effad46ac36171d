// Slot claiming and releasing of the histogram hand-over.
#include "camerapane/records/HistogramHandoff.h"

#include <cstring>

// Claims the lowest free slot by setting its busy bit with a compare-and-swap, then copies the
// four blocks in; the bit stays set until release clears it.
int HistogramHandoff::store(const float* const counts[4])
{
    uint32_t busy = m_busy.load(std::memory_order_relaxed);
    int index;
    do {
        if ((busy & 1u) == 0)
            index = 0;
        else if ((busy & 2u) == 0)
            index = 1;
        else
            return -1;
    } while (!m_busy.compare_exchange_weak(busy, busy | (1u << index), std::memory_order_acquire,
                                           std::memory_order_relaxed));
    for (int c = 0; c < 4; ++c)
        std::memcpy(m_slots[index].data() + 256 * c, counts[c], sizeof(float) * 256);
    return index;
}

void HistogramHandoff::release(int index)
{
    // Pairs with the acquire in store, so the reader's accesses are over before the slot is
    // refilled.
    m_busy.fetch_and(~(1u << (index & 1)), std::memory_order_release);
}
