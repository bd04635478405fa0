// "Задание границ ВУС": the borders of the selected stretch typed as numbers on the time
// axis. The texts and the reading of the borders are plain functions; the dialog edits
// the selection tool it is given.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vx {

class TSelectedToolEx;

struct TSelRangeTexts {
    std::string Left, Right;     // the selection, rounded to 6 decimals
    std::string SigMin, SigMax;  // the data range, as it is
};
TSelRangeTexts SelRangeTexts(double selMin, double selMax, double dataMin, double dataMax);

// The borders typed, each forced into the data range; nothing when either is no number.
std::optional<std::pair<double, double>> ReadSelRange(const std::string& left,
                                                      const std::string& right, double dataMin,
                                                      double dataMax);

class TSetSelRangeDialog final : public QDialog {
    Q_OBJECT
public:
    TSetSelRangeDialog(TSelectedToolEx& tool, bool showHint, QWidget* owner);

    QLineEdit* edLeft = nullptr;
    QLineEdit* edRight = nullptr;
    QLabel* lbSigMin = nullptr;
    QLabel* lbSigMax = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Accept();

    TSelectedToolEx& tool_;
};

}  // namespace vx
