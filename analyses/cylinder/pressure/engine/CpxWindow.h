// A channel of the analysed range read from the record as codes a window at a time: the
// steps pass over it sample by sample (with short looks back and ahead), so only the
// window's samples are held, in a small buffer written again and again, never the whole
// range. Reading a sample outside the window moves the window there, keeping the samples
// just behind it; a record that cannot be read there ends the run as unreadable data.
#pragma once

#include <cstdint>

#include "core/samples/UnpackPrm.h"

namespace vx {

struct TSignalSource;

// Thrown by a window whose samples cannot be read; the run then reports unreadable data.
struct TCpxUnreadable {};

class TCpxWindow {
public:
    // Channel ch of samples first .. first + n - 1 of src, as req asks (its sensor lines and
    // inversions do not matter for codes), into buffer's room for capacity codes, keeping
    // behind samples before the one that moved the window (capacity above behind).
    TCpxWindow(const TSignalSource& src, const TUnpackPrm& req, int ch, std::int64_t first,
               std::int64_t n, std::uint16_t* buffer, std::int64_t capacity, std::int64_t behind);

    // The code of sample k (0 <= k < n).
    std::uint16_t At(std::int64_t k) {
        auto i = static_cast<std::uint64_t>(k - base_);
        if (i >= static_cast<std::uint64_t>(len_)) [[unlikely]] {
            Fill(k - behind_);
            i = static_cast<std::uint64_t>(k - base_);
        }
        return codes_[i];
    }

    // The codes of samples a .. b - 1, b - a at most Piece(), one after another.
    const std::uint16_t* Span(std::int64_t a, std::int64_t b) {
        if (a < base_ || b > base_ + len_) [[unlikely]]
            Fill(b - (a - behind_) <= capacity_ ? a - behind_ : b - capacity_);
        return codes_ + (a - base_);
    }

    // The most samples a Span may cover.
    std::int64_t Piece() const { return capacity_ - behind_; }
    std::int64_t Size() const { return n_; }

private:
    // The window from sample from on (clamped to the range), reusing what it holds.
    [[gnu::noinline]] void Fill(std::int64_t from);

    const TSignalSource& src_;
    TUnpackPrm req_;
    int ch_;
    std::int64_t first_, n_;
    std::uint16_t* codes_;
    std::int64_t capacity_, behind_;
    std::int64_t base_ = 0, len_ = 0;
};

// A channel as its window with each code's value: sample k is Value[window.At(k)]; view + k
// starts at sample k, as a pointer does.
struct TCpxWindowView {
    TCpxWindow* Window = nullptr;
    const double* Value = nullptr;
    std::int64_t Offset = 0;
    double operator[](std::int64_t k) const { return Value[Window->At(Offset + k)]; }
    TCpxWindowView operator+(std::int64_t k) const { return {Window, Value, Offset + k}; }
};

// The samples a window keeps behind the one that moved it at a rate: the tooth search looks
// 75 ms ahead while it still reads the samples it is at, and back over the tooth it measures.
std::int64_t CpxWindowBehind(double rate);
// The samples a window brings in at a time.
inline constexpr std::int64_t kCpxWindowPiece = std::int64_t{1} << 18;

}  // namespace vx
