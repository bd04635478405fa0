#include "analyses/common/ResultList.h"

#include <array>
#include <utility>

#include "platform/Files.h"

namespace vx {

namespace {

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
    std::string name = dataFile.substr(dataFile.find_last_of("/\\") + 1);
    if (name.empty()) name = "Безымянный";
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    name += '.';
    name += extension;
    return IncludePath(folder, name);
}

}  // namespace vx
