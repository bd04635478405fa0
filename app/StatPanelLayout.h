// The layout of result panels on plain rectangles: columns of panels with a title bar,
// a close and a maximize button and a height splitter under each, column splitters
// between the columns, sizes held as shares. The controls themselves live in a view
// (TStatPanel for widgets, a fake in tests) that reads the boxes after each change.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/Timers.h"

namespace vx {

class IniFile;

struct TStatBox {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Visible = true;
};

struct TStatPanelItem {
    TStatBox Panel;
    int CaptionHeight = 0;      // the title bar stands at the top of the panel
    int CaptionLabelLeft = 0;   // inside the title bar
    int CaptionLabelWidth = 0;  // up to the button furthest left
    int MaximizeButtonGap = 0;  // the maximize button's left edge from the panel's right edge
    int CloseButtonGap = 0;     // the close button's, likewise
    bool HasSplitter = false;   // the height splitter under the panel
    TStatBox Splitter;
    double Height = 1.0;  // share of the column's open height
    bool Closed = false;
    bool Maximized = false;
    bool MaxClosed = false;  // Closed to give back when the maximize is undone
};

class IStatPanelView {
public:
    virtual ~IStatPanelView() = default;
    virtual int ContainerWidth() const = 0;
    virtual int ContainerHeight() const = 0;
    // Moves and shows the controls as the boxes of the layout say.
    virtual void ApplyBounds() = 0;
    // Picture and hint of a panel's close and maximize buttons.
    virtual void UpdateButtons(int index) = 0;
    // The first panel of a column got its new size.
    virtual void PanelResized(int index) = 0;
};

// Shares: the sizes are shares of the open height, a maximised panel takes the room the
// closed ones leave. Fractions: one column whose panels hold fractions of the whole
// (0.2 each by default), a maximised panel takes the full height, a panel ending below the
// container is shown closed, and the maximised panel is also kept as an index.
enum class TStatLayoutRules : std::uint8_t { Shares, Fractions };

class TStatPanelLayout {
public:
    static constexpr int kDeferMs = 25;
    static constexpr int kMinColumnWidth = 50;
    static constexpr double kDefaultFraction = 0.2;
    static constexpr int kNoMaximized = 255;

    TStatPanelLayout(IStatPanelView& view, TTimerService& timers);
    ~TStatPanelLayout();
    TStatPanelLayout(const TStatPanelLayout&) = delete;
    TStatPanelLayout& operator=(const TStatPanelLayout&) = delete;

    // Shares become 1.0 (fractions 0.2), one column, every panel visible.
    void SetPanels(std::vector<TStatPanelItem> items);
    // The fraction rules with a relayout deferred by deferMs and the fraction each panel
    // gets by default (and when aligned); call before SetPanels.
    void UseFractionRules(int deferMs, double defaultFraction = kDefaultFraction);
    TStatLayoutRules Rules() const { return rules_; }
    int DeferMs() const { return deferMs_; }
    // The maximised panel, kNoMaximized when none.
    int MaximizedIndex() const;
    // Every fraction its default (shares 1.0), relayout.
    void AlignFractions();
    // The column splitters; as many columns as splitters + 1, even widths.
    void SetSplitters(std::vector<TStatBox> splitters);

    void ComputeColumns();
    int ColumnOf(int index) const;
    int ColumnCount() const { return static_cast<int>(ColumnFirst.size()); }
    void Layout();

    void CloseClick(int index);
    void MaximizeClick(int index);
    void ClearMaximized(int column);

    // y and x are inside the dragged splitter.
    void SplitterMouseDown(int index, int y);
    void SplitterMouseMove(int y);
    void SplitterMouseUp();
    void ColumnSplitterMouseDown(int index, int x);
    void ColumnSplitterMouseMove(int x);
    void ColumnSplitterMouseUp();

    // From the container's resize: a layout now, or 25 ms later when one is running.
    void CheckSize();
    void LayoutTimer();
    bool TimerArmed() const;

    void ResetSizes();
    void SetLayout(int columns, int visible);

    void LoadFromIni(const IniFile& ini, std::string_view section, std::string_view prefix);
    void SaveToIni(IniFile& ini, std::string_view section, std::string_view prefix,
                   bool normalize) const;

    // Picture index and hint of a panel's buttons in its present state.
    int CloseImageIndex(int index) const;
    int MaximizeImageIndex(int index) const;
    const char* CloseHint(int index) const;
    const char* MaximizeHint(int index) const;

    bool LayoutBusy = false;
    bool Dragging = false;
    bool ColumnDragging = false;
    int DragStart = 0;
    int DragIndex = 0;
    int GroupCount = 0;
    int VisibleCount = 0;
    std::vector<TStatPanelItem> Panels;
    std::vector<TStatBox> Splitters;  // column splitters
    std::vector<double> Widths;
    std::vector<int> ColumnFirst;
    std::vector<int> ColumnLast;

private:
    void LayoutPass(int width, int height);
    void FractionPass(int width, int height);
    int FractionUnit(int height, int* closedRoom = nullptr) const;
    void FractionsMouseUp();
    void LoadFractions(const IniFile& ini, std::string_view section, std::string_view prefix);
    void SaveFractions(IniFile& ini, std::string_view section, std::string_view prefix) const;
    void ApplyCaption(TStatPanelItem& item) const;
    void OpenForDrag(int index);
    int OpenCount(int column) const;

    IStatPanelView& view_;
    TTimerService& timers_;
    TTimerService::TTimerId timer_ = 0;
    TStatLayoutRules rules_ = TStatLayoutRules::Shares;
    int deferMs_ = kDeferMs;
    double defaultFraction_ = kDefaultFraction;
};

// The key of panel index's value under the layout's prefix as LoadFromIni and SaveToIni read
// and write it: the prefix, the index and the name with its dot (".Closed", ".Height" ...).
std::string StatPanelKey(std::string_view prefix, int index, std::string_view name);

}  // namespace vx
