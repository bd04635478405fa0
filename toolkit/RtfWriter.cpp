/*
 * Writes a QTextDocument as RTF in two passes. The first collects fonts and colours in the order
 * of their first use, because the tables stand before the text; the second writes the paragraphs
 * and puts out a control word just where the state changes. Both passes take their values from
 * Family and ColorOf, so each lookup in the second finds an entry the first has made. A pending
 * flag, shared with AppendText, delays the space that ends a control word until a character
 * follows.
 */
#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/Cp1251.h"
#include "toolkit/RichText.h"

namespace vx {

namespace {

// The character state last written; -1 and invalid colours force the first write.
struct TWritten {
    // No real index or size equals -1, so the first run writes \f and \fs. The other fields start
    // at RTF's defaults and need no word until a run differs.
    int font = -1;
    int halfPoints = -1;
    bool bold = false, italic = false, underline = false, strike = false;
    int color = 0;
};

// A font's name as the reader will give it back: no control characters but the tab, at
// most 256 characters, no blanks around it; an empty one is the document's font.
QString FontName(const QString& family) {
    QString name;
    for (const QChar c : family)
        if (c.unicode() >= 0x20 || c == u'\t') name += c;
    // Trimmed after the cut, since cutting at 256 can leave a blank at the end; the reader limits
    // and trims in the same order.
    return name.left(256).trimmed();
}

QString Family(const QTextCharFormat& f, const QTextDocument& doc) {
    // One name fits an RTF font entry, so the first of the families is taken.
    const QStringList families = f.fontFamilies().toStringList();
    const QString name = families.isEmpty() ? QString() : FontName(families.front());
    return name.isEmpty() ? FontName(doc.defaultFont().family()) : name;
}

int HalfPoints(const QTextCharFormat& f, const QTextDocument& doc) {
    double pt = f.fontPointSize();
    // A run without a size of its own has 0 here, and a default font set in pixels gives -1, which
    // leads to 12 pt.
    if (pt <= 0) pt = doc.defaultFont().pointSizeF();
    if (pt <= 0) pt = 12;
    // 10.5 pt becomes 21; the range is the one the reader clamps \fs to.
    return std::clamp(static_cast<int>(std::lround(pt * 2)), 2, 3276);
}

// 0: automatic.
QColor ColorOf(const QTextCharFormat& f) {
    if (!f.hasProperty(QTextFormat::ForegroundBrush) || f.foreground().style() == Qt::NoBrush)
        return {};
    return f.foreground().color();
}

// Text as RTF: ASCII as it stands, cp1251 characters as \'hh, the rest as \uN with a '?'
// for readers that do not know it; space ends a pending control word.
void AppendText(std::string& out, const QString& text, bool& pendingWord) {
    auto word = [&](const char* w) {
        out += w;
        pendingWord = true;
    };
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == u'\t') {
            word("\\tab");
            continue;
        }
        if (u == QChar::LineSeparator) {
            word("\\line");
            continue;
        }
        if (u < 0x20) continue;
        // Without the space a letter or digit would join the word: "\b" and "old" would read as
        // "\bold". If the text itself starts with a space, two are written, and the reader
        // swallows the first.
        if (pendingWord) {
            out += ' ';
            pendingWord = false;
        }
        char buf[16];
        if (u < 0x80) {
            // These three are RTF syntax and need a backslash to count as text.
            if (u == u'\\' || u == u'{' || u == u'}') out += '\\';
            out += static_cast<char>(u);
        } else if (const int b = QChar::isSurrogate(u) ? -1 : CharToCp1251(u); b >= 0x80) {
            std::snprintf(buf, sizeof buf, "\\'%02x", b);
            out += buf;
        } else {
            std::snprintf(buf, sizeof buf, "\\u%d?", u > 0x7FFF ? int(u) - 0x10000 : int(u));
            out += buf;
        }
    }
}

}  // namespace

