/*
 * Computes where stacked result panels, their title labels and their splitters stand, as plain
 * boxes and flags that a view then applies to the real controls. Clicks, resizes and loaded
 * settings change shares, flags or column ranges and normally end in Layout, which reads the
 * container size, runs a pass of the active rules and hands the boxes back through ApplyBounds. A
 * splitter drag works the other way round: moves edit pixel boxes, and the release turns them into
 * shares before laying out again. The column ranges in ColumnFirst and ColumnLast must be rebuilt
 * by ComputeColumns after the counts change and before Layout.
 */
#include "app/StatPanelLayout.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/IniFile.h"

namespace vx {
namespace {

// Layouts that resize the container are repeated; a container that never settles must
// not hold the GUI thread.
constexpr int kMaxPasses = 8;

// Shares are fractions of a pixel count; anything beyond that is no size.
int RoundInt(double v) {
    if (!std::isfinite(v)) return 0;
    // The clamp comes before the cast because converting a double outside the range of int is
    // undefined.
    return static_cast<int>(std::nearbyint(std::clamp(v, -1e9, 1e9)));
}

// The layout divides by the shares: a share from a file that is not a positive number
// counts as an even one.
double SaneShare(double share) {
    return std::isfinite(share) && share > 0 ? share : 1.0;
}

}  // namespace

// Loading and saving both build their keys here, so the form must stay the same: prefix "P", index
// 2 and ".Height" give "P2.Height".
std::string StatPanelKey(std::string_view prefix, int index, std::string_view name) {
    std::string key(prefix);
    key += std::to_string(index);
    key += name;
    return key;
}

TStatPanelLayout::TStatPanelLayout(IStatPanelView& view, TTimerService& timers)
    : view_(view), timers_(timers) {}

TStatPanelLayout::~TStatPanelLayout() {
    // The pending callback captures this, so it must not outlive the object.
    if (timer_ != 0) timers_.Stop(timer_);
}

// Puts every size back to its default. Under the share rules the column ranges wait for SetLayout
// or LoadFromIni; the fraction rules have a single column, so it is built at once.
void TStatPanelLayout::SetPanels(std::vector<TStatPanelItem> items) {
    Panels = std::move(items);
    const bool fractions = rules_ == TStatLayoutRules::Fractions;
    for (TStatPanelItem& item : Panels) item.Height = fractions ? defaultFraction_ : 1.0;
    GroupCount = 1;
    VisibleCount = static_cast<int>(Panels.size());
    if (fractions) ComputeColumns();
}

void TStatPanelLayout::SetSplitters(std::vector<TStatBox> splitters) {
    Splitters = std::move(splitters);
    // SetPanels puts GroupCount back to 1, so the splitters have to be set after the panels for
    // this count to stand.
    GroupCount = static_cast<int>(Splitters.size()) + 1;
    Widths.assign(Splitters.size() + 1, 1.0);
}

// Splits the first VisibleCount panels into consecutive index ranges, one per column. There are no
// more columns than visible panels, so no range is empty; with nothing visible both lists stay
// empty.
void TStatPanelLayout::ComputeColumns() {
    ColumnFirst.clear();
    ColumnLast.clear();
    const int visible = std::clamp(VisibleCount, 0, static_cast<int>(Panels.size()));
    if (visible == 0) return;
    const int columns =
        std::clamp(std::min(GroupCount, visible), 1, static_cast<int>(Splitters.size()) + 1);
    int first = 0;
    for (int i = 0; i < columns; ++i) {
        // The remainder goes to the leftmost columns: 7 panels in 3 columns give 3, 2 and 2, that
        // is the ranges 0-2, 3-4 and 5-6.
        const int count = visible / columns + (i < visible % columns ? 1 : 0);
        ColumnFirst.push_back(first);
        ColumnLast.push_back(first + count - 1);
        first += count;
    }
}

int TStatPanelLayout::ColumnOf(int index) const {
    for (int i = 0; i < ColumnCount(); ++i)
        if (index >= ColumnFirst[i] && index <= ColumnLast[i]) return i;
    // A panel outside all ranges, such as a hidden one, counts as column 0. That column need not
    // exist, which is why callers compare the result with ColumnCount.
    return 0;
}

int TStatPanelLayout::OpenCount(int column) const {
    if (column >= ColumnCount()) return 0;
    int open = 0;
    for (int j = ColumnFirst[column]; j <= ColumnLast[column]; ++j)
        if (!Panels[j].Closed) ++open;
    return open;
}

void TStatPanelLayout::ApplyCaption(TStatPanelItem& item) const {
    // The title never runs under a button, whichever of the two stands first.
    const int buttonsLeft =
        item.Panel.Width - std::max(item.MaximizeButtonGap, item.CloseButtonGap);
    // Both gaps are measured from the panel's right edge, so the larger one marks the leftmost
    // button. Width 200, gaps 40 and 20 and a label starting at 24 leave 200 - 40 - 24 = 136.
    item.CaptionLabelWidth = std::max(0, buttonsLeft - item.CaptionLabelLeft);
}

void TStatPanelLayout::Layout() {
    if (Panels.empty()) return;
    // While this is set, CheckSize arms a timer instead of calling Layout again from inside
    // itself.
    LayoutBusy = true;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        const int width = view_.ContainerWidth();
        const int height = view_.ContainerHeight();
        if (rules_ == TStatLayoutRules::Fractions)
            FractionPass(width, height);
        else
            LayoutPass(width, height);
        view_.ApplyBounds();
        // Applying the bounds may change the container's own size; the boxes are final once it
        // still has the size they were computed for.
        if (view_.ContainerWidth() == width && view_.ContainerHeight() == height) break;
    }
    // Just the top panel of a column is reported, and not when it is closed.
    for (int i = 0; i < ColumnCount(); ++i)
        if (!Panels[ColumnFirst[i]].Closed) view_.PanelResized(ColumnFirst[i]);
    LayoutBusy = false;
}

