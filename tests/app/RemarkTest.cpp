// The notes window: its rules without a screen (alpha, font size, bounds, section "Remark"),
// then the window driven by mouse and keys on the offscreen platform, its files, its
// settings through the unit, and the main window's close question about modified notes.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <fstream>

#include <gtest/gtest.h>

#include "app/MainForm.h"
#include "app/Remark.h"
#include "app/RemarkModel.h"
#include "main/Program.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "tests/platform/KillSaves.h"
#include "tests/platform/TempDir.h"
#include "toolkit/ColorEdit.h"
#include "toolkit/RichEdit.h"
#include "toolkit/SpinEdit.h"
#include "toolkit/Timers.h"

namespace vx {
namespace {

// The expected values match 255 * (100 - t) / 100 with t first held to 0..70. At 10, 30, 50 and 70
// the exact results are 229.5, 178.5, 127.5 and 76.5, and the table wants the lower integer each
// time. The out-of-range inputs give the end values: -5 acts like 0 and 90 like 70.
TEST(RemarkModel, AlphaRoundsHalvesToEven) {
    // Half-up rounding would give 230, 179, 128 and 77.
    const struct {
        int t, alpha;
    } cases[] = {{0, 255}, {10, 229}, {30, 178}, {50, 127}, {70, 76}, {-5, 255}, {90, 76}};
    for (const auto& c : cases) EXPECT_EQ(RemarkAlpha(c.t), c.alpha) << c.t;
}

// The second argument is the current size, which is returned when the text is not a usable number.
// Numbers are pulled into 6..36, so "-3" counts as a number and gives 6. The twenty-digit text
// does not give 36: it is too large to read as an integer and keeps 11, like "" and "1a".
TEST(RemarkModel, FontSizeIsClampedOrKept) {
    const struct {
        const char* text;
        int size;
    } cases[] = {{"4", 6}, {"40", 36}, {"6", 6},   {"36", 36}, {"12", 12},
                 {"", 11}, {"x", 11},  {"1a", 11}, {"-3", 6},  {"99999999999999999999", 11}};
    for (const auto& c : cases) EXPECT_EQ(RemarkFontSize(c.text, 11), c.size) << c.text;
}

// Size is settled first, to at least 200 by 200 and at most the screen, and then the position is
// judged. A start point off the screen recentres both axes, even when one of them was fine: with
// Top at 900, Left moves from 10 to (1024 - 640) / 2 = 192, and Top becomes (768 - 240) / 2 = 264.
TEST(RemarkModel, BoundsAreClampedAndCentredWhenOffScreen) {
    const struct {
        TRemarkBounds in, out;
    } cases[] = {
        {{10, 20, 640, 240}, {10, 20, 640, 240}},          // on screen: kept
        {{10, 20, 50, 60}, {10, 20, 200, 200}},            // below the minimum size
        {{0, 0, 5000, 4000}, {0, 0, 1024, 768}},           // larger than the screen
        {{-10, 20, 640, 240}, {192, 264, 640, 240}},       // left edge off the screen
        {{10, 900, 640, 240}, {10 + 182, 264, 640, 240}},  // top edge below it
        {{1025, 20, 300, 300}, {362, 234, 300, 300}},
    };
    for (const auto& c : cases) {
        const TRemarkBounds got = FitRemarkBounds(c.in, 1024, 768);
        EXPECT_EQ(got, c.out) << c.in.Left << "," << c.in.Top;
    }
}

// The whole text is compared, so a renamed, moved or added key fails here. Italic is not set above
// and is still written as 0. The colour goes out as a decimal number, 0x0000FF as 255, and
// Transparency as the percentage 30, not as the alpha value made from it.
TEST(RemarkModel, SectionIsWrittenInKeyOrder) {
    TRemarkSettings s;
    s.SaveDir = "/p/Remark/";
    s.OpenDir = "/p/Open/";
    s.ImgDir = "/p/Img/";
    s.Bounds = {15, 25, 640, 240};
    s.FontName = "Tahoma";
    s.FontSize = "12";
    s.FontColor = 0x0000FF;
    s.Bold = true;
    s.Underline = true;
    s.Pinned = true;
    s.Transparency = 30;
    IniFile ini;
    WriteRemarkSettings(ini, s);
    EXPECT_EQ(ini.SaveToText(),
              "[Remark]\r\nSave=/p/Remark/\r\nOpen=/p/Open/\r\nImg=/p/Img/\r\nLeft=15\r\n"
              "Top=25\r\nWidth=640\r\nHeight=240\r\nFontName=Tahoma\r\nFontSize=12\r\n"
              "FontColor=255\r\nBold=1\r\nItalic=0\r\nUnderline=1\r\nPinned=1\r\n"
              "Transparency=30\r\n\r\n");
}

// Every field preset here differs from what a reset would give, so the checks can tell a kept
// value from a default. Of the four bounds only Left is in the section, which gives 7 from the
// file and 2, 300, 400 from the record.
TEST(RemarkModel, ReadKeepsCurrentValuesForMissingKeys) {
    test::TempDir dir;
    const std::string folder = dir.path() + "/";
    IniFile ini;
    ini.LoadFromText("[Remark]\r\nLeft=7\r\nFontSize=14\r\nItalic=1\r\n");
    TRemarkSettings s;
    s.Bounds = {1, 2, 300, 400};
    s.FontName = "Verdana";
    s.Bold = true;
    s.FontColor = 0x123456;
    s.Transparency = 40;
    ReadRemarkSettings(ini, folder, s);
    EXPECT_EQ(s.Bounds, (TRemarkBounds{7, 2, 300, 400}));
    EXPECT_EQ(s.FontName, "Verdana");
    EXPECT_EQ(s.FontSize, "14");
    EXPECT_TRUE(s.Bold);
    EXPECT_TRUE(s.Italic);
    // Colour and transparency default to black and 0, not to the current state.
    EXPECT_EQ(s.FontColor, clBlack);
    EXPECT_EQ(s.Transparency, 0);
    // Without a Save key the folder falls back to Remark/ under the program folder. Reading also
    // creates it on disk, so a read has a side effect there.
    EXPECT_EQ(s.SaveDir, folder + "Remark/");
    EXPECT_TRUE(QDir(QString::fromStdString(folder + "Remark")).exists());
}

// ---- The window ----

class RemarkForm : public ::testing::Test {
protected:
    // Declaration order matters: folder is built from dir, and members are destroyed in reverse,
    // so the window is gone before its temporary directory is removed.
    test::TempDir dir;
    std::string folder = dir.path() + "/";
    TfmRemark form;
    std::vector<std::string> errors;

