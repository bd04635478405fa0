/*
 * Builds tagged message lines, joins or saves them, and measures their height for the list. The
 * tag is not stored apart from the text: Add writes it in front, and HasError, ResultBody and
 * MeasureResultItem find it again by prefix, so a plain text that happens to begin with a tag
 * counts as tagged.
 */
#include "analyses/common/ResultList.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/Files.h"

namespace vx {

namespace {

// Each text must be kResultTagLength bytes long, since ResultBody cuts that many. Plain has no
// entry: both lookups fall through to their default for it.
constexpr std::array<std::pair<TResultTag, std::string_view>, 7> kTags = {{
    {TResultTag::Error, "(!) "},
    {TResultTag::Warning, "/!\\ "},
    {TResultTag::Info, "{i} "},
    {TResultTag::Red, "[R] "},
    {TResultTag::Yellow, "[Y] "},
    {TResultTag::Green, "[G] "},
    {TResultTag::Unknown, "[?] "},
}};

}  // namespace

std::string_view ResultTagText(TResultTag tag) {
    for (const auto& [t, text] : kTags)
        if (t == tag) return text;
    return {};
}

TResultTag ResultTagOf(std::string_view line) {
    for (const auto& [t, text] : kTags)
        if (line.starts_with(text)) return t;
    return TResultTag::Plain;
}

std::string_view ResultBody(std::string_view line) {
    return ResultTagOf(line) == TResultTag::Plain ? line : line.substr(kResultTagLength);
}

void TResultList::Add(TResultTag tag, std::string_view text) {
    std::string line(ResultTagText(tag));
    line += text;
    lines_.push_back(std::move(line));
}

bool TResultList::HasError() const {
    for (const std::string& l : lines_)
        if (ResultTagOf(l) == TResultTag::Error) return true;
    return false;
}

std::string TResultList::Text() const {
    std::string out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) out += '\n';
        out += lines_[i];
    }
    return out;
}

// Every line ends with a break here, the last one too, while Text puts breaks only between lines.
bool TResultList::SaveToFile(const std::string& path) const {
    std::string bytes;
    for (const std::string& l : lines_) {
        bytes += l;
        bytes += '\n';
    }
    return WriteFileAtomic(path, bytes);
}

std::string DefaultResultFileName(const std::string& dataFile, const std::string& folder,
                                  std::string_view extension) {
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
    // kept.
    std::string name = dataFile.substr(dataFile.find_last_of("/\\") + 1);
    if (name.empty()) name = "Безымянный";
    const std::size_t dot = name.find_last_of('.');
    // Only the last extension goes: "run.2.dat" becomes "run.2.txt". A leading dot is not taken
    // for one, so ".trace" becomes ".trace.txt".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    name += '.';
    name += extension;
    return IncludePath(folder, name);
}

int WrappedLineCount(std::string_view text, int width, const TResultTextWidth& measure) {
    const auto w = [&](std::string_view t) { return measure ? measure(t) : 0; };
    int lines = 0;
    std::size_t from = 0;
    while (true) {
        const std::size_t nl = text.find('\n', from);
        const std::string_view para =
            text.substr(from, nl == std::string_view::npos ? std::string_view::npos : nl - from);
        // Counted before any word is looked at, so an empty text takes one line and a trailing
        // line break adds another.
        ++lines;
        // Greedy: as many words as fit on each line.
        std::size_t start = 0;  // of the current line in para
        std::size_t pos = 0;
        while (pos < para.size()) {
            std::size_t end = para.find(' ', pos);
            if (end == std::string_view::npos) end = para.size();
            // At one pixel per character and width 5, "aa bb cc" keeps "aa bb" (5) and breaks
            // before "cc" (8): two lines. The pos > start test stops a too-wide word at the start
            // of a line from opening yet another line.
            if (end > start && w(para.substr(start, end - start)) > width && pos > start) {
                ++lines;
                start = pos;
            }
            pos = end + 1;
        }
        if (nl == std::string_view::npos) break;
        from = nl + 1;
    }
    return lines;
}

int MeasureResultItem(std::string_view line, int listWidth, const TResultTextWidth& measure,
                      int lineHeight) {
    const int width = std::max(1, listWidth - 24 - 22);
    // With a line height of 13, a one-line tagged item is 16 + 6 = 22 high and a plain one 13 + 6
    // = 19.
    const int text = WrappedLineCount(ResultBody(line), width, measure) * lineHeight;
    // A tagged line's icon is 16 pixels high; the list's plain lines have none.
    return std::max(ResultTagOf(line) == TResultTag::Plain ? 0 : 16, text) + 6;
}

bool SaveResultListAs(const TResultList& list, const std::string& dataFile, std::string& folder,
                      const TResultSaveHooks& hooks) {
    const std::string offered = DefaultResultFileName(dataFile, folder, "txt");
    const std::string path = hooks.Dialog ? hooks.Dialog(offered) : offered;
    if (path.empty()) return false;
    const std::size_t slash = path.find_last_of('/');
    // Set before the write, so the next offer starts in the chosen folder even when this write
    // fails. The slash stays on the end.
    if (slash != std::string::npos) folder = path.substr(0, slash + 1);
    if (list.SaveToFile(path)) return true;
    if (hooks.Error) hooks.Error("Не удалось записать файл \"" + path + "\".");
    return false;
}

}  // namespace vx