// Closed panels take a fixed height, and the open ones divide the rest of their column by share.
// With height 600, gap 3, caption 20 and three panels of which one is closed, 594 is left after
// the gaps and 573 after the closed panel; shares 1 and 2 then get 191 and 382.
void TStatPanelLayout::LayoutPass(int width, int height) {
    // Panel 0 supplies the caption height and the gap for the whole layout, and the same gap
    // separates the columns.
    const int closedHeight = Panels[0].CaptionHeight + 1;
    const int gap = Panels[0].HasSplitter ? Panels[0].Splitter.Height : 3;
    const int columns = ColumnCount();
    const int columnsWidth = width - (columns - 1) * gap;
    double widthTotal = 1.0;
    if (columns > 1) {
        widthTotal = 0;
        for (int i = 0; i < columns; ++i) widthTotal += Widths[i];
    }
    int widthGiven = 0;
    for (int i = 0; i < columns; ++i) {
        const int f = ColumnFirst[i];
        const int l = ColumnLast[i];
        const int columnHeight = height - gap * (l - f);
        int open = columnHeight;
        double shareTotal = 0;
        for (int j = f; j <= l; ++j) {
            if (Panels[j].Closed)
                open -= closedHeight;
            else
                shareTotal += Panels[j].Height;
        }
        int sum = 0;
        for (int j = f; j <= l; ++j) {
            TStatPanelItem& item = Panels[j];
            view_.UpdateButtons(j);
            if (item.Closed) {
                item.Panel.Height = closedHeight;
            } else {
                const int h = shareTotal > 0 ? RoundInt(open * (item.Height / shareTotal)) : 0;
                // A panel too low to show more than its title becomes closed for good: the flag
                // stays set when the container grows again.
                if (h < closedHeight) {
                    item.Panel.Height = closedHeight;
                    item.Closed = true;
                    view_.UpdateButtons(j);
                } else {
                    item.Panel.Height = h;
                }
            }
            sum += item.Panel.Height;
        }
        // The lowest open panel absorbs rounding and the height taken by panels closed just above.
        // Three equal shares of 100 round to 33 each, so the last becomes 34. It does not go below
        // the closed height, even if the column then overflows.
        if (sum != columnHeight) {
            for (int j = l; j >= f; --j) {
                if (Panels[j].Closed) continue;
                Panels[j].Panel.Height =
                    std::max(Panels[j].Panel.Height + columnHeight - sum, closedHeight);
                break;
            }
        }
        int columnWidth = 0;
        // The last column takes what is left, so rounding leaves no strip at the right edge: three
        // equal columns in 200 get 67, 67 and 66.
        if (i == columns - 1)
            columnWidth = columnsWidth - widthGiven;
        else if (widthTotal > 0)
            columnWidth = RoundInt(columnsWidth * (Widths[i] / widthTotal));
        columnWidth = std::max(columnWidth, 0);
        widthGiven += columnWidth;
        // Reads the splitter position stored at the end of the previous column's turn, so columns
        // must be handled from left to right.
        const int left = i == 0 ? 0 : Splitters[i - 1].Left + gap;
        for (int j = f; j <= l; ++j) {
            TStatPanelItem& item = Panels[j];
            if (j == f) {
                item.Panel.Top = 0;
            } else {
                // The upper panel's splitter was placed in the previous step of this loop, so
                // panels must be placed from top to bottom.
                const TStatPanelItem& upper = Panels[j - 1];
                item.Panel.Top = upper.HasSplitter ? upper.Splitter.Top + gap
                                                   : upper.Panel.Top + upper.Panel.Height + gap;
            }
            item.Panel.Left = left;
            item.Panel.Width = columnWidth;
            item.Panel.Visible = true;
            ApplyCaption(item);
            if (item.HasSplitter) {
                item.Splitter.Top = item.Panel.Top + item.Panel.Height;
                item.Splitter.Left = item.Panel.Left;
                item.Splitter.Width = item.Panel.Width;
                // The splitter under a column's last panel has nothing below it to resize.
                item.Splitter.Visible = j < l;
            }
        }
        if (i < static_cast<int>(Splitters.size())) {
            Splitters[i].Left = Panels[f].Panel.Left + Panels[f].Panel.Width;
            Splitters[i].Top = 0;
            Splitters[i].Height = height;
        }
    }
    // Panels past the last column keep their old boxes and are merely hidden, along with their
    // splitters.
    const int visible = columns == 0 ? 0 : ColumnLast.back() + 1;
    for (int j = visible; j < static_cast<int>(Panels.size()); ++j) {
        Panels[j].Panel.Visible = false;
        Panels[j].Splitter.Visible = false;
    }
    for (int k = 0; k < static_cast<int>(Splitters.size()); ++k)
        Splitters[k].Visible = k < columns - 1;
}

