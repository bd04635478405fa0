// The fraction rules of the result-panel layout: one column of panels sized as fractions of
// the whole height, the maximised one taking all of it, the last one shown closed when the
// panels do not fit.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/StatPanelLayout.h"
#include "platform/IniFile.h"

namespace vx {
namespace {

int RoundPixels(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::nearbyint(std::clamp(v, -1e9, 1e9)));
}

// Half a pixel of the unit a drag divides by, for a unit of 50 pixels or more.
constexpr double kFractionSlack = 0.01;

}  // namespace

void TStatPanelLayout::UseFractionRules(int deferMs, double defaultFraction) {
    rules_ = TStatLayoutRules::Fractions;
    deferMs_ = std::max(deferMs, 1);
    defaultFraction_ = std::isfinite(defaultFraction) && defaultFraction > 0 && defaultFraction <= 1
                           ? defaultFraction
                           : kDefaultFraction;
}

int TStatPanelLayout::MaximizedIndex() const {
    for (int i = 0; i < static_cast<int>(Panels.size()); ++i)
        if (Panels[i].Maximized) return i;
    return kNoMaximized;
}

void TStatPanelLayout::AlignFractions() {
    ResetSizes();
}

// round(A / (1 - Fc)): the height the open panels' fractions are taken of.
int TStatPanelLayout::FractionUnit(int height, int* closedRoom) const {
    const int n = static_cast<int>(Panels.size());
    const int closedHeight = Panels[0].CaptionHeight + 1;
    const int gap = Panels[0].HasSplitter ? Panels[0].Splitter.Height : 3;
    int a = height - gap * (n - 1);
    double fc = 0;
    for (const TStatPanelItem& item : Panels) {
        if (!item.Closed) continue;
        a -= closedHeight;
        fc += item.Height;
    }
    if (closedRoom != nullptr) *closedRoom = a;
    // Closed fractions that take the whole would divide by nothing: the open panels then
    // share what is left as it is.
    const double open = 1 - fc;
    return open > 1e-9 ? RoundPixels(a / open) : a;
}

void TStatPanelLayout::FractionPass(int width, int height) {
    const int n = static_cast<int>(Panels.size());
    const int caption = Panels[0].CaptionHeight;
    const int closedHeight = caption + 1;
    const int gap = Panels[0].HasSplitter ? Panels[0].Splitter.Height : 3;
    const int unit = FractionUnit(height);
    int sum = gap * (n - 1);
    for (int j = 0; j < n; ++j) {
        TStatPanelItem& item = Panels[j];
        view_.UpdateButtons(j);
        if (item.Closed) {
            item.Panel.Height = closedHeight;
        } else if (item.Maximized) {
            item.Panel.Height = height;
        } else {
            const int h = RoundPixels(unit * item.Height);
            if (h <= caption) {
                item.Panel.Height = closedHeight;
                item.Closed = true;
                view_.UpdateButtons(j);
            } else {
                item.Panel.Height = h;
            }
        }
        sum += item.Panel.Height;
    }
    if (sum != height) {
        for (int j = n - 1; j >= 0; --j) {
            if (Panels[j].Closed) continue;
            Panels[j].Panel.Height = std::max(Panels[j].Panel.Height + height - sum, closedHeight);
            break;
        }
    }
    int top = 0;
    for (int j = 0; j < n; ++j) {
        TStatPanelItem& item = Panels[j];
        item.Panel.Top = top;
        item.Panel.Left = 0;
        item.Panel.Width = width;
        item.Panel.Visible = true;
        ApplyCaption(item);
        top += item.Panel.Height;
        if (item.HasSplitter) {
            item.Splitter.Top = top;
            item.Splitter.Left = 0;
            item.Splitter.Width = width;
            item.Splitter.Visible = j < n - 1;
            if (j < n - 1) top += gap;
        } else if (j < n - 1) {
            top += gap;
        }
    }
    TStatPanelItem& last = Panels[n - 1];
    if (last.Panel.Top + last.Panel.Height > height && !last.Closed) {
        last.Closed = true;
        view_.UpdateButtons(n - 1);
    }
}

void TStatPanelLayout::FractionsMouseUp() {
    const int unit = FractionUnit(view_.ContainerHeight());
    if (unit > 0)
        for (TStatPanelItem& item : Panels)
            if (!item.Closed) item.Height = static_cast<double>(item.Panel.Height) / unit;
    Layout();
    Dragging = false;
}

void TStatPanelLayout::LoadFractions(const IniFile& ini, std::string_view section,
                                     std::string_view prefix) {
    const int n = static_cast<int>(Panels.size());
    double total = 0;
    bool sane = true;
    for (int i = 0; i < n; ++i) {
        TStatPanelItem& item = Panels[i];
        item.Height = ini.ReadFloat(section, StatPanelKey(prefix, i, ".Height"), item.Height);
        item.Closed = ini.ReadBool(section, StatPanelKey(prefix, i, ".Closed"), item.Closed);
        item.Maximized =
            ini.ReadBool(section, StatPanelKey(prefix, i, ".Maximized"), item.Maximized);
        item.MaxClosed =
            ini.ReadBool(section, StatPanelKey(prefix, i, ".MaxClosed"), item.MaxClosed);
        sane = sane && std::isfinite(item.Height) && item.Height >= 0;
        total += item.Height;
    }
    // Fractions of the whole: anything that is no fraction or that overfills the column
    // gives every panel its even part. A splitter drag divides pixel heights by a rounded
    // unit, which may leave the sum a hair past 1: that is no overfill.
    if (!sane || total > 1 + kFractionSlack)
        for (TStatPanelItem& item : Panels) item.Height = defaultFraction_;
    const std::string p(prefix);
    int maxIndex = ini.ReadInteger(section, p + "Max", MaximizedIndex());
    if (maxIndex < 0 || maxIndex >= n) maxIndex = kNoMaximized;
    for (int i = 0; i < n; ++i) Panels[i].Maximized = i == maxIndex;
    GroupCount = 1;
    VisibleCount = n;
    ComputeColumns();
    Layout();
}

void TStatPanelLayout::SaveFractions(IniFile& ini, std::string_view section,
                                     std::string_view prefix) const {
    for (int i = 0; i < static_cast<int>(Panels.size()); ++i) {
        const TStatPanelItem& item = Panels[i];
        ini.WriteFloat(section, StatPanelKey(prefix, i, ".Height"), item.Height);
        ini.WriteBool(section, StatPanelKey(prefix, i, ".Closed"), item.Closed);
        ini.WriteBool(section, StatPanelKey(prefix, i, ".Maximized"), item.Maximized);
        ini.WriteBool(section, StatPanelKey(prefix, i, ".MaxClosed"), item.MaxClosed);
    }
    ini.WriteInteger(section, std::string(prefix) + "Max", MaximizedIndex());
}

}  // namespace vx
