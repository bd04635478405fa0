// The result panels of the secondary-ignition and cylinder-efficacy windows offscreen, as a
// user meets them after a Calc that the checks refused: Ctrl+C on the list and Copy put
// every line on the clipboard, Save offers the data file's name (or "Безымянный") with
// ".txt" and writes the lines through the dialog, Clear empties the window's lines and
// hides the panel, Close hides it; and the hints of the two windows' legends and menus.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include "analyses/common/widgets/ResultGroup.h"
#include "analyses/common/widgets/ResultListView.h"
#include "analyses/efficacy/CyfChart.h"
#include "analyses/efficacy/CyfWindow.h"
#include "analyses/secondary/SecChart.h"
#include "analyses/secondary/SecWindow.h"
#include "app/BackgroundWork.h"
#include "app/Broadcast.h"
#include "charts/tools/AxisControlToolEx.h"
#include "sim/SecondaryIgnition.h"
#include "tests/analyses/common/FakeHost.h"
#include "tests/analyses/secondary/SecondaryFixture.h"
#include "tests/platform/TempDir.h"
#include "toolkit/Keys.h"
#include "toolkit/Menus.h"
#include "toolkit/SpeedButton.h"

namespace vx {
namespace {

void SaveShot(QWidget& w, const std::string& name) {
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    w.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + QString::fromStdString(name));
}

void Click(QWidget* b) {
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

// One of the two windows with what the panel's tests need of it.
class TPanelWindow {
public:
    virtual ~TPanelWindow() = default;
    virtual QWidget& Window() = 0;
    virtual TResultGroup& Group() = 0;
    virtual const TResultList& Lines() = 0;
    // Calc that the checks refuse (the signal is not a recorder's): error lines, panel shown.
    virtual void RefusedCalc() = 0;
    virtual bool KeyDown(int key, TShiftState shift) = 0;
    // The window's own state of the panel (its button or its settings).
    virtual bool PanelOn() = 0;
    virtual std::string SettingsFolder() = 0;
    TOscSnapshot Snap;
    // Set before the window is made; none: the file dialog.
    std::function<std::string(const std::string&, const std::string&)> SaveDialog;

protected:
    // The host of the window made: the snapshot Snap, the save dialog, the test output as
    // the program folder.
    test::TFakeHost& Host() {
        host_.Folder = std::string(VX_TEST_OUTPUT_DIR) + "/";
        host_.Hooks.Snapshot = [this](TOscSnapshot& s) {
            s = Snap;
            return true;
        };
        host_.Hooks.SaveDialog = [this](const std::string& folder, const std::string& name) {
            return SaveDialog ? std::optional<std::string>(SaveDialog(folder, name)) : std::nullopt;
        };
        return host_;
    }

private:
    test::TFakeHost host_;
};

TOscSnapshot RefusedSnapshot() {
    TOscSnapshot s;
    s.SignalMode = TSignalMode::Frames;
    s.ChannelOn[0] = true;
    s.SyncOn = true;
    s.Captions = {"Канал 1", "Канал 2", "Канал 3", "Канал 4", "Канал 5",
                  "Канал 6", "Канал 7", "Канал 8", "Синхр."};
    return s;
}

class TSecPanelWindow final : public TPanelWindow {
public:
    TSecPanelWindow() : rec_(MakeSecondaryIgnition(Short()), 1e6) {
        Snap = RefusedSnapshot();
        Snap.Source = rec_.Source();
        Snap.Header = Snap.Source.Header;
    }
    void Make() {
        unit_.RecordedData = [] { return true; };
        unit_.Notify(ncode::FileRead);
        w_ = std::make_unique<TfmSec>(unit_, Host());
    }
    QWidget& Window() override { return *w_; }
    TResultGroup& Group() override { return *w_->gbResult; }
    const TResultList& Lines() override { return w_->Lines(); }
    void RefusedCalc() override { Click(w_->btCalc); }
    bool KeyDown(int key, TShiftState shift) override { return w_->KeyDown(key, shift); }
    bool PanelOn() override {
        w_->CollectSettings();
        return unit_.Settings.Stat.ResultPanel;
    }
    std::string SettingsFolder() override { return unit_.Settings.SaveResult; }
    TfmSec& W() { return *w_; }

private:
    static SecondaryIgnition Short() {
        SecondaryIgnition p;
        p.Seconds = 0.1;
        return p;
    }
    TMainConfig config_;
    TSecondaryUnit unit_{config_};
    test::TSecRecord rec_;
    std::unique_ptr<TfmSec> w_;
};

class TCyfPanelWindow final : public TPanelWindow {
public:
    TCyfPanelWindow() { Snap = RefusedSnapshot(); }
    ~TCyfPanelWindow() override {
        w_.reset();
        WaitForBackgroundWork();
    }
    void Make() {
        config_.ProgramFolder = std::string(VX_TEST_OUTPUT_DIR) + "/";
        unit_ = std::make_unique<TCyfUnit>(config_);
        unit_->OfflineReadyNow = [] { return true; };
        w_ = std::make_unique<TfmCyf>(*unit_, Host());
        w_->OnCalcDone = [this] { ++done_; };
        unit_->Notify(ncode::FileRead);
    }
    QWidget& Window() override { return *w_; }
    TResultGroup& Group() override { return *w_->gbResult; }
    const TResultList& Lines() override { return w_->Lines(); }
    void RefusedCalc() override {
        const int before = done_;
        QTest::mouseClick(w_->btCalc, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return done_ > before; }, 30000));
    }
    bool KeyDown(int key, TShiftState shift) override { return w_->KeyDown(key, shift); }
    bool PanelOn() override { return w_->btResultPanel->Down(); }
    std::string SettingsFolder() override { return unit_->Settings.SaveResultDir; }
    TfmCyf& W() { return *w_; }

private:
    TMainConfig config_;
    std::unique_ptr<TCyfUnit> unit_;
    std::unique_ptr<TfmCyf> w_;
    int done_ = 0;
};