// Drops the maximised mark without reopening anything: panels that maximising had closed stay
// closed, and MaxClosed is left alone.
void TStatPanelLayout::ClearMaximized(int column) {
    if (column >= ColumnCount()) return;
    for (int j = ColumnFirst[column]; j <= ColumnLast[column]; ++j) {
        if (!Panels[j].Maximized) continue;
        Panels[j].Maximized = false;
        view_.UpdateButtons(j);
        return;
    }
}

void TStatPanelLayout::CloseClick(int index) {
    if (index < 0 || index >= static_cast<int>(Panels.size())) return;
    const int column = ColumnOf(index);
    // The last open panel of a column cannot be closed, since nothing would be left to fill the
    // column.
    if (!Panels[index].Closed && OpenCount(column) <= 1) return;
    // Opening or closing a panel by hand ends the maximised state, so the next maximise click
    // starts anew instead of restoring.
    ClearMaximized(column);
    Panels[index].Closed = !Panels[index].Closed;
    Layout();
}

// Works as a toggle within one column, with MaxClosed holding the state to return to. If panel 1
// of three is closed and panel 0 is maximised, MaxClosed becomes false, true, false and panels 1
// and 2 are closed; the second click reopens panel 2 alone.
void TStatPanelLayout::MaximizeClick(int index) {
    if (index < 0 || index >= static_cast<int>(Panels.size()) || ColumnCount() == 0) return;
    const int column = ColumnOf(index);
    const int f = ColumnFirst[column];
    const int l = ColumnLast[column];
    if (Panels[index].Maximized) {
        for (int j = f; j <= l; ++j) {
            Panels[j].Maximized = false;
            Panels[j].Closed = Panels[j].MaxClosed;
        }
    } else {
        for (int j = f; j <= l; ++j) {
            Panels[j].Maximized = j == index;
            // The maximised panel is recorded as open even if it was closed, so restoring keeps it
            // open.
            Panels[j].MaxClosed = Panels[j].Closed && j != index;
            Panels[j].Closed = j != index;
        }
    }
    Layout();
}

