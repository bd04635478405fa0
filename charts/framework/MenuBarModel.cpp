/*
 * Works out the geometry and keys of a menu bar from a menu and a canvas, and hands back plain
 * values. LayoutMenuBar measures the top-level items, asking MenuAccelerator for each visible
 * item's key; HitTest and ItemRect then read that result. The layout is a snapshot, so it must be
 * built again when captions, visibility or the font change. EstimateDropDown supplies the size
 * from which PlaceDropDown picks the side to open on. Nothing is kept between calls.
 */
#include "charts/framework/MenuBarModel.h"

#include <algorithm>
#include <cmath>

#include "charts/framework/MenuEx.h"
#include "toolkit/Keys.h"

namespace vx {

namespace {

// The code point starting at text[i] (0 for a broken sequence).
char32_t CodePointAt(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) return c;
    // n is the number of continuation bytes; 0 here means a stray continuation byte. The mask 0x3F
    // >> n keeps the payload of the lead byte, 0x1F for n = 1, and the size test below rejects a
    // sequence cut off by the end of the text.
    const std::size_t n = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (n == 0 || i + n >= text.size()) return 0;
    char32_t cp = c & (0x3F >> n);
    for (std::size_t k = 1; k <= n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    return cp;
}

}  // namespace

int MenuAccelerator(std::string_view caption) {
    // Stopping one short of the end makes a trailing "&" count as no accelerator.
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            ++i;  // "&&" is a plain "&"
            continue;
        }
        char32_t cp = CodePointAt(caption, i + 1);
        if (cp >= 'a' && cp <= 'z') cp -= 'a' - 'A';
        // Qt's key codes are the upper-case code points; the key table knows on which key
        // a Cyrillic letter lies.
        return VirtualKeyOf(static_cast<int>(cp), 0);
    }
    return 0;
}

int TMenuBarLayout::HitTest(TPoint p, int height) const {
    if (p.Y < 0 || p.Y > height) return -1;
    // Neighbours share an edge, and the left one wins there. The Visible test matters because an
    // invisible item has equal bounds and would otherwise match on its edge.
    for (int i = 0; i < Count(); ++i)
        if (Visible[static_cast<std::size_t>(i)] && Bounds[static_cast<std::size_t>(i)] <= p.X &&
            p.X <= Bounds[static_cast<std::size_t>(i) + 1])
            return i;
    return -1;
}

TRect TMenuBarLayout::ItemRect(int index, int height) const {
    if (index < 0 || index >= Count()) return {};
    return {Bounds[static_cast<std::size_t>(index)], 0, Bounds[static_cast<std::size_t>(index) + 1],
            height};
}

TMenuBarLayout LayoutMenuBar(const TMenu& menu, const TCanvas& canvas) {
    TMenuBarLayout layout;
    const TMenuItem& root = menu.Items();
    const int wW = canvas.TextWidth("W");
    const int wA = canvas.TextWidth("&");
    layout.Bounds.push_back(0);
    for (int i = 0; i < root.Count(); ++i) {
        const TMenuItem& item = *root.Items(i);
        layout.Visible.push_back(item.Visible());
        layout.Captions.push_back(item.Visible() ? item.Caption() : std::string());
        const int key = item.Visible() ? MenuAccelerator(item.Caption()) : 0;
        layout.Accelerators.push_back(key);
        // With a caption of 30, "W" 11 and "&" 8, an item with an accelerator takes 30 + 11 - 8 +
        // 6 = 39 pixels.
        if (item.Visible())
            layout.Total += canvas.TextWidth(item.Caption()) + wW - (key ? wA : 0) + 6;
        // Pushed for invisible items too, so that indexes stay those of the menu.
        layout.Bounds.push_back(layout.Total);
    }
    return layout;
}

int StepMenuIndex(int from, int d, int n, const std::function<bool(int)>& usable) {
    if (n <= 0) return -1;
    int i = from;
    for (int k = 0; k < n; ++k) {
        // The second % n lifts a negative remainder: from 0 by -1 with n = 5 gives 4.
        i = ((i + d) % n + n) % n;
        if (usable(i)) return i == from ? -1 : i;
    }
    return -1;
}

namespace {

void CollectShortCuts(TMenuItem& item, std::vector<std::pair<TShortCut, TMenuItem*>>& list) {
    for (int i = 0; i < item.Count(); ++i) {
        TMenuItem& child = *item.Items(i);
        if (child.ShortCut()) list.emplace_back(child.ShortCut(), &child);
        CollectShortCuts(child, list);
    }
}

}  // namespace

std::vector<std::pair<TShortCut, TMenuItem*>> MenuShortCuts(TMenuItem& root) {
    std::vector<std::pair<TShortCut, TMenuItem*>> list;
    CollectShortCuts(root, list);
    return list;
}

// The 4 and the 1.75 repeat the default heights in MeasureMenuItemEx and should change with them;
// tag sizes and icon heights are not looked at.
TSize EstimateDropDown(const TMenuItem& parent, const TCanvas& canvas) {
    const int h = canvas.TextHeight("W");
    TSize size{0, 2 * kDialogFrame};
    for (int i = 0; i < parent.Count(); ++i) {
        const TMenuItem& item = *parent.Items(i);
        if (!item.Visible()) continue;
        if (item.IsLine())
            size.cy += 4;
        else if (item.Caption().empty())
            size.cy += 6;
        else
            size.cy += static_cast<int>(std::nearbyint(1.75 * h));
        std::string text = item.Caption();
        if (item.ShortCut()) text += ShortCutToTextEx(item.ShortCut()) + "WWW";
        size.cx = std::max(size.cx, canvas.TextWidth(text));
    }
    return size;
}

TDropDownPlace PlaceDropDown(const TDropDownRequest& r) {
    TDropDownPlace place{r.Anchor, TPM_LEFTALIGN};
    // An item left of the monitor's edge opens at that edge (monitors left of the primary
    // one have negative coordinates).
    place.At.X = std::max(place.At.X, r.Monitor.Left);
    // With the monitor's bottom at 1080, an anchor at 1000 and a height of 100, the popup's bottom
    // edge goes to 980, the top of a bar 20 high.
    if (r.Monitor.Bottom < place.At.Y + r.Estimate.cy) {
        place.At.Y -= r.BarHeight;
        place.Align |= TPM_BOTTOMALIGN;
    }
    // Tested with X already moved to the monitor's left edge. From here on X means the popup's
    // centre, not its left side.
    if (r.Monitor.Right < place.At.X + r.Estimate.cx + r.IconWidth + 2 * kDialogFrame + 12) {
        place.At.X += r.ItemWidth / 2;
        place.Align |= TPM_CENTERALIGN;
    }
    return place;
}

}  // namespace vx
