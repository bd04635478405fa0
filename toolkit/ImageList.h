// A list of small pictures of one size (menu and button icons), each drawn with one colour
// left out, as the system's image lists with a mask do.
#pragma once

#include <vector>

#include "toolkit/Bitmap.h"

namespace vx {

class TImageList {
public:
    explicit TImageList(int width = 16, int height = 16) : width_(width), height_(height) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Count() const { return static_cast<int>(images_.size()); }

    // Adds a copy cut or padded to the list's size; maskColor clDefault takes the colour of
    // the picture's bottom-left pixel. Returns the new index.
    int Add(const TBitmap& image, TColor maskColor = clDefault);
    void Clear() { images_.clear(); }

    // nullptr out of range.
    const TBitmap* Image(int index) const;
    // The colour left out when image index is drawn (clNone out of range).
    TColor MaskColor(int index) const;
    // The image with its mask colour left out; nothing out of range.
    void Draw(TCanvas& canvas, int x, int y, int index) const;

private:
    struct TEntry {
        TBitmap Picture;
        TColor Mask;
    };
    int width_;
    int height_;
    std::vector<TEntry> images_;
};

}  // namespace vx