// Changes the flag but not the box: the panel starts from its title height and the drag itself
// makes it grow. No layout follows during a move, so the buttons are refreshed here.
void TStatPanelLayout::OpenForDrag(int index) {
    if (!Panels[index].Closed) return;
    Panels[index].Closed = false;
    view_.UpdateButtons(index);
}

void TStatPanelLayout::SplitterMouseDown(int index, int y) {
    if (index < 0 || index + 1 >= static_cast<int>(Panels.size())) return;
    DragIndex = index;
    // Two closed panels have no height to trade, so no drag starts and later moves are ignored.
    if (Panels[index].Closed && Panels[index + 1].Closed) return;
    Dragging = true;
    DragStart = y;
}

void TStatPanelLayout::SplitterMouseMove(int y) {
    if (!Dragging || y == DragStart) return;
    const int a = DragIndex;
    TStatPanelItem& upper = Panels[a];
    TStatPanelItem& lower = Panels[a + 1];
    ClearMaximized(ColumnOf(a));
    OpenForDrag(a);
    OpenForDrag(a + 1);
    // DragStart is not advanced and d is added to the current boxes, so y must be measured on the
    // splitter, which travels with the drag. In container coordinates each move would count the
    // earlier ones again.
    int d = y - DragStart;
    if (d < 0) {
        // The shrinking panel stops at its title height: with caption 20 and height 50, a move of
        // -40 becomes -29. When it already stands there the limit is 0, and a further move marks
        // it closed instead.
        d = std::max(d, upper.CaptionHeight + 1 - upper.Panel.Height);
        if (d >= 0) {
            upper.Closed = true;
            view_.UpdateButtons(a);
            return;
        }
    } else {
        d = std::min(d, lower.Panel.Height - (lower.CaptionHeight + 1));
        if (d <= 0) {
            lower.Closed = true;
            view_.UpdateButtons(a + 1);
            return;
        }
    }
    // What one panel gains the other loses, so the column's total and the remaining panels stay as
    // they are.
    upper.Splitter.Top += d;
    upper.Panel.Height += d;
    lower.Panel.Top += d;
    lower.Panel.Height -= d;
    view_.ApplyBounds();
}

void TStatPanelLayout::SplitterMouseUp() {
    if (!Dragging) return;
    if (rules_ == TStatLayoutRules::Fractions) {
        FractionsMouseUp();
        return;
    }
    // Turns the dragged pixel heights back into shares while keeping the sum of the open shares,
    // so closed panels' stored shares stay on a comparable scale. Two panels with shares 1 and 1,
    // dragged to 300 and 100 in a room of 400, get 1.5 and 0.5.
    const int column = ColumnOf(DragIndex);
    if (column < ColumnCount()) {
        const int f = ColumnFirst[column];
        const int l = ColumnLast[column];
        double room = view_.ContainerHeight() - (l - f) * Panels[DragIndex].Splitter.Height;
        double shareTotal = 0;
        for (int j = f; j <= l; ++j) {
            if (Panels[j].Closed)
                room -= Panels[0].CaptionHeight + 1;
            else
                shareTotal += Panels[j].Height;
        }
        if (room > 0)
            for (int j = f; j <= l; ++j)
                if (!Panels[j].Closed)
                    Panels[j].Height = SaneShare(Panels[j].Panel.Height / room * shareTotal);
    }
    Layout();
    Dragging = false;
}

void TStatPanelLayout::ColumnSplitterMouseDown(int index, int x) {
    // Splitter index stands between columns index and index + 1, so both must be in use.
    if (index < 0 || index + 1 >= ColumnCount()) return;
    ColumnDragging = true;
    DragStart = x;
    DragIndex = index;
}

