/*
 * Turns the in-memory sensor, logic-channel and option lists into byte streams and back. Writers
 * put each count ahead of the entries it covers, so a reader can weigh it against the bytes left
 * before it allocates; both sides have to keep the same field order. The file forms are thin:
 * saving and exporting hand a writer the sink made by SaveStreamed, while loading reads the file
 * into a string and parses that. Readers empty their list first and again on failure, so a caller
 * never gets half a list.
 */
#include "catalogue/CatalogueFiles.h"

#include <cstring>

#include "platform/Files.h"

namespace vx {
namespace {

// The smallest entry: a count or record length, a picture length and (options) a string
// length. A count is believed only when the bytes left can hold that many entries.
constexpr std::size_t kMinEntryBytes = 12;

// Consulted only when a list turns out to have entries: a version byte of 7 with no sensors in any
// category still loads, while a single sensor makes the load fail.
bool KnownVersion(std::uint8_t v) {
    return v == 1 || v == 2;
}

// The count is a parameter rather than c.Sensors.size() because an export may write fewer sensors
// than the category holds. It goes before the record, where ReadSensorCatalogue looks for it.
bool WriteCategoryHead(TBlockSink& sink, const TCategoryData& c, std::size_t sensors) {
    std::uint8_t buf[kCategoryDataSize];
    EncodeCategory(c, buf);
    return WriteU32(sink, static_cast<std::uint32_t>(sensors)) &&
           WriteDataBlock(sink, buf, sizeof buf) && WritePictureBlock(sink, c.Picture);
}

bool WriteSensor(TBlockSink& sink, const TSensorData& s) {
    std::uint8_t buf[kSensorDataSize];
    EncodeSensor(s, buf);
    return WriteDataBlock(sink, buf, sizeof buf) && WritePictureBlock(sink, s.Picture);
}

bool WriteSlogic(TBlockSink& sink, const TSlogicData& s) {
    std::uint8_t buf[kSlogicDataSize];
    EncodeSlogic(s, buf);
    return WriteDataBlock(sink, buf, sizeof buf) && WritePictureBlock(sink, s.Picture);
}

bool WriteOptionCategoryHead(TBlockSink& sink, const TCtgrOptnData& c, std::size_t options) {
    std::uint8_t buf[kCtgrOptnDataSize];
    EncodeCtgrOptn(c, buf);
    return WriteU32(sink, static_cast<std::uint32_t>(options)) &&
           WriteDataBlock(sink, buf, sizeof buf) && WritePictureBlock(sink, c.Picture);
}

// The settings file name is a third block after record and picture, which is why an option needs
// at least 12 bytes where a sensor needs 8.
bool WriteOption(TBlockSink& sink, const TOptionData& o) {
    std::uint8_t buf[kOptionDataSize];
    EncodeOption(o, buf);
    return WriteDataBlock(sink, buf, sizeof buf) && WritePictureBlock(sink, o.Picture) &&
           WriteStringBlock(sink, o.SettingsFile);
}

// A null checks means nothing is selected and gives 0; the && then keeps IsChecked from being
// reached.
std::size_t CountChecked(const std::vector<bool>* checks, std::size_t n) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) count += checks && IsChecked(*checks, i);
    return count;
}

// The selection may have fewer rows than there are categories. Null for a missing row makes
// CountChecked return 0, and the export leaves that category out.
const std::vector<bool>* Row(const std::vector<std::vector<bool>>& checks, std::size_t c) {
    return c < checks.size() ? &checks[c] : nullptr;
}

// Reads the whole file into bytes; false when it cannot be read.
bool ReadFile(const std::string& fileName, std::string& bytes) {
    return ReadWholeFile(fileName, bytes);
}

// A view, not a copy: the string must stay alive and unchanged while the span is in use.
std::span<const std::uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Writes the file as `write` fills a sink, piece by piece; a failed write changes nothing.
template <class F>
bool SaveStreamed(const std::string& fileName, F&& write) {
    // Flush runs only after the writer has succeeded, and its result counts too, so a save whose
    // last bytes cannot be written is reported as failed.
    return WriteFileAtomicWith(fileName, [&](const TFileAppend& append) {
        TAppendSink sink(append);
        return write(static_cast<TBlockSink&>(sink)) && sink.Flush();
    });
}

}  // namespace

