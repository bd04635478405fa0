/*
 * Places the axis bands of the oscilloscope chart from tool bar buttons and from the axis tools'
 * own events, which end in the same handlers. Three arrangements are handed to the axis tool of
 * slot 0, the factory one is computed here, and the user presets are read from a settings file. A
 * preset request goes through AlignAxisUser: an existing file is loaded at once, otherwise the
 * preset dialog opens and loads the file after it is accepted. Presets is the shared state, and
 * the button hints are derived from it, so they need a refresh when it changes.
 */
#include "oscilloscope/panel/OscAxisAlign.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "app/SmallDialogs.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/MenuEx.h"
#include "charts/pack/Chart.h"
#include "oscilloscope/panel/OscPanelWindow.h"
#include "platform/Files.h"
#include "platform/IniFile.h"

namespace vx {

namespace {

// Height of one factory band in per cent of the chart; five of them fill 0 to 100, so slots 8 and
// 9 end exactly at 100.
constexpr double kFactoryBand = 20;
constexpr const char* kPresetFilter = "Настройки (*.ini)";

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Turns a preset number counted from 1 into an array index counted from 0. A number of 0 would
// wrap round to a huge index, so callers loop from 1 or test ValidPreset first.
std::size_t Slot(int index) {
    return static_cast<std::size_t>(index - 1);
}

// The range test that must come before Slot wherever the number arrives from outside, such as from
// an axis tool's event.
bool ValidPreset(int index) {
    return index >= 1 && index <= kAxisPresetCount;
}

// One band of a button's picture: a bar on the left or right edge from top to bottom (in
// sixteenths).
struct TBandPicture {
    // Bottom is exclusive, because the bar's height is Bottom - Top: a band 2..5 paints rows 2, 3
    // and 4.
    bool Right;
    int Top, Bottom;
};

// Draws a button picture in code: a grey frame, then the bars in list order, then the optional
// mark on top of them.
QIcon BandIcon(std::initializer_list<TBandPicture> bands, const QString& mark = {}) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(128, 128, 128));
    // A one-pixel outline reaches one pixel past the given size, so 15 puts the frame on columns
    // and rows 0 and 15 of the 16-pixel picture.
    p.drawRect(0, 0, 15, 15);
    const QColor colours[] = {QColor(0, 0, 255), QColor(0, 128, 0), QColor(255, 0, 0),
                              QColor(128, 0, 128)};
    int k = 0;
    for (const TBandPicture& b : bands) {
        // Bars take the colours in list order; the remainder keeps the index inside the table, so
        // a fifth bar would be blue again.
        const QColor c = colours[k++ % 4];
        // Bars are two pixels wide, on columns 2 and 3 at the left or 12 and 13 at the right,
        // clear of the frame.
        p.fillRect(b.Right ? 12 : 2, b.Top, 2, b.Bottom - b.Top, c);
    }
    if (!mark.isEmpty()) {
        QFont f = p.font();
        f.setPixelSize(10);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QRect(3, 2, 10, 12), Qt::AlignCenter, mark);
    }
    return QIcon(pm);
}

}  // namespace

// Passes the present entry as the default of each read, so a table filled beforehand survives a
// file without these keys.
void ReadAxisPresets(const IniFile& ini, TAxisPresetTable& table) {
    for (int n = 1; n <= kAxisPresetCount; ++n) {
        const std::string num = std::to_string(n);
        table.File[Slot(n)] = ini.ReadString("Osc", "AlignUserFile" + num, table.File[Slot(n)]);
        table.Title[Slot(n)] = ini.ReadString("Osc", "AlignUserTitle" + num, table.Title[Slot(n)]);
    }
}

// Writes the same keys that ReadAxisPresets reads; the two must change together. Empty entries are
// written too, so a cleared title replaces the old one in the file.
void WriteAxisPresets(IniFile& ini, const TAxisPresetTable& table) {
    for (int n = 1; n <= kAxisPresetCount; ++n) {
        const std::string num = std::to_string(n);
        ini.WriteString("Osc", "AlignUserFile" + num, table.File[Slot(n)]);
        ini.WriteString("Osc", "AlignUserTitle" + num, table.Title[Slot(n)]);
    }
}

