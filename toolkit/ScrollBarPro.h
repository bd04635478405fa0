// A scroll bar control with 32-bit positions all the way: the thumb's tracking position is
// taken whole, so ranges up to the integer limit work. OnScroll sees each step (by the
// system's scroll codes) before it is applied and may change the position it leads to.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

class QScrollBar;

namespace vx {

enum TScrollBarKind : std::uint8_t { sbHorizontal, sbVertical };

// The system's scroll codes.
enum TScrollCode : std::uint8_t {
    scLineUp = 0,
    scLineDown = 1,
    scPageUp = 2,
    scPageDown = 3,
    scPosition = 4,
    scTrack = 5,
    scTop = 6,
    scBottom = 7,
    scEndScroll = 8,
};

class TScrollBarPro : public QWidget {
    Q_OBJECT
public:
    explicit TScrollBarPro(QWidget* parent = nullptr);

    TScrollBarKind Kind() const { return kind_; }
    void SetKind(TScrollBarKind value);
    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    int PageSize() const { return pageSize_; }
    int SmallChange() const { return smallChange_; }
    int LargeChange() const { return largeChange_; }
    void SetMin(int value) { SetParams(position_, value, max_); }
    void SetMax(int value) { SetParams(position_, min_, value); }
    void SetPosition(int value) { SetParams(value, min_, max_); }
    // Ignored when unchanged or greater than Max.
    void SetPageSize(int value);
    void SetSmallChange(int value) { smallChange_ = value; }
    void SetLargeChange(int value) { largeChange_ = value; }
    // Throws std::logic_error "Scrollbar property out of range" when max < min or
    // max < PageSize; the position is limited to [min, max].
    void SetParams(int position, int min, int max);
    // Horizontal bars reading right to left step the other way and mirror the thumb.
    void SetRightToLeft(bool value);
    bool RightToLeft() const { return rightToLeft_; }

    // One scroll step as the system reports it; trackPos is the thumb's tracking position
    // for scPosition and scTrack (as the window keeps it, mirrored when right to left).
    void Scroll(TScrollCode code, int trackPos = 0);
    // The system's scroll-bar window, for tests that drive it.
    QScrollBar* Window() const { return bar_; }

    std::function<void()> OnChange;
    std::function<void(TScrollCode code, int& scrollPos)> OnScroll;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Runs after each handled scroll step.
    virtual void Scrolled() {}

private:
    void SyncWindow();
    int Factor() const { return rightToLeft_ && kind_ == sbHorizontal ? -1 : 1; }

    QScrollBar* bar_;
    TScrollBarKind kind_ = sbHorizontal;
    int min_ = 0, max_ = 100, position_ = 0, pageSize_ = 0;
    int smallChange_ = 1, largeChange_ = 1;
    bool rightToLeft_ = false;
    bool syncing_ = false;
};

}  // namespace vx
