// The oscilloscope window's widgets for tests and benches that drive it as a user does
// (clicks, keys, knobs) and look at what it shows. Probe(w).chMain reads like the window's
// own code; the program reaches the window through its operations and interfaces only.
#pragma once

#include <array>

#include "oscilloscope/OscWindow.h"

namespace vx {

class TOscWindowProbe {
public:
    explicit TOscWindowProbe(const TfmOsc& w)
        : chMain(w.chMain),
          srCh(w.srCh),
          srTh0(w.srTh0),
          srEtalon(w.srEtalon),
          actxCh(w.actxCh),
          cscbMain(w.cscbMain),
          btOsc(w.btOsc),
          btFrame(w.btFrame),
          btRec(w.btRec),
          btRun(w.btRun),
          btRunSingle(w.btRunSingle),
          btTrigger(w.btTrigger),
          knFrec(w.knFrec),
          lbRunTime(w.lbRunTime),
          edDbgTool(w.edDbgTool),
          mrtxM1(w.mrtxM1),
          mrtxM2(w.mrtxM2),
          mrtxLine(w.mrtxLine),
          stxMain(w.stxMain),
          MarkerPosBox(w.MarkerPosBox) {}

    TOscChart* const& chMain;
    const std::array<TFastLineSeries*, kAnalogChannels>& srCh;
    TFastLineSeries* const& srTh0;
    TFastLineSeries* const& srEtalon;
    const std::array<TAxisControlToolEx*, kOscChannels>& actxCh;
    TChartScrollControlBar* const& cscbMain;
    QToolButton* const& btOsc;
    QToolButton* const& btFrame;
    QToolButton* const& btRec;
    QToolButton* const& btRun;
    QToolButton* const& btRunSingle;
    QToolButton* const& btTrigger;
    TKnob* const& knFrec;
    QLabel* const& lbRunTime;
    QLineEdit* const& edDbgTool;
    TMarkerToolEx* const& mrtxM1;
    TMarkerToolEx* const& mrtxM2;
    TMarkerToolEx* const& mrtxLine;
    TSelectedToolEx* const& stxMain;
    TGridBoxToolEx* const& MarkerPosBox;
};

inline TOscWindowProbe Probe(const TfmOsc& w) {
    return TOscWindowProbe(w);
}

}  // namespace vx