std::unique_ptr<TPanelWindow> MakeWindow(const std::string& which,
                                         const std::function<void(TPanelWindow&)>& before = {}) {
    std::unique_ptr<TPanelWindow> p;
    if (which == "secondary") {
        auto s = std::make_unique<TSecPanelWindow>();
        if (before) before(*s);
        s->Make();
        p = std::move(s);
    } else {
        auto c = std::make_unique<TCyfPanelWindow>();
        if (before) before(*c);
        c->Make();
        p = std::move(c);
    }
    p->Window().resize(1200, 700);
    p->Window().show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&p->Window()));
    return p;
}

class ResultPanel : public ::testing::TestWithParam<const char*> {
protected:
    std::string Which() const { return GetParam(); }
    // The window after a refused Calc, its panel open with the error lines.
    std::unique_ptr<TPanelWindow> Refused(const std::function<void(TPanelWindow&)>& before = {}) {
        auto p = MakeWindow(Which(), before);
        p->RefusedCalc();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !p->Lines().Empty(); }, 30000));
        EXPECT_EQ(p->Lines().Lines().front().rfind("(!) ", 0), 0u) << p->Lines().Text();
        EXPECT_TRUE(p->Group().isVisible());
        EXPECT_EQ(p->Group().List()->count(), static_cast<int>(p->Lines().Count()));
        return p;
    }
};

TEST_P(ResultPanel, CtrlCOnTheListAndCopyPutEveryLineOnTheClipboard) {
    auto p = Refused();
    TResultListView* list = p->Group().List();
    const QString text = QString::fromStdString(p->Lines().Text());
    ASSERT_FALSE(text.isEmpty());
    SaveShot(p->Window(), Which() + "-result-panel.png");

    // The window's keys leave Ctrl+C to the focused list (C is a key of the windows).
    list->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, 5000));
    EXPECT_FALSE(p->KeyDown('C', ssCtrl));
    QApplication::clipboard()->setText("x");
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), text);

    QApplication::clipboard()->setText("x");
    Click(p->Group().btResultCopy);
    EXPECT_EQ(QApplication::clipboard()->text(), text);
}

