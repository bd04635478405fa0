// The RTF reader and writer: round trips of styles, colours, alignment and Cyrillic text, a
// small file in the dialect of a rich edit control, and damaged input.
#include "toolkit/RichText.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>
#include <string>

namespace vx {
namespace {

// Block by block: "[c]" alignment (l, c, r, j), then runs "(family size biuS #rrggbb)text"
// with adjacent runs of one look merged.
std::string Dump(const QTextDocument& doc) {
    std::string out;
    for (QTextBlock b = doc.begin(); b != doc.end(); b = b.next()) {
        // The mask drops the vertical bits. An alignment that is none of the three tested here, an
        // unset one included, counts as left.
        const Qt::Alignment a = b.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        out += a == Qt::AlignHCenter   ? "[c]"
               : a == Qt::AlignRight   ? "[r]"
               : a == Qt::AlignJustify ? "[j]"
                                       : "[l]";
        // Starts empty for each block, so the first run of a paragraph names its look even when
        // the paragraph before ended in the same one.
        std::string last;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            QStringList families = f.fontFamilies().toStringList();
            // A run without a family or size shows the document's default, so it compares equal to
            // a run that names the same values outright. Both documents of a comparison therefore
            // need the same default font.
            const QString family =
                families.isEmpty() ? doc.defaultFont().family() : families.front();
            const double size =
                f.fontPointSize() > 0 ? f.fontPointSize() : doc.defaultFont().pointSizeF();
            std::string look =
                "(" + family.toStdString() + " " + QString::number(size).toStdString() + " ";
            // Weights from DemiBold up count as bold, because RTF's \b is only on or off.
            look += f.fontWeight() >= QFont::DemiBold ? 'b' : '-';
            look += f.fontItalic() ? 'i' : '-';
            look += f.fontUnderline() ? 'u' : '-';
            look += f.fontStrikeOut() ? 's' : '-';
            // An unset colour is left out rather than shown as black, which keeps automatic text
            // apart from text coloured black on purpose.
            if (f.hasProperty(QTextFormat::ForegroundBrush))
                look += " " + f.foreground().color().name().toStdString();
            look += ")";
            // Qt may split a run where formats differ in something the look does not show, such as
            // a default family named outright; such fragments print as one run.
            if (look != last) out += look;
            last = look;
            out += it.fragment().text().toStdString();
        }
        out += "\n";
    }
    return out;
}

// Appends text in a look to the document; "\n" starts a new paragraph.
struct TBuilder {
    QTextDocument doc;
    // Must stay below doc: members are initialised in order of declaration, and the cursor
    // attaches to the document.
    QTextCursor cursor{&doc};
    TBuilder() {
        QFont f("Arial");
        f.setPointSizeF(10);
        doc.setDefaultFont(f);
    }
    TBuilder& Text(const QString& text, const std::function<void(QTextCharFormat&)>& look = {}) {
        // Starts from an empty format, so no look carries over from the text inserted before.
        QTextCharFormat f;
        if (look) look(f);
        cursor.insertText(text, f);
        return *this;
    }
    TBuilder& Paragraph(Qt::Alignment align = Qt::AlignLeft) {
        cursor.insertBlock();
        // insertBlock() takes over the format of the paragraph before, so the alignment is set
        // even when it is the default left.
        Align(align);
        return *this;
    }
    TBuilder& Align(Qt::Alignment align) {
        QTextBlockFormat b;
        b.setAlignment(align);
        cursor.setBlockFormat(b);
        return *this;
    }
};

const auto kBold = [](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); };

