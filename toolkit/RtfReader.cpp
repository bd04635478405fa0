/*
 * Reads RTF in one pass and inserts its text into a QTextDocument through a cursor. Parse
 * dispatches on braces, backslashes and plain bytes: control words go through Word to Apply, which
 * changes the current group's state, while characters go through Byte, which decodes them, to
 * Unit, which routes them by destination. Characters of one format collect in text_ until the
 * format changes or the paragraph ends, and Flush then inserts them as one run. Finish has to
 * follow Parse on success and on failure, because the last run is still in text_ when Parse
 * returns.
 */
#include <QColor>
#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/Cp1251.h"
#include "toolkit/RichText.h"

namespace vx {

namespace {

// Limits for outside input: nothing a rich edit writes comes near them.
constexpr std::size_t kMaxDepth = 100;
// Word accepts 32 letters and fails on the 33rd.
constexpr std::size_t kMaxWord = 32;
// Ten digits reach at most 9999999999, which fits Word's 64-bit accumulator before it is clamped
// to int.
constexpr int kMaxDigits = 10;
constexpr int kMaxFontIndex = 32767;
// Entries past this number are dropped; the earlier ones keep their indexes.
constexpr std::size_t kMaxColors = 1024;
constexpr qsizetype kMaxFontName = 256;

// Where a group's characters go: Text into the document, FontTable into the name being read,
// ColorTable nowhere except that ';' ends an entry, Skip nowhere.
enum class TDest : std::uint8_t { Text, FontTable, ColorTable, Skip };

struct TCharState {
    // -1 matches no table entry, so Font falls back to the \deff font until an \f is met.
    int font = -1;
    // 24 half-points are 12 pt.
    int halfPoints = 24;
    bool bold = false, italic = false, underline = false, strike = false;
    int color = 0;  // 0: automatic
    bool operator==(const TCharState&) const = default;
};

// What an RTF group scopes.
struct TGroup {
    TDest dest = TDest::Text;
    TCharState chr;
    Qt::Alignment align = Qt::AlignLeft;
    int uc = 1;  // fallback characters after \uN
};

struct TFontEntry {
    std::string name;  // UTF-8
    int charset = 1;   // 1: the document's code page
};

// Destinations whose text is not part of the document.
bool SkippedDestination(std::string_view w) {
    // The size is spelled out, so adding a word means raising it too. "fldrslt" is not listed: a
    // field's instruction is dropped while its result stays as text.
    static constexpr std::array<std::string_view, 24> words = {"stylesheet",
                                                               "info",
                                                               "pict",
                                                               "object",
                                                               "header",
                                                               "headerl",
                                                               "headerr",
                                                               "headerf",
                                                               "footer",
                                                               "footerl",
                                                               "footerr",
                                                               "footerf",
                                                               "footnote",
                                                               "pntext",
                                                               "pntxta",
                                                               "pntxtb",
                                                               "themedata",
                                                               "listtable",
                                                               "fldinst",
                                                               "rsidtbl",
                                                               "generator",
                                                               "xmlnstbl",
                                                               "listoverridetable",
                                                               "datastore"};
    return std::find(words.begin(), words.end(), w) != words.end();
}

// Serves for one Run. It holds a view of the data and a cursor on the document, so both must
// outlive it.
class TRtfParser {
public:
    TRtfParser(std::string_view data, QTextDocument& document) : data_(data), cursor_(&document) {}

    TRtfReadResult Run() {
        TRtfReadResult result;
        result.Error = Parse();
        result.Complete = result.Error.empty();
        Finish();
        return result;
    }

private:
    // Empty when the outermost group closed properly.
    std::string Parse() {
        // This also guarantees that the first byte is '{', so the loop's first step puts the
        // initial state on the stack.
        if (!LooksLikeRtf(data_)) return "not RTF";
        while (pos_ < data_.size()) {
            const char c = data_[pos_];
            if (c == '{') {
                if (stack_.size() >= kMaxDepth) return "groups nested too deep";
                // cur_ is saved, not reset: the new group inherits everything, and the closing
                // brace brings the saved copy back.
                stack_.push_back(cur_);
                ucSkip_ = 0;
                ++pos_;
            } else if (c == '}') {
                // CloseGroup takes stack_.back(), which needs a non-empty stack.
                if (stack_.empty()) return "unbalanced '}'";
                CloseGroup();
                ++pos_;
                // Whatever follows the outermost group is not read.
                if (stack_.empty()) return {};  // the end of the document
            } else if (c == '\\') {
                if (std::string error = Control(); !error.empty()) return error;
            } else {
                ++pos_;
                // Only a plain ';' ends a font's name: "\'3b" is a character of it.
                if (c == ';' && cur_.dest == TDest::FontTable && ucSkip_ == 0)
                    CommitFont();
                else if (c != '\r' && c != '\n')
                    Byte(static_cast<std::uint8_t>(c));
            }
        }
        return "unexpected end of the text";
    }