bool WriteSensorCatalogue(TBlockSink& sink, const TCategorys& categories) {
    if (categories.size() > kMaxCategories) return false;
    if (!WriteU8(sink, kCatalogueVersion) ||
        !WriteU32(sink, static_cast<std::uint32_t>(categories.size())))
        return false;
    for (const TCategoryData& c : categories) {
        // This limit is tested category by category, so earlier categories may already be in the
        // sink when false comes back. A caller of the stream form has to discard what was written.
        if (c.Sensors.size() > kMaxSensors || !WriteCategoryHead(sink, c, c.Sensors.size()))
            return false;
        for (const TSensorData& s : c.Sensors) {
            if (!WriteSensor(sink, s)) return false;
        }
    }
    return true;
}

bool WriteOptionCatalogue(TBlockSink& sink, const TCtgrOptns& categories,
                          const std::string& defaultFile) {
    if (!WriteU8(sink, kCatalogueVersion) ||
        !WriteU32(sink, static_cast<std::uint32_t>(categories.size())))
        return false;
    for (const TCtgrOptnData& c : categories) {
        if (!WriteOptionCategoryHead(sink, c, c.Options.size())) return false;
        for (const TOptionData& o : c.Options) {
            if (!WriteOption(sink, o)) return false;
        }
    }
    return WriteStringBlock(sink, defaultFile);
}

bool ReadSensorCatalogue(TBlockSource& source, TCategorys& categories, std::uint8_t& version) {
    categories.clear();
    // Every error exit goes through here, so categories decoded before the error are dropped as
    // well.
    auto fail = [&] {
        categories.clear();
        return false;
    };
    std::uint8_t v = 0;
    std::uint32_t count = 0;
    if (!ReadU8(source, v)) return fail();
    // Handed out before the remaining checks, so the caller can see the version even when the rest
    // is rejected.
    version = v;
    // Tested before reserve, so that a damaged count cannot ask for a huge allocation. With 100
    // bytes left at most 100 / 12 = 8 categories are believed, and a count of 9 fails.
    if (!ReadU32(source, count) || count > kMaxCategories ||
        count > source.Remaining() / kMinEntryBytes)
        return fail();
    categories.reserve(count);
    // Shared by category and sensor records, so kCategoryDataSize and kSensorDataSizeV1 must not
    // exceed kSensorDataSize.
    std::uint8_t buf[kSensorDataSize];
    for (std::uint32_t c = 0; c < count; ++c) {
        std::uint32_t sensors = 0;
        if (!ReadU32(source, sensors) || sensors > kMaxSensors) return fail();
        TCategoryData& cat = categories.emplace_back();
        if (!ReadDataBlock(source, buf, kCategoryDataSize)) return fail();
        DecodeCategory(buf, cat);
        if (!ReadPictureBlock(source, cat.Picture)) return fail();
        // An empty category ends here, before the version test, because only the size of the
        // sensor records depends on the version.
        if (sensors == 0) continue;
        // A sensor carries no count of its own, only a record length and a picture length, hence
        // 12 - 4 = 8 bytes at least. With 80 bytes left, 10 sensors pass and 11 fail before the
        // resize.
        if (!KnownVersion(v) || sensors > source.Remaining() / (kMinEntryBytes - 4)) return fail();
        const std::size_t size = v == 1 ? kSensorDataSizeV1 : kSensorDataSize;
        cat.Sensors.resize(sensors);
        for (TSensorData& s : cat.Sensors) {
            // DecodeSensor gets the whole buffer even when the shorter version 1 size was read.
            // Clearing it each time makes the unread tail zero instead of leftovers from the
            // record before.
            std::memset(buf, 0, sizeof buf);
            if (!ReadDataBlock(source, buf, size)) return fail();
            DecodeSensor(buf, s);
            if (!ReadPictureBlock(source, s.Picture)) return fail();
        }
    }
    return true;
}