void TStatPanelLayout::ColumnSplitterMouseMove(int x) {
    if (!ColumnDragging || x == DragStart) return;
    const int k = DragIndex;
    const int leftWidth = Panels[ColumnFirst[k]].Panel.Width;
    const int rightWidth = Panels[ColumnFirst[k + 1]].Panel.Width;
    const int low = kMinColumnWidth - leftWidth;
    const int high = rightWidth - kMinColumnWidth;
    // Two columns that together are narrower than twice the minimum cannot both keep it, so the
    // drag is refused; std::clamp also requires low not to exceed high.
    if (low > high) return;
    const int d = std::clamp(x - DragStart, low, high);
    if (d == 0) return;
    for (int j = ColumnFirst[k]; j <= ColumnLast[k]; ++j) {
        Panels[j].Panel.Width += d;
        Panels[j].Splitter.Width = Panels[j].Panel.Width;
        ApplyCaption(Panels[j]);
    }
    Splitters[k].Left += d;
    // The right column's left edge moves while its right edge stays put, so columns further right
    // need no change.
    for (int j = ColumnFirst[k + 1]; j <= ColumnLast[k + 1]; ++j) {
        Panels[j].Panel.Left += d;
        Panels[j].Panel.Width -= d;
        Panels[j].Splitter.Left = Panels[j].Panel.Left;
        Panels[j].Splitter.Width = Panels[j].Panel.Width;
        ApplyCaption(Panels[j]);
    }
    view_.ApplyBounds();
}

void TStatPanelLayout::ColumnSplitterMouseUp() {
    if (!ColumnDragging) return;
    const int columns = ColumnCount();
    // The drag needs at least two columns to start, so Splitters[0] exists. Columns of 200 and 400
    // in a room of 600 become 1/3 and 2/3.
    const double room = view_.ContainerWidth() - (columns - 1) * Splitters[0].Width;
    if (room > 0)
        for (int i = 0; i < columns; ++i)
            Widths[i] = SaneShare(Panels[ColumnFirst[i]].Panel.Width / room);
    Layout();
    ColumnDragging = false;
}

// Compares the space taken by the current boxes with the container and lays out again on a
// mismatch. Height is taken from the first column alone.
void TStatPanelLayout::CheckSize() {
    if (ColumnCount() == 0) return;
    int usedHeight = 0;
    for (int j = ColumnFirst[0]; j <= ColumnLast[0]; ++j) {
        usedHeight += Panels[j].Panel.Height;
        if (j < ColumnLast[0] && Panels[j].HasSplitter) usedHeight += Panels[j].Splitter.Height;
    }
    int usedWidth = 0;
    for (int i = 0; i < ColumnCount(); ++i) {
        usedWidth += Panels[ColumnFirst[i]].Panel.Width;
        if (i + 1 < ColumnCount()) usedWidth += Splitters[i].Width;
    }
    if (usedHeight == view_.ContainerHeight() && usedWidth == view_.ContainerWidth()) return;
    if (LayoutBusy) {
        // One armed timer is enough for any number of resizes during a layout, because the
        // deferred layout reads the size afresh.
        if (!TimerArmed()) timer_ = timers_.Start(deferMs_, [this] { LayoutTimer(); });
        return;
    }
    Layout();
}

void TStatPanelLayout::LayoutTimer() {
    if (LayoutBusy) return;
    timers_.Stop(timer_);
    // Cleared before Layout, so that a resize during that layout can arm a new timer.
    timer_ = 0;
    Layout();
}

bool TStatPanelLayout::TimerArmed() const {
    return timer_ != 0 && timers_.Running(timer_);
}

// Evens out sizes only; closed and maximised panels stay as they are.
void TStatPanelLayout::ResetSizes() {
    const bool fractions = rules_ == TStatLayoutRules::Fractions;
    for (TStatPanelItem& item : Panels) item.Height = fractions ? defaultFraction_ : 1.0;
    for (double& w : Widths) w = 1.0;
    Layout();
}

void TStatPanelLayout::SetLayout(int columns, int visible) {
    if (Panels.empty()) return;
    columns = std::clamp(columns, 1, static_cast<int>(Splitters.size()) + 1);
    visible = std::clamp(visible, 1, static_cast<int>(Panels.size()));
    // Equal counts are not enough to skip the work: after SetPanels and SetSplitters they may
    // already match while no ranges have been built.
    if (columns == GroupCount && visible == VisibleCount && ColumnCount() > 0) return;
    GroupCount = columns;
    VisibleCount = visible;
    ComputeColumns();
    Layout();
}