TEST_P(ResultPanel, SaveOffersTheDataFilesNameThenTheChosenOneAndRemembersTheFolder) {
    test::TempDir dir;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir / "rep")));
    const struct {
        const char* DataFile;
        const char* Offered;
    } cases[] = {
        {"/data/Пуск 1.vx4", "Пуск 1.txt"},
        {"", "Безымянный.txt"},
        {"/data/x.y/без точки", "без точки.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.DataFile);
        std::vector<std::pair<std::string, std::string>> offered;
        auto p = Refused([&](TPanelWindow& w) {
            w.Snap.DataFileName = c.DataFile;
            w.SaveDialog = [&](const std::string& folder, const std::string& name) {
                offered.emplace_back(folder, name);
                return dir / "rep/Итог.txt";
            };
        });
        // The first save: the data file's name in the folder of the reports.
        Click(p->Group().btResultSave);
        ASSERT_EQ(offered.size(), 1u);
        EXPECT_EQ(offered[0].first, std::string(VX_TEST_OUTPUT_DIR) + "/Report/");
        EXPECT_EQ(offered[0].second, c.Offered);
        EXPECT_EQ(test::TempDir::ReadBytes(dir / "rep/Итог.txt"), p->Lines().Text() + "\n");
        EXPECT_EQ(p->SettingsFolder(), dir / "rep/");
        // The next one: the chosen name in the chosen folder.
        Click(p->Group().btResultSave);
        ASSERT_EQ(offered.size(), 2u);
        EXPECT_EQ(offered[1], std::make_pair(dir / "rep/", std::string("Итог.txt")));
    }
}

TEST_P(ResultPanel, SaveThroughTheFileDialogWritesTheListAsText) {
    test::TempDir dir;
    auto p = Refused();
    const std::string path = dir / "saved.txt";
    QStringList filters;
    QString proposed;
    // The dialog as the user sees it: its filters and name, then the name put in and Enter.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (d == nullptr) return;
        poll.stop();
        filters = d->nameFilters();
        auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
        SaveShot(*d, Which() + "-result-save-dialog.png");
        if (edit == nullptr) {
            static_cast<QDialog*>(d)->reject();
            return;
        }
        proposed = edit->text();
        // The name put in whole: typed key by key, the completer's popup may take the Enter.
        edit->setText(QString::fromStdString(path));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    poll.start(20);
    // A dialog that does not close fails the test instead of hanging it.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] {
        while (auto* m = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "the save dialog is still open";
            m->reject();
        }
    });
    deadline.start(20000);
    EXPECT_TRUE(p->Group().Save());
    EXPECT_EQ(filters, (QStringList{QString::fromUtf8("Текстовые файлы (*.txt)"),
                                    QString::fromUtf8("Все файлы (*)")}));
    EXPECT_EQ(proposed, QString::fromUtf8("Безымянный.txt"));
    EXPECT_EQ(test::TempDir::ReadBytes(path), p->Lines().Text() + "\n");
}

TEST_P(ResultPanel, ClearEmptiesTheWindowsLinesAndCloseHidesThePanel) {
    auto p = Refused();
    const std::size_t count = p->Lines().Count();
    ASSERT_TRUE(p->Group().isVisible());
    Click(p->Group().btResultClear);
    EXPECT_EQ(p->Group().List()->count(), 0);
    EXPECT_TRUE(p->Lines().Empty());
    // An empty panel takes no room, as after a run without lines.
    EXPECT_FALSE(p->Group().isVisible());
    EXPECT_FALSE(p->PanelOn());
    // A new Calc fills the list again.
    p->RefusedCalc();
    EXPECT_EQ(p->Lines().Count(), count);
    EXPECT_EQ(p->Group().List()->count(), static_cast<int>(count));
    ASSERT_TRUE(p->PanelOn());
    Click(p->Group().btResultClose);
    EXPECT_FALSE(p->Group().isVisible());
    EXPECT_FALSE(p->PanelOn());
    SaveShot(p->Window(), Which() + "-result-panel-closed.png");
}

INSTANTIATE_TEST_SUITE_P(Windows, ResultPanel, ::testing::Values("secondary", "efficacy"));

