// The oscilloscope window on the offscreen screen with its data-file reader wired to a
// catalogue, a ruler, notes and window blocks that record what reaches them; files are
// written into a temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QTest>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/general/ThreadJoiner.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/files/OscFileReader.h"
#include "tests/oscilloscope/OscWindowBase.h"
#include "tests/platform/TempDir.h"
#include "toolkit/QtMainThread.h"

namespace vx::test {

// Builds a fresh oscilloscope window for each test and replaces what surrounds its file reader
// with lambdas that store each call in the fixture's fields. A test writes bytes with Put, passes
// the path to Read, then compares the window and those fields. The catalogue hook works both ways:
// the reader is given the fixture's own catalogue and a set replaces it, so a later read in the
// same test starts from the merged one.
class OscFileFixture : public OscWindowBase {
protected:
    void SetUp() override {
        TOscWindowEnv env;
        env.Broadcast = [this](std::uint8_t c) { codes_.push_back(c); };
        env.ErrorBox = [this](const std::string&, const std::string& t) { boxes_.push_back(t); };
        MakeWindow(env, 900, 420);
        // A fatal assertion in MakeWindow leaves only that function, so SetUp has to stop by
        // itself before it reaches through win_.
        if (HasFatalFailure()) return;
        TFileReaderHooks& h = Reader().Hooks;
        h.Catalogue = [this]() -> const TCategorys* { return &catalogue_; };
        h.SetCatalogue = [this](const TCategorys& c) {
            catalogue_ = c;
            ++catalogueSets_;
        };
        h.RenameIdOpt = [this] { return renameIdOpt_; };
        h.RulerReset = [this] { ++rulerResets_; };
        h.RulerHide = [this] { ++rulerHides_; };
        h.RulerApply = [this](const TFileRuler& r) {
            ++rulerApplies_;
            // An apply without a ruler empties the copy, so ruler_ tells about the last apply
            // alone.
            ruler_ = r.Ruler ? std::optional<TRulerRecord>(r.Ruler->Record) : std::nullopt;
            // One place for each part, with a dash when it is absent: boxes alone give "-B-".
            rulerParts_ = std::string(r.TableBox ? "T" : "-") + (r.Boxes ? "B" : "-") +
                          (r.Autotune ? "A" : "-");
        };
        h.NotesClear = [this] { ++notesClears_; };
        h.NotesApply = [this](const TNotes& n) { notes_ = n; };
        h.SetActiveTab = [this](int t) { activeTab_ = t; };
    }
    TOscFileReader& Reader() { return win_->FileReader(); }

    std::string Put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = files_ / name;
        // The unnamed stream ends with this statement, which flushes and closes the file before a
        // reader can open it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    bool Read(const std::string& path, TReadDataFileSet parts = kDefaultReadDataFileSet) {
        const bool ok = Reader().ReadDataFile(path, parts);
        QApplication::processEvents();
        return ok;
    }
    std::vector<std::uint8_t> codes_;

    TCategorys catalogue_;
    int catalogueSets_ = 0;
    bool renameIdOpt_ = false;
    int rulerResets_ = 0, rulerHides_ = 0, rulerApplies_ = 0, notesClears_ = 0;
    std::optional<TRulerRecord> ruler_;
    std::string rulerParts_;
    std::optional<TNotes> notes_;
    int activeTab_ = -1;
};

}  // namespace vx::test
