/*
 * Moves text between a QTextDocument and RTF or cp1251 bytes, and translates character looks
 * between Qt formats and TTextAttributes. The file methods wrap the stream methods, so the choice
 * of format is made in one place for each direction: by the data's start when loading, by
 * PlainText when saving. The attribute methods all pass through ToAttributes and ToFormat.
 */
#include "toolkit/RichEdit.h"

#include <QFont>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <fstream>
#include <iterator>

#include "platform/Cp1251.h"
#include "platform/Files.h"
#include "toolkit/QtBridge.h"
#include "toolkit/RichText.h"

namespace vx {

namespace {

// A family or size missing from the format comes from the fallback font; a missing foreground
// leaves the default black.
TTextAttributes ToAttributes(const QTextCharFormat& f, const QFont& fallback) {
    TTextAttributes a;
    const QStringList families = f.fontFamilies().toStringList();
    a.Name = (families.isEmpty() ? fallback.family() : families.front()).toStdString();
    const double pt = f.fontPointSize() > 0 ? f.fontPointSize() : fallback.pointSizeF();
    // Rounds to whole points, so 10.5 becomes 11. Qt reports -1 for a font sized in pixels, and
    // then 10 is used.
    a.Size = pt > 0 ? static_cast<int>(pt + 0.5) : 10;
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush) {
        const QColor c = f.foreground().color();
        a.Color = RGB(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                      static_cast<std::uint8_t>(c.blue()));
    }
    // Weights from DemiBold up count as bold; ToFormat writes them back as plain Bold.
    a.Bold = f.fontWeight() >= QFont::DemiBold;
    a.Italic = f.fontItalic();
    a.Underline = f.fontUnderline();
    return a;
}

// Sets all six attributes even when they are off, so that merging the format also clears bold,
// italic or underline.
QTextCharFormat ToFormat(const TTextAttributes& a) {
    QTextCharFormat f;
    f.setFontFamilies(QStringList{QString::fromStdString(a.Name)});
    f.setFontPointSize(a.Size);
    f.setForeground(ToQColor(a.Color));
    f.setFontWeight(a.Bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(a.Italic);
    f.setFontUnderline(a.Underline);
    return f;
}

}  // namespace

TRichEdit::TRichEdit(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);  // pasted HTML would bring looks the RTF cannot keep
}

bool TRichEdit::LoadFromStream(std::string_view data) {
    bool complete = true;
    if (LooksLikeRtf(data)) {
        complete = ReadRtf(data, *document()).Complete;
    } else {
        // Paragraphs end at CR LF, CR or LF.
        std::string text = Cp1251ToUtf8(data), lines;
        lines.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            // The CR of a CR LF pair is dropped and its LF ends the paragraph: "a\r\nb\rc" becomes
            // "a\nb\nc".
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
            lines += text[i] == '\r' ? '\n' : text[i];
        }
        // Taken before the document is cleared, so the new text goes in with the look that was
        // current at the call.
        const QTextCharFormat look = currentCharFormat();
        document()->clear();
        QTextCursor(document()).insertText(QString::fromStdString(lines), look);
    }
    moveCursor(QTextCursor::Start);
    // Must follow the insertion, which itself marks the document as modified.
    SetModified(false);
    return complete;
}

std::string TRichEdit::SaveToStream() const {
    if (!PlainText) return WriteRtf(*document());
    std::string out;
    for (QTextBlock b = document()->begin(); b != document()->end(); b = b.next()) {
        if (b != document()->begin()) out += "\r\n";
        QString text = b.text();
        // A line break inside a paragraph is held as U+2028, which cp1251 lacks; it is written as
        // CR LF and so loads back as a paragraph end.
        text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
        out += Utf8ToCp1251(text.toStdString());
    }
    return out;
}

bool TRichEdit::LoadFromFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read error part way through is caught before the document is touched, so the present text
    // stays.
    if (in.bad()) return false;
    return LoadFromStream(data);
}

bool TRichEdit::SaveToFile(const std::string& fileName) const {
    // Never in place: a save cut short must leave the old notes whole.
    return WriteFileAtomic(fileName, SaveToStream());
}

bool TRichEdit::Modified() const {
    return document()->isModified();
}

void TRichEdit::SetModified(bool value) {
    document()->setModified(value);
}

TTextAttributes TRichEdit::SelAttributes() const {
    QTextCursor c = textCursor();
    if (c.hasSelection()) {
        // The format after the selection's first character.
        const int start = c.selectionStart();
        // charFormat describes the character before the cursor, so the cursor steps past the first
        // selected one. It is a copy; the visible selection does not move.
        c.setPosition(start);
        c.movePosition(QTextCursor::NextCharacter);
    }
    return ToAttributes(c.charFormat(), document()->defaultFont());
}

void TRichEdit::SetSelAttributes(const TTextAttributes& value) {
    QTextCursor c = textCursor();
    if (!c.hasSelection()) return;
    c.mergeCharFormat(ToFormat(value));
}

TTextAttributes TRichEdit::DefAttributes() const {
    return ToAttributes(currentCharFormat(), document()->defaultFont());
}

void TRichEdit::SetDefAttributes(const TTextAttributes& value) {
    // With a selection, setCurrentCharFormat would restyle the selected text, so the selection is
    // dropped first; the cursor keeps its position.
    if (textCursor().hasSelection()) {
        QTextCursor c = textCursor();
        c.clearSelection();
        setTextCursor(c);
    }
    setCurrentCharFormat(ToFormat(value));
}

}  // namespace vx