TEST(RichText, RoundTripsKeepTextStylesColoursAndAlignment) {
    const struct {
        const char* name;
        std::function<void(TBuilder&)> build;
        // A reader and a writer that share a mistake would still round-trip; these pieces pin down
        // the RTF itself.
        std::vector<std::string> written;  // pieces the file must hold
    } cases[] = {
        {"styles and fonts",
         [](TBuilder& b) {
             b.Text("plain ").Text("bold", kBold).Text(" italic", [](QTextCharFormat& f) {
                 f.setFontItalic(true);
             });
             // RTF counts sizes in half points, so 14.5 must come out as \fs29. The Cyrillic font
             // name must be written as cp1251 bytes under charset 204.
             b.Text(" under", [](QTextCharFormat& f) { f.setFontUnderline(true); })
                 .Text(" struck", [](QTextCharFormat& f) { f.setFontStrikeOut(true); })
                 .Text(" big", [](QTextCharFormat& f) { f.setFontPointSize(14.5); })
                 .Text(" all",
                       [](QTextCharFormat& f) {
                           f.setFontWeight(QFont::Bold);
                           f.setFontItalic(true);
                           f.setFontUnderline(true);
                           f.setFontFamilies({"Courier New"});
                       })
                 .Text(" named in Cyrillic",
                       [](QTextCharFormat& f) { f.setFontFamilies({QString::fromUtf8("Шрифт")}); });
         },
         {"\\b ", "\\b0", "\\fs29", "Courier New;", "\\fcharset204 \\'d8\\'f0\\'e8\\'f4\\'f2;"}},
        {"colours",
         [](TBuilder& b) {
             // Red is used twice but gets one table entry. The table's first entry is empty and
             // stands for the automatic colour, so " auto " goes back to \cf0.
             b.Text("red", [](QTextCharFormat& f) { f.setForeground(QColor(255, 0, 0)); })
                 .Text(" auto ")
                 .Text("green", [](QTextCharFormat& f) { f.setForeground(QColor(0, 128, 0)); })
                 .Text(" red again",
                       [](QTextCharFormat& f) { f.setForeground(QColor(255, 0, 0)); });
         },
         {"{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}", "\\cf1", "\\cf0"}},
        {"Cyrillic and beyond the code page",
         [](TBuilder& b) {
             b.Text(QString::fromUtf8("Привет, ёЁ № ")).Text(QString::fromUtf8("Ω≠ € 😀"), kBold);
         },
         {"\\'cf\\'f0", "\\'b8\\'a8 \\'b9", "\\u937?", "\\'88", "\\u-10179?"}},
        {"escapes, tabs, line breaks and digits after words",
         [](TBuilder& b) {
             // The bold 5 follows a control word directly: without the space in "\b 5" it would
             // read as the word's number, \b5. Likewise "\tab e" must not run together into one
             // word.
             b.Text("a\\b{c}d\te").Text("5", kBold).Text(QString("x") + QChar::LineSeparator + "y");
         },
         {"a\\\\b\\{c\\}d\\tab e", "\\b 5"}},
        {"paragraphs, alignment and empty paragraphs",
         [](TBuilder& b) {
             b.Text("left").Paragraph(Qt::AlignHCenter).Text("centre").Paragraph(Qt::AlignRight);
             // Two paragraph starts in a row leave an empty paragraph between the texts, and the
             // one after the last text leaves an empty paragraph at the end; both must survive.
             b.Text("right").Paragraph(Qt::AlignJustify).Text("justified").Paragraph().Paragraph();
             b.Text("after an empty one").Paragraph();
         },
         {"\\pard\\qc", "\\qr", "\\qj"}},
    };
    for (const auto& c : cases) {
        TBuilder b;
        c.build(b);
        const std::string rtf = WriteRtf(b.doc);
        EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1251", 0), 0u) << c.name;
        for (const std::string& piece : c.written)
            EXPECT_NE(rtf.find(piece), std::string::npos) << c.name << ": " << piece << "\n" << rtf;
        QTextDocument back;
        // Dump() falls back to the default font, so without this line runs with no font of their
        // own could differ.
        back.setDefaultFont(b.doc.defaultFont());
        const TRtfReadResult r = ReadRtf(rtf, back);
        EXPECT_TRUE(r.Complete) << c.name << ": " << r.Error;
        EXPECT_EQ(Dump(back), Dump(b.doc)) << c.name << "\n" << rtf;
        // Writing again must give the same bytes, which also catches differences that Dump()
        // merges away.
        EXPECT_EQ(WriteRtf(back), rtf) << c.name;
    }
}

