// The rich edit control driven by keys on the offscreen platform: typed text keeps its
// attributes through an RTF file, plain cp1251 text loads and saves, damaged files report.
#include "toolkit/RichEdit.h"

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>

#include "tests/toolkit/ToolkitTestUtil.h"

namespace vx {
namespace {

// Types text of any script as key presses carrying the characters.
void Type(QWidget& w, const QString& text) {
    // A QChar is one UTF-16 unit, so a character beyond the BMP would arrive as two presses. The
    // key code says nothing; only the event's text tells what was typed.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, &w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// The two looks differ in each of their six values, so an attribute that is lost, or that leaks
// from one run into the next, breaks a comparison.
const TTextAttributes kRedBold{"Arial", 12, RGB(200, 0, 0), true, false, false};
const TTextAttributes kBlueItalic{"Courier New", 14, RGB(0, 0, 160), false, true, true};

TEST(RichEdit, TypedTextKeepsItsAttributesThroughAnRtfFile) {
    TRichEdit edit;
    edit.resize(360, 120);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    edit.setFocus();
    edit.SetDefAttributes(kRedBold);
    Type(edit, QString::fromUtf8("Свеча "));
    edit.SetDefAttributes(kBlueItalic);
    Type(edit, "4");
    QTest::keyClick(&edit, Qt::Key_Return);
    Type(edit, "ok");
    EXPECT_TRUE(edit.Modified());
    // Shift+Left twice selects "ok": it turns red and bold, the rest stays.
    QTest::keyClick(&edit, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&edit, Qt::Key_Left, Qt::ShiftModifier);
    edit.SetSelAttributes(kRedBold);
    EXPECT_EQ(edit.SelAttributes(), kRedBold);
    edit.grab().save(QString::fromStdString(test::OutputPath("rich_edit_typed.png")));

    const std::string file = test::OutputPath("rich_edit_typed.rtf");
    ASSERT_TRUE(edit.SaveToFile(file));
    TRichEdit back;
    ASSERT_TRUE(back.LoadFromFile(file));
    EXPECT_FALSE(back.Modified());
    EXPECT_EQ(back.toPlainText(), QString::fromUtf8("Свеча 4\nok"));
    // Positions count the paragraph break as one character: "Свеча " is 0 to 6, "4" is 6 to 7, the
    // break sits at 7 and "ok" is 8 to 10.
    const struct {
        int from, to;
        TTextAttributes expected;
    } spans[] = {{0, 6, kRedBold}, {6, 7, kBlueItalic}, {8, 10, kRedBold}};
    for (const auto& s : spans) {
        QTextCursor c = back.textCursor();
        c.setPosition(s.from);
        c.setPosition(s.to, QTextCursor::KeepAnchor);
        // textCursor() gives a copy, so the selection reaches the control only when the cursor is
        // set back.
        back.setTextCursor(c);
        EXPECT_EQ(back.SelAttributes(), s.expected) << s.from;
    }
}

TEST(RichEdit, PlainTextIsCp1251WithCrLf) {
    TRichEdit edit;
    // CR LF, a lone CR and a lone LF each read as one paragraph break.
    EXPECT_TRUE(edit.LoadFromStream("a\r\n\xE1\xE5\rc\nd"));  // "бе" in cp1251
    EXPECT_EQ(edit.toPlainText(), QString::fromUtf8("a\nбе\nc\nd"));
    EXPECT_FALSE(edit.Modified());
    edit.append(QString::fromUtf8("Ω ё"));
    edit.PlainText = true;
    // Each break is written as CR LF, whichever form it was read from. Ω has no cp1251 byte and
    // becomes "?", while ё is 0xB8.
    EXPECT_EQ(edit.SaveToStream(), "a\r\n\xE1\xE5\r\nc\r\nd\r\n? \xB8");
    edit.PlainText = false;
    EXPECT_EQ(edit.SaveToStream().rfind("{\\rtf1\\ansi\\ansicpg1251", 0), 0u);
}

TEST(RichEdit, DamagedOrMissingFilesReport) {
    TRichEdit edit;
    const std::string file = test::OutputPath("rich_edit_damaged.rtf");
    // The unnamed stream closes at the end of this statement, so the file is complete before it is
    // loaded. \bin999 promises 999 bytes where two are left: the load fails but keeps the text
    // before it.
    std::ofstream(file, std::ios::binary)
        << "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 kept\\par lost\\bin999 x}";
    EXPECT_FALSE(edit.LoadFromFile(file));
    EXPECT_EQ(edit.toPlainText(), "kept\nlost");
    EXPECT_FALSE(edit.LoadFromFile(test::OutputPath("no-such-file.rtf")));
    EXPECT_FALSE(edit.SaveToFile(test::OutputPath("no-such-folder/x.rtf")));
}

}  // namespace
}  // namespace vx