bool ReadSlogicList(TBlockSource& source, TSlogics& list, std::uint8_t& version) {
    list.clear();
    auto fail = [&] {
        list.clear();
        return false;
    };
    std::uint8_t v = 0;
    std::uint32_t count = 0;
    if (!ReadU8(source, v)) return fail();
    version = v;
    if (!ReadU32(source, count) || count > kMaxSlogics) return fail();
    // An empty list is accepted whatever the version byte says, since there is no record whose
    // size would have to be known.
    if (count == 0) return true;
    if (!KnownVersion(v) || count > source.Remaining() / (kMinEntryBytes - 4)) return fail();
    const std::size_t size = v == 1 ? kSlogicDataSizeV1 : kSlogicDataSize;
    list.resize(count);
    std::uint8_t buf[kSlogicDataSize];
    for (TSlogicData& s : list) {
        std::memset(buf, 0, sizeof buf);
        if (!ReadDataBlock(source, buf, size)) return fail();
        DecodeSlogic(buf, s);
        if (!ReadPictureBlock(source, s.Picture)) return fail();
    }
    // Bytes after the last entry are not looked at, so the list can be followed by other data in
    // the same source.
    return true;
}

bool ReadOptionCatalogue(TBlockSource& source, TCtgrOptns& categories, std::string& defaultFile,
                         std::uint8_t& version) {
    categories.clear();
    auto fail = [&] {
        categories.clear();
        return false;
    };
    std::uint8_t v = 0;
    std::uint32_t count = 0;
    if (!ReadU8(source, v)) return fail();
    version = v;
    // Options have no fixed maximum here; the bytes left are the only bound on this count and on
    // the option count of each category.
    if (!ReadU32(source, count) || count > source.Remaining() / kMinEntryBytes) return fail();
    categories.reserve(count);
    std::uint8_t buf[kOptionDataSize];
    for (std::uint32_t c = 0; c < count; ++c) {
        std::uint32_t options = 0;
        if (!ReadU32(source, options)) return fail();
        TCtgrOptnData& cat = categories.emplace_back();
        if (!ReadDataBlock(source, buf, kCtgrOptnDataSize)) return fail();
        DecodeCtgrOptn(buf, cat);
        if (!ReadPictureBlock(source, cat.Picture)) return fail();
        if (options == 0) continue;
        // The full 12 bytes apply to an option, for its record, picture and string lengths: 120
        // bytes left allow at most 10 options.
        if (!KnownVersion(v) || options > source.Remaining() / kMinEntryBytes) return fail();
        const std::size_t size = v == 1 ? kOptionDataSizeV1 : kOptionDataSize;
        cat.Options.resize(options);
        for (TOptionData& o : cat.Options) {
            std::memset(buf, 0, sizeof buf);
            if (!ReadDataBlock(source, buf, size)) return fail();
            DecodeOption(buf, o);
            if (!ReadPictureBlock(source, o.Picture) || !ReadStringBlock(source, o.SettingsFile))
                return fail();
        }
    }
    // The default name is part of the format: without a readable block here the load fails, even
    // though all categories were decoded.
    if (!ReadStringBlock(source, defaultFile)) return fail();
    return true;
}

bool ExportSensors(TBlockSink& sink, const TCategorys& categories, const TSensorCheck& checks) {
    std::size_t used = 0;
    // A first pass, because the number of categories precedes them in the stream. The comparison
    // adds 1 or 0 per category: with 2, 0 and 1 sensors selected, used becomes 2.
    for (std::size_t c = 0; c < categories.size(); ++c)
        used += CountChecked(Row(checks, c), categories[c].Sensors.size()) > 0;
    if (used > kMaxCategories) return false;
    if (!WriteU8(sink, kCatalogueVersion) || !WriteU32(sink, static_cast<std::uint32_t>(used)))
        return false;
    for (std::size_t c = 0; c < categories.size(); ++c) {
        const TCategoryData& cat = categories[c];
        // Has to count exactly as the first pass did, and exactly what the loop below writes;
        // otherwise the counts in the stream would not match its entries.
        const std::size_t n = CountChecked(Row(checks, c), cat.Sensors.size());
        if (n == 0) continue;
        if (n > kMaxSensors || !WriteCategoryHead(sink, cat, n)) return false;
        for (std::size_t s = 0; s < cat.Sensors.size(); ++s) {
            if (IsChecked(checks, c, s) && !WriteSensor(sink, cat.Sensors[s])) return false;
        }
    }
    return true;
}