    void CloseGroup() {
        // Stores a name that no ';' ended. After a ';' the name is already empty, and CommitFont
        // then leaves the stored one alone.
        if (cur_.dest == TDest::FontTable) CommitFont();
        // Taken before cur_ is replaced, since it concerns the group being closed.
        const bool text = cur_.dest == TDest::Text;
        cur_ = stack_.back();
        stack_.pop_back();
        ucSkip_ = 0;
        if (text) Restyle();
    }

    // Handles what follows a backslash: a letter starts a control word, anything else is a
    // one-character symbol. Returns an error text, or an empty string to go on.
    std::string Control() {
        ++pos_;  // the backslash
        if (pos_ >= data_.size()) return "cut control word";
        const char c = data_[pos_];
        if (IsLetter(c)) return Word();
        ++pos_;
        switch (c) {
            case '\'': {
                if (pos_ + 2 > data_.size()) return "cut \\'hh";
                const int hi = Hex(data_[pos_]), lo = Hex(data_[pos_ + 1]);
                // The two characters are not consumed, so they are read next as ordinary input.
                if (hi < 0 || lo < 0) return {};  // not a byte: the escape is skipped
                pos_ += 2;
                // "\'cf" gives 12 * 16 + 15 = 207. It goes through Byte, so it is decoded by code
                // page and can serve as a fallback character.
                Byte(static_cast<std::uint8_t>(hi * 16 + lo));
                return {};
            }
            case '*':
                // Each starred destination is dropped, known or not: Apply ignores words while the
                // destination is Skip, so the word after the star cannot undo this. The closing
                // brace restores the outer destination.
                cur_.dest = TDest::Skip;
                return {};
            case '\\':
            case '{':
            case '}':
                Unit(static_cast<char16_t>(c));
                return {};
            case '~':
                Unit(0x00A0);
                return {};
            case '-':
                Unit(0x00AD);
                return {};
            case '_':
                Unit(0x2011);
                return {};
            case '\r':
            case '\n':
                // A backslash before a line break acts as \par. With CR LF the CR ends the
                // paragraph and Parse drops the LF, so there is one paragraph, not two.
                ucSkip_ = 0;
                EndParagraph();
                return {};
            default:
                return {};  // other symbols mean nothing here
        }
    }

