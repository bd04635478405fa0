/*
 * Parses key-file text into groups of lines, lets single values be looked up or changed, and
 * writes the lines back in order. Lines that are not keys are carried through as text. Values are
 * held in their escaped form: String and SetString convert at the edge, while RawValue and
 * SetRawValue pass them as they are. The Exec functions are a separate layer above this, working
 * on a value whose key-file escapes have already been resolved.
 */
#include "platform/KeyFile.h"

#include "platform/Files.h"

namespace vx {
namespace {

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Characters that force quotes around an Exec argument.
bool IsReservedInExec(char c) {
    switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '"':
        case '\'':
        case '\\':
        case '>':
        case '<':
        case '~':
        case '|':
        case '&':
        case ';':
        case '$':
        case '*':
        case '?':
        case '#':
        case '(':
        case ')':
        case '`':
            return true;
        default:
            return false;
    }
}

}  // namespace

// Replaces any earlier contents. current points into groups_, which may reallocate when a group is
// added; this holds because current is reassigned from AddGroup at that same moment.
void TKeyFile::LoadFromText(std::string_view text) {
    preamble_.clear();
    groups_.clear();
    Group* current = nullptr;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Drops the CR of a CRLF file, which is therefore written back with LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        const std::string_view trimmed = TrimBlanks(line);
        if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
            // A repeated header continues the first group of that name, so saving merges the two.
            // Blanks inside the brackets stay part of the name.
            current = &AddGroup(trimmed.substr(1, trimmed.size() - 2));
            continue;
        }
        if (current == nullptr) {
            // Even a "Key=Value" line lands here before the first header, and lookups do not see
            // it.
            preamble_.emplace_back(line);
            continue;
        }
        const std::size_t eq = line.find('=');
        if (trimmed.empty() || trimmed.front() == '#' || eq == std::string_view::npos) {
            current->lines.push_back({std::string(line), {}, false});
            continue;
        }
        // Splits at the first '=', so later ones belong to the value: "A = b=c" gives key "A" and
        // value "b=c", and is saved as "A=b=c".
        current->lines.push_back({std::string(TrimBlanks(line.substr(0, eq))),
                                  std::string(TrimBlanks(line.substr(eq + 1))), true});
    }
}

std::string TKeyFile::SaveToText() const {
    std::string out;
    for (const std::string& line : preamble_) out += line + "\n";
    for (const Group& g : groups_) {
        out += "[" + g.name + "]\n";
        for (const Line& l : g.lines)
            out += l.isKey ? l.text + "=" + l.value + "\n" : l.text + "\n";
    }
    return out;
}

bool TKeyFile::LoadFromFile(const std::string& path) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes, std::size_t{4} << 20)) {
        // Loading empty text clears the preamble and groups left from an earlier load.
        LoadFromText({});
        return false;
    }
    LoadFromText(bytes);
    return true;
}

bool TKeyFile::HasGroup(std::string_view group) const {
    for (const Group& g : groups_)
        if (g.name == group) return true;
    return false;
}

// The first of several equal keys wins. The pointer leads into the group's lines, so it is good
// only until they are changed.
const TKeyFile::Line* TKeyFile::Find(std::string_view group, std::string_view key) const {
    for (const Group& g : groups_) {
        if (g.name != group) continue;
        for (const Line& l : g.lines)
            if (l.isKey && l.text == key) return &l;
    }
    return nullptr;
}

// Returns the existing group or appends an empty one; this keeps group names unique. Adding
// another group may invalidate the returned reference.
TKeyFile::Group& TKeyFile::AddGroup(std::string_view group) {
    for (Group& g : groups_)
        if (g.name == group) return g;
    groups_.push_back(Group{std::string(group), {}});
    return groups_.back();
}

std::optional<std::string> TKeyFile::RawValue(std::string_view group, std::string_view key) const {
    const Line* l = Find(group, key);
    if (l == nullptr) return std::nullopt;
    return l->value;
}

