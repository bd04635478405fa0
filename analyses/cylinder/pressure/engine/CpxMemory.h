// Room for the arrays a run fills element by element (the teeth, the degree grid): taken
// once at its full size instead of by doubling, and (the grid) advised to huge pages, so a
// first run faults in a few 2 MiB pages where it faulted in thousands of 4 KiB ones; kept
// while the owner keeps the array.
#pragma once

#include <cstddef>
#include <vector>

#include "analyses/common/ReusedBuffer.h"

namespace vx {

// Empties v with room for count elements. New room is count and one 2 MiB piece more, so
// that the whole pieces advised cover all of it but its first piece; nothing is written.
// hugePages false: the room stays in small pages, resident only as far as it is filled (for
// an array filled slowly far short of its room, where a huge page would hold up to 2 MiB
// of room beside what it holds).
template <typename T>
void CpxEmptyWithRoom(std::vector<T>& v, std::size_t count, bool hugePages = true) {
    v.clear();
    if (v.capacity() >= count) return;
    std::vector<T>().swap(v);
    v.reserve(count + TReusedBuffer::kPiece / sizeof(T));
    if (hugePages) AdviseHugePages(v.data(), v.capacity() * sizeof(T));
}

}  // namespace vx
