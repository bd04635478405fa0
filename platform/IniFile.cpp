/*
 * Keeps a settings file in memory as ordered sections of ordered lines, and writes it back as
 * cp1251 text. Loading turns the bytes into UTF-8 and splits them into preamble, sections, keys
 * and lines kept as they stand; readers and writers then work on that model, and only UpdateFile
 * touches the disk again. Lookups ignore case through two levels of index, from upper-cased names
 * to positions, so whatever removes an element must rebuild the index that counts it. The typed
 * readers and writers all go through the stored text.
 */
#include "platform/IniFile.h"

#include "platform/Cp1251.h"
#include "platform/Files.h"
#include "platform/IniFloat.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace vx {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    // The cast matters where char is signed: bytes of non-ASCII letters would be negative and
    // count as blanks. Control characters and tabs do count.
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Integer texts as the settings have always been written: leading blanks, a sign,
// decimal digits or hexadecimal after "$", "x" or "0x". Hexadecimal covers the
// full 32 bits ("$FFFFFFFF" is -1); decimal must fit a 32-bit integer.
std::optional<int> ParseInteger(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A lone sign or prefix is no number.
    if (i >= s.size()) return std::nullopt;
    std::uint64_t v = 0;
    for (; i < s.size(); ++i) {
        const int d = hex ? HexDigit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
        if (d < 0) return std::nullopt;
        v = v * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
        // Checked after each digit, so v is below 2^32 before every multiplication and cannot
        // overflow 64 bits however long the text is.
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    if (hex) {
        std::uint32_t u = static_cast<std::uint32_t>(v);
        // The sign is applied to the 32-bit pattern and wraps: "-$1" gives FFFFFFFF, which is -1.
        if (neg) u = 0u - u;
        return static_cast<int>(static_cast<std::int32_t>(u));
    }
    if (neg) {
        // Negative decimals reach one further than positive ones: -2147483648 is accepted,
        // 2147483648 is not.
        if (v > 0x80000000ull) return std::nullopt;
        return static_cast<int>(-static_cast<std::int64_t>(v));
    }
    if (v > 0x7FFFFFFFull) return std::nullopt;
    return static_cast<int>(v);
}

// A line break inside a name or value would start a new line in the file.
void AppendLine(std::string& out, std::string_view line) {
    std::string text(line);
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    out += Utf8ToCp1251(text);
    out += "\r\n";
}

}  // namespace

// Needed after an entry is removed, because the stored positions behind it are then off by one.
// Comment lines hold a position but get no index entry.
void IniFile::Section::Reindex() {
    keys.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].isKey) keys.emplace(Utf8UpperCase(entries[i].name), i);
    }
}

IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)) {
    // Without a file name the object lives in memory only, and UpdateFile returns false.
    if (fileName_.empty()) return;
    std::string bytes;
    if (ReadWholeFile(fileName_, bytes)) {
        LoadFromText(bytes);
        return;
    }
    struct stat st;
    // Tells a missing file from one that exists but could not be read. The first may be created
    // later; the second blocks UpdateFile, so settings that were never loaded are not replaced by
    // an empty set. lstat also finds a link whose target is gone.
    loadFailed_ = ::lstat(fileName_.c_str(), &st) == 0;
}

bool IniFile::UpdateFile() const {
    if (fileName_.empty() || loadFailed_) return false;
    return WriteFileAtomic(fileName_, SaveToText());
}

