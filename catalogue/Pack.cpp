/*
 * Builds one compressed stream from chosen options, the data they use and their settings files,
 * and takes such a stream apart again. The export writes its sections in the order ReadPackStream
 * reads them, so the two must change together. An import parses the whole stream before it changes
 * anything, then either replaces the catalogues or merges into them. Either way one
 * TPackFilePlacer writes the files and puts the resulting names into the options. A merge handles
 * options first, because the files placed for them can decide which sensors and logic-channel
 * settings are taken.
 */
#include "catalogue/Pack.h"

#include "catalogue/CatalogueFiles.h"
#include "catalogue/PackFiles.h"
#include "catalogue/Zlib.h"
#include "platform/Cp1251.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/WinPath.h"

namespace vx {
namespace {

class SkipEverything : public IImportResolver {
public:
    TImportChoice Resolve(const TImportConflict&) override { return TImportChoice::SkipAll; }
};

// The settings files of the selected options, each once (names compared without case).
std::vector<std::string> CollectFiles(const TCtgrOptns& options, const TOptionCheck& checks) {
    std::vector<std::string> names;
    for (std::size_t c = 0; c < options.size(); ++c) {
        for (std::size_t o = 0; o < options[c].Options.size(); ++o) {
            const std::string& name = options[c].Options[o].SettingsFile;
            if (!IsChecked(checks, c, o) || name.empty()) continue;
            bool known = false;
            // The first spelling is kept: "A.ini" and "a.ini" give one entry. ExtractPackFile also
            // compares without case, so an option with the other spelling still finds its file.
            for (const std::string& n : names) known = known || Utf8SameText(n, name);
            if (!known) names.push_back(name);
        }
    }
    return names;
}

bool AddFileToPack(TBlockSink& sink, const std::string& name, const TOptionBoxLink& box) {
    const std::optional<std::string> local = ToLocalPath(name, box.ProgramDir);
    // The zero stands for an empty name with no content block after it. The entry is still
    // written, so the file count put ahead of the list stays right.
    if (!local || !FileExists(*local)) return WriteU32(sink, 0);
    std::string content;
    return ReadWholeFile(*local, content) && WriteStringBlock(sink, name) &&
           WriteDataBlock(sink, content.data(), content.size());
}

void Append(std::vector<TMergeSkip>& to, const std::vector<TMergeSkip>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

bool ReadPackStream(TBlockSource& source, TPackContent& pack) {
    pack = {};
    std::uint8_t version = 0;
    std::string defaultName;
    std::uint32_t count = 0;
    // A file entry takes at least the four bytes of its name length, so the count is checked
    // before it sizes the vector: with 36 bytes left, 9 entries can pass and 10 are refused.
    if (!ReadU8(source, pack.Version) || !ReadSensorCatalogue(source, pack.Sensors, version) ||
        !ReadSlogicList(source, pack.Slogics, version) ||
        !ReadOptionCatalogue(source, pack.Options, defaultName, version) ||
        !ReadU32(source, count) || count > source.Remaining() / 4) {
        pack = {};
        return false;
    }
    pack.Files.resize(count);
    for (TPackFile& file : pack.Files) {
        std::uint32_t length = 0;
        std::span<const std::uint8_t> bytes;
        if (!ReadStringBlock(source, file.Name) ||
            (!file.Name.empty() && (!ReadU32(source, length) || !source.Take(length, bytes)))) {
            pack = {};
            return false;
        }
        // The content is copied because ImportPack drops the inflated buffer while the pack lives
        // on. For an empty name the span is still empty, and so is the content.
        file.Content.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    return true;
}

bool ExportPack(const TCtgrOptns& options, const std::string& fileName, const TOptionCheck& checks,
                const TOptionBoxLink& box, bool allSensors) {
    const std::vector<std::string> files = CollectFiles(options, checks);
    TCategorys sensors;
    TSlogics slogics;
    TSensorCheck sensorChecked;
    TSlogicCheck slogicChecked;
    if (box.OnGetPackData)
        box.OnGetPackData(allSensors ? nullptr : &files, sensors, slogics, sensorChecked,
                          slogicChecked);
    TBufferSink sink;
    if (!WriteU8(sink, kPackVersion) || !ExportSensors(sink, sensors, sensorChecked) ||
        !ExportSlogics(sink, slogics, slogicChecked) || !ExportOptions(sink, options, checks) ||
        !WriteU32(sink, static_cast<std::uint32_t>(files.size())))
        return false;
    for (const std::string& name : files) {
        if (!AddFileToPack(sink, name, box)) return false;
    }
    std::vector<std::uint8_t> packed;
    if (!DeflateBest(sink.Bytes(), packed)) return false;
    // The target is written only once the complete pack exists in memory, so a failure further up
    // leaves an earlier file of that name as it was.
    return WriteFileAtomic(
        fileName, std::string_view(reinterpret_cast<const char*>(packed.data()), packed.size()));
}

bool ImportPack(TCtgrOptns& options, const TOptionBoxLink& box, const std::string& fileName,
                bool replaceAll, bool checkAll, TImportReport* report) {
    TImportReport local;
    TImportReport& out = report ? *report : local;
    out = {};

    TPackContent pack;
    {
        std::string packed;
        std::vector<std::uint8_t> stream;
        if (!ReadWholeFile(fileName, packed) ||
            !InflateCapped({reinterpret_cast<const std::uint8_t*>(packed.data()), packed.size()},
                           stream))
            return false;
        TBlockSource source(stream);
        if (!ReadPackStream(source, pack)) return false;
    }

    ISensorBoxLink* sensorBox = nullptr;
    ISlogicBoxLink* slogicBox = nullptr;
    if (box.OnGetLinkBox) box.OnGetLinkBox(sensorBox, slogicBox);
    TPackFilePlacer placer(box, std::move(pack.Files));
    // Must come before the first ExtractPackFile, which consults the marks set here.
    placer.CheckTargets();

    if (replaceAll) {
        if (sensorBox) sensorBox->SetData(pack.Sensors);
        if (slogicBox) slogicBox->SetData(pack.Slogics);
        for (TCtgrOptnData& category : pack.Options) {
            for (TOptionData& option : category.Options) {
                // This changes SettingsFile inside pack.Options, so the list moved into options
                // below already carries the placed names. A failed write returns before that move.
                if (!placer.ExtractPackFile(option).Ok) {
                    out.RefusedFiles = placer.Refused();
                    return false;
                }
            }
        }
        out.RefusedFiles = placer.Refused();
        options = std::move(pack.Options);
        return true;
    }

    // The merges work on copies; the boxes see nothing until SetData at the end.
    TCategorys sensors = sensorBox ? sensorBox->GetData() : TCategorys();
    TSlogics slogics = slogicBox ? slogicBox->GetData() : TSlogics();
    TSensorCheck sensorChecked = MakeSensorCheck(pack.Sensors, checkAll);
    TSlogicCheck slogicChecked = MakeSlogicCheck(pack.Slogics, checkAll);
    TOptionCheck optionChecked = MakeOptionCheck(pack.Options, true);
    // Leaving the dialog counts as success: nothing has been merged or written yet, and Cancelled
    // stays false.
    if (box.SelectOptions && !box.SelectOptions(kImportTitle, pack.Options, optionChecked))
        return true;

    SkipEverything skip;
    IImportResolver& resolver = box.Resolver ? *box.Resolver : skip;
    TMergedOptions merged;
    // A cancel here does not end the import: the options listed in merged still get their files,
    // and the other merges still run.
    out.Cancelled = MergeOptions(options, pack.Options, optionChecked, resolver, &merged).Cancelled;
    for (const auto& [c, o] : merged) {
        TOptionData& option =
            options[static_cast<std::size_t>(c)].Options[static_cast<std::size_t>(o)];
        const TPackFilePlacer::TResult placed = placer.ExtractPackFile(option);
        // Copied in each round so that the report is filled before the early return below.
        out.RefusedFiles = placer.Refused();
        if (!placed.Ok) return false;
        // LocalPath is set only by the call that places a file. If two options share one, the
        // second gets the name but an empty path, so the file is examined once.
        if (!checkAll && !placed.LocalPath.empty() && box.OnGetPackCheck) {
            const IniFile ini(placed.LocalPath);
            box.OnGetPackCheck(ini, pack.Sensors, pack.Slogics, sensorChecked, slogicChecked);
        }
    }
    const TMergeResult sensorResult = MergeSensors(sensors, pack.Sensors, sensorChecked, resolver);
    Append(out.SkippedSensors, sensorResult.Skipped);
    out.Cancelled = out.Cancelled || sensorResult.Cancelled;
    if (slogicBox) {
        const TMergeResult r = MergeSlogics(slogics, pack.Slogics, slogicChecked, resolver);
        Append(out.SkippedSlogics, r.Skipped);
        out.Cancelled = out.Cancelled || r.Cancelled;
    }
    if (sensorBox) sensorBox->SetData(sensors);
    if (slogicBox) slogicBox->SetData(slogics);
    return true;
}

}  // namespace vx