std::string WriteRtf(const QTextDocument& doc) {
    std::vector<QString> fonts;
    std::vector<QRgb> colors;
    auto fontIndex = [&](const QString& family) {
        const auto it = std::find(fonts.begin(), fonts.end(), family);
        if (it != fonts.end()) return static_cast<int>(it - fonts.begin());
        fonts.push_back(family);
        return static_cast<int>(fonts.size() - 1);
    };
    // Colour numbers start at 1, because entry 0 of the table is the automatic colour.
    auto colorIndex = [&](const QColor& c) {
        if (!c.isValid()) return 0;
        // Alpha is left out, so colours that differ in it alone share an entry.
        const QRgb rgb = c.rgb() & 0xFFFFFF;
        const auto it = std::find(colors.begin(), colors.end(), rgb);
        if (it != colors.end()) return static_cast<int>(it - colors.begin()) + 1;
        colors.push_back(rgb);
        return static_cast<int>(colors.size());
    };
    // Goes in first to become font 0, the one \deff0 names.
    fontIndex(FontName(doc.defaultFont().family()));
    for (QTextBlock b = doc.begin(); b != doc.end(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            fontIndex(Family(it.fragment().charFormat(), doc));
            colorIndex(ColorOf(it.fragment().charFormat()));
        }

    std::string out = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl";
    bool pending = false;
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        // The names and the text hold cp1251 bytes, so every font is declared with the charset the
        // reader decodes as 1251.
        out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset204";
        pending = true;
        // A ';' ends the name: one inside it goes as "\'3b" (no control word holds one).
        std::string name;
        AppendText(name, fonts[i], pending);
        for (const char c : name) out += c == ';' ? std::string("\\'3b") : std::string(1, c);
        out += ";}";
        pending = false;
    }
    out += "}\r\n";
    if (!colors.empty()) {
        // The lone ';' is the empty entry 0.
        out += "{\\colortbl ;";
        for (const QRgb c : colors)
            out += "\\red" + std::to_string(qRed(c)) + "\\green" + std::to_string(qGreen(c)) +
                   "\\blue" + std::to_string(qBlue(c)) + ";";
        out += "}\r\n";
    }
    out += "\\viewkind4\\uc1";
    TWritten w;
    pending = true;
    Qt::Alignment lastAlign = Qt::AlignLeft;
    bool first = true;
    auto word = [&](const std::string& s) {
        out += s;
        pending = true;
    };
    for (QTextBlock b = doc.begin(); b != doc.end(); b = b.next()) {
        Qt::Alignment align = b.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if (align != Qt::AlignHCenter && align != Qt::AlignRight && align != Qt::AlignJustify)
            align = Qt::AlignLeft;
        // Alignment carries over \par, so it is written again just when it changes; the first
        // block states it in any case.
        if (first || align != lastAlign) {
            word("\\pard");
            if (align == Qt::AlignHCenter) word("\\qc");
            if (align == Qt::AlignRight) word("\\qr");
            if (align == Qt::AlignJustify) word("\\qj");
            lastAlign = align;
            first = false;
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            const int font = fontIndex(Family(f, doc)), size = HalfPoints(f, doc);
            const int color = colorIndex(ColorOf(f));
            // RTF's bold is on or off, so weights from DemiBold up count as bold and read back as
            // Bold.
            const bool bold = f.fontWeight() >= QFont::DemiBold, italic = f.fontItalic(),
                       underline = f.fontUnderline(), strike = f.fontStrikeOut();
            if (color != w.color) word("\\cf" + std::to_string(color));
            if (bold != w.bold) word(bold ? "\\b" : "\\b0");
            if (italic != w.italic) word(italic ? "\\i" : "\\i0");
            if (underline != w.underline) word(underline ? "\\ul" : "\\ulnone");
            if (strike != w.strike) word(strike ? "\\strike" : "\\strike0");
            if (font != w.font) word("\\f" + std::to_string(font));
            if (size != w.halfPoints) word("\\fs" + std::to_string(size));
            // Filled by position: the values must follow the order of TWritten's fields.
            w = {font, size, bold, italic, underline, strike, color};
            AppendText(out, it.fragment().text(), pending);
        }
        // The last block gets one too; the reader's Finish removes the empty paragraph this
        // leaves.
        word("\\par");
        out += "\r\n";
        // The line break already ends \par, so the next text needs no space.
        pending = false;
    }
    out += "}\r\n";
    return out;
}

}  // namespace vx