// Replaces the whole content. Text that starts with the UTF-8 mark is read as UTF-8, all other
// text as cp1251.
void IniFile::LoadFromText(std::string_view fileBytes) {
    Clear();
    std::string text;
    if (fileBytes.starts_with(kUtf8Mark))
        text = Utf8Sanitize(fileBytes.substr(3));
    else
        text = Cp1251ToUtf8(fileBytes);

    Section* current = nullptr;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = Trim(std::string_view(text).substr(pos, end - pos));
        pos = end;
        // Takes "\r\n" as one line end, and a lone '\r' or '\n' as well.
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;

        if (line.empty()) continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            // A section that appears twice continues the first one.
            current = &AddSection(Trim(line.substr(1, line.size() - 2)));
            continue;
        }
        // Lines before the first section belong to none; they are kept apart so that saving can
        // put them back at the top.
        if (current == nullptr) {
            preamble_.emplace_back(line);
            continue;
        }
        const std::size_t eq = line.find('=');
        // Comments and lines without '=' are stored whole in the name field with isKey false, so
        // they keep their place among the keys when saved.
        if (line.front() == ';' || eq == std::string_view::npos) {
            current->entries.push_back({std::string(line), {}, false});
            continue;
        }
        // Split at the first '=' only: "a=b=c" is key "a" with value "b=c".
        Entry e{std::string(Trim(line.substr(0, eq))), std::string(Trim(line.substr(eq + 1))),
                true};
        // The index is filled before the push, while size() is still the position the entry will
        // get. A key already indexed keeps its first position; the later line stays in the list
        // and is saved.
        current->keys.emplace(Utf8UpperCase(e.name), current->entries.size());
        current->entries.push_back(std::move(e));
    }
}

// Writes cp1251 whatever encoding was loaded, with a blank line after each section. The preamble
// must come first, since after a header its lines would be read as part of that section.
std::string IniFile::SaveToText() const {
    std::string out;
    for (const std::string& line : preamble_) AppendLine(out, line);
    for (const Section& s : sections_) {
        AppendLine(out, "[" + s.name + "]");
        for (const Entry& e : s.entries) {
            if (e.isKey)
                AppendLine(out, e.name + "=" + e.value);
            else
                AppendLine(out, e.name);
        }
        out += "\r\n";
    }
    // A first line that begins with the letters "ï»¿" would come back as a UTF-8 byte-order
    // mark and turn every other letter into '?'. A blank line before it keeps the file
    // cp1251; blank lines are dropped on reading.
    if (out.starts_with(kUtf8Mark)) out.insert(0, "\r\n");
    return out;
}

const IniFile::Section* IniFile::FindSection(std::string_view name) const {
    auto it = sectionIndex_.find(Utf8UpperCase(name));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

// Finds the section or appends it; an existing one keeps its spelling. Do not hold the returned
// reference across another call that adds or erases a section.
IniFile::Section& IniFile::AddSection(std::string_view name) {
    std::string folded = Utf8UpperCase(name);
    auto it = sectionIndex_.find(folded);
    if (it != sectionIndex_.end()) return sections_[it->second];
    sectionIndex_.emplace(std::move(folded), sections_.size());
    sections_.push_back(Section{std::string(name), {}, {}});
    return sections_.back();
}

const IniFile::Entry* IniFile::FindKey(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (s == nullptr) return nullptr;
    auto it = s->keys.find(Utf8UpperCase(key));
    return it == s->keys.end() ? nullptr : &s->entries[it->second];
}

void IniFile::ReindexSections() {
    sectionIndex_.clear();
    for (std::size_t i = 0; i < sections_.size(); ++i)
        sectionIndex_.emplace(Utf8UpperCase(sections_[i].name), i);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view def) const {
    const Entry* e = FindKey(section, key);
    return e != nullptr ? e->value : std::string(def);
}

// Creates the section when needed. An existing key is changed in its place and a new one goes to
// the end. Blanks around a value stay in memory but are trimmed when the saved file is read again.
void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    Section& s = AddSection(section);
    std::string folded = Utf8UpperCase(key);
    auto it = s.keys.find(folded);
    if (it != s.keys.end()) {
        // The key takes the spelling of this write, as a rewritten line would.
        s.entries[it->second] = Entry{std::string(key), std::string(value), true};
        return;
    }
    s.keys.emplace(std::move(folded), s.entries.size());
    s.entries.push_back(Entry{std::string(key), std::string(value), true});
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
    const Entry* e = FindKey(section, key);
    if (e == nullptr) return def;
    // A value that is there but is no valid integer gives the default, just like a missing key.
    return ParseInteger(e->value).value_or(def);
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    // Goes by number, so "2" is true, while a word such as "yes" does not parse and gives the
    // default.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
    const Entry* e = FindKey(section, key);
    if (e == nullptr) return def;
    bool ok = false;
    const double v = IniStrToFloat(e->value, ok);
    return ok ? v : def;
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    WriteString(section, key, IniFloatToStr(value));
}

