// Text laid out in a rectangle the way the system's DrawText does it.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "toolkit/Canvas.h"
#include "toolkit/Fonts.h"

namespace vx {

namespace {

// With none of these flags, a line that is too wide stays as it is.
constexpr unsigned kAnyEllipsis = DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS;

// The offsets count in Text after the prefixes are gone, so whatever cuts Text has to drop or
// shift them as well.
struct TLine {
    std::string Text;
    std::vector<std::size_t> Underlines;  // byte offsets of underlined characters
};

std::size_t NextChar(const std::string& s, std::size_t i) {
    // Moves at least one byte, then over UTF-8 continuation bytes: from 0 in "éa" it returns 2.
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}

std::size_t PrevChar(const std::string& s, std::size_t i) {
    if (i == 0) return 0;
    --i;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    return i;
}

// "&&" -> "&", "&x" -> x underlined; a lone "&" at the end is dropped.
TLine StripPrefixes(const std::string& text, bool underline) {
    TLine line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 >= text.size()) break;
            ++i;
            // Noted before the character is appended, so the offset is that of its first byte:
            // "A&bc" gives "Abc" with offset 1.
            if (text[i] != '&' && underline) line.Underlines.push_back(line.Text.size());
        }
        line.Text += text[i];
    }
    return line;
}

std::string ExpandTabs(const std::string& text) {
    std::string out;
    int column = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t') {
            // A tab yields at least one space: from column 2 it adds six, from column 8 a full
            // eight.
            do {
                out += ' ';
                ++column;
            } while (column % 8 != 0);
            continue;
        }
        out += c;
        // Columns count characters, not bytes, so a continuation byte adds none.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column;
    }
    return out;
}

// Cuts bytes a to b and rebases the underlines: offset 7 in the slice from 5 to 10 becomes 2.
TLine SubLine(const TLine& line, std::size_t a, std::size_t b) {
    TLine r;
    r.Text = line.Text.substr(a, b - a);
    for (std::size_t u : line.Underlines)
        if (u >= a && u < b) r.Underlines.push_back(u - a);
    return r;
}

// Holds references to the metrics and the font, so it must not outlive the call that makes it.
class TLayout {
public:
    TLayout(const TTextMetrics& tm, const TFont& font, int maxWidth, unsigned format)
        : tm_(tm), font_(font), maxWidth_(maxWidth), format_(format) {}

    int Width(std::string_view s) const { return tm_.TextWidth(font_, s); }

    // Greedy word wrap of one paragraph.
    void Wrap(const TLine& para, std::vector<TLine>& out) const {
        const std::string& s = para.Text;
        const std::size_t n = s.size();
        std::size_t i = 0;
        // The body runs once even for an empty paragraph, which so gives one empty line and keeps
        // its height.
        do {
            // End of the longest run of whole words that fits so far; npos while not even the
            // first does. With room for five equal characters, "aa bb cc" moves fit to 2, then 5,
            // and the third word fails: the lines are "aa bb" and "cc".
            std::size_t fit = std::string::npos;
            std::size_t k = i;
            while (true) {
                std::size_t j = k;
                while (j < n && s[j] == ' ') ++j;
                while (j < n && s[j] != ' ') ++j;
                if (j == k) break;
                if (Width(std::string_view(s).substr(i, j - i)) <= maxWidth_) {
                    fit = j;
                    k = j;
                    if (j >= n) break;
                    continue;
                }
                if (fit == std::string::npos) {
                    if (format_ & DT_EDITCONTROL) {
                        // A word wider than the line breaks between characters.
                        std::size_t m = NextChar(s, i);
                        // The first character is taken without measuring, so a line narrower than
                        // one character still moves on and the loop ends.
                        while (m < j && Width(std::string_view(s).substr(i, NextChar(s, m) - i)) <=
                                            maxWidth_)
                            m = NextChar(s, m);
                        fit = m;
                    } else {
                        fit = j;  // runs over the edge
                    }
                }
                break;
            }
            if (fit == std::string::npos) fit = n;
            out.push_back(SubLine(para, i, fit));
            // The spaces at a break belong to neither line, and trailing ones start no further
            // line.
            i = fit;
            while (i < n && s[i] == ' ') ++i;
        } while (i < n);
    }

