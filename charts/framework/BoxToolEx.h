// A movable box on a chart: the user drags it with the left button, sizes it at its edges
// and corners, gets its menu with the right button, and the box keeps its place sensibly
// when the chart changes size. TCustomBoxToolEx is the base of every such rectangle (grid
// boxes, picture boxes, rulers, axis parameter boxes); it paints a background and a
// one-pixel frame, descendants paint the rest. The geometry lives in TBoxGeometry.
#pragma once

#include <functional>
#include <string>

#include "charts/framework/BoxGeometry.h"
#include "charts/framework/ChartCustomToolEx.h"
#include "toolkit/Canvas.h"

namespace vx {

class TCustomBoxToolEx : public TChartCustomToolEx, public TBoxGeometry {
public:
    using TNotify = std::function<void(TCustomBoxToolEx* sender)>;
    using TMouseNotify =
        std::function<void(TCustomBoxToolEx* sender, TShiftState shift, int x, int y)>;
    using THintEvent = std::function<void(TCustomBoxToolEx* sender, std::string& hint)>;
    using TDrawEvent = std::function<void(TCustomBoxToolEx* sender, TCanvas& canvas, TRect& rect)>;
    using TGetSnapPoint = std::function<void(TCustomBoxToolEx* sender, TSnapPoint& point)>;

    explicit TCustomBoxToolEx(QObject* owner = nullptr);

    void SetParentChart(TChart* value) override;
    // Fires OnBoxVisibleChange after a change.
    void SetVisible(bool value) override;

    // ---- Place and size (a change repaints) ----
    void SetLeftEx(int value);
    void SetTopEx(int value);
    // Through ConstrainSize.
    void SetSize(int width, int height);
    void SetWidth(int value) { SetSize(value, Height); }
    void SetHeight(int value) { SetSize(Width, value); }
    // Applies the size again under the new limits.
    void SetConstraints(const TSizeConstraints& value);
    // A repaint when the box is visible.
    void Changed();

    std::string Hint;

    // ---- Look ----
    TColor BgColor() const { return bgColor_; }
    void SetBgColor(TColor value);
    bool BgVisible() const { return bgVisible_; }
    void SetBgVisible(bool value);
    bool BgPseudoTrans() const { return bgPseudoTrans_; }
    void SetBgPseudoTrans(bool value);
    TTransparency BgTransparency() const { return bgTransparency_; }
    void SetBgTransparency(TTransparency value);
    TColor RectColor() const { return rectColor_; }
    void SetRectColor(TColor value);
    bool RectVisible() const { return rectVisible_; }
    void SetRectVisible(bool value);
    TTransparency RectTransparency() const { return rectTransparency_; }
    void SetRectTransparency(TTransparency value);

    // ---- Events ----
    TGetSnapPoint OnGetSnapPoint;
    std::function<void(TCustomBoxToolEx* sender, bool& cancel)> OnBringToTop;
    std::function<void(TCustomBoxToolEx* sender, TRect& rect)> OnBounding;
    TNotify OnMoveStart;
    TNotify OnMove;
    TMouseNotify OnMoveEnd;
    TNotify OnSizeStart;
    TNotify OnSize;
    TNotify OnSizeEnd;
    TMouseNotify OnRightClick;
    TNotify OnDblClick;
    THintEvent OnHint;
    THintEvent OnHintMove;
    THintEvent OnHintSize;
    TDrawEvent OnBeforeDraw;
    TDrawEvent OnAfterDrawBg;
    TDrawEvent OnAfterDrawRect;
    std::function<void(TCustomBoxToolEx* sender, TBoxRect& zone)> OnDetectBoxRect;
    TNotify OnBoxVisibleChange;
    TGetSnapPoint OnGetMoveSnapPoint;

