// Stream buffers of the crank-sensor analyses.
//
// A seeking consumes a long record chunk by chunk through a fixed buffer. Before each
// chunk the caller shifts the group of buffers down so that only the samples some
// seeking still needs are kept and the new chunk fits behind them; the buffers are
// never grown. The manager does not own the arrays or the positions: they live in the
// owner's record, the manager only points at them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vx {

struct TMemManager {
    std::vector<void*> Arrays;         // base address of each parallel array
    std::uint32_t Capacity = 0;        // elements each array holds
    std::uint8_t ElemSize = 0;         // bytes per element
    std::int32_t* CurPos = nullptr;    // owner's working position; moved down with the data
    std::int32_t* StartPos = nullptr;  // first index the owner may look back to; 0 after a shift
    std::int32_t* EndPos = nullptr;    // write end: valid elements; moved down with the data
    std::int32_t* KeepPos = nullptr;   // oldest index the owner still needs; 0 after a shift
    std::int32_t* BasePos = nullptr;   // stream index of element 0; raised by a shift
    bool Overflow = false;             // a shift could not make room; stays set
    // 0, or a write end past which the group is shifted early, as soon as what is kept is
    // no longer than the new chunk: the samples stay in a few warm pages instead of
    // wandering through the whole buffer, whose every fresh page costs a fault.
    std::uint32_t Window = 0;
};

// Fills M: one entry of Arrays per given address, the other arguments as given, Overflow
// cleared. Allocates nothing else and leaves the positions alone.
void MemManagerInit(TMemManager& M, std::span<void* const> arrays, std::uint32_t capacity,
                    std::uint8_t elemSize, std::int32_t* curPos, std::int32_t* startPos,
                    std::int32_t* endPos, std::int32_t* keepPos, std::int32_t* basePos);

// Releases M.Arrays only; the arrays themselves belong to the owner.
void MemManagerFree(TMemManager& M);

// Makes room for `need` elements behind EndPos in every manager of the group, dropping
// what lies before the smallest KeepPos. When that is not enough, every manager of the
// group gets Overflow and nothing else changes. When the chunk fits, nothing moves unless
// it would pass a manager's Window and the early shift is cheap (see Window).
void MemManagerShift(std::span<TMemManager* const> group, std::uint32_t need);

}  // namespace vx
