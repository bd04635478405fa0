/*
 * Shows the zero offset of a chosen analogue channel and corrects its sensor in the catalogue on
 * request. Showing the window fills the channel list and measures the current channel; choosing
 * another one measures again. Calculate looks up the catalogue record by the sensor's ID, shifts a
 * copy, stores it and tells the host, then measures once more. The window keeps no measurement of
 * its own: each mean is computed afresh from the host, which must outlive it.
 */
#include "oscilloscope/panel/ZeroOffsetForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>

#include "app/IniRoutines.h"
#include "oscilloscope/files/FileSensorMerge.h"

namespace vx {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

const char* const kCaption = "Коррекция смещения нуля";
constexpr int kAnalogChannelsShown = 8;

}  // namespace

TfmZeroOffset::TfmZeroOffset(TZeroOffsetHost& host, QWidget* owner) : QDialog(owner), host_(host) {
    setWindowTitle(Q(kCaption));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* g = new QGridLayout(this);
    auto* lbCh = new QLabel(Q("Аналоговый канал:"), this);
    cbCh = new QComboBox(this);
    cbCh->setObjectName("cbCh");
    auto* lbZeroCaption = new QLabel(Q("Текущее смещение:"), this);
    lbZero = new QLabel(this);
    lbZero->setObjectName("lbZero");
    btCalc = new QPushButton(Q("Рассчитать"), this);
    btCalc->setDefault(true);
    btClose = new QPushButton(Q("Закрыть"), this);
    const QString chHint =
        Q("Выберете аналоговый канал, к которому подключен искомый линейный датчик");
    const QString zeroHint = Q("Текущее значение смещения нуля линейного датчика");
    cbCh->setToolTip(chHint);
    lbCh->setToolTip(chHint);
    lbZero->setToolTip(zeroHint);
    lbZeroCaption->setToolTip(zeroHint);
    btCalc->setToolTip(
        Q("Пересчитать коэффициенты линейного преобразования для коррекции смещения нуля датчика "
          "на основании видимого на экране или выделенного участка сигнала"));
    btClose->setToolTip(Q("Закрыть окно"));
    g->addWidget(lbCh, 0, 0);
    g->addWidget(cbCh, 0, 1, 1, 2);
    g->addWidget(lbZeroCaption, 1, 0);
    g->addWidget(lbZero, 1, 1, 1, 2);
    g->addWidget(btCalc, 2, 1);
    g->addWidget(btClose, 2, 2);
    setFixedSize(sizeHint().expandedTo({360, 0}));
    connect(cbCh, &QComboBox::currentIndexChanged, this,
            [this] { ShowZeroOffset(MeanOverSelection()); });
    connect(btCalc, &QPushButton::clicked, this, [this] { Calculate(); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    // The default handler is a plain member, so it can be replaced after construction, for
    // instance to run without a modal message box.
    OnError = [this](const std::string& caption, const std::string& text) {
        QMessageBox::critical(this, Q(caption), Q(text));
    };
}

// The range check comes first because an empty combo box selection arrives here as -1 and must not
// reach the host.
bool TfmZeroOffset::Usable(int c) const {
    if (c < 0 || c >= kAnalogChannelsShown) return false;
    const TZeroChannel ch = host_.Channel(c);
    return ch.On && ch.Linear && !ch.Y.empty();
}

void TfmZeroOffset::FillChannels() {
    // Clearing and filling the list would otherwise emit currentIndexChanged and measure against a
    // half-built list. With signals blocked, the caller has to refresh the offset itself, as
    // showEvent does.
    const QSignalBlocker block(cbCh);
    cbCh->clear();
    for (int c = 0; c < kAnalogChannelsShown; ++c) {
        // Unusable channels are listed too, in grey, so that an item's index equals its channel
        // number. Choosing one yields NaN, which disables the button.
        cbCh->addItem(QString::number(c + 1) + Q(". " + host_.Caption(c)));
        const TColor colour = Usable(c) ? host_.AxisColor(c) : clGray;
        cbCh->setItemData(c, QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)),
                          Qt::ForegroundRole);
    }
    const int active = host_.ActiveChannel();
    cbCh->setCurrentIndex(Usable(active) ? active : -1);
}

double TfmZeroOffset::MeanOverSelection() const {
    const int c = cbCh->currentIndex();
    if (!Usable(c)) return std::nan("");
    const auto [min, max] = host_.AxisRange();
    return ZeroOffsetMean(host_.Channel(c), host_.Selection(), min, max);
}

void TfmZeroOffset::ShowZeroOffset(double mean) {
    const int c = cbCh->currentIndex();
    // With no channel chosen an empty sensor record stands in; the mean is NaN then, so its prefix
    // and unit are not used.
    const TSensorData sensor = c >= 0 ? host_.Sensor(c) : TSensorData{};
    lbZero->setText(Q(ZeroOffsetText(mean, sensor)));
    btCalc->setEnabled(!std::isnan(mean));
}

void TfmZeroOffset::ApplyHint(bool show) {
    ApplyShowHint(*this, show);
}

void TfmZeroOffset::showEvent(QShowEvent* event) {
    ApplyHint(host_.ShowHint());
    FillChannels();
    ShowZeroOffset(MeanOverSelection());
    QDialog::showEvent(event);
}

void TfmZeroOffset::Calculate() {
    const int c = cbCh->currentIndex();
    if (c < 0) return;
    // The host hands out its sensor by value, so a correction made there would be lost; the
    // catalogue's own record has to be found and changed.
    TSensorData* s = FindCatalogueSensor(host_.Catalogue(), host_.Sensor(c).ID);
    if (!s) return;
    const double mean = MeanOverSelection();
    // The work is done on a copy, and the catalogue record is overwritten only after
    // ApplyZeroOffset succeeds.
    TSensorData changed = *s;
    if (!ApplyZeroOffset(changed, mean)) {
        if (OnError)
            OnError(kCaption,
                    "Не удалось выполнить коррекцию смещения нуля.\r\n"
                    "Пожалуйста, отправьте текущий файл данных разработчикам программы.");
        return;
    }
    *s = changed;
    // The host must apply the new conversion before the next line measures again; the offset shown
    // is then the one left after the correction.
    host_.SensorChanged(c, changed);
    ShowZeroOffset(MeanOverSelection());
}

}  // namespace vx
