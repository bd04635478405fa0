#include "toolkit/waveout/AlsaWaveOut.h"

#include "core/general/MainThread.h"
#include "platform/Log.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace vx {

namespace {

void AlsaErrorToLog(const char* file, int line, const char* function, int err, const char* fmt,
                    ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    std::string line_text = text;
    if (err != 0) line_text += std::string(": ") + snd_strerror(err);
    LogWarning("sound", LogFormat("%s (%s:%d %s)", line_text.c_str(), file ? file : "", line,
                                  function ? function : ""));
}

std::string AlsaText(const std::string& action, const std::string& device, int err) {
    return action + " \"" + device + "\": " + snd_strerror(err);
}

// How often the writer looks at the device while it waits for sound to be played.
constexpr auto kPollInterval = std::chrono::milliseconds(5);

// What the main thread and the writer thread share. The writer owns the PCM handle.
struct TAlsaStream {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::vector<std::int16_t>> queue;
    bool stop = false;
    bool drop = false;        // pause or reset asked: drop what the device holds
    bool frozen = false;      // paused or reset: the position stays until the next write
    std::uint64_t epoch = 0;  // counts drops: a buffer's done notice belongs to its epoch
    std::atomic<std::int64_t> position{0};

    MainThread* main = nullptr;
    std::function<void()> done;                // only ever run in the main thread
    std::shared_ptr<std::atomic<bool>> alive;  // the device object still exists
    snd_pcm_t* pcm = nullptr;
    std::string name;
    snd_pcm_uframes_t period = 1024;
    std::int64_t written = 0;  // writer thread only

    void Publish(std::int64_t heard) {
        heard = std::clamp<std::int64_t>(heard, 0, written);
        std::lock_guard lock(mutex);
        if (frozen) return;
        if (heard > position.load(std::memory_order_relaxed))
            position.store(heard, std::memory_order_relaxed);
    }
    void PublishFromDevice() {
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay(pcm, &delay) < 0 || delay < 0)
            delay = 0;  // an underrun has played everything
        Publish(written - delay);
    }
    // Runs the done notice in the main thread, unless the device was closed or its
    // buffers dropped since the buffer began.
    void NotifyDone(std::uint64_t bufferEpoch, const std::shared_ptr<TAlsaStream>& self) {
        // Under the lock that Close takes: once the device is closed nothing more is posted,
        // so the main thread may end after closing its devices.
        std::lock_guard lock(mutex);
        if (stop) return;
        main->Post([self, bufferEpoch] {
            bool current = false;
            {
                std::lock_guard lock(self->mutex);
                current = self->epoch == bufferEpoch;
            }
            if (current && self->alive->load() && self->done) self->done();
        });
    }
    void DropDevice() {
        snd_pcm_drop(pcm);
        snd_pcm_prepare(pcm);
    }
    void Run(const std::shared_ptr<TAlsaStream>& self);
};

void TAlsaStream::Run(const std::shared_ptr<TAlsaStream>& self) {
    std::vector<std::int16_t> current;
    std::size_t offset = 0;
    std::uint64_t bufferEpoch = 0;
    bool playing = false;  // a buffer is being written or heard
    for (;;) {
        {
            std::unique_lock lock(mutex);
            if (!playing) wake.wait(lock, [&] { return stop || drop || !queue.empty(); });
            if (stop) break;
            if (drop) {
                drop = false;
                queue.clear();
                lock.unlock();
                DropDevice();
                // What was dropped was never heard: the position goes on from the sound heard.
                written = position.load(std::memory_order_relaxed);
                playing = false;
                current.clear();
                continue;
            }
            if (!playing && !queue.empty()) {
                current = std::move(queue.front());
                queue.pop_front();
                offset = 0;
                playing = true;
                frozen = false;
                bufferEpoch = epoch;
            }
        }
        if (offset < current.size()) {
            const auto n = static_cast<snd_pcm_uframes_t>(
                std::min<std::size_t>(period, current.size() - offset));
            snd_pcm_sframes_t r = snd_pcm_writei(pcm, current.data() + offset, n);
            if (r < 0) r = snd_pcm_recover(pcm, static_cast<int>(r), 1) < 0 ? r : 0;
            if (r < 0) {
                LogWarning("sound", AlsaText("write", name, static_cast<int>(r)));
                // What cannot be written is skipped, so the buffer still ends and its owner hears
                // of it.
                written += static_cast<std::int64_t>(current.size() - offset);
                offset = current.size();
            } else {
                written += r;
                offset += static_cast<std::size_t>(r);
            }
            PublishFromDevice();
            continue;
        }
        // Everything written: wait until the device has played it, still answering commands.
        snd_pcm_sframes_t delay = 0;
        const int err = snd_pcm_delay(pcm, &delay);
        // A buffer shorter than the device's own does not start it by itself.
        if (err >= 0 && delay > 0 && snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED)
            snd_pcm_start(pcm);
        if (err < 0 || delay <= 0 || snd_pcm_state(pcm) != SND_PCM_STATE_RUNNING) {
            Publish(written);
            playing = false;
            current.clear();
            NotifyDone(bufferEpoch, self);
            continue;
        }
        Publish(written - delay);
        std::unique_lock lock(mutex);
        wake.wait_for(lock, kPollInterval, [&] { return stop || drop; });
    }
    snd_pcm_drop(pcm);
    snd_pcm_close(pcm);
    pcm = nullptr;
}

