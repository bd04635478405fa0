// Files in the desktop's key-file form: desktop entries and mimeapps.list. "[Group]"
// headers and "Key=Value" lines in UTF-8 with LF line ends; group and key names are
// matched exactly (letter case counts). Comments, blank lines and lines that are not keys
// stay where they stand, so a file the user or another program wrote keeps its content.
//
// Also the quoting rules of a desktop entry's Exec line, which is how a command line is
// written on this system where the registry kept a command string.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

class TKeyFile {
public:
    void LoadFromText(std::string_view text);
    std::string SaveToText() const;
    // False (and the contents left empty) when the file is missing or unreadable.
    bool LoadFromFile(const std::string& path);

    bool HasGroup(std::string_view group) const;
    // The value as it stands in the file (escapes kept); nullopt when the key is missing.
    std::optional<std::string> RawValue(std::string_view group, std::string_view key) const;
    void SetRawValue(std::string_view group, std::string_view key, std::string_view value);
    // A string value with the escapes \s \n \t \r \\ resolved / applied.
    std::optional<std::string> String(std::string_view group, std::string_view key) const;
    void SetString(std::string_view group, std::string_view key, std::string_view value);

private:
    struct Line {
        std::string text;  // key name, or the whole line when it is not a key
        std::string value;
        bool isKey = false;
    };
    struct Group {
        std::string name;
        std::vector<Line> lines;
    };
    const Line* Find(std::string_view group, std::string_view key) const;
    Group& AddGroup(std::string_view group);

    std::vector<std::string> preamble_;  // lines before the first group
    std::vector<Group> groups_;
};

std::string EscapeKeyFileString(std::string_view value);
std::string UnescapeKeyFileString(std::string_view raw);

// One argument of an Exec line. Quoted only when it needs to be (a blank, a quote or
// another character the Exec rules reserve): many openers split the line at blanks and
// take quotes literally, so a plain path stays plain. Literal '%' is doubled.
std::string QuoteExecArgument(std::string_view arg);
// The arguments of an Exec line with quotes and escapes removed and "%%" read as "%";
// field codes such as "%f" are kept as they stand. nullopt when a quote does not close.
std::optional<std::vector<std::string>> SplitExecLine(std::string_view exec);

}  // namespace vx