    void Ellipsis(TLine& line) const {
        if (Width(line.Text) <= maxWidth_) return;
        if (format_ & DT_PATH_ELLIPSIS) {
            const std::size_t sep = line.Text.find_last_of("\\/");
            if (sep != std::string::npos && sep > 0) {
                // The last separator and what follows stay whole while the part before shrinks:
                // "C:\folder\a.txt" may become "C:\fo...\a.txt". If no character of the front can
                // stay, the line is cut at its end instead.
                const std::string tail = line.Text.substr(sep);
                std::size_t cut = sep;
                while (cut > 0 && Width(line.Text.substr(0, cut) + "..." + tail) > maxWidth_)
                    cut = PrevChar(line.Text, cut);
                if (cut > 0) {
                    line.Text = line.Text.substr(0, cut) + "..." + tail;
                    // Offsets from the cut on no longer match the shortened text, so those marks
                    // go, the ones in the tail included.
                    std::erase_if(line.Underlines, [cut](std::size_t u) { return u >= cut; });
                    return;
                }
            }
        }
        Truncate(line);
    }

    // The longest start of the line that fits with "..." after it, and the "...".
    void Truncate(TLine& line) const {
        std::size_t cut = line.Text.size();
        const int dots = Width("...");
        // May reach 0, which leaves just the dots, even where they are too wide themselves.
        while (cut > 0 && Width(std::string_view(line.Text).substr(0, cut)) + dots > maxWidth_)
            cut = PrevChar(line.Text, cut);
        line.Text = line.Text.substr(0, cut) + "...";
        std::erase_if(line.Underlines, [cut](std::size_t u) { return u >= cut; });
    }

private:
    const TTextMetrics& tm_;
    const TFont& font_;
    int maxWidth_;
    unsigned format_;
};

}  // namespace