// ---- Hints ----

TEST(ResultPanelHints, SecondaryCylinderCheckBoxes) {
    auto p = MakeWindow("secondary");
    auto& w = static_cast<TSecPanelWindow&>(*p).W();
    for (QCheckBox* c : w.MainChart()->cbCylinders)
        EXPECT_EQ(c->toolTip().toStdString(),
                  "Показать / скрыть импульсы вторичного напряжения соответствующего цилиндра");
    SaveShot(w, "secondary-window-hints.png");
}

TEST(ResultPanelHints, EfficacyLegendAndSparkAdvanceMenu) {
    auto p = MakeWindow("efficacy");
    TCyfViews& v = *static_cast<TCyfPanelWindow&>(*p).W().Views();
    const auto tip = [](QWidget* w) { return w->toolTip().toStdString(); };
    const std::string panel =
        "Щелкните по панели для выбора графика в качестве активного%s. Выделить график утолщением "
        "линии - двойной щелчок. Всплывающее меню оси - щелчок правой кнопкой";
    const auto with = [&](const std::string& key) {
        std::string s = panel;
        s.replace(s.find("%s"), 2, key);
        return s;
    };
    const struct {
        const char* Name;
        std::string Got, Want;
    } cases[] = {
        {"miSaSA caption", v.SaItem(kCyfSaEntry)->Caption(), "&УОЗ"},
        {"miSaRpm caption", v.SaItem(kCyfRpmEntry)->Caption(), "&Обороты"},
        {"miSaSA hint", v.SaItem(kCyfSaEntry)->Hint,
         "Добавить / исключить график угла опережения зажигания"},
        {"miSaRpm hint", v.SaItem(kCyfRpmEntry)->Hint,
         "Добавить / исключить график частоты вращения коленчатого вала"},
        {"miSaSA name", v.SaItem(kCyfSaEntry)->Name, "miSaSA"},
        {"miSaRpm name", v.SaItem(kCyfRpmEntry)->Name, "miSaRpm"},
        {"cbSa", tip(v.cbEntry[kCyfSaEntry]), "Показать / скрыть график угла опережения зажигания"},
        {"cbRpm", tip(v.cbEntry[kCyfRpmEntry]),
         "Показать / скрыть график частоты вращения коленчатого вала"},
        {"cbSa caption", v.cbEntry[kCyfSaEntry]->text().toStdString(), "УОЗ"},
        {"cbRpm caption", v.cbEntry[kCyfRpmEntry]->text().toStdString(), "Обороты"},
        {"actxSA caption", v.axes[kCyfSaEntry]->Caption(), "УОЗ"},
        {"actxRpm caption", v.axes[kCyfRpmEntry]->Caption(), "Обороты"},
        {"pnSa", tip(v.pnEntry[kCyfSaEntry]), with(" (Ctrl+I)")},
        {"pnRp_", tip(v.pnEntry[kCyfRpmEntry]), with(" (Ctrl+F)")},
        {"pnCh0", tip(v.pnEntry[kCyfChannelEntry]), with("")},
        {"pnCh7", tip(v.pnEntry[kCyfChannelEntry + 7]), with("")},
        {"cbCylinder1", tip(v.cbEntry[0]),
         "Показать / скрыть графики ускорения соответствующего цилиндра"},
        {"cbCylinder12", tip(v.cbEntry[11]),
         "Показать / скрыть графики ускорения соответствующего цилиндра"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Got, c.Want) << c.Name;
    // Ctrl+I and Ctrl+F bring those axes to the top, as the panels say.
    int key = 'I';
    auto& w = static_cast<TCyfPanelWindow&>(*p).W();
    ASSERT_TRUE(w.KeyDown(key, ssCtrl));
    EXPECT_EQ(w.TopEntry(), kCyfSaEntry);
    key = 'F';
    ASSERT_TRUE(w.KeyDown(key, ssCtrl));
    EXPECT_EQ(w.TopEntry(), kCyfRpmEntry);
    SaveShot(w, "efficacy-window-hints.png");
}

}  // namespace
}  // namespace vx
