// The oscilloscope window without a unit, holding a signal put in place by hand: an
// oscilloscope record in memory, or frames or a recorder stream in a file. Its bytes are
// a pattern of their offset, so a save can be checked byte for byte against the source.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/BackgroundWork.h"
#include "oscilloscope/OscUnit.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/datafile/DataFile.h"
#include "oscilloscope/files/OscFileMenu.h"
#include "tests/oscilloscope/OscWindowBase.h"
#include "tests/oscilloscope/OscWindowProbe.h"
#include "tests/platform/TempDir.h"
#include "toolkit/QtMainThread.h"

namespace vx::test {

inline std::uint8_t PatternByte(std::uint64_t i) {
    return static_cast<std::uint8_t>(i * 7 + 3);
}

// Two channels at 1 kHz: 256 scans a packet.
inline TAdcPrm TwoChannelHeader(std::uint32_t samples, bool recorder) {
    TAdcPrm h;
    h.ChannelsOn = h.ScanCount = 2;
    h.ChannelOn[0] = h.ChannelOn[1] = 1;
    h.ScanList[0] = 0;
    h.ScanList[1] = 1;
    h.Rate = 1000;
    h.Recorder = recorder ? 1 : 0;
    h.RecordLength = static_cast<std::int32_t>(samples);
    h.Gain.fill(0.01);
    h.SyncBytes = 0;
    h.PacketBytes = 768;
    h.Samples = samples;
    h.Packets = static_cast<std::int32_t>((std::uint64_t{samples} * 3 + 767) / 768);
    return h;
}

inline std::vector<std::uint8_t> Pattern(std::uint64_t from, std::uint64_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::uint64_t i = 0; i < n; ++i) v[i] = PatternByte(from + i);
    return v;
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

// A file read back with the codec, and its sample bytes.
struct ReadBack {
    TDataFileContent c;
    std::vector<std::uint8_t> samples;
    bool ok = false;
    explicit ReadBack(const std::string& path) {
        TFileSource src;
        if (!src.Open(path)) return;
        ok = static_cast<bool>(ReadDataFileContent(src, c));
        if (!ok) return;
        samples.resize(c.Samples.Length);
        ok = src.Read(c.Samples.Offset, samples.data(), samples.size());
    }
};

// The files of a folder besides the ones named.
inline std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

class OscSaveFixture : public OscWindowBase {
protected:
    void SetUp() override {
        TOscWindowEnv env;
        env.Broadcast = [this](std::uint8_t c) { codes_.push_back(c); };
        env.ErrorBox = [this](const std::string&, const std::string& t) { boxes_.push_back(t); };
        env.SetCaptionUntitled = [this] { caption_ = kUntitled; };
        MakeWindow(env, 900, 420, false);
        TOscFileMenuHooks& h = Menu().Hooks;
        h.ErrorBox = [this](const std::string& caption, const std::string& t) {
            boxes_.push_back(caption + ": " + t);
        };
        h.SetCaption = [this](const std::string& t) { caption_ = t; };
        h.AddRecentFile = [this](const std::string& p) { recent_.push_back("+" + p); };
        h.DeleteRecentFile = [this](const std::string& p) { recent_.push_back("-" + p); };
        h.ProgramFolder = [this] { return config_.ProgramFolder; };
    }
    void TearDown() override {
        WaitForBackgroundWork();
        QApplication::processEvents();
        win_.reset();
        if (State().AdcPrmFrame.Place.File >= 0) ::close(State().AdcPrmFrame.Place.File);
    }

    TOscFileMenu& Menu() { return win_->FileMenu(); }
    TOscState& State() { return unit_->State; }

    // An oscilloscope record of n samples in memory, shown.
    void HoldRecord(std::uint32_t n) {
        TOscState& st = State();
        THeldSignal& f = st.AdcPrmFrame;
        f.Header = TwoChannelHeader(n, false);
        const std::uint64_t bytes = AnnouncedSampleBytes(f.Header);
        f.Buffer = TFrameBuffer::Make(bytes);
        const std::vector<std::uint8_t> p = Pattern(0, bytes);
        std::copy(p.begin(), p.end(), f.Buffer->Data());
        f.Place.Memory = f.Buffer->Data();
        f.Place.MemorySize = bytes;
        st.CurSignalMode = TSignalMode::Osc;
        st.SignalUnsaved = true;
        Show();
    }

    // A recorder stream of n samples in the temporary file (or a file of its own).
    void HoldRecorder(std::uint32_t n, const std::string& file = {}) {
        TOscState& st = State();
        const std::string path = file.empty() ? st.TempFileName : file;
        THeldSignal& f = st.AdcPrmFrame;
        f.Header = TwoChannelHeader(n, true);
        const std::uint64_t bytes = AnnouncedSampleBytes(f.Header);
        const std::vector<std::uint8_t> p = Pattern(0, bytes);
        WriteAll(path, std::string(p.begin(), p.end()));
        f.Place.File = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        f.Place.FileOffset = 0;
        st.CurSignalMode = TSignalMode::Recorder;
        st.SignalUnsaved = true;
        Show();
    }

    void Show() {
        TScrollBarModel& bar = Probe(*win_).cscbMain->Model();
        bar.SetDataMode(true);
        const TAdcPrm& h = State().AdcPrmFrame.Header;
        const double len = (h.Samples - 1) / h.Rate;
        bar.SetDataRange(false, 0, len, 0.001, len);
        bar.SetView(0, len);
        if (State().CurSignalMode == TSignalMode::Osc) win_->UnpackToSeries(true);
    }

    // Runs a save of the menu and waits for its end.
    bool Save(const std::string& path, std::uint8_t part) {
        bool ended = false, result = false;
        Menu().SaveDataFile(path, part, [&](bool ok) {
            ended = true;
            result = ok;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 60000));
        return result;
    }

    std::vector<std::uint8_t> codes_;
    std::vector<std::string> recent_;
    std::string caption_;
};

}  // namespace vx::test
