#include "oscilloscope/files/OscNotesFile.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "app/Remark.h"
#include "oscilloscope/files/OscFileMenu.h"
#include "oscilloscope/files/OscFileReader.h"
#include "oscilloscope/files/OscFileWriter.h"
#include "toolkit/RichEdit.h"

namespace vx {

namespace {

std::uint8_t Flag(bool b) {
    return b ? 1 : 0;
}

// The size box's text as a number within 6..36; the window's font size when it is none.
int FontSize(const TfmRemark& form) {
    const std::string text = form.FontSizeText();
    int size = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        size = form.font().pointSize();
    return std::clamp(size, 6, 36);
}

}  // namespace

std::optional<TNotes> NotesForSave(TfmRemark& form) {
    if (form.Editor().document()->isEmpty()) return std::nullopt;
    TNotes n;
    const TRemarkBounds b = form.Bounds();
    n.Left = b.Left;
    n.Top = b.Top;
    n.Width = b.Width;
    n.Height = b.Height;
    n.FontName = form.FontNameText();
    n.FontSize = FontSize(form);
    n.FontColor = static_cast<std::int32_t>(form.FontColor());
    n.Bold = Flag(form.BoldDown());
    n.Italic = Flag(form.ItalicDown());
    n.Underline = Flag(form.UnderlineDown());
    n.Pinned = Flag(form.PinnedDown());
    n.Transparency = form.Transparency();
    const std::string rtf = form.RichText();
    n.RichText.assign(rtf.begin(), rtf.end());
    return n;
}

void ApplyFileNotes(TRemarkUnit& unit, const TNotes& n) {
    if (!unit.CreateRemarkForm()) return;
    TfmRemark& form = *unit.Form();
    // A damaged text keeps what was read before the damage. The text first: loading it
    // moves the toolbar to the text's start, and the toolbar is to show the file's font.
    form.SetRichText(
        std::string_view(reinterpret_cast<const char*>(n.RichText.data()), n.RichText.size()));
    form.SetFontNameText(n.FontName);
    form.SetFontSizeText(std::to_string(n.FontSize));
    form.SetFontColor(static_cast<TColor>(n.FontColor));
    form.SetStyleDown(n.Bold != 0, n.Italic != 0, n.Underline != 0);
    form.SetModified(false);
    unit.RemarkFilling = true;
    unit.ShowForm();
    unit.RemarkFilling = false;
}

void ClearFileNotes(TRemarkUnit& unit) {
    TfmRemark* form = unit.Form();
    if (form == nullptr) return;
    form->PressNew();
    // The notes now match the file that replaces the signal: nothing to ask about.
    form->SetModified(false);
}

void ConnectOscNotes(TOscSaveHooks& w, TFileReaderHooks& r, TRemarkUnit& unit) {
    w.Notes = [&unit]() -> std::optional<TNotes> {
        return unit.Form() != nullptr ? NotesForSave(*unit.Form()) : std::nullopt;
    };
    w.NotesSaved = [&unit] {
        if (unit.Form() != nullptr) unit.Form()->SetModified(false);
    };
    r.NotesClear = [&unit] { ClearFileNotes(unit); };
    r.NotesApply = [&unit](const TNotes& n) { ApplyFileNotes(unit, n); };
}

}  // namespace vx
