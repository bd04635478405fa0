// Types shared by the movable boxes of a chart: hit zones, edge sets, snap points, anchors
// and size limits.
#pragma once

#include <cstdint>

namespace vx {

// Where a point lies on a box.
enum TBoxRect : std::uint8_t {
    brNone,
    brMain,
    brLeft,
    brTopLeft,
    brTop,
    brTopRight,
    brRight,
    brBottomRight,
    brBottom,
    brBottomLeft
};

// Edges of a box; the same bits name the edges a sizing drag moves and the edges that
// stick to something.
using TEdgeSnap = std::uint8_t;
using TEdgesSnap = std::uint8_t;
inline constexpr TEdgeSnap esLeft = 1;
inline constexpr TEdgeSnap esTop = 2;
inline constexpr TEdgeSnap esRight = 4;
inline constexpr TEdgeSnap esBottom = 8;

// A point the box keeps one of its sides at (Side: which side lies at the point).
struct TSnapPoint {
    int X = 0;
    int Y = 0;
    bool Enabled = false;
    TEdgeSnap Side = esLeft;
};

using TAnchors = std::uint8_t;
inline constexpr TAnchors akLeft = 1;
inline constexpr TAnchors akTop = 2;
inline constexpr TAnchors akRight = 4;
inline constexpr TAnchors akBottom = 8;

// 0 = no limit.
struct TSizeConstraints {
    int MinWidth = 0;
    int MinHeight = 0;
    int MaxWidth = 0;
    int MaxHeight = 0;
    friend bool operator==(const TSizeConstraints&, const TSizeConstraints&) = default;
};

// Drag modes.
inline constexpr std::uint8_t dmNone = 0;
inline constexpr std::uint8_t dmMove = 1;
inline constexpr std::uint8_t dmSize = 2;

// Box cursors (drawn by BoxResources.cpp).
inline constexpr int crBoxMove = 500;
inline constexpr int crBoxSizeNS = 501;
inline constexpr int crBoxSizeNESW = 502;
inline constexpr int crBoxSizeWE = 503;
inline constexpr int crBoxSizeNWSE = 504;
inline constexpr int crBoxMoveRefPt = 505;
inline constexpr int crBoxGoPrev = 506;
inline constexpr int crBoxGoNext = 507;

}  // namespace vx
