// In-memory ini store, the settings format of the program and its workspaces.
// The whole file is read at creation and written back whole by UpdateFile.
//  - Section and key names are matched without regard to letter case (Cyrillic
//    included). A section keeps the spelling it was first read or written with,
//    a key takes the spelling of its latest write.
//  - Sections and keys keep the order in which they were first read or written.
//  - On disk: Windows-1251 with CRLF line ends. CRLF, LF and CR are all read; a file
//    that starts with a UTF-8 byte-order mark is read as UTF-8 (and written back
//    as Windows-1251; a first line whose bytes would look like that mark is written
//    after a blank line).
//  - Reading trims blanks around key names and values; the value is everything
//    after the first '='. Blank lines are dropped. Comment lines (';'), other
//    lines without '=' and whatever stands before the first section stay where
//    they are but are not keys. A section that appears twice continues the first.
//  - Values are stored as given; line breaks inside a value are written as blanks
//    so that a value can never break the file's structure.
//  - A value that does not parse as the type asked for reads as the default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vx {

class IniFile {
public:
    // A store without a file (snapshots, tests).
    IniFile() = default;
    // A store over the file; the file is read now when it exists, a missing file
    // gives an empty store.
    explicit IniFile(std::string fileName);

    const std::string& FileName() const { return fileName_; }
    // True when the file exists but could not be read. Such a store refuses to
    // write the file, so that the settings in it are not lost.
    bool LoadFailed() const { return loadFailed_; }

    // Writes the whole store to its file (temporary file and rename). False without
    // a file name, after a failed load, or when the write fails; then the old file
    // is left as it was.
    bool UpdateFile() const;

    // Replaces the contents by the bytes of a file.
    void LoadFromText(std::string_view fileBytes);
    // The bytes UpdateFile writes.
    std::string SaveToText() const;

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    // Decimal, or hexadecimal with "$" or "0x" ("$FFFFFFFF" reads as -1); 32-bit.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    void WriteInteger(std::string_view section, std::string_view key, int value);
    // Any nonzero integer is true.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    // Written as "1" or "0".
    void WriteBool(std::string_view section, std::string_view key, bool value);
    // Float texts of IniFloat ("0,25"); '.' is read as well.
    double ReadFloat(std::string_view section, std::string_view key, double def) const;
    void WriteFloat(std::string_view section, std::string_view key, double value);

    // True when the section holds at least one key.
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    // Key names of the section, in order.
    std::vector<std::string> ReadSection(std::string_view section) const;
    // Names of all sections, in order (also those without keys).
    std::vector<std::string> ReadSections() const;
    // "key=value" for every key of the section, in order.
    std::vector<std::string> ReadSectionValues(std::string_view section) const;

    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);
    void Clear();

private:
    struct Entry {
        std::string name;  // key name, or the whole line when isKey is false
        std::string value;
        bool isKey = true;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
        std::unordered_map<std::string, std::size_t> keys;  // upper-cased name -> first entry
        void Reindex();
    };

    const Section* FindSection(std::string_view name) const;
    Section& AddSection(std::string_view name);
    const Entry* FindKey(std::string_view section, std::string_view key) const;
    void ReindexSections();

    std::string fileName_;
    bool loadFailed_ = false;
    std::vector<std::string> preamble_;  // lines before the first section
    std::vector<Section> sections_;
    std::unordered_map<std::string, std::size_t> sectionIndex_;  // upper-cased name -> index
};

// A set kept as one boolean key per element: name + "." + element name, "1" when
// the element is in the set. Element i of the list is bit i of the mask (at most 64).
void WriteSetToIni(IniFile& ini, std::string_view section, std::string_view name,
                   std::span<const std::string_view> elements, std::uint64_t set);
// Puts in the set every element whose key exists and reads true and takes out the
// others; when none of the element keys exists the set keeps its value.
void ReadSetFromIni(const IniFile& ini, std::string_view section, std::string_view name,
                    std::span<const std::string_view> elements, std::uint64_t& set);

}  // namespace vx
