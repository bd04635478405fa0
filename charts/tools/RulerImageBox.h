// The image box: a picture box over the same stretch of the engine cycle as the ruler (a
// reference oscillogram to compare with), glued below the ruler and placed between two
// ruler values. Its menu, mouse and size rules are the picture box's.
#pragma once

#include "charts/framework/ImgBoxToolEx.h"
#include "charts/tools/RulerSatelliteCycle.h"

namespace vx {

class TRulerToolEx;

class TRulerImageBox : public TCustomImgBoxToolEx {
public:
    explicit TRulerImageBox(QObject* owner = nullptr);

    bool BringToTopRequested = false;
    bool Capturing = false;
    bool HeightInitialised = false;

    void SetSnapSides(TEdgesSnap sides);
    double StartPosition() const { return startPosition_; }
    double EndPosition() const { return endPosition_; }
    void SetPositions(double start, double end);
    void SetStartPosition(double value) { SetPositions(value, endPosition_); }
    void SetEndPosition(double value) { SetPositions(startPosition_, value); }

    // Also the ruler's switch for this box (hiding through the box's own menu unticks it).
    void SetVisible(bool value) override;
    void Draw(TChart& chart, TCanvas& canvas) override;
    void BringToTop() override;
    void RestoreDefaults() override;
    void DoBounding(TRect& rect) override;
    void DoBeforeDraw(TCanvas& canvas, TRect& rect) override;
    // The plot becomes the picture and the box lets go of the ruler.
    void CaptureChart(bool repaint) override;

private:
    bool captureLayout_ = false;  // the next layout takes the positions from the capture
    double startPosition_ = 0;
    double endPosition_ = 720;
};

}  // namespace vx