void TStatPanelLayout::LoadFromIni(const IniFile& ini, std::string_view section,
                                   std::string_view prefix) {
    if (rules_ == TStatLayoutRules::Fractions) {
        LoadFractions(ini, section, prefix);
        return;
    }
    // The current values serve as defaults, so a missing key leaves its setting unchanged.
    for (int i = 0; i < static_cast<int>(Panels.size()); ++i) {
        TStatPanelItem& item = Panels[i];
        item.Height =
            SaneShare(ini.ReadFloat(section, StatPanelKey(prefix, i, ".Height"), item.Height));
        item.Closed = ini.ReadBool(section, StatPanelKey(prefix, i, ".Closed"), item.Closed);
        item.Maximized =
            ini.ReadBool(section, StatPanelKey(prefix, i, ".Maximized"), item.Maximized);
        item.MaxClosed =
            ini.ReadBool(section, StatPanelKey(prefix, i, ".MaxClosed"), item.MaxClosed);
    }
    for (int i = 0; i < static_cast<int>(Widths.size()); ++i)
        Widths[i] = SaneShare(ini.ReadFloat(section, StatPanelKey(prefix, i, ".Width"), Widths[i]));
    const std::string p(prefix);
    GroupCount = std::clamp(ini.ReadInteger(section, p + ".GroupCount", GroupCount), 1,
                            static_cast<int>(Splitters.size()) + 1);
    VisibleCount = ini.ReadInteger(section, p + ".VisibleCount", VisibleCount);
    // Without panels the upper bound would be below 1, which std::clamp does not allow.
    VisibleCount =
        Panels.empty() ? 0 : std::clamp(VisibleCount, 1, static_cast<int>(Panels.size()));
    ComputeColumns();
    Layout();
}

void TStatPanelLayout::SaveToIni(IniFile& ini, std::string_view section, std::string_view prefix,
                                 bool normalize) const {
    if (rules_ == TStatLayoutRules::Fractions) {
        SaveFractions(ini, section, prefix);
        return;
    }
    double total = 0;
    for (const TStatPanelItem& item : Panels) total += item.Height;
    for (int i = 0; i < static_cast<int>(Panels.size()); ++i) {
        const TStatPanelItem& item = Panels[i];
        // Normalizing affects the written numbers, not the panels: shares 1, 1 and 2 are saved as
        // 0.25, 0.25 and 0.5. Closed and hidden panels count in the total, and proportions survive
        // because LayoutPass divides by the sum.
        const double share = normalize && total > 0 ? item.Height / total : item.Height;
        ini.WriteFloat(section, StatPanelKey(prefix, i, ".Height"), share);
        ini.WriteBool(section, StatPanelKey(prefix, i, ".Closed"), item.Closed);
        ini.WriteBool(section, StatPanelKey(prefix, i, ".Maximized"), item.Maximized);
        ini.WriteBool(section, StatPanelKey(prefix, i, ".MaxClosed"), item.MaxClosed);
    }
    for (int i = 0; i < static_cast<int>(Widths.size()); ++i)
        ini.WriteFloat(section, StatPanelKey(prefix, i, ".Width"), Widths[i]);
    const std::string p(prefix);
    ini.WriteInteger(section, p + ".GroupCount", GroupCount);
    ini.WriteInteger(section, p + ".VisibleCount", VisibleCount);
}

// Like the three methods below, expects a valid panel index and does not check it. The result
// depends on the current flag, so the view has to ask again after a change.
int TStatPanelLayout::CloseImageIndex(int index) const {
    return Panels[index].Closed ? 32 : 31;
}

int TStatPanelLayout::MaximizeImageIndex(int index) const {
    return Panels[index].Maximized ? 34 : 33;
}

// The hint names what the next click will do, not the present state: a closed panel offers to be
// shown.
const char* TStatPanelLayout::CloseHint(int index) const {
    return Panels[index].Closed ? "Показать панель" : "Закрыть панель";
}

const char* TStatPanelLayout::MaximizeHint(int index) const {
    return Panels[index].Maximized
               ? "Восстановить прежние размеры текущей и всех ранее закрытых панелей"
               : "Развернуть панель и закрыть все прочие панели";
}

}  // namespace vx