    std::string Word() {
        const std::size_t start = pos_;
        while (pos_ < data_.size() && IsLetter(data_[pos_])) {
            if (pos_ - start >= kMaxWord) return "control word too long";
            ++pos_;
        }
        const std::string_view word = data_.substr(start, pos_ - start);
        bool hasParam = false, negative = false;
        std::int64_t value = 0;
        // A '-' belongs to the word just when a digit follows; in "\tab-x" it stays in the text.
        if (pos_ < data_.size() && data_[pos_] == '-' && pos_ + 1 < data_.size() &&
            IsDigit(data_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        for (int digits = 0; pos_ < data_.size() && IsDigit(data_[pos_]); ++digits, ++pos_) {
            if (digits >= kMaxDigits) return "number too long";
            value = value * 10 + (data_[pos_] - '0');
            hasParam = true;
        }
        // One space ends the word and is swallowed; a second one is text.
        if (pos_ < data_.size() && data_[pos_] == ' ') ++pos_;
        // "\fs9999999999" arrives in Apply as 2147483647 instead of wrapping around.
        const auto param = static_cast<int>(
            std::clamp<std::int64_t>(negative ? -value : value, INT32_MIN, INT32_MAX));
        // Handled here and not in Apply, so that the bytes are jumped over in skipped groups as
        // well; a brace among them would otherwise change the group depth.
        if (word == "bin") {
            // Binary data of the given length follows; it carries no text.
            if (!hasParam || param < 0 || static_cast<std::size_t>(param) > data_.size() - pos_)
                return "bad \\bin length";
            pos_ += static_cast<std::size_t>(param);
            return {};
        }
        if (word != "u") ucSkip_ = 0;
        Apply(word, hasParam, param);
        return {};
    }

    // The order of the tests matters: a skipped group ignores all words, destination and document
    // words work in the others, and the two tables then take what is left, so that "\b" or "\f"
    // inside them does not touch the text's style.
    void Apply(std::string_view w, bool hasParam, int v) {
        // "\b" and "\b1" switch on, "\b0" switches off.
        const bool on = !hasParam || v != 0;
        if (cur_.dest == TDest::Skip) {
            return;
        } else if (w == "fonttbl") {
            cur_.dest = TDest::FontTable;
        } else if (w == "colortbl") {
            cur_.dest = TDest::ColorTable;
            color_ = {};
        } else if (SkippedDestination(w)) {
            cur_.dest = TDest::Skip;
        } else if (w == "ansicpg") {
            codePage_ = v;
        } else if (w == "deff") {
            defaultFont_ = v;
        } else if (w == "uc") {
            cur_.uc = std::clamp(v, 0, 16);
        } else if (w == "u") {
            Unit(static_cast<char16_t>(v < 0 ? std::max(v, -32768) + 65536 : std::min(v, 65535)));
            ucSkip_ = cur_.uc;
        } else if (cur_.dest == TDest::FontTable) {
            if (w == "f" && v >= 0 && v <= kMaxFontIndex) {
                // Stores the previous font's name under its own index before the index changes.
                CommitFont();
                fontIndex_ = v;
            } else if (w == "fcharset" && fontIndex_ >= 0) {
                // The charset has to be known before the name, whose bytes are decoded as they
                // arrive.
                fonts_[fontIndex_].charset = v;
            } else if (w == "tab") {
                Unit(u'\t');  // the writer's form of a tab in a name
            } else if (w == "line") {
                Unit(QChar::LineSeparator);
            }
        } else if (cur_.dest == TDest::ColorTable) {
            const int c = std::clamp(v, 0, 255);
            if (w == "red")
                color_.setRed(c);
            else if (w == "green")
                color_.setGreen(c);
            else if (w == "blue")
                color_.setBlue(c);
            else
                return;
            // Tells black (\red0\green0\blue0) from an entry without components, which means the
            // automatic colour.
            colorSet_ = true;
        } else if (w == "par") {
            EndParagraph();
        } else if (w == "pard") {
            // Resets the alignment alone; character formatting lasts until \plain or the end of
            // the group.
            cur_.align = Qt::AlignLeft;
        } else if (w == "ql") {
            cur_.align = Qt::AlignLeft;
        } else if (w == "qc") {
            cur_.align = Qt::AlignHCenter;
        } else if (w == "qr") {
            cur_.align = Qt::AlignRight;
        } else if (w == "qj") {
            cur_.align = Qt::AlignJustify;
        } else if (w == "line") {
            Unit(QChar::LineSeparator);
        } else if (w == "tab") {
            Unit(u'\t');
        } else if (w == "emdash") {
            Unit(0x2014);
        } else if (w == "endash") {
            Unit(0x2013);
        } else if (w == "bullet") {
            Unit(0x2022);
        } else if (w == "lquote") {
            Unit(0x2018);
        } else if (w == "rquote") {
            Unit(0x2019);
        } else if (w == "ldblquote") {
            Unit(0x201C);
        } else if (w == "rdblquote") {
            Unit(0x201D);
        } else {
            // The copy in cur_ is changed, so the style ends with the group. \plain returns each
            // field but the font to its initial value, and every underline variant becomes a
            // simple underline.
            TCharState& s = cur_.chr;
            if (w == "plain")
                s = {defaultFont_};
            else if (w == "f")
                s.font = v;
            else if (w == "fs")
                s.halfPoints = std::clamp(v, 2, 3276);
            else if (w == "b")
                s.bold = on;
            else if (w == "i")
                s.italic = on;
            else if (w == "strike")
                s.strike = on;
            else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "ulth" ||
                     w == "ulwave" || w == "uldash")
                s.underline = on;
            else if (w == "ulnone")
                s.underline = false;
            else if (w == "cf")
                s.color = v;
            else
                return;  // unknown words are skipped
            Restyle();
        }
    }

    // ---- Text ----

    void Byte(std::uint8_t b) {
        if (ucSkip_ > 0) {
            --ucSkip_;
            return;
        }
        if (cur_.dest == TDest::ColorTable) {
            if (b == ';') CommitColor();
            return;
        }
        if (b < 0x80) {
            Unit(b);
            return;
        }
        char32_t c = b;
        if (CodePage() == 1251) {
            // Byte 0xCF becomes U+041F; a byte without a character becomes U+FFFD, so the gap
            // stays visible.
            c = Cp1251ToChar(b);
            if (c == kInvalidChar) c = 0xFFFD;
        }
        Unit(static_cast<char16_t>(c));
    }

    void Unit(char16_t u) {
        if (cur_.dest == TDest::FontTable) {
            // The characters the text keeps, so that a name writes back as it read.
            if ((u >= 0x20 || u == u'\t') && fontName_.size() < kMaxFontName) fontName_ += QChar(u);
            return;
        }
        if (cur_.dest != TDest::Text) return;
        if (u < 0x20 && u != u'\t') return;
        // The format is built when a character needs it, not at each control word, so "\b\b0"
        // between two letters does not split the run.
        if (formatDirty_) {
            const QTextCharFormat f = Format();
            if (f != format_) {
                // Must come before format_ changes, because Flush inserts the collected text with
                // format_.
                Flush();
                format_ = f;
            }
            formatDirty_ = false;
        }
        text_ += QChar(u);
        // A character after \par makes the new paragraph a real one, which Finish must keep.
        trailingPar_ = false;
    }

    // The font of the text, the document's default font when the index names none.
    const TFontEntry* Font() const {
        auto it = fonts_.find(cur_.chr.font);
        if (it == fonts_.end()) it = fonts_.find(defaultFont_);
        return it != fonts_.end() ? &it->second : nullptr;
    }

    // Of the text, or in the font table of the name being read.
    int CodePage() const {
        const TFontEntry* font = Font();
        if (cur_.dest == TDest::FontTable) {
            const auto it = fonts_.find(fontIndex_);
            font = it != fonts_.end() ? &it->second : nullptr;
        }
        const int charset = font ? font->charset : 1;
        // A font's own charset comes before \ansicpg; the document's code page serves the charsets
        // not named here.
        if (charset == 204) return 1251;
        if (charset == 0 || charset == 2) return 1252;
        return codePage_;
    }

    // Needed after every change Format depends on; without it Unit would go on with the old
    // format.
    void Restyle() { formatDirty_ = true; }

    QTextCharFormat Format() const {
        const TCharState& s = cur_.chr;
        QTextCharFormat f;
        // Without a name the family stays unset, and the document's default font shows.
        if (const TFontEntry* font = Font(); font && !font->name.empty())
            f.setFontFamilies(QStringList{QString::fromStdString(font->name)});
        f.setFontPointSize(s.halfPoints / 2.0);
        f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.italic);
        f.setFontUnderline(s.underline);
        f.setFontStrikeOut(s.strike);
        // Index 0, an index past the table and an empty entry all leave the foreground unset,
        // which is the automatic colour.
        if (s.color > 0 && static_cast<std::size_t>(s.color) < colors_.size() &&
            colors_[static_cast<std::size_t>(s.color)].isValid())
            f.setForeground(colors_[static_cast<std::size_t>(s.color)]);
        return f;
    }

