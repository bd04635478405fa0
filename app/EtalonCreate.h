// The reference picture dialog TEtalonCreateDialog: the selected stretch of one oscilloscope
// channel is copied onto a chart of its own, the user may put a reference point and a short
// comment on it, and the plot's interior is saved as a small PNG (the reference point in a
// 24-byte trailer behind it). The oscilloscope's parts come in through TEtalonContext, so
// any chart with series, axis tools, a selection and a bar can drive it.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "app/EtalonCreateModel.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vx {

class IniFile;
class TAxisControlToolEx;
class TBitmap;
class TBoxToolEx;
class TChart;
class TChartScrollControlBar;
class TChartSeries;
class TFastLineSeries;
class TNumberedComboBox;
class TSelectedToolEx;

struct TEtalonChannelSource {
    TChartSeries* Series = nullptr;          // X = time, Y = value
    TAxisControlToolEx* AxisTool = nullptr;  // caption, colour, range, inversion
};

struct TEtalonContext {
    // Channels 1..8, then the synchronisation channel.
    std::array<TEtalonChannelSource, kEtalonChannels> Channels{};
    TSelectedToolEx* Selection = nullptr;
    TChartScrollControlBar* Bar = nullptr;  // axis dimension and smallest view length
    std::string SaveFolder;                 // where the save dialog starts
    bool ShowHint = true;
    IniFile* Ini = nullptr;  // section "EtalonImg"; nullptr: settings neither read nor written
    QWidget* MainWindow = nullptr;  // the dialog is centred on it
};

class TEtalonCreateDialog final : public QDialog {
    Q_OBJECT
public:
    TEtalonCreateDialog(const TEtalonContext& context, QWidget* owner = nullptr);
    ~TEtalonCreateDialog() override;

    TChart* chMain = nullptr;
    TFastLineSeries* srMain = nullptr;
    TChartScrollControlBar* cscbMain = nullptr;
    TAxisControlToolEx* actxMain = nullptr;
    QLabel* lbCh = nullptr;
    TNumberedComboBox* cbCh = nullptr;
    QCheckBox* cbRefPoint = nullptr;
    QCheckBox* cbRemark = nullptr;
    QPlainTextEdit* mmRemark = nullptr;
    TBoxToolEx* btxRefPoint = nullptr;
    TBoxToolEx* btxRemark = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
    // The comment's font (fdRemark).
    TFont RemarkFont{"Tahoma", -11, 0, clWindowText};

    // The save dialog: a file name, or empty when cancelled. Unset: the system's dialog.
    std::function<std::string(const std::string& folder)> ChooseSaveFile;
    // The font dialog; nothing when cancelled. Unset: the system's dialog.
    std::function<std::optional<TFont>(const TFont& current)> ChooseFont;
    // A failed write. Unset: a message box.
    std::function<void(const std::string& text)> ShowError;

    // The channel of the list's current row; -1 when the list is empty.
    int CurrentChannel() const;
    // Fills the chart from the current channel.
    void cbChChange();
    // The picture as it is saved: the plot's interior with the comment burnt in.
    TBitmap RenderPicture();
    // Writes the picture (and the trailer when the reference point is on); false after the
    // error report when the file could not be written.
    bool SaveTo(const std::string& fileName);
    // Save: asks for the file, writes it and closes.
    void btOkClick();

    // The settings as the dialog holds them now.
    TEtalonSettings CurrentSettings() const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildChart();
    void BuildControls();
    void FormShow();
    void ApplyTexts();
    void FillChannels();
    void PlaceRemarkBoxNow();
    void cbRefPointClick();
    void cbRemarkClick();
    void DrawRefPoint(TCanvas& canvas, const TRect& rect) const;
    void DrawRemarkText(TCanvas& canvas, const TRect& rect) const;
    void btxRemarkRightClick();

    TEtalonContext context_;
    TEtalonSettings settings_;
    bool remarkPending_ = true;  // the comment box is placed at its next showing
    bool shownOnce_ = false;
    bool closed_ = false;
};

}  // namespace vx