class TAlsaWaveOut final : public TWaveOut {
public:
    TAlsaWaveOut(MainThread& main, std::string device) : main_(main), device_(std::move(device)) {}
    ~TAlsaWaveOut() override { Close(); }

    bool Open(int rate, std::function<void()> done, std::string& error) override {
        Close();
        if (rate < kWaveMinRate || rate > kWaveMaxRate) {
            error = "rate " + std::to_string(rate) + " Hz is outside " +
                    std::to_string(kWaveMinRate) + ".." + std::to_string(kWaveMaxRate);
            return false;
        }
        snd_pcm_t* pcm = nullptr;
        int err = snd_pcm_open(&pcm, device_.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
        if (err < 0) {
            error = AlsaText("open", device_, err);
            return false;
        }
        // About 100 ms of latency: the play marker follows the sound closely, and the
        // writer has time to spare between its looks at the device.
        err = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                                 static_cast<unsigned>(rate), 1, 100000);
        if (err < 0) {
            error = AlsaText("set mono 16-bit " + std::to_string(rate) + " Hz on", device_, err);
            snd_pcm_close(pcm);
            return false;
        }
        snd_pcm_uframes_t buffer = 0, period = 0;
        if (snd_pcm_get_params(pcm, &buffer, &period) < 0 || period == 0) period = 1024;
        auto stream = std::make_shared<TAlsaStream>();
        stream->main = &main_;
        stream->done = std::move(done);
        stream->alive = alive_ = std::make_shared<std::atomic<bool>>(true);
        stream->pcm = pcm;
        stream->name = device_;
        stream->period = period;
        stream_ = stream;
        std::thread([stream] { stream->Run(stream); }).detach();
        return true;
    }

    bool Write(std::vector<std::int16_t> samples, std::string& error) override {
        if (!stream_) {
            error = "the device is not open";
            return false;
        }
        {
            std::lock_guard lock(stream_->mutex);
            stream_->queue.push_back(std::move(samples));
        }
        stream_->wake.notify_one();
        return true;
    }

    std::int64_t Position() const override {
        return stream_ ? stream_->position.load(std::memory_order_relaxed) : lastPosition_;
    }

    void Pause() override { Drop(); }
    void Reset() override { Drop(); }

    void Close() override {
        if (!stream_) return;
        alive_->store(false);  // a done notice already posted finds the device gone
        lastPosition_ = stream_->position.load();
        {
            std::lock_guard lock(stream_->mutex);
            stream_->stop = true;
        }
        stream_->wake.notify_one();
        // The writer closes the PCM and ends by itself; nobody waits for it.
        stream_.reset();
    }

    bool IsOpen() const override { return stream_ != nullptr; }

private:
    void Drop() {
        if (!stream_) return;
        {
            std::lock_guard lock(stream_->mutex);
            stream_->drop = true;
            stream_->frozen = true;
            ++stream_->epoch;
            stream_->queue.clear();
        }
        stream_->wake.notify_one();
    }

    MainThread& main_;
    std::string device_;
    std::shared_ptr<TAlsaStream> stream_;
    std::shared_ptr<std::atomic<bool>> alive_;
    std::int64_t lastPosition_ = 0;
};

}  // namespace

void RouteAlsaErrorsToLog() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&AlsaErrorToLog); });
}

TAlsaWaveOutSystem::TAlsaWaveOutSystem(MainThread& main, std::string device)
    : main_(main), device_(std::move(device)) {
    RouteAlsaErrorsToLog();
}

int TAlsaWaveOutSystem::DeviceCount() {
    snd_pcm_t* pcm = nullptr;
    if (const int err =
            snd_pcm_open(&pcm, device_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        err < 0) {
        noDevice_ = AlsaText("open", device_, err);
        return 0;
    }
    snd_pcm_close(pcm);
    return 1;
}

std::unique_ptr<TWaveOut> TAlsaWaveOutSystem::CreateDevice() {
    return std::make_unique<TAlsaWaveOut>(main_, device_);
}

}  // namespace vx
