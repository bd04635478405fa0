/*
 * Plays sound without hardware: each device keeps a sample count as its clock and rewrites a WAV
 * file from memory at every successful Open and Write. Write records where each buffer ends,
 * Advance moves the position and posts a done notice for each end it reaches, and the main thread
 * runs that notice if the device still exists and has not been closed since. Devices enter
 * themselves in the system's list, through which Advance reaches them. Beep writes its tone
 * straight to a file without making a device, and ReadWavFile loads such files back.
 */
#include "toolkit/waveout/FakeWaveOut.h"

#include "core/general/MainThread.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>

namespace vx {

namespace {

void PutU32(std::vector<char>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutU16(std::vector<char>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}
// The top byte is widened to unsigned before its shift, since 0x80 or more would otherwise reach
// the sign bit of an int.
std::uint32_t GetU32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}

std::vector<char> WavHeader(int rate, std::uint32_t dataBytes) {
    std::vector<char> h(44);
    std::memcpy(h.data(), "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36, plus the samples.
    PutU32(h, 4, 36 + dataBytes);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    PutU32(h, 16, 16);
    PutU16(h, 20, 1);  // PCM
    PutU16(h, 22, 1);  // mono
    PutU32(h, 24, static_cast<std::uint32_t>(rate));
    PutU32(h, 28, static_cast<std::uint32_t>(rate) * 2);
    PutU16(h, 32, 2);
    PutU16(h, 34, 16);
    std::memcpy(h.data() + 36, "data", 4);
    PutU32(h, 40, dataBytes);
    return h;
}

void WriteWav(const std::string& path, int rate, const std::vector<std::int16_t>& samples) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    const auto header = WavHeader(rate, static_cast<std::uint32_t>(samples.size() * 2));
    f.write(header.data(), static_cast<std::streamsize>(header.size()));
    for (std::int16_t v : samples) {
        const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
        f.write(b, 2);
    }
}

}  // namespace

class TFakeWaveOutSystem::Device final : public TWaveOut {
public:
    Device(TFakeWaveOutSystem& system, std::string path) : system_(system), path_(std::move(path)) {
        system_.devices_.push_back(this);
    }
    // Clears alive_ so that queued notices are dropped. The system must still exist here, because
    // the device takes itself off devices_.
    ~Device() override {
        *alive_ = false;
        Close();
        std::erase(system_.devices_, this);
    }

    bool Open(int rate, std::function<void()> done, std::string& error) override {
        // Runs ahead of the checks, so a refused Open still ends the previous opening.
        Close();
        if (system_.NoDevice) {
            error = "no output device";
            return false;
        }
        if (system_.RefuseFormat || rate < kWaveMinRate || rate > kWaveMaxRate) {
            error = "the device does not take mono 16-bit " + std::to_string(rate) + " Hz";
            return false;
        }
        rate_ = rate;
        done_ = std::move(done);
        open_ = true;
        position_ = written_ = 0;
        data_.clear();
        ++system_.Opens;
        Save();
        return true;
    }

    bool Write(std::vector<std::int16_t> samples, std::string& error) override {
        if (!open_) {
            error = "the device is not open";
            return false;
        }
        if (system_.RefuseWrite) {
            error = "the device refused the buffer";
            return false;
        }
        written_ += static_cast<std::int64_t>(samples.size());
        // Ends count from Open: buffers of 100 and 50 samples give 100 and 150, and a position of
        // 120 finishes only the first.
        ends_.push_back(written_);
        data_.insert(data_.end(), samples.begin(), samples.end());
        Save();
        return true;
    }

    std::int64_t Position() const override { return position_; }
    void Pause() override {
        ends_.clear();
        // With written_ pulled back, Advance cannot play the dropped samples, and the next
        // buffer's end counts from the current position.
        written_ = position_;
    }
    void Reset() override {
        ends_.clear();
        written_ = position_;
    }
    void Close() override {
        open_ = false;
        ends_.clear();
        // Notices posted under the old epoch no longer match, so they stay silent even if the
        // device is opened again.
        ++epoch_;
    }
    bool IsOpen() const override { return open_; }

