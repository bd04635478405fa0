// The rich edit control: a QTextEdit that loads and saves RTF through our own reader and
// writer, or plain cp1251 text, and offers the character attributes of the selection and of
// the text typed next as the program's own types.
#pragma once

#include <QTextEdit>
#include <string>
#include <string_view>

#include "toolkit/Color.h"

namespace vx {

struct TTextAttributes {
    std::string Name;  // font family
    int Size = 10;     // points
    TColor Color = 0;  // black unless set
    bool Bold = false, Italic = false, Underline = false;
    bool operator==(const TTextAttributes&) const = default;
};

class TRichEdit : public QTextEdit {
public:
    explicit TRichEdit(QWidget* parent = nullptr);

    // Saving writes plain text instead of RTF.
    bool PlainText = false;

    // RTF when the data starts like it, else plain cp1251 text (CR LF, CR or LF end a
    // paragraph). False when the RTF was damaged: the text read before the damage stays.
    // The text counts as unmodified afterwards.
    bool LoadFromStream(std::string_view data);
    // RTF, or with PlainText cp1251 text with CR LF between paragraphs (characters the code
    // page lacks become '?').
    std::string SaveToStream() const;
    // False when the file cannot be read or written, or (loading) its RTF was damaged.
    bool LoadFromFile(const std::string& fileName);
    bool SaveToFile(const std::string& fileName) const;

    bool Modified() const;
    void SetModified(bool value);

    // The attributes at the selection's start (or at the cursor).
    TTextAttributes SelAttributes() const;
    // Applied to the selected text only.
    void SetSelAttributes(const TTextAttributes& value);
    // The attributes of the text typed next where nothing is selected (setting them clears a
    // selection first; plain text loads in them).
    TTextAttributes DefAttributes() const;
    void SetDefAttributes(const TTextAttributes& value);
};

}  // namespace vx
