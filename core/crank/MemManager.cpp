/*
 * Moves the kept tail of a group of stream buffers to the front so that the next chunk can be
 * written behind it. MemManagerInit stores the owner's array addresses and position pointers;
 * MemManagerShift works through those pointers, so the owner's own indices change under it. A
 * shift decides whether to move at all, picks one common drop for the group, checks every manager
 * and only then touches data. Raising BasePos by the drop keeps index plus BasePos on the same
 * stream sample.
 */
#include "core/crank/MemManager.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace vx {

void MemManagerInit(TMemManager& M, std::span<void* const> arrays, std::uint32_t capacity,
                    std::uint8_t elemSize, std::int32_t* curPos, std::int32_t* startPos,
                    std::int32_t* endPos, std::int32_t* keepPos, std::int32_t* basePos) {
    M.Arrays.assign(arrays.begin(), arrays.end());
    M.Capacity = capacity;
    M.ElemSize = elemSize;
    M.CurPos = curPos;
    M.StartPos = startPos;
    M.EndPos = endPos;
    M.KeepPos = keepPos;
    M.BasePos = basePos;
    M.Overflow = false;
}

void MemManagerFree(TMemManager& M) {
    M.Arrays.clear();
    M.Arrays.shrink_to_fit();
}

namespace {

bool HasPositions(const TMemManager* m) {
    return m && m->CurPos && m->StartPos && m->EndPos && m->KeepPos && m->BasePos;
}

// Room for `need` more elements without moving anything.
bool Fits(const TMemManager& m, std::uint32_t need) {
    // Summed in 64 bits so that a large `need` cannot wrap round and appear to fit; EndPos must
    // already be known not to be negative.
    return static_cast<std::uint64_t>(*m.EndPos) + need <= m.Capacity;
}

bool PastWindow(const TMemManager& m, std::uint32_t need) {
    return m.Window > 0 && static_cast<std::uint64_t>(*m.EndPos) + need > m.Window;
}

}  // namespace

void MemManagerShift(std::span<TMemManager* const> group, std::uint32_t need) {
    if (group.empty()) return;
    try {
        // A manager that was never set up, or whose write end lies outside its arrays,
        // cannot be shifted safely: treat it as a buffer that cannot make room.
        for (const TMemManager* m : group) {
            if (!HasPositions(m) || *m->EndPos < 0 ||
                static_cast<std::uint32_t>(*m->EndPos) > m->Capacity)
                throw std::runtime_error("MemManager overflow");
        }
        const bool fits = std::all_of(group.begin(), group.end(),
                                      [need](const TMemManager* m) { return Fits(*m, need); });
        const bool early = std::any_of(group.begin(), group.end(), [need](const TMemManager* m) {
            return PastWindow(*m, need);
        });
        if (fits && !early) return;

        // The neediest manager sets the drop for all. Clamping keeps a KeepPos outside the valid
        // elements from dropping more than was written.
        std::int32_t b = std::numeric_limits<std::int32_t>::max();
        for (const TMemManager* m : group) b = std::min(b, std::clamp(*m->KeepPos, 0, *m->EndPos));
        // An early shift only when it drops something and moves no more than the chunk.
        if (fits &&
            (b == 0 || std::any_of(group.begin(), group.end(), [b, need](const TMemManager* m) {
                 // With EndPos 450, need 100 and Window 500, a drop of 400 leaves 50 to move and
                 // goes ahead; a drop of 300 would leave 150, so nothing moves.
                 return static_cast<std::uint32_t>(*m->EndPos - b) > need;
             })))
            return;

        // All managers are checked before the first one moves, so an overflow leaves data and
        // positions of the whole group as they were.
        for (const TMemManager* m : group) {
            const std::uint64_t kept = static_cast<std::uint64_t>(*m->EndPos - b);
            if (kept + need > m->Capacity) throw std::runtime_error("MemManager overflow");
            // Stream indices are 32-bit: a record longer than that cannot be followed.
            if (static_cast<std::int64_t>(*m->BasePos) + b >
                std::numeric_limits<std::int32_t>::max())
                throw std::runtime_error("MemManager overflow");
        }

        // Example: EndPos 900, KeepPos 700, CurPos 850, need 300, Capacity 1000. The 200 kept
        // elements go to the front, CurPos becomes 150, EndPos 200, and BasePos rises by 700.
        for (TMemManager* m : group) {
            const std::size_t kept = static_cast<std::size_t>(*m->EndPos - b);
            if (b > 0) {
                for (void* base : m->Arrays) {
                    if (!base) continue;
                    auto* bytes = static_cast<unsigned char*>(base);
                    // Source and destination overlap when more than b elements are kept, hence
                    // memmove.
                    std::memmove(bytes, bytes + static_cast<std::size_t>(b) * m->ElemSize,
                                 kept * m->ElemSize);
                }
            }
            *m->CurPos = std::max(0, *m->CurPos - b);
            *m->EndPos -= b;
            *m->StartPos = 0;
            *m->KeepPos = 0;
            *m->BasePos += b;
        }
    } catch (const std::runtime_error&) {
        // The group may hold null entries, which themselves lead here, so they are skipped.
        for (TMemManager* m : group)
            if (m) m->Overflow = true;
    }
}

}  // namespace vx