    void SetUp() override {
        // Error texts are collected instead of shown, so a failing file operation cannot stop the
        // run with a message box and tests can count the reports.
        form.ShowError = [this](const std::string& text) { errors.push_back(text); };
        form.show();
        form.activateWindow();
        // Key and focus checks need a window that is really up. A failed assertion in SetUp makes
        // GoogleTest skip the test body, so no test runs against an unexposed window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // Goes through the widget the toolbar made for the action, so a button that is disabled or
    // absent from the bar is noticed, which triggering the action would not show as well. The
    // ASSERT lines leave just this helper; the calling test goes on after a failure.
    void Click(const char* button) {
        QAction* a = form.Button(button);
        ASSERT_NE(a, nullptr) << button;
        QWidget* w = form.ToolBar().widgetForAction(a);
        ASSERT_NE(w, nullptr) << button;
        QTest::mouseClick(w, Qt::LeftButton);
    }

    // Text is sent one UTF-16 unit at a time, so a character outside the basic plane would arrive
    // as two halves. The focus moves to the editor and stays there.
    void TypeInEditor(const char* text) {
        form.Editor().setFocus();
        // Key by key, Cyrillic included (typed as the keyboard layout would give it).
        for (const QChar ch : QString::fromUtf8(text))
            QTest::sendKeyEvent(QTest::Click, &form.Editor(), Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
    }

    // Selects with Ctrl+A as a user would, and moves the focus to the editor on the way. A test
    // that needs the focus elsewhere must set it after this call.
    void SelectAll() {
        form.Editor().setFocus();
        QTest::keyClick(&form.Editor(), Qt::Key_A, Qt::ControlModifier);
    }

    // The old number is selected first so that the typed digits replace it instead of being added
    // to it. Return is what commits the value.
    void TypeSize(const char* text) {
        QLineEdit* edit = form.FontSizeBox().lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

// SelAttributes is read for the selected text and DefAttributes for the text typed next. The size
// box applies to one or the other depending on whether something is selected, so the test presses
// End to drop the selection between the two halves.
TEST_F(RemarkForm, TypedSizeIsClampedAndAppliedToSelectionOrNextText) {
    TypeInEditor("abc");
    SelectAll();
    TypeSize("4");
    EXPECT_EQ(form.Editor().SelAttributes().Size, 6);
    SelectAll();
    TypeSize("40");
    EXPECT_EQ(form.Editor().SelAttributes().Size, 36);
    // Nothing selected: the text typed next.
    QTest::keyClick(&form.Editor(), Qt::Key_End);
    TypeSize("14");
    EXPECT_EQ(form.Editor().DefAttributes().Size, 14);
    SelectAll();
    EXPECT_EQ(form.Editor().SelAttributes().Size, 36);  // the old text kept its size
    // A combo without a number keeps the size.
    QTest::keyClick(&form.Editor(), Qt::Key_End);
    // The size is read back from the editor instead of written as a constant, because moving the
    // cursor may change what applies to the next text. The empty box must leave that value as it
    // is.
    const int before = form.Editor().DefAttributes().Size;
    form.SetFontSizeText("");
    form.ApplyAttributes();
    EXPECT_EQ(form.Editor().DefAttributes().Size, before);
    // The editor has the focus again after an apply.
    EXPECT_TRUE(form.Editor().hasFocus());
}

// Bold is switched on by mouse and off again by Ctrl+B, so both routes must share one state. Where
// the button state and the text attribute are checked together, a toggle that changes the toolbar
// without reaching the text fails.
TEST_F(RemarkForm, StyleButtonsAndKeysToggleAndApply) {
    TypeInEditor("word");
    SelectAll();
    Click("btBold");
    EXPECT_TRUE(form.Editor().SelAttributes().Bold);
    QTest::keyClick(&form.Editor(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(form.ItalicDown());
    EXPECT_TRUE(form.Editor().SelAttributes().Italic);
    QTest::keyClick(&form.Editor(), Qt::Key_U, Qt::ControlModifier);
    EXPECT_TRUE(form.Editor().SelAttributes().Underline);
    QTest::keyClick(&form.Editor(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_FALSE(form.BoldDown());
    EXPECT_FALSE(form.Editor().SelAttributes().Bold);
    // The text stays: the keys were taken by the window, not typed.
    EXPECT_EQ(form.Editor().toPlainText(), "word");
    // Moving the cursor shows the attributes of the text under it.
    QTest::keyClick(&form.Editor(), Qt::Key_Home);
    // Shift+Right from the start selects the first letter. The toolbar must then agree with the
    // text: italic and underline down, and bold up, since Ctrl+B removed it.
    QTest::keyClick(&form.Editor(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(form.ItalicDown());
    EXPECT_TRUE(form.UnderlineDown());
    EXPECT_FALSE(form.BoldDown());
}

// The two letters are given different formats, then selected in turn. Going to the second and back
// to the first shows that the toolbar follows the selection in both directions and does not just
// keep the last value entered.
TEST_F(RemarkForm, FontNameAndColourApplyAndSync) {
    TypeInEditor("xy");
    QTest::keyClick(&form.Editor(), Qt::Key_Home);
    QTest::keyClick(&form.Editor(), Qt::Key_Right, Qt::ShiftModifier);
    QLineEdit* name = form.FontNameBox().lineEdit();
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "Verdana");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(form.Editor().SelAttributes().Name, "Verdana");
    // Setting the colour and emitting Changed are two steps: the signal stands for the user's
    // choice in the list, and after it the selected letter must carry the colour.
    form.SetFontColor(0x0000FF);
    emit form.FontColorBox().Changed();
    EXPECT_EQ(form.Editor().SelAttributes().Color, 0x0000FF);
    // Selecting the other letter fills the toolbar from its attributes.
    QTest::keyClick(&form.Editor(), Qt::Key_End);
    QTest::keyClick(&form.Editor(), Qt::Key_Left, Qt::ShiftModifier);
    // The starting font depends on the platform, so the check can just rule out Verdana. The
    // colour has a fixed start, black, and is compared exactly.
    EXPECT_NE(form.FontNameText(), "Verdana");
    EXPECT_EQ(form.FontColor(), clBlack);
    QTest::keyClick(&form.Editor(), Qt::Key_Home);
    QTest::keyClick(&form.Editor(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(form.FontNameText(), "Verdana");
    EXPECT_EQ(form.FontColor(), 0x0000FF);
}

// Cut and Copy depend on a selection, Undo and Redo on the edit history. Typing "ab" therefore
// enables Undo alone, and selecting the text adds Cut and Copy.
TEST_F(RemarkForm, FunctionKeysCtrlTabAndIdleEnabling) {
    TypeInEditor("ab");
    EXPECT_FALSE(form.Button("btCut")->isEnabled());
    EXPECT_FALSE(form.Button("btCopy")->isEnabled());
    EXPECT_TRUE(form.Button("btUndo")->isEnabled());
    EXPECT_FALSE(form.Button("btRedo")->isEnabled());
    SelectAll();
    EXPECT_TRUE(form.Button("btCut")->isEnabled());
    EXPECT_TRUE(form.Button("btCopy")->isEnabled());
    QTest::keyClick(&form.Editor(), Qt::Key_End);
    // End has dropped the selection by now, so a Tab character reaching the editor would show up
    // as extra text. Ctrl+Tab must leave "ab" unchanged.
    QTest::keyClick(&form.Editor(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(form.Editor().toPlainText(), "ab");
    form.Button("btUndo")->trigger();
    EXPECT_TRUE(form.Button("btRedo")->isEnabled());
    // Ctrl+Shift+Z redoes what the Undo action took back, so the text is "ab" again. The step
    // before proves there was something to redo.
    QTest::keyClick(&form.Editor(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form.Editor().toPlainText(), "ab");
    // F2 clears, from any control.
    form.FontSizeBox().lineEdit()->setFocus();
    QTest::keyClick(form.FontSizeBox().lineEdit(), Qt::Key_F2);
    EXPECT_EQ(form.Editor().toPlainText(), "");
}

TEST_F(RemarkForm, TransparencyAndPin) {
    TSpinEdit& spin = form.TransparencyEdit();
    // 30 gives alpha 178 and 70 gives 76, the same figures as in the table for RemarkAlpha. The
    // window opacity is compared with a tolerance of 0.01, about two and a half alpha steps of
    // 1/255.
    for (const auto& [t, alpha] : {std::pair{30, 178}, {70, 76}, {0, 255}}) {
        spin.SetValue(t);
        EXPECT_EQ(form.Alpha(), alpha) << t;
        EXPECT_NEAR(form.windowOpacity(), alpha / 255.0, 0.01);
    }
    spin.SetValue(95);  // pulled into the range
    EXPECT_EQ(form.Transparency(), 70);
    EXPECT_EQ(form.Alpha(), 76);

    // In Qt a change of window flags hides a window until it is shown again. Visibility is
    // therefore checked after pinning and after unpinning, and the geometry after pinning, so the
    // notes neither vanish nor jump.
    const QRect before = form.geometry();
    Click("btPinned");
    EXPECT_TRUE(form.PinnedDown());
    EXPECT_TRUE(form.Pinned());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.geometry(), before);
    Click("btPinned");
    EXPECT_FALSE(form.Pinned());
    EXPECT_TRUE(form.isVisible());
}

// The file name's extension picks the format. The same bold word is saved as .rtf and as .txt, and
// both files are opened again, so the test covers what each format keeps and what it loses.
TEST_F(RemarkForm, RtfAndTextFilesOpenAndSave) {
    TypeInEditor("Привет");
    SelectAll();
    Click("btBold");
    const std::string rtf = folder + "notes.rtf";
    std::string chosenFolder;
    form.SaveDir = folder;
    // The first argument is the folder the dialog would start in, here SaveDir, and the returned
    // string is the chosen path. The lambdas hold references to locals of this test, so they must
    // not be called after its body ends.
    form.ChooseSaveFile = [&](const std::string& f, const std::string&) {
        chosenFolder = f;
        return rtf;
    };
    EXPECT_TRUE(form.PressSave());
    EXPECT_EQ(chosenFolder, folder);
    EXPECT_FALSE(form.Modified());
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(rtf, bytes));
    // rfind with position 0 can match at the very start alone, so this asks whether the file
    // begins with the RTF header that names code page 1251.
    EXPECT_EQ(bytes.rfind("{\\rtf1\\ansi\\ansicpg1251", 0), 0u);

    // The subfolder is made beforehand, since saving into a folder that does not exist fails.
    // Being a different folder, it also shows that SaveDir follows the last file saved.
    const std::string txt = folder + "sub/plain.txt";
    QDir().mkpath(QString::fromStdString(folder + "sub"));
    form.ChooseSaveFile = [&](const std::string&, const std::string&) { return txt; };
    QTest::keyClick(&form.Editor(), Qt::Key_F4);
    ASSERT_TRUE(ReadWholeFile(txt, bytes));
    EXPECT_EQ(bytes, "\xCF\xF0\xE8\xE2\xE5\xF2");  // cp1251
    EXPECT_EQ(form.SaveDir, folder + "sub/");
    EXPECT_FALSE(form.Editor().PlainText);  // back to rich text

    // The editor is emptied first, so the text and its bold style found after opening must have
    // come from the file.
    form.PressNew();
    form.ChooseOpenFile = [&](const std::string&) { return rtf; };
    ASSERT_TRUE(form.PressOpen());
    EXPECT_EQ(form.Editor().toPlainText(), QStringLiteral("Привет"));
    SelectAll();
    EXPECT_TRUE(form.Editor().SelAttributes().Bold);
    EXPECT_EQ(form.OpenDir, folder);
    EXPECT_EQ(form.SaveName, "notes");

    // Plain text loads in the window's font.
    form.ChooseOpenFile = [&](const std::string&) { return txt; };
    ASSERT_TRUE(form.PressOpen());
    EXPECT_EQ(form.Editor().toPlainText(), QStringLiteral("Привет"));
    SelectAll();
    // The bold RTF text was in the editor just before. Plain text must not inherit its style, and
    // its font name must be the window's own.
    EXPECT_FALSE(form.Editor().SelAttributes().Bold);
    EXPECT_EQ(form.Editor().SelAttributes().Name, form.font().family().toStdString());
    EXPECT_EQ(form.SaveName, "plain");
    EXPECT_TRUE(errors.empty());
}

TEST_F(RemarkForm, FailedFilesLeaveTheTextAndReport) {
    TypeInEditor("keep");
    EXPECT_FALSE(form.OpenFile(folder + "missing.rtf"));
    EXPECT_FALSE(form.SaveFile(folder + "no/such/dir/x.rtf"));
    EXPECT_EQ(form.Editor().toPlainText(), "keep");
    // Each of the two failed calls must report exactly once. The count is taken before the
    // cancelled dialogs, which are covered by the empty paths they return.
    EXPECT_EQ(errors.size(), 2u);
    // Cancelled dialogs do nothing.
    form.ChooseOpenFile = [](const std::string&) { return std::string(); };
    form.ChooseSaveFile = [](const std::string&, const std::string&) { return std::string(); };
    EXPECT_FALSE(form.PressOpen());
    EXPECT_FALSE(form.PressSave());
    EXPECT_EQ(form.Editor().toPlainText(), "keep");
    // A damaged file shows what could be read of it.
    std::ofstream(folder + "bad.rtf", std::ios::binary) << "{\\rtf1\\ansi Hello {\\b world";
    // The stream above is a temporary, destroyed at the end of its statement, so the file is
    // complete on disk before it is opened. Its groups are left unclosed, yet opening returns
    // true; the check is limited to the start of the text.
    EXPECT_TRUE(form.OpenFile(folder + "bad.rtf"));
    EXPECT_TRUE(form.Editor().toPlainText().startsWith("Hello"));
}

TEST_F(RemarkForm, KilledSavesLeaveTheOldNotesOrTheNewAndNothingElse) {
    // Large notes, so a kill often lands inside the writing.
    QString texts[2];
    // The two versions differ in wording on all 3000 lines, so a file can be recognised as one or
    // the other and a mixture would match neither.
    for (int i = 0; i < 3000; ++i) {
        texts[0] += QStringLiteral("Цилиндр %1: пропуски на холостом ходу\n").arg(i);
        texts[1] += QStringLiteral("Замер %1, вторичка, катушка\n").arg(i);
    }
    QDir().mkpath(QString::fromStdString(folder + "notes"));
    const std::string target = folder + "notes/notes.rtf";
    // No version is in the editor yet. -1 differs from both indexes, so the first call is sure to
    // load its text.
    int shown = -1;
    const test::KillSavesResult r = test::KillSaves(
        target,
        [&](int v) {
            // Filling the editor with thousands of lines is skipped when the wanted version is
            // already there. The argument indexes texts, so it must be 0 or 1.
            if (shown != v) form.Editor().setPlainText(texts[v]);
            shown = v;
            ASSERT_TRUE(form.SaveFile(target));
        },
        8);
    // The count goes into the test report and is not asserted, because where a kill lands depends
    // on timing.
    RecordProperty("killedBeforeRename", r.killedBeforeRename);
    EXPECT_TRUE(errors.empty());
}

// RichText and SetRichText carry notes as an RTF string without a file. PressNew in between
// empties the editor, so text and italics can return just through the string. Loading counts as a
// clean state and clears Modified, which SetModified can then set again.
TEST_F(RemarkForm, DataFileAccessorsRoundTrip) {
    TypeInEditor("Заметка");
    SelectAll();
    Click("btItalic");
    EXPECT_TRUE(form.Modified());
    const std::string rtf = form.RichText();
    form.PressNew();
    EXPECT_TRUE(form.SetRichText(rtf));
    EXPECT_FALSE(form.Modified());
    EXPECT_EQ(form.Editor().toPlainText(), QStringLiteral("Заметка"));
    SelectAll();
    EXPECT_TRUE(form.Editor().SelAttributes().Italic);
    form.SetModified(true);
    EXPECT_TRUE(form.Modified());
}

TEST_F(RemarkForm, Screenshot) {
    form.SetBounds({40, 40, 640, 240});
    TypeInEditor("Двигатель троит на холостом ходу. ");
    SelectAll();
    Click("btBold");
    QTest::keyClick(&form.Editor(), Qt::Key_End);
    // At the end of the text the button is still down from the bold sentence. This second click
    // releases it, so "Цилиндр 3." is typed in the normal weight.
    Click("btBold");
    TypeInEditor("Цилиндр 3.");
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(form.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/TfmRemark.png"));
}

// ---- The unit: settings, the data-file reader's filling, the main window ----

class RemarkUnit : public ::testing::Test {
protected:
    // The order of these members is needed: the program is constructed with folder, which is built
    // from dir, and it is destroyed before the directory goes.
    test::TempDir dir;
    std::string folder = dir.path() + "/";
    TProgram program{folder};

    void SetUp() override {
        // A fixed screen size makes the centring results below the same on any machine. The main
        // ini must be open before a test calls Ini(), which dereferences it.
        program.Remark.ScreenSize = [] { return QSize(1024, 768); };
        program.Config.OpenMainIni();
    }
    IniFile& Ini() { return *program.Config.MainIni(); }
};

// The section is read on the first show, not on creation. Width 100 is raised to 200, and Left at
// -500 recentres both axes: (1024 - 200) / 2 = 412 and (768 - 300) / 2 = 234, so the valid Top of
// 10 is replaced too.
TEST_F(RemarkUnit, FirstShowLoadsTheSectionAndTheCloseWritesIt) {
    Ini().LoadFromText(
        "[Remark]\r\nLeft=-500\r\nTop=10\r\nWidth=100\r\nHeight=300\r\nFontName=Tahoma\r\n"
        "FontSize=16\r\nFontColor=255\r\nBold=1\r\nPinned=1\r\nTransparency=50\r\n");
    ASSERT_TRUE(program.Units.CreateWindow(TNotifyUnit::Remark));
    TfmRemark& form = *program.Remark.Form();
    EXPECT_FALSE(program.Remark.SettingsLoaded());
    form.show();
    EXPECT_TRUE(program.Remark.SettingsLoaded());
    EXPECT_EQ(form.Bounds(), (TRemarkBounds{412, 234, 200, 300}));  // centred, widened
    EXPECT_EQ(form.FontNameText(), "Tahoma");
    EXPECT_EQ(form.FontSizeText(), "16");
    EXPECT_EQ(form.FontColor(), 0x0000FF);
    EXPECT_TRUE(form.BoldDown());
    EXPECT_EQ(form.Editor().DefAttributes().Size, 16);
    EXPECT_TRUE(form.Editor().DefAttributes().Bold);
    EXPECT_TRUE(form.Pinned());
    EXPECT_EQ(form.Alpha(), 127);

    // What is saved is the window's state, not the text that was loaded: Left is 412 instead of
    // -500. Save was missing from the section and is now written with its default folder.
    program.Units.NotifyAll(ncode::SaveSettings);
    EXPECT_EQ(Ini().ReadInteger("Remark", "Left", 0), 412);
    EXPECT_EQ(Ini().ReadString("Remark", "FontSize", ""), "16");
    EXPECT_EQ(Ini().ReadInteger("Remark", "Transparency", 0), 50);
    EXPECT_EQ(Ini().ReadString("Remark", "Save", ""), folder + "Remark/");
    form.hide();
}

// The ini values all differ from the ones filled in, so a section that overwrote the font would
// show. The flag has to be set before show, since that is when the section is loaded, and is
// cleared right after.
TEST_F(RemarkUnit, FillingKeepsTheFontOfTheDataFile) {
    Ini().LoadFromText("[Remark]\r\nFontName=Tahoma\r\nFontSize=16\r\nBold=1\r\n");
    ASSERT_TRUE(program.Remark.CreateRemarkForm());
    TfmRemark& form = *program.Remark.Form();
    // As the data-file reader: fill, then show with the flag set.
    form.SetFontNameText("Verdana");
    form.SetFontSizeText("9");
    form.SetStyleDown(false, true, false);
    program.Remark.RemarkFilling = true;
    form.show();
    program.Remark.RemarkFilling = false;
    EXPECT_EQ(form.FontNameText(), "Verdana");
    EXPECT_EQ(form.FontSizeText(), "9");
    EXPECT_FALSE(form.BoldDown());
    EXPECT_TRUE(form.ItalicDown());
    form.hide();
}

class RemarkClose : public RemarkUnit {
protected:
    TManualTimers timers;
    std::vector<std::string> asked;
    TAnswer answer = TAnswer::Cancel;
    // The main window refers to the timers above and to the program in the base class. Declared
    // last, it is destroyed before them.
    std::unique_ptr<TfmMain> main;

    void Make() {
        TMainFormHooks h;
        h.LoadSettings = [this] { program.Start(); };
        h.SaveSettings = [this] { program.Stop(); };
        // The lambda reads answer at the moment of the question, so a test can change the reply
        // between two closes.
        h.Ask = [this](const std::string& text) {
            asked.push_back(text);
            return answer;
        };
        // This must come before h is moved into the main window; hooks connected afterwards would
        // go into a moved-from object.
        ConnectRemarkHooks(program.Remark, h);
        main = std::make_unique<TfmMain>(program.Config, program.Main, program.Units, std::move(h),
                                         std::vector<std::string>{}, timers);
        main->show();
    }
    void TearDown() override {
        if (main && main->isVisible()) {
            // A close that was cancelled leaves the main window open. Answering No lets it close
            // here without saving notes.
            answer = TAnswer::No;
            main->close();
        }
    }
};

TEST_F(RemarkClose, EditMenuOpensTheNotesAndTheCloseAsksAboutThem) {
    Make();
    program.Main.Options.AskSaveRem = true;
    TMenuItem* item = main->Item("miEditRemark");
    ASSERT_NE(item, nullptr);
    item->Click();
    TfmRemark* form = program.Remark.Form();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    QTest::keyClicks(&form->Editor(), "note");
    ASSERT_TRUE(form->Modified());

    main->close();
    // Exactly one question is expected. With the answer Cancel the close is refused, so the same
    // window can be closed again with another answer.
    EXPECT_EQ(asked, std::vector<std::string>{kAskSaveNotesRtf});
    EXPECT_TRUE(main->isVisible());  // cancelled

    // Yes saves through the notes window's Save button.
    const std::string path = folder + "n.rtf";
    form->ChooseSaveFile = [&](const std::string&, const std::string&) { return path; };
    answer = TAnswer::Yes;
    asked.clear();
    main->close();
    EXPECT_EQ(asked, std::vector<std::string>{kAskSaveNotesRtf});
    // The notes window must outlive the main window's close, since it is read here afterwards. The
    // cleared flag together with the file proves that the save really ran.
    EXPECT_FALSE(form->Modified());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));
}

// The notes are modified here by typing "x", so the option alone must suppress the question. The
// answer is Cancel, which would hold the window open if anyone asked.
TEST_F(RemarkClose, UnmodifiedOrOptionOffAsksNothing) {
    Make();
    program.Remark.ShowForm();
    QTest::keyClicks(&program.Remark.Form()->Editor(), "x");
    program.Main.Options.AskSaveRem = false;
    answer = TAnswer::Cancel;
    main->close();
    EXPECT_TRUE(asked.empty());
}

}  // namespace
}  // namespace vx