    // ---- Operations descendants extend ----
    virtual void BgChanged(bool force);
    virtual void RectChanged(bool force);
    // Copies place, size, switches and look into the defaults.
    virtual void SaveDefaults();
    // Puts the defaults back with one repaint; nothing without a chart.
    virtual void RestoreDefaults();
    virtual void DoBringToTop(bool& cancel);
    // rect arrives as the chart bounds and limits the drag.
    virtual void DoBounding(TRect& rect);
    virtual void DoMoveStart();
    virtual void DoMove();
    virtual void DoMoveEnd(TShiftState shift, int x, int y);
    virtual void DoSizeStart();
    virtual void DoSize();
    virtual void DoSizeEnd();
    virtual void DoRightClick(TShiftState shift, int x, int y, bool& handled);
    virtual void DoDblClick(bool& handled);
    // A double click on the chart outside the box.
    virtual void DblClickOutside(TShiftState shift, int x, int y, bool& handled) {}
    virtual void DoHint(std::string& text, bool& handled);
    virtual void DoHintMove(std::string& text, bool& handled);
    virtual void DoHintSize(std::string& text, bool& handled);
    // rect is BoxRect itself: a handler may change where the box is painted and hit.
    virtual void DoBeforeDraw(TCanvas& canvas, TRect& rect);
    virtual void DoAfterDrawBg(TCanvas& canvas, TRect& rect);
    virtual void DoAfterDrawRect(TCanvas& canvas, TRect& rect);
    // The layout against the parent chart, before every paint.
    using TBoxGeometry::UpdateBounds;
    virtual void UpdateBounds();

    // ---- Tool ----
    void ChartEvent(TToolChartEventKind kind, const TChartEventObj& obj) override;
    void MouseEvent(TToolMouseEventKind kind, TMouseButton button, TShiftState shift, int x, int y,
                    int wheelDelta, bool& handled) override;
    void GetHint(int x, int y, std::string& text, bool& handled) override;
    void ShortCut(TShortCut key, bool& handled) override {}
    void Draw(TChart& chart, TCanvas& canvas) override;
    void BringToTop() override;

    // The chart's bounds (0, 0, width, height); empty without a chart.
    TRect ChartBoundsRect() const;

    // What SaveDefaults kept.
    struct TDefaults {
        int LeftEx = 0, TopEx = 0, Width = 20, Height = 20;
        bool EnabledMove = true, EnabledSize = true, AutoAnchors = true, SnapToChartRect = true,
             SnapToBounds = true, SnapToPoint = false, SnapToRect = true;
        TAnchors Anchors = akLeft | akTop;
        TRect SnapRect;
        int SnapTolerance = 8;
        TColor BgColor = clInfoBk;
        bool BgVisible = true, BgPseudoTrans = false;
        TTransparency BgTransparency = 0;
        TColor RectColor = clBtnFace;
        bool RectVisible = true;
        TTransparency RectTransparency = 0;
    };
    const TDefaults& Defaults() const { return defaults_; }

protected:
    // Plain assignments without a repaint, for boxes that follow colours of other objects.
    void AssignBgColor(TColor value) { bgColor_ = value; }
    void AssignRectColor(TColor value) { rectColor_ = value; }
    void DetectBoxRect(TBoxRect& zone) override;
    // A translucent background fill, which a descendant may lay itself in one pass with
    // what it paints over it.
    bool TranslucentBg() const {
        return bgVisible_ && !bgPseudoTrans_ && bgTransparency_ > 0 && bgTransparency_ < 100;
    }
    // The part of the box the translucent background fill leaves to a descendant; empty:
    // none. Read by Draw only.
    TRect BgHole;
    bool GetSnapPoint(TSnapPoint& point) override;

private:
    void Press(TMouseButton button, int x, int y, bool& handled);
    void Hover(int x, int y, bool& handled);
    void DragMove(TShiftState shift, int x, int y);
    void Release(TMouseButton button, TShiftState shift, int x, int y, bool& handled);
    void ShowCursor(int number);

    TColor bgColor_ = clInfoBk;
    bool bgVisible_ = true;
    bool bgPseudoTrans_ = false;
    TTransparency bgTransparency_ = 0;
    TColor rectColor_ = clBtnFace;
    bool rectVisible_ = true;
    TTransparency rectTransparency_ = 0;
    TDefaults defaults_;
    bool ownsCursor_ = false;  // the chart shows a cursor this box set
};

// The plain box windows place on their charts (markers, reference points, notes).
class TBoxToolEx : public TCustomBoxToolEx {
public:
    using TCustomBoxToolEx::TCustomBoxToolEx;
};

}  // namespace vx