bool IniFile::SectionExists(std::string_view section) const {
    const Section* s = FindSection(section);
    // A section holding only comments counts as absent here, though ReadSections still lists it.
    return s != nullptr && !s->keys.empty();
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindKey(section, key) != nullptr;
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> out;
    if (const Section* s = FindSection(section)) {
        for (const Entry& e : s->entries) {
            if (e.isKey) out.push_back(e.name);
        }
    }
    return out;
}

std::vector<std::string> IniFile::ReadSections() const {
    std::vector<std::string> out;
    out.reserve(sections_.size());
    for (const Section& s : sections_) out.push_back(s.name);
    return out;
}

std::vector<std::string> IniFile::ReadSectionValues(std::string_view section) const {
    std::vector<std::string> out;
    if (const Section* s = FindSection(section)) {
        for (const Entry& e : s->entries) {
            if (e.isKey) out.push_back(e.name + "=" + e.value);
        }
    }
    return out;
}

void IniFile::EraseSection(std::string_view section) {
    auto it = sectionIndex_.find(Utf8UpperCase(section));
    if (it == sectionIndex_.end()) return;
    // The comment lines of the section go with it, and the sections behind it move up, hence the
    // new index.
    sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(it->second));
    ReindexSections();
}

// Removes the one line the index points to. If the section holds another line with the same key,
// Reindex makes that one the value found from then on.
void IniFile::DeleteKey(std::string_view section, std::string_view key) {
    auto sit = sectionIndex_.find(Utf8UpperCase(section));
    if (sit == sectionIndex_.end()) return;
    Section& s = sections_[sit->second];
    auto kit = s.keys.find(Utf8UpperCase(key));
    if (kit == s.keys.end()) return;
    s.entries.erase(s.entries.begin() + static_cast<std::ptrdiff_t>(kit->second));
    s.Reindex();
}

void IniFile::Clear() {
    preamble_.clear();
    sections_.clear();
    sectionIndex_.clear();
}

void WriteSetToIni(IniFile& ini, std::string_view section, std::string_view name,
                   std::span<const std::string_view> elements, std::uint64_t set) {
    // The set has 64 bits and a shift by 64 or more is undefined, so further elements are left
    // out.
    const std::size_t n = std::min<std::size_t>(elements.size(), 64);
    for (std::size_t i = 0; i < n; ++i) {
        std::string key(name);
        key += '.';
        key += elements[i];
        // Element i is bit i: set 5 with the elements a, b, c writes 1, 0 and 1.
        ini.WriteBool(section, key, (set >> i) & 1u);
    }
}

void ReadSetFromIni(const IniFile& ini, std::string_view section, std::string_view name,
                    std::span<const std::string_view> elements, std::uint64_t& set) {
    const std::size_t n = std::min<std::size_t>(elements.size(), 64);
    std::uint64_t result = set;
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
        std::string key(name);
        key += '.';
        key += elements[i];
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (!ini.ValueExists(section, key)) {
            // Once one key of the set is present, a missing one means the element is off. With set
            // 7, three elements and only the second stored as 1, the result is 2.
            result &= ~bit;
            continue;
        }
        any = true;
        // A stored value that is no integer counts as off. Bits beyond the element list keep what
        // the caller passed in.
        if (ini.ReadBool(section, key, false))
            result |= bit;
        else
            result &= ~bit;
    }
    // With no key stored at all, the caller's set stays as its default.
    if (any) set = result;
}

}  // namespace vx