// As a rich edit control writes it: charset-204 and charset-0 fonts, an ignorable generator,
// a bullet's text, \'hh Cyrillic, \uN with its fallback, style switches inside words.
constexpr const char* kRichEditFile =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0\\nouicompat\\deflang1049{\\fonttbl{\\f0\\fnil\\fcharset204 "
    "Tahoma;}{\\f1\\fswiss\\fcharset0 Arial;}{\\f2\\fnil\\fcharset2 Symbol;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
    "{\\*\\generator Notes 1.0.0;}\\viewkind4\\uc1 \r\n"
    "\\pard\\sa200\\sl276\\slmult1\\cf1\\b\\f0\\fs20\\'c4\\'e2\\'e8\\'e3\\'e0\\'f2\\'e5\\'eb\\'fc"
    "\\cf0\\b0 : \\i 1.6\\i0  \\lang1033\\f1 16V\\par\r\n"
    "\\pard\\qc\\cf2\\ul\\fs28 x\\u8800?y\\ulnone\\par\r\n"
    "{\\pntext\\f2\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf2\\pnindent0{\\pntxtb\\'B7}}\\pard\\qr"
    "\\strike\\f0\\fs20\\'f1\\'e2\\'e5\\'f7\\'e8\\strike0\\par\r\n"
    "\\pard\\plain\\f1 end\\par\r\n"
    "}\r\n";

TEST(RichText, ReadsTheDialectOfARichEditControl) {
    QTextDocument doc;
    const TRtfReadResult r = ReadRtf(kRichEditFile, doc);
    EXPECT_TRUE(r.Complete) << r.Error;
    EXPECT_EQ(Dump(doc),
              "[l](Tahoma 10 b--- #ff0000)Двигатель(Tahoma 10 ----): (Tahoma 10 -i--)1.6"
              "(Tahoma 10 ----) (Arial 10 ----)16V\n"
              "[c](Arial 14 --u- #0000ff)x≠y\n"
              "[r](Tahoma 10 ---s #0000ff)свечи\n"
              "[l](Arial 12 ----)end\n");
}

TEST(RichText, DamagedInputGivesTheTextSoFar) {
    // The braces balance, so the depth alone, 201 groups with the outer one, makes the reading
    // stop before "b".
    const std::string deep =
        "{\\rtf1 a" + std::string(200, '{') + "b" + std::string(200, '}') + "}";
    const struct {
        const char* name;
        std::string rtf;
        bool complete;
        std::string text;
    } cases[] = {
        {"not RTF", "hello", false, ""},
        {"empty", "", false, ""},
        {"cut before the end", "{\\rtf1 abc\\par de", false, "abc\nde"},
        {"cut in a control word", "{\\rtf1 abc\\", false, "abc"},
        {"cut in \\'hh", "{\\rtf1 abc\\'c", false, "abc"},
        {"text after the end is left", "{\\rtf1 ab}}cd}", true, "ab"},
        {"nested too deep", deep, false, "a"},
        {"control word too long", "{\\rtf1 ab\\" + std::string(40, 'x') + " cd}", false, "ab"},
        {"number too long", "{\\rtf1 ab\\fs123456789012 cd}", false, "ab"},
        {"long number within bounds", "{\\rtf1 ab\\fs2147483647 cd\\f-999999 e}", true, "abcde"},
        {"\\bin beyond the end", "{\\rtf1 ab\\bin99 cd}", false, "ab"},
        {"\\bin negative", "{\\rtf1 ab\\bin-1 cd}", false, "ab"},
        {"\\bin skips its bytes", "{\\rtf1 ab\\bin4 }{\\}cd}", true, "abcd"},
        {"bad hex skipped", "{\\rtf1 a\\'zzb}", true, "azzb"},
        {"unknown words skipped", "{\\rtf1 a\\frobnicate42 b\\zz c}", true, "abc"},
        {"ignorable destination", "{\\rtf1 a{\\*\\unknown x{y}z}b}", true, "ab"},
        {"colour and font out of range", "{\\rtf1{\\colortbl;\\red1;}\\cf99\\f77 x\\cf-5 y}", true,
         "xy"},
        {"\\u out of range and fallbacks", "{\\rtf1\\uc2 a\\u99999xyb\\u-99999\\'41\\'42c\\uc99 d}",
         true,
         "a\xEF\xBF\xBF"
         "b\xE8\x80\x80"
         "cd"},
        {"0x98 has no character", "{\\rtf1 a\\'98b}", true,
         "a\xEF\xBF\xBD"
         "b"},
    };
    for (const auto& c : cases) {
        QTextDocument doc;
        // Reading must replace what the document held, even when the input is empty or not RTF and
        // the expected text is "".
        doc.setPlainText("old text");
        const TRtfReadResult r = ReadRtf(c.rtf, doc);
        EXPECT_EQ(r.Complete, c.complete) << c.name << ": " << r.Error;
        // The error text is set exactly when the reading is incomplete, so a caller can go by
        // either.
        EXPECT_EQ(r.Error.empty(), c.complete) << c.name;
        EXPECT_EQ(doc.toPlainText().toStdString(), c.text) << c.name;
    }
}

}  // namespace
}  // namespace vx