TAxisSlotPlace FactoryAxisPlace(int slot) {
    // The integer division pairs the slots: 4 and 5 both give 2, so they share the band from 40 to
    // 60, slot 4 on the left and slot 5 on the right.
    const double top = kFactoryBand * (slot / 2);
    const bool right = slot % 2 == 1;
    return {top, top + kFactoryBand, right ? alRight : alLeft, right};
}

// The default title is made on request and not stored, so the table's entry stays empty until the
// user enters a title.
std::string AxisPresetTitle(int n, const std::string& title) {
    return title.empty() ? "Пользователя №" + std::to_string(n) : title;
}

// An unknown number or a file that does not exist gives the hint that asks for a file. The number
// is tested first, since Slot must not see a bad one.
std::string AxisPresetHint(int n, const TAxisPresetTable& table) {
    if (!ValidPreset(n) || !FileExists(table.File[Slot(n)]))
        return "Щелкните по кнопке для задания файла настроек, из которого будут загружены "
               "позиции осей";
    // The axis tools' keys of the presets follow those of the four arrangements.
    const TShortCut key = axisctl::AxisShortCuts[21 + n];
    // The key comes from entry 21 + n of the shortcut table, so preset 1 shows entry 22 and preset
    // 2 entry 23. The line break puts the right-click advice on its own line.
    return "Установить позиции осей \"" + AxisPresetTitle(n, table.Title[Slot(n)]) + "\" (" +
           ShortCutToTextEx(key) + ")\r\nСмена файла настроек - щелчок правой кнопкой";
}

void LoadAxisPositions(const IniFile& ini,
                       const std::array<TAxisControlToolEx*, kOscChannels>& tools) {
    // The loop includes kSyncChannel and stops there, so slots after it keep their place whatever
    // the file holds.
    for (int n = 0; n <= kSyncChannel; ++n) {
        TAxisControlToolEx* t = tools[static_cast<std::size_t>(n)];
        if (t == nullptr) continue;
        const std::string section = "Osc.Ch" + std::to_string(n);
        // Start and end are set in one call, each falling back to the tool's present value. A file
        // with just one of the keys therefore moves one edge of the band.
        t->SetPosition(ini.ReadFloat(section, "StartPosition", t->StartPosition()),
                       ini.ReadFloat(section, "EndPosition", t->EndPosition()));
        // Read as a plain number and checked before the cast: a value other than left or right is
        // ignored and the axis stays on its side.
        const int side = ini.ReadInteger(section, "AxisLayout", t->AxisLayout());
        if (side == alLeft || side == alRight) t->SetAxisLayout(static_cast<TAxisVLayout>(side));
    }
}

// The window's owner widget becomes the QObject parent and deletes this object. The window itself
// is kept by reference and must stay valid while the handlers can run.
TOscAxisAlign::TOscAxisAlign(TOscPanelWindow& window) : QObject(&window.Owner()), window_(window) {
    setObjectName("OscAxisAlign");
}

