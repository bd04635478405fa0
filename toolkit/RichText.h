// Rich text files for the notes editor: our own RTF reader and writer over a QTextDocument,
// for what a rich edit control produces and reads: a font and a colour table, bold, italic,
// underline, strike-out, size, colour, paragraph alignment, paragraphs and line breaks,
// cp1251 bytes ("\'hh") and Unicode ("\uN" with "\ucN"). Everything else is skipped.
//
// RTF files are outside input: unknown control words are skipped, group depth, word length
// and numbers are bounded, "\bin" lengths are checked against the input, and a damaged file
// gives the text read up to the damage.
#pragma once

#include <string>
#include <string_view>

class QTextDocument;

namespace vx {

struct TRtfReadResult {
    // False when the input was damaged or is not RTF; the document then holds what was
    // read before the damage.
    bool Complete = false;
    // What was wrong, for the log; empty when complete.
    std::string Error;
};

// True when the data starts like an RTF file ("{\rtf").
bool LooksLikeRtf(std::string_view data);

// Replaces the document's content by the RTF.
TRtfReadResult ReadRtf(std::string_view rtf, QTextDocument& document);

// The document as RTF; the file starts "{\rtf1\ansi\ansicpg1251". Characters of code page
// 1251 are written as "\'hh", all others as "\uN?".
std::string WriteRtf(const QTextDocument& document);

}  // namespace vx