    void Flush() {
        if (text_.isEmpty()) return;
        cursor_.insertText(text_, format_);
        text_.clear();
    }

    void EndParagraph() {
        if (cur_.dest != TDest::Text) return;
        Flush();
        // Alignment belongs to the paragraph being closed, so it is set after its text and before
        // insertBlock moves the cursor on.
        SetAlignment();
        cursor_.insertBlock();
        trailingPar_ = true;
    }

    void SetAlignment() {
        // Starting from the current format keeps the block's other properties.
        QTextBlockFormat b = cursor_.blockFormat();
        b.setAlignment(cur_.align);
        cursor_.setBlockFormat(b);
    }

    void Finish() {
        Flush();
        // "a\par b\par" has made three blocks by now, the last one empty; deleting the separator
        // leaves two.
        if (trailingPar_)
            cursor_.deletePreviousChar();  // the last \par ends the last paragraph
        else if (cur_.dest == TDest::Text)
            SetAlignment();
    }

    void CommitFont() {
        if (fontIndex_ < 0) return;
        std::string name = fontName_.trimmed().toStdString();
        // The second call for a font, at its closing brace, has an empty name and must not erase
        // the first.
        if (!name.empty()) fonts_[fontIndex_].name = std::move(name);
        fontName_.clear();
    }

    void CommitColor() {
        // An empty entry is stored as an invalid colour to keep the indexes right: in "{\colortbl
        // ;\red255;}" index 0 is automatic and index 1 red.
        if (colors_.size() < kMaxColors) colors_.push_back(colorSet_ ? color_ : QColor());
        color_ = {};
        colorSet_ = false;
    }

    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static int Hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    std::string_view data_;
    std::size_t pos_ = 0;
    QTextCursor cursor_;
    // The states of the enclosing groups; its size is the group depth.
    std::vector<TGroup> stack_;
    TGroup cur_;
    int ucSkip_ = 0;
    int codePage_ = 1251;
    int defaultFont_ = 0;
    std::map<int, TFontEntry> fonts_;
    // The font table entry being read, -1 before the first one.
    int fontIndex_ = -1;
    QString fontName_;
    std::vector<QColor> colors_;
    QColor color_;
    bool colorSet_ = false;
    QString text_;
    QTextCharFormat format_;
    bool formatDirty_ = true;
    bool trailingPar_ = false;
};

}  // namespace

bool LooksLikeRtf(std::string_view data) {
    // substr shortens the count for data of fewer than five bytes, so short input just compares
    // unequal.
    return data.substr(0, 5) == "{\\rtf";
}

TRtfReadResult ReadRtf(std::string_view rtf, QTextDocument& document) {
    // Cleared before the check, so data that is not RTF leaves an empty document.
    document.clear();
    return TRtfParser(rtf, document).Run();
}

}  // namespace vx