bool ExportSlogics(TBlockSink& sink, const TSlogics& list, const TSlogicCheck& checks) {
    // With nothing selected the result is a version byte and a count of 0, which ReadSlogicList
    // accepts as an empty list.
    const std::size_t n = CountChecked(&checks, list.size());
    if (n > kMaxSlogics) return false;
    if (!WriteU8(sink, kCatalogueVersion) || !WriteU32(sink, static_cast<std::uint32_t>(n)))
        return false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (IsChecked(checks, i) && !WriteSlogic(sink, list[i])) return false;
    }
    return true;
}

bool ExportOptions(TBlockSink& sink, const TCtgrOptns& categories, const TOptionCheck& checks) {
    std::size_t used = 0;
    for (std::size_t c = 0; c < categories.size(); ++c)
        used += CountChecked(Row(checks, c), categories[c].Options.size()) > 0;
    if (!WriteU8(sink, kCatalogueVersion) || !WriteU32(sink, static_cast<std::uint32_t>(used)))
        return false;
    for (std::size_t c = 0; c < categories.size(); ++c) {
        const TCtgrOptnData& cat = categories[c];
        const std::size_t n = CountChecked(Row(checks, c), cat.Options.size());
        if (n == 0) continue;
        if (!WriteOptionCategoryHead(sink, cat, n)) return false;
        for (std::size_t o = 0; o < cat.Options.size(); ++o) {
            if (IsChecked(checks, c, o) && !WriteOption(sink, cat.Options[o])) return false;
        }
    }
    // ReadOptionCatalogue expects this block after the last category, so it is written even though
    // an export has no default.
    return WriteStringBlock(sink, std::string());
}

bool SaveSensorFile(const TCategorys& categories, const std::string& fileName) {
    return SaveStreamed(fileName,
                        [&](TBlockSink& sink) { return WriteSensorCatalogue(sink, categories); });
}

bool SaveOptionFile(const TCtgrOptns& categories, const std::string& fileName,
                    const std::string& defaultFile) {
    return SaveStreamed(fileName, [&](TBlockSink& sink) {
        return WriteOptionCatalogue(sink, categories, defaultFile);
    });
}

bool LoadSensorFile(TCategorys& categories, const std::string& fileName, std::uint8_t& version) {
    // Cleared before the file is touched, so an unreadable file also leaves an empty list rather
    // than the previous one.
    categories.clear();
    std::string bytes;
    if (!ReadFile(fileName, bytes)) return false;
    // The source works on a view of bytes, which is declared first and therefore outlives it.
    TBlockSource source(AsBytes(bytes));
    return ReadSensorCatalogue(source, categories, version);
}

bool LoadSlogicFile(TSlogics& list, const std::string& fileName, std::uint8_t& version) {
    list.clear();
    std::string bytes;
    if (!ReadFile(fileName, bytes)) return false;
    TBlockSource source(AsBytes(bytes));
    return ReadSlogicList(source, list, version);
}

bool LoadOptionFile(TCtgrOptns& categories, const std::string& fileName, std::string& defaultFile,
                    std::uint8_t& version) {
    categories.clear();
    std::string bytes;
    // Leaving here keeps defaultFile and version as the caller passed them; only the categories
    // are already gone.
    if (!ReadFile(fileName, bytes)) return false;
    TBlockSource source(AsBytes(bytes));
    return ReadOptionCatalogue(source, categories, defaultFile, version);
}

bool ExportSensors(const TCategorys& categories, const std::string& fileName,
                   const TSensorCheck& checks) {
    return SaveStreamed(fileName,
                        [&](TBlockSink& sink) { return ExportSensors(sink, categories, checks); });
}

bool ExportSlogics(const TSlogics& list, const std::string& fileName, const TSlogicCheck& checks) {
    return SaveStreamed(fileName,
                        [&](TBlockSink& sink) { return ExportSlogics(sink, list, checks); });
}

bool ExportOptions(const TCtgrOptns& categories, const std::string& fileName,
                   const TOptionCheck& checks) {
    return SaveStreamed(fileName,
                        [&](TBlockSink& sink) { return ExportOptions(sink, categories, checks); });
}

}  // namespace vx
