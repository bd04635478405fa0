// The result list of an analysis: message lines, each starting with a 4-character tag
// that the list draws as an icon ("(!) " error, "/!\ " warning, "{i} " information, and
// the verdicts "[R] ", "[Y] ", "[G] ", "[?] "); a line without a tag is plain text. The
// lines are kept as written, tag included, so a copy or a saved file reads like the list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

enum class TResultTag : std::uint8_t { Plain, Error, Warning, Info, Red, Yellow, Green, Unknown };

inline constexpr std::size_t kResultTagLength = 4;

// The tag's text ("" for a plain line).
std::string_view ResultTagText(TResultTag tag);
// The tag a line starts with (Plain when none of the known ones).
TResultTag ResultTagOf(std::string_view line);
// The line's text without its tag.
std::string_view ResultBody(std::string_view line);

class TResultList {
public:
    void Add(TResultTag tag, std::string_view text);
    void AddError(std::string_view text) { Add(TResultTag::Error, text); }
    void AddWarning(std::string_view text) { Add(TResultTag::Warning, text); }
    void AddInfo(std::string_view text) { Add(TResultTag::Info, text); }
    void Clear() { lines_.clear(); }

    const std::vector<std::string>& Lines() const { return lines_; }
    std::size_t Count() const { return lines_.size(); }
    bool Empty() const { return lines_.empty(); }
    // An error line was added (the analysis stops after the first one).
    bool HasError() const;

    // All lines joined by line breaks, as the copy puts them on the clipboard.
    std::string Text() const;
    // One line each, UTF-8, through a temporary file: a failed save leaves an old file as
    // it was. False when the file could not be written.
    bool SaveToFile(const std::string& path) const;

private:
    std::vector<std::string> lines_;
};

// The default file name of a saved list: the data file's name with the extension
// replaced, or "Безымянный" when no file is open; in folder.
std::string DefaultResultFileName(const std::string& dataFile, const std::string& folder,
                                  std::string_view extension = "txt");

// The pixel width of a text in the list's font (the window passes its font's measure;
// tests fixed metrics).
using TResultTextWidth = std::function<int(std::string_view)>;

// The lines a text takes word-wrapped in width pixels: breaks at spaces and line breaks,
// a word wider than the width on a line of its own.
int WrappedLineCount(std::string_view text, int width, const TResultTextWidth& measure);
// An item's height: the line's text without its tag, wrapped from x = 22 to the list width
// less 24, at least 16 with a tag's icon, and 6 more (as the list widget measures).
int MeasureResultItem(std::string_view line, int listWidth, const TResultTextWidth& measure,
                      int lineHeight);

// The Save button of a result list: the dialog is offered the default name in folder and
// gives the chosen path (empty: cancelled); the folder becomes the chosen file's. A failed
// write shows error's box and keeps the list and any old file. True when written.
struct TResultSaveHooks {
    std::function<std::string(const std::string& offered)> Dialog;
    std::function<void(const std::string& text)> Error;
};
bool SaveResultListAs(const TResultList& list, const std::string& dataFile, std::string& folder,
                      const TResultSaveHooks& hooks);

}  // namespace vx