void TOscAxisAlign::AddButtons(QBoxLayout& bar) {
    // Creates a button as a child of the owner widget, which deletes it, and appends it to the
    // bar, so the order of the calls is the order on screen.
    auto button = [&](const char* name, const QIcon& icon) {
        auto* b = new QToolButton(&window_.Owner());
        b->setObjectName(name);
        b->setIcon(icon);
        b->setAutoRaise(true);
        bar.addWidget(b);
        return b;
    };
    bar.addSpacing(8);
    btAxisAlignEvenOne =
        button("btAxisAlignEvenOne", BandIcon({{false, 2, 5}, {false, 6, 9}, {false, 10, 14}}));
    btAxisAlignEvenBoth =
        button("btAxisAlignEvenBoth",
               BandIcon({{false, 2, 7}, {true, 2, 7}, {false, 9, 14}, {true, 9, 14}}));
    btAxisAlignCombine =
        button("btAxisAlignCombine", BandIcon({{false, 4, 12}, {true, 5, 11}}, "+"));
    btAxisAlignOriginal =
        button("btAxisAlignOriginal",
               BandIcon({{false, 2, 6}, {true, 2, 6}, {false, 7, 10}, {true, 11, 14}}));
    btAxisAlignUser1 = button("btAxisAlignUser1", BandIcon({{false, 2, 14}}, "1"));
    btAxisAlignUser2 = button("btAxisAlignUser2", BandIcon({{true, 2, 14}}, "2"));
    btAxisAlignEvenOne->setToolTip(
        "Выровнять видимые оси равномерно сверху вниз вдоль одной стороны экрана (Ctrl+Alt+1)");
    btAxisAlignEvenBoth->setToolTip(
        "Выровнять видимые оси попарно и равномерно сверху вниз вдоль обеих сторон экрана "
        "(Ctrl+Alt+2)");
    btAxisAlignCombine->setToolTip("Совместить центры видимых осей (Ctrl+Alt+3)");
    btAxisAlignOriginal->setToolTip("Установить первоначальные позиции осей (Ctrl+Alt+4)");
    connect(btAxisAlignEvenOne, &QToolButton::clicked, this, [this] { btAxisAlignEvenOneClick(); });
    connect(btAxisAlignEvenBoth, &QToolButton::clicked, this,
            [this] { btAxisAlignEvenBothClick(); });
    connect(btAxisAlignCombine, &QToolButton::clicked, this, [this] { btAxisAlignCombineClick(); });
    connect(btAxisAlignOriginal, &QToolButton::clicked, this, [this] { AlignAxisOriginal(); });
    connect(btAxisAlignUser1, &QToolButton::clicked, this, [this] { AlignAxisUser(1); });
    connect(btAxisAlignUser2, &QToolButton::clicked, this, [this] { AlignAxisUser(2); });
    // The right button changes a preset's file.
    btAxisAlignUser1->installEventFilter(this);
    btAxisAlignUser2->installEventFilter(this);
    // Gives the preset buttons their first hints. If Presets is filled after this point,
    // UpdateAxisPresetHints has to be called again.
    UpdateAxisPresetHints();
}

// Needs the axis tools to exist, as the pointers are used without a test. The handlers ignore
// which tool fired, because an arrangement concerns the whole set of axes.
void TOscAxisAlign::WireAxisTools() {
    for (TAxisControlToolEx* t : window_.AxisTools()) {
        t->OnAlignOriginal = [this](TAxisControlToolEx*) { AlignAxisOriginal(); };
        t->OnAlignUser = [this](TAxisControlToolEx*, std::uint8_t index) { AlignAxisUser(index); };
    }
}

bool TOscAxisAlign::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The event type is tested before the cast, since just mouse events may be read as
    // QMouseEvent. Other events and other mouse buttons go on to the base class, so the left click
    // still works.
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        // The press is taken too, so that the release comes back to the same button.
        if (type == QEvent::MouseButtonRelease) EditAxisPreset(watched == btAxisAlignUser1 ? 1 : 2);
        // Both press and release are swallowed; the dialog opens on the release. The filter is
        // installed on the two preset buttons alone, so a watched object that is not the first is
        // the second.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// The argument chooses the arrangement. The call always goes to slot 0's tool, whichever axis is
// active, so that tool must exist.
void TOscAxisAlign::btAxisAlignEvenOneClick() {
    window_.AxisTools()[0]->AlignAxis(5);
}

void TOscAxisAlign::btAxisAlignEvenBothClick() {
    window_.AxisTools()[0]->AlignAxis(6);
}

void TOscAxisAlign::btAxisAlignCombineClick() {
    window_.AxisTools()[0]->AlignAxis(4);
}

void TOscAxisAlign::AlignAxisOriginal() {
    TChartToolsEx& tools = TChartToolsEx::Of(window_.Chart());
    // The previous setting is remembered rather than assumed to be on, so a caller that had
    // already switched repainting off finds it still off afterwards.
    const bool autoRepaint = tools.AutoRepaint;
    tools.SetAutoRepaint(false);
    for (int i = 0; i < kOscChannels; ++i) {
        TAxisControlToolEx* t = window_.AxisTools()[static_cast<std::size_t>(i)];
        // Slot 3, for example, gets the band 20 to 40 on the right and loses its grid.
        const TAxisSlotPlace p = FactoryAxisPlace(i);
        t->SetPosition(p.Start, p.End);
        t->SetAxisLayout(p.Side);
        // Grids are hidden here but not switched on: an even slot whose grid the user had hidden
        // stays without it.
        if (p.HideGrid) t->SetVisibleGrid(false);
    }
    tools.SetAutoRepaint(autoRepaint);
    // Asked for after all axes have moved, so the chart is redrawn with the finished arrangement
    // and not with half of it.
    window_.Chart().Invalidate();
}

