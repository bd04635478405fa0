// The electrical window's result list saved and its page printed: the table and the
// charts the panels show.
#include "analyses/electrical/PwrWindow.h"

#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <memory>

#include "analyses/common/OscSnapshot.h"
#include "analyses/common/widgets/AnalysisRunner.h"
#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/common/widgets/ChartSizes.h"
#include "analyses/common/widgets/MarkerPair.h"
#include "analyses/common/widgets/ResultGroup.h"
#include "analyses/common/widgets/ResultListView.h"
#include "analyses/common/widgets/ShellParts.h"
#include "analyses/electrical/PwrGrid.h"
#include "analyses/electrical/engine/PwrCalc.h"
#include "app/IniRoutines.h"
#include "app/MainImages.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/general/General.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"
#include "toolkit/StringGrid.h"

namespace vx {

void TfmPwr::SaveResultList() {
    gbResult->Save();
}

// Printing is refused only when there is neither a valid analysis nor a row in the results.
// Results still in the table can therefore be printed while the latest analysis is not valid.
void TfmPwr::PrintClick() {
    const auto error = [this](const std::string& text) { ShowError(kPwrPrintError, text); };
    if (!state_.Valid && state_.Results.empty()) {
        error(kPwrNothingToPrint);
        return;
    }
    // The charts draw in screen pixels and points: the page takes the screen's resolution.
    QPrinter printer(QPrinter::ScreenResolution);
    // A value from the host settles the matter, false meaning cancelled. Only an empty optional
    // brings up the Qt dialog, so the user is never asked twice.
    if (const std::optional<bool> chosen = host_.PrinterSetup(printer)) {
        if (!*chosen) return;
    } else {
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted) return;
    }
    std::string reason;
    if (!PrintTo(printer, reason)) error(reason);
}

// The name, orientation and colour mode are set before begin() starts the document. They replace
// whatever was chosen for them in the printer dialog.
bool TfmPwr::PrintTo(QPrinter& printer, std::string& error) {
    printer.setDocName(Q(kPwrPrintTitle));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setColorMode(QPrinter::GrayScale);
    QPainter painter;
    if (!painter.begin(&printer)) {
        error = "Не удалось начать печать: принтер \"" + printer.printerName().toStdString() +
                "\" недоступен или файл \"" + printer.outputFileName().toStdString() +
                "\" не может быть записан.";
        return false;
    }
    TCanvas canvas(painter);
    // The page holds a pointer to grid_ and callbacks into the live charts, so it is painted at
    // once and not kept beyond the window's life.
    const TPwrPage page = PrintPage();
    // Dots per inch over 25.4 gives pixels per millimetre: 96 dpi makes about 3.78.
    PaintPwrPage(canvas, page, printer.resolution() / 25.4);
    if (!painter.end()) {
        error = "Печать прервана.";
        return false;
    }
    return true;
}

TPwrPage TfmPwr::PrintPage() {
    TPwrPage page;
    page.Date = QDateTime::currentDateTime().toString(" dd.MM.yy hh:mm").toStdString();
    page.Grid = &grid_;
    const TStringGridModel& m = sgResult->Model();
    // Stops at the shorter of the two column counts, so a widget not yet matching grid_ is not
    // read past its end.
    for (int c = 0; c < grid_.Cols && c < m.ColCount(); ++c)
        page.ColWidths.push_back(m.ColWidth(c));
    page.RowHeight = m.RowHeight(0);
    page.ScreenW = std::max(1, sgResult->fontMetrics().horizontalAdvance(QChar('W')));
    page.ScreenWH = std::max(1, sgResult->fontMetrics().height());
    page.FontName = font().family().toStdString();
    const auto open = [this](int i) {
        return !settings_.Panels[static_cast<std::size_t>(i)].Closed;
    };
    // Charts are added in panel order, and a closed or empty panel adds nothing, so the index in
    // page.Charts is not the panel's number. The caption travels with the drawing for that reason.
    const auto add = [&page](int i, std::function<void(TCanvas&, const TRect&)> draw) {
        page.Charts.push_back({kPwrPanelCaptions[i], std::move(draw)});
    };
    const auto chart = [](TChart* c) {
        return [c](TCanvas& canvas, const TRect& r) { c->DrawToCanvas(canvas, r); };
    };
    if (open(0) && srStrA->Count() > 0) add(0, chart(chStr));
    if (open(1) && state_.Valid) {
        add(1, [this](TCanvas& canvas, const TRect& r) {
            // The legend takes a twelfth of the height but at least 8, and the map starts 2 below
            // it. With a height of 240 the legend gets 20 and the map begins 22 under the top.
            const int line = std::max(8, r.Height() / 12);
            PaintPwrMapLegend(canvas, {r.Left, r.Top, r.Right, r.Top + line});
            chAcc->DrawToCanvas(canvas, {r.Left, r.Top + line + 2, r.Right, r.Bottom});
        });
    }
    if (open(2) && (srChrIdle->Count() > 0 || srChrWork->Count() > 0 || srChrLoad->Count() > 0)) {
        // The callback recolours the same series the screen uses, then sets fixed colours back. A
        // change to the screen colours of these three series has to be repeated here, or printing
        // would undo it. printing_ is true just for the DrawToCanvas call.
        add(2, [this](TCanvas& canvas, const TRect& r) {
            // Printed in black and greys, shown again in their colours.
            srChrLoad->SetColor(clBlack);
            srChrWork->SetColor(0x606060);
            srChrIdle->SetColor(0xA0A0A0);
            printing_ = true;
            chChr->DrawToCanvas(canvas, r);
            printing_ = false;
            srChrLoad->SetColor(clRed);
            srChrWork->SetColor(clGreen);
            srChrIdle->SetColor(clBlue);
        });
    }
    if (open(3) && srGlw->Count() > 0) add(3, chart(chGlw));
    return page;
}

}  // namespace vx