// Creates the group when needed and changes the first matching key, the one Find returns. The
// value must already be escaped, because a raw line break would start a new line in the saved
// text.
void TKeyFile::SetRawValue(std::string_view group, std::string_view key, std::string_view value) {
    Group& g = AddGroup(group);
    for (Line& l : g.lines) {
        if (l.isKey && l.text == key) {
            l.value = std::string(value);
            return;
        }
    }
    // A new key goes after the group's last key, before trailing blank lines and comments
    // that introduce the next group.
    std::size_t at = g.lines.size();
    while (at > 0 && !g.lines[at - 1].isKey) --at;
    // Without any key in the group, the new one goes to the end, after the comments already there.
    if (at == 0) at = g.lines.size();
    g.lines.insert(g.lines.begin() + static_cast<std::ptrdiff_t>(at),
                   Line{std::string(key), std::string(value), true});
}

std::optional<std::string> TKeyFile::String(std::string_view group, std::string_view key) const {
    const Line* l = Find(group, key);
    if (l == nullptr) return std::nullopt;
    return UnescapeKeyFileString(l->value);
}

void TKeyFile::SetString(std::string_view group, std::string_view key, std::string_view value) {
    SetRawValue(group, key, EscapeKeyFileString(value));
}

std::string EscapeKeyFileString(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            // Readers trim the value, so a leading blank must be spelled out.
            case ' ':
                // Only the first blank needs this; " a b" becomes "\sa b".
                out += i == 0 ? "\\s" : " ";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Works in one pass from left to right and consumes each pair whole, so an escaped backslash
// followed by 'n' gives a backslash and an 'n', not a line break.
std::string UnescapeKeyFileString(std::string_view raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // A lone backslash at the end has nothing to escape and is kept.
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            out += raw[i];
            continue;
        }
        switch (raw[++i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                // Unknown pairs keep their backslash, so "a\;b" comes back unchanged.
                out += '\\';
                out += raw[i];
        }
    }
    return out;
}

std::string QuoteExecArgument(std::string_view arg) {
    // An empty argument needs its quotes, or it would vanish when the line is split.
    bool quote = arg.empty();
    for (char c : arg) quote = quote || IsReservedInExec(c);
    std::string out;
    if (quote) out += '"';
    for (char c : arg) {
        // Inside quotes these four still need a backslash: a b$c becomes "a b\$c" with the quotes
        // included.
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        out += c;
        // Done with or without quotes, as '%' alone does not force them: 50% becomes 50%%.
        if (c == '%') out += '%';
    }
    if (quote) out += '"';
    return out;
}

// Blank input gives an empty list, not nullopt.
std::optional<std::vector<std::string>> SplitExecLine(std::string_view exec) {
    std::vector<std::string> args;
    std::size_t i = 0;
    while (true) {
        while (i < exec.size() && (exec[i] == ' ' || exec[i] == '\t')) ++i;
        if (i >= exec.size()) break;
        std::string arg;
        bool quoted = false;
        while (i < exec.size() && (quoted || (exec[i] != ' ' && exec[i] != '\t'))) {
            const char c = exec[i++];
            if (c == '"') {
                // Quotes only toggle the state and do not end the argument, so a"b c"d yields the
                // single argument ab cd.
                quoted = !quoted;
            } else if (quoted && c == '\\' && i < exec.size()) {
                // Takes the next character literally, so an escaped quote does not close the
                // argument. Outside quotes a backslash is ordinary text.
                arg += exec[i++];
            } else if (c == '%' && i < exec.size() && exec[i] == '%') {
                arg += '%';
                ++i;
            } else {
                arg += c;
            }
        }
        if (quoted) return std::nullopt;
        // Reached for "" too, which yields an empty argument.
        args.push_back(std::move(arg));
    }
    return args;
}

}  // namespace vx