// The file is looked for at the moment of the request, so a preset whose file has since been
// deleted opens the dialog instead of failing silently.
void TOscAxisAlign::AlignAxisUser(int index) {
    if (!ValidPreset(index)) return;
    if (FileExists(Presets.File[Slot(index)]))
        LoadAxisPreset(index);
    else
        EditAxisPreset(index);
}

// Repeats the number and file tests because it can be called directly; a missing file leaves the
// axes untouched.
void TOscAxisAlign::LoadAxisPreset(int index) {
    if (!ValidPreset(index)) return;
    const std::string& file = Presets.File[Slot(index)];
    if (!FileExists(file)) return;
    const IniFile ini(file);
    TChartToolsEx& tools = TChartToolsEx::Of(window_.Chart());
    const bool autoRepaint = tools.AutoRepaint;
    // Automatic repainting is held off while the slots move one after another, as in
    // AlignAxisOriginal.
    tools.SetAutoRepaint(false);
    LoadAxisPositions(ini, window_.AxisTools());
    tools.SetAutoRepaint(autoRepaint);
    window_.Chart().Invalidate();
}

// Fills the dialog from the preset and runs it. Presets changes only on acceptance, so cancelling
// keeps the old title and file.
void TOscAxisAlign::EditAxisPreset(int index) {
    if (!ValidPreset(index)) return;
    TAlignAxisUserDialog dialog(&window_.Owner());
    dialog.setWindowTitle("Выбор файла настроек позиций осей");
    dialog.lbTitle->setText("Название:");
    const QString titleHint = "Задайте название (краткое описание) настройки позиций осей";
    dialog.lbTitle->setToolTip(titleHint);
    dialog.edTitle->setToolTip(titleHint);
    dialog.edTitle->setText(Q(Presets.Title[Slot(index)]));
    dialog.lbFile->setText("Файл:");
    const QString fileHint =
        "Задайте имя файла настроек, из которого будут загружаться позиции осей";
    dialog.lbFile->setToolTip(fileHint);
    dialog.edFile->setToolTip(fileHint);
    dialog.edFile->setText(Q(Presets.File[Slot(index)]));
    dialog.btFile->setToolTip("Открыть окно выбора файла настроек");
    dialog.btOk->setText("OK");
    dialog.btOk->setToolTip("Подтвердить выбор и закрыть диалог выбора");
    dialog.btCancel->setText("Отмена");
    dialog.btCancel->setToolTip("Отменить выбор и закрыть диалог выбора");
    dialog.Filter = kPresetFilter;
    // The chooser starts at the preset's file, or in the axis-position folder.
    const std::string current = Presets.File[Slot(index)];
    const QString start = FileExists(current) ? Q(current)
                          : AxisPosFolder     ? Q(AxisPosFolder())
                                              : QString();
    // The dialog is captured by reference, which holds because the callback is stored in that same
    // dialog; the start path is copied.
    dialog.ChooseFile = [&dialog, start] {
        return QFileDialog::getOpenFileName(&dialog, {}, start, kPresetFilter);
    };
    // A replacement in ExecDialog must return a QDialog result code, because the next test
    // compares it with Accepted.
    const int result = ExecDialog ? ExecDialog(dialog) : dialog.exec();
    if (result == QDialog::Accepted) {
        // Both texts are stored as typed, even if the file does not exist. In that case no axis
        // moves, and the hint goes back to asking for a file.
        Presets.Title[Slot(index)] = dialog.edTitle->text().toStdString();
        Presets.File[Slot(index)] = dialog.edFile->text().toStdString();
        if (FileExists(Presets.File[Slot(index)])) LoadAxisPreset(index);
    }
    UpdateAxisPresetHints();
}

// The buttons are tested because a preset can be edited before AddButtons has made them.
void TOscAxisAlign::UpdateAxisPresetHints() {
    if (btAxisAlignUser1) btAxisAlignUser1->setToolTip(Q(AxisPresetHint(1, Presets)));
    if (btAxisAlignUser2) btAxisAlignUser2->setToolTip(Q(AxisPresetHint(2, Presets)));
}

}  // namespace vx