    void Advance(int ms) {
        if (!open_) return;
        // Moves by whole samples and stops at written_: 200 ms at 8000 Hz is 1600 samples, while 1
        // ms at 11025 Hz is 11, the fraction dropped.
        position_ = std::min(written_, position_ + std::int64_t{rate_} * ms / 1000);
        while (!ends_.empty() && ends_.front() <= position_) {
            ends_.pop_front();
            const std::uint64_t epoch = epoch_;
            auto done = done_;
            // Posting lets done close or reset the device without disturbing this loop. alive is
            // tested first because the other tests read the device, which may be gone by then.
            system_.main_.Post([this, epoch, done, alive = alive_] {
                if (*alive && epoch == epoch_ && open_ && done) done();
            });
        }
    }

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

private:
    // Writes the whole file anew each time, so the sizes in its header match the samples held so
    // far.
    void Save() { WriteWav(path_, rate_, data_); }

    TFakeWaveOutSystem& system_;
    std::string path_;
    int rate_ = 0;
    bool open_ = false;
    std::function<void()> done_;
    std::int64_t position_ = 0, written_ = 0;
    std::deque<std::int64_t> ends_;
    std::uint64_t epoch_ = 0;
    std::vector<std::int16_t> data_;
};

TFakeWaveOutSystem::TFakeWaveOutSystem(MainThread& main, std::string path)
    : main_(main), path_(std::move(path)) {}

TFakeWaveOutSystem::~TFakeWaveOutSystem() {
    // Queued notices share this flag with the device and do nothing once it is false.
    for (Device* d : devices_) *d->alive_ = false;
}

std::unique_ptr<TWaveOut> TFakeWaveOutSystem::CreateDevice() {
    return std::make_unique<Device>(*this, path_);
}

bool TFakeWaveOutSystem::Beep(std::string& error) {
    if (BeepFails || NoDevice) {
        error = "no output device";
        return false;
    }
    // The tone sounds even where the knobs refuse the player's format or buffer.
    ++Beeps;
    WriteWav(path_ + ".beep.wav", kBeepRate, ToneSamples(kBeepRate, kBeepFrequency, kBeepMs));
    return true;
}

void TFakeWaveOutSystem::Advance(int ms) {
    // The loop runs over a copy, so it does not depend on devices_ staying unchanged.
    const auto devices = devices_;
    for (Device* d : devices) d->Advance(ms);
}

int TFakeWaveOutSystem::OpenDevices() const {
    return static_cast<int>(
        std::count_if(devices_.begin(), devices_.end(), [](Device* d) { return d->IsOpen(); }));
}

bool ReadWavFile(const std::string& path, TWavData& wav) {
    std::ifstream f(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)),
                                 std::istreambuf_iterator<char>());
    // A missing file reads as zero bytes and fails the length test, which also keeps the two
    // comparisons inside the buffer.
    if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return false;
    // Walk the chunks: the file PCM of alsa-lib and our own writer lay them out alike, but
    // a reader should not count on it.
    std::size_t at = 12;
    int rate = 0;
    bool pcm16 = false;
    while (at + 8 <= b.size()) {
        const std::uint32_t size = GetU32(&b[at + 4]);
        const unsigned char* body = &b[at + 8];
        if (std::memcmp(&b[at], "fmt ", 4) == 0 && size >= 16 && at + 8 + 16 <= b.size()) {
            pcm16 = (body[0] | (body[1] << 8)) == 1 && (body[2] | (body[3] << 8)) == 1 &&
                    (body[14] | (body[15] << 8)) == 16;
            rate = static_cast<int>(GetU32(body + 4));
        } else if (std::memcmp(&b[at], "data", 4) == 0) {
            // A mono 16-bit PCM format chunk has to come before the samples; otherwise the file is
            // refused.
            if (!pcm16) return false;
            // alsa-lib's file PCM may leave the size unwritten while it is open: take what is
            // there.
            const std::size_t avail = b.size() - (at + 8);
            // With 10 bytes left, a size of 0 or 50 gives 5 samples and a size of 6 gives 3; an
            // odd last byte is dropped.
            const std::size_t n = (size == 0 || size > avail ? avail : size) / 2;
            wav.Rate = rate;
            wav.Samples.resize(n);
            for (std::size_t i = 0; i < n; ++i)
                wav.Samples[i] = static_cast<std::int16_t>(body[2 * i] | (body[2 * i + 1] << 8));
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

}  // namespace vx
