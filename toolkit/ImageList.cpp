/*
 * Copies each added picture onto a bitmap of the list's size and later draws it without the mask
 * colour kept beside it. An index is the order of adding and holds until Clear.
 */
#include "toolkit/ImageList.h"

#include <algorithm>

namespace vx {

int TImageList::Add(const TBitmap& image, TColor maskColor) {
    TBitmap picture(width_, height_, clBlack);
    const TColor mask = maskColor == clDefault ? image.EffectiveTransparentColor() : maskColor;
    // Padding takes the mask colour so that it stays unseen.
    if (image.Width() < width_ || image.Height() < height_) picture.Fill(mask);
    // With a 16x16 list, a 20x10 picture loses columns 16 to 19, and rows 10 to 15 keep the mask
    // colour.
    for (int y = 0; y < std::min(height_, image.Height()); ++y)
        for (int x = 0; x < std::min(width_, image.Width()); ++x)
            picture.SetPixel(x, y, image.Pixel(x, y));
    images_.push_back({std::move(picture), ColorToRGB(mask)});
    return Count() - 1;
}

const TBitmap* TImageList::Image(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    // Points into the vector's storage, so a later Add or Clear may leave it dangling.
    return &images_[static_cast<std::size_t>(index)].Picture;
}

TColor TImageList::MaskColor(int index) const {
    if (index < 0 || index >= Count()) return clNone;
    return images_[static_cast<std::size_t>(index)].Mask;
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index) const {
    const TBitmap* picture = Image(index);
    if (!picture) return;
    canvas.DrawTransparent(Bounds(x, y, width_, height_), *picture, picture->BoundsRect(),
                           MaskColor(index));
}

}  // namespace vx