// Breaks the text into paragraphs and lines, shortens them, measures and then draws. The result is
// the height from rect.Top to the lower edge of the text; with DT_CALCRECT rect is resized and
// nothing is drawn.
int TCanvas::DrawText(std::string_view text, TRect& rect, unsigned format) {
    if (text.empty()) {
        if (format & DT_CALCRECT) {
            rect.Right = rect.Left;
            rect.Bottom = rect.Top;
        }
        return 0;
    }
    const TTextMetrics& tm = TextMetrics();
    const TFontMetrics m = tm.Metrics(Font);
    const int lineHeight = m.Height + ((format & DT_EXTERNALLEADING) ? m.ExternalLeading : 0);
    const bool single = (format & DT_SINGLELINE) != 0;
    const bool wrap = !single && (format & DT_WORDBREAK);
    const int maxWidth = rect.Width();

    // Converted before anything is measured, so all offsets further down refer to the converted
    // text.
    std::string shown = IsSymbolFont(Font.Name) ? SymbolToUnicode(text) : std::string(text);
    if (format & DT_EXPANDTABS) shown = ExpandTabs(shown);
    const bool prefixes = !(format & DT_NOPREFIX);
    const bool underline = prefixes && !(format & DT_HIDEPREFIX);

    // Paragraphs.
    std::vector<std::string> paras;
    if (single) {
        std::string s;
        // Breaks vanish without a space in their place: "a\r\nb" shows as "ab".
        for (char c : shown)
            if (c != '\r' && c != '\n') s += c;
        paras.push_back(std::move(s));
    } else {
        std::string cur;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (shown[i] == '\r' || shown[i] == '\n') {
                // CR LF counts as one break, a lone CR or LF as one each.
                if (shown[i] == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n') ++i;
                paras.push_back(std::move(cur));
                cur.clear();
            } else {
                cur += shown[i];
            }
        }
        // Pushed even when empty: "a\n" makes two lines, and lines.back() further down has a line
        // to work on.
        paras.push_back(std::move(cur));
    }

    TLayout layout(tm, Font, maxWidth, format);
    std::vector<TLine> lines;
    for (const std::string& p : paras) {
        const TLine para = prefixes ? StripPrefixes(p, underline) : TLine{p, {}};
        if (wrap)
            layout.Wrap(para, lines);
        else
            lines.push_back(para);
    }

    // An edit control shows no partly visible last line.
    bool dropped = false;
    if (wrap && (format & DT_EDITCONTROL) && !(format & DT_CALCRECT)) {
        // Whole lines only, but at least one: a height of 50 with lines of 16 shows 3.
        const std::size_t fit =
            static_cast<std::size_t>(std::max(1, lineHeight > 0 ? rect.Height() / lineHeight : 1));
        if (lines.size() > fit) {
            lines.resize(fit);
            dropped = true;
        }
    }
    if (format & kAnyEllipsis) {
        if (!wrap) {
            for (TLine& l : lines) layout.Ellipsis(l);
        } else if (dropped && (format & DT_END_ELLIPSIS)) {
            // Cut without the width test in Ellipsis, as a last line that fits would otherwise get
            // no dots.
            layout.Truncate(lines.back());  // more text follows the last line shown
        } else {
            layout.Ellipsis(lines.back());
        }
    }

    int widest = 0;
    std::vector<int> widths;
    widths.reserve(lines.size());
    for (const TLine& l : lines) {
        widths.push_back(layout.Width(l.Text));
        widest = std::max(widest, widths.back());
    }
    const int total = lineHeight * static_cast<int>(lines.size());

    int y = rect.Top;
    if (single) {
        if (format & DT_BOTTOM)
            y = rect.Bottom - lineHeight;
        else if (format & DT_VCENTER)
            y = rect.Top + (rect.Height() - lineHeight) / 2;
    }
    // Aligned text counts from the top of the rectangle: with top 10, bottom 40 and a line of 16,
    // DT_VCENTER puts y at 17 and returns 23, DT_BOTTOM returns 30.
    const int result =
        (single && (format & (DT_BOTTOM | DT_VCENTER))) ? y + lineHeight - rect.Top : total;
    if (format & DT_CALCRECT) {
        // Left and Top stay; the height is that of the lines alone, whatever the alignment.
        rect.Right = rect.Left + widest;
        rect.Bottom = rect.Top + total;
        return result;
    }

    const TRect clip = rect.Normalized();
    const TRect* clipPtr = (format & DT_NOCLIP) ? nullptr : &clip;
    const int orientation = Font.Orientation;
    // Orientation is in tenths of a degree: 900 gives a quarter turn.
    const double angle = orientation * (3.14159265358979323846 / 1800.0);
    const double ca = std::cos(angle), sa = std::sin(angle);
    for (std::size_t i = 0; i < lines.size(); ++i, y += lineHeight) {
        const TLine& l = lines[i];
        int x = rect.Left;
        if (format & DT_RIGHT)
            x = rect.Right - widths[i];
        else if (format & DT_CENTER)
            x = rect.Left + (rect.Width() - widths[i]) / 2;
        // DT_PREFIXONLY leaves the text out, but the underlines still take their places from its
        // widths.
        if (!(format & DT_PREFIXONLY)) {
            const TSize extent{widths[i], m.Height};
            Backend().Text(x, y, l.Text, Font, Brush, extent, clipPtr);
        }
        for (std::size_t u : l.Underlines) {
            const int x0 = layout.Width(std::string_view(l.Text).substr(0, u));
            const int x1 = layout.Width(std::string_view(l.Text).substr(0, NextChar(l.Text, u)));
            const int down = m.Ascent + 1;
            // Turns a point, given along the text and down from its top, about the line's origin.
            // Screen y grows downwards, hence the minus: at 900 the underline runs up the screen,
            // down pixels to the right of x.
            auto at = [&](int along) {
                return TPoint{x + static_cast<int>(std::lround(along * ca + down * sa)),
                              y + static_cast<int>(std::lround(-along * sa + down * ca))};
            };
            const TPoint pts[2] = {at(x0), at(x1)};
            TPen pen;
            pen.Color = Font.Color;
            // Clipped like the text only when it reaches out of the rectangle.
            const bool clipIt = clipPtr && !(clip.Contains(pts[0]) && clip.Contains(pts[1]));
            if (clipIt) {
                // Narrowed to the canvas' own clip as well, or the underline could show outside
                // it.
                const TRect both = HasClip() ? IntersectRect(ClipRect(), clip) : clip;
                Backend().SetClip(&both);
            }
            Backend().Polyline(pts, pen);
            if (clipIt) {
                // Puts back the canvas' own clip, or none, so that what is drawn next isn't cut to
                // this rectangle.
                const TRect own = ClipRect();
                Backend().SetClip(HasClip() ? &own : nullptr);
            }
        }
    }
    return result;
}

}  // namespace vx
