#include "sim/SimStream.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/link/DevCmd.h"
#include "platform/ThreadPriority.h"
#include "sim/Generators.h"
#include "sim/SimPace.h"

namespace vx {

namespace {

constexpr std::uint32_t kMinHistory = 256;
// The history is made ready for packets with up to this many synchronisation bytes when
// the stream is made, so a start block finds it in place.
constexpr std::size_t kHistorySyncBytes = 64;
// A full send buffer is waited out this often, 5 ms each, before a packet is given up.
constexpr int kSendRetries = 100;

struct SineTables {
    std::array<std::vector<std::uint16_t>, kAnalogChannels> codes;
    SineTables() {
        for (int c = 0; c < kAnalogChannels; ++c) {
            const int period = 250 + 50 * c;
            const double amplitude = 1800.0 - 150.0 * c;
            codes[c].resize(static_cast<std::size_t>(period));
            for (int s = 0; s < period; ++s)
                codes[c][s] =
                    ToCode(2048.0 + amplitude * std::sin(2 * std::numbers::pi * s / period +
                                                         static_cast<double>(c)));
        }
    }
};

const SineTables& Tables() {
    static const SineTables tables;
    return tables;
}

}  // namespace

std::uint16_t DefaultStreamCode(int channel, std::int64_t scan) {
    const auto& table = Tables().codes[static_cast<std::size_t>(channel) % kAnalogChannels];
    return table[static_cast<std::size_t>(scan % static_cast<std::int64_t>(table.size()))];
}

std::uint8_t DefaultStreamSync(std::int64_t index) {
    return index % 600 < 40 ? 220 : 25;
}

TPackSource DefaultStreamSource() {
    TPackSource s;
    s.Code = [](int channel, int, std::int64_t scan) { return DefaultStreamCode(channel, scan); };
    s.Sync = DefaultStreamSync;
    return s;
}

SimStream::SimStream(SimStreamConfig config) : config_(std::move(config)) {
    source_ = config_.Source.Code ? config_.Source : DefaultStreamSource();
    startsToIgnore_ = config_.Faults.IgnoreStarts;
    history_.resize(std::size_t{std::max(config_.History, kMinHistory)} *
                    (kSequenceNumberBytes + kSampleBytesPerPacket + kHistorySyncBytes));
}

SimStream::~SimStream() {
    EndThread();
    if (fd_ >= 0) ::close(fd_);
}

void SimStream::EndThread() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_.store(true, std::memory_order_release);
    }
    wake_.notify_all();
    thread_.join();
    stop_.store(false, std::memory_order_release);
}

void SimStream::Start(const std::uint8_t* block, std::size_t len, int fd, const SockAddr4& to) {
    TStartRequest request;
    if (!DecodeStartBlock({block, len}, request)) return;
    {
        std::lock_guard lock(mutex_);
        ++stats_.Starts;
        if (startsToIgnore_ > 0) {
            --startsToIgnore_;
            return;
        }
    }
    EndThread();
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::dup(fd);
    if (fd_ < 0) return;
    to_ = to;
    request_ = request;
    if (config_.SourceForRate) {
        const double syncRate = request.Scanned > 0 ? request.Rate * request.SyncBytes *
                                                          request.Scanned / kPacketSamples
                                                    : 0;
        source_ = config_.SourceForRate(request.Rate, syncRate);
    }
    h_ = TAdcPrm{};
    h_.ChannelsOn = h_.ScanCount = static_cast<std::uint8_t>(request.Scanned);
    h_.ScanList = request.ScanList;
    h_.SyncBytes = request.SyncBytes;
    h_.PacketBytes = static_cast<std::uint16_t>(kSampleBytesPerPacket + request.SyncBytes);
    packetSize_ = kSequenceNumberBytes + kSampleBytesPerPacket + std::size_t{request.SyncBytes};
    if (request.Command == kCmdStart)
        answer_ = {0x34, 0x12};
    else
        answer_ = {0x78, 0x56};
    if (config_.Faults.StartAnswer == SimStartAnswer::Wrong) std::swap(answer_[0], answer_[1]);
    // Only its slots' sequence numbers tell what the history holds.
    const std::uint32_t slots = std::max(config_.History, kMinHistory);
    history_.resize(std::max(history_.size(), std::size_t{slots} * packetSize_));
    historySeq_.assign(slots, 0);
    historyValid_.assign(slots, 0);
    held_.clear();
    rng_ = config_.Faults.Seed;
    {
        std::lock_guard lock(mutex_);
        resends_.clear();
        stats_.Rate = request.Rate;
        stats_.Scanned = request.Scanned;
        stats_.EndSent = false;
        stats_.LongestLate = 0;
        stats_.ScheduleGivenUp = 0;
        stats_.Streaming = true;
    }
    // A unit answers at once; the stream's thread may take a while to start on a loaded
    // machine, longer than the program waits for the answer.
    if (config_.Faults.StartAnswer == SimStartAnswer::Normal ||
        config_.Faults.StartAnswer == SimStartAnswer::Wrong)
        SendRaw(answer_.data(), answer_.size());
    thread_ = std::thread([this] { Run(); });
}

void SimStream::Resend(std::uint32_t sequence) {
    {
        std::lock_guard lock(mutex_);
        ++stats_.ResendsAsked;
        if (!thread_.joinable()) return;
        resends_.push_back(sequence);
    }
    wake_.notify_all();
}

void SimStream::Stop() {
    {
        std::lock_guard lock(mutex_);
        ++stats_.Stops;
    }
    EndThread();
}

void SimStream::Halt() {
    EndThread();
}

SimStreamStats SimStream::Stats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

bool SimStream::Chance(double p) {
    if (p <= 0) return false;
    // splitmix64, as the noise generators draw.
    std::uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53 < p;
}

std::uint8_t* SimStream::HistorySlot(std::uint32_t k) {
    return history_.data() + std::size_t{k % historySeq_.size()} * packetSize_;
}

bool SimStream::SendRaw(const std::uint8_t* data, std::size_t len) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(to_.ip);
    sa.sin_port = htons(to_.port);
    for (int attempt = 0; attempt < kSendRetries; ++attempt) {
        const ssize_t n = ::sendto(fd_, data, len, MSG_NOSIGNAL,
                                   reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
        if (n >= 0) return true;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS) return false;
        if (stop_.load(std::memory_order_acquire)) return false;
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, 5);
    }
    return false;
}

void SimStream::SendNew(std::uint32_t k) {
    std::uint8_t* slot = HistorySlot(k);
    for (int i = 0; i < kSequenceNumberBytes; ++i)
        slot[i] = static_cast<std::uint8_t>(k >> (8 * i));
    PackPayload(h_, source_, k, slot + kSequenceNumberBytes);
    historySeq_[k % historySeq_.size()] = k;
    historyValid_[k % historySeq_.size()] = 1;

    const SimStreamFaults& f = config_.Faults;
    const bool listed =
        std::find(f.DropSequences.begin(), f.DropSequences.end(), k) != f.DropSequences.end();
    std::uint64_t dropped = 0, duplicated = 0, reordered = 0;
    if (listed || Chance(f.DropProbability)) {
        dropped = 1;
    } else if (held_.empty() && Chance(f.ReorderProbability)) {
        held_.assign(slot, slot + packetSize_);
        reordered = 1;
    } else {
        SendRaw(slot, packetSize_);
        if (Chance(f.DuplicateProbability)) {
            SendRaw(slot, packetSize_);
            duplicated = 1;
        }
    }
    if (!held_.empty() && reordered == 0) {
        SendRaw(held_.data(), held_.size());
        held_.clear();
    }
    std::lock_guard lock(mutex_);
    ++stats_.PacketsSent;
    stats_.Dropped += dropped;
    stats_.Duplicated += duplicated;
    stats_.Reordered += reordered;
}

void SimStream::SendResends() {
    std::deque<std::uint32_t> asked;
    {
        std::lock_guard lock(mutex_);
        asked.swap(resends_);
    }
    if (asked.empty() || config_.Faults.IgnoreResends) return;
    std::uint64_t resent = 0, dropped = 0;
    for (const std::uint32_t k : asked) {
        const std::size_t at = k % historySeq_.size();
        if (!historyValid_[at] || historySeq_[at] != k) continue;  // too old, or never sent
        if (Chance(config_.Faults.DropProbability)) {
            ++dropped;
            continue;
        }
        SendRaw(HistorySlot(k), packetSize_);
        ++resent;
    }
    std::lock_guard lock(mutex_);
    stats_.Resent += resent;
    stats_.Dropped += dropped;
}

void SimStream::Run() {
    using Clock = std::chrono::steady_clock;
    const SimStreamFaults& f = config_.Faults;
    // A unit streams at once, whatever else the machine runs (the thread sleeps between
    // datagrams, so it takes little).
    if (config_.Pacing == SimPacing::RealTime) TakeRealtimePriority();
    auto stopped = [this] { return stop_.load(std::memory_order_acquire); };
    if (f.StartAnswer == SimStartAnswer::Late && f.StartAnswerDelayMs > 0) {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(f.StartAnswerDelayMs), stopped);
    }
    if (!stopped() && f.StartAnswer == SimStartAnswer::Late)
        SendRaw(answer_.data(), answer_.size());

    SimPace pace(Clock::now(), SimPace::Seconds(request_.PacketPeriod));
    double longestLate = 0;
    std::uint32_t givenUp = 0;
    std::uint32_t k = 0;
    bool ended = false;
    while (!stopped()) {
        SendResends();
        if (f.EndAfterPackets != 0 && k == f.EndAfterPackets) {
            if (!held_.empty()) {
                SendRaw(held_.data(), held_.size());
                held_.clear();
            }
            std::vector<std::uint8_t> marker(packetSize_, 0);
            std::memset(marker.data(), 0xFF, kSequenceNumberBytes);
            SendRaw(marker.data(), marker.size());
            ended = true;
            break;
        }
        if (f.StallAfterPackets != 0 && k == f.StallAfterPackets) {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopped() || !resends_.empty(); });
            continue;
        }
        if (config_.Pacing == SimPacing::Fast) {
            SendNew(k++);
            continue;
        }
        const auto now = Clock::now();
        pace.Check(now);
        if (now >= pace.Next()) {
            const double late = std::chrono::duration<double>(now - pace.Due()).count();
            if (late > longestLate || pace.GivenUp() != givenUp) {
                longestLate = std::max(late, longestLate);
                givenUp = pace.GivenUp();
                std::lock_guard lock(mutex_);
                stats_.LongestLate = longestLate;
                stats_.ScheduleGivenUp = givenUp;
            }
            SendNew(k++);
            pace.Sent(now);
            continue;
        }
        std::unique_lock lock(mutex_);
        wake_.wait_until(lock, pace.Next(), [&] { return stopped() || !resends_.empty(); });
    }
    std::lock_guard lock(mutex_);
    stats_.Streaming = false;
    if (ended) stats_.EndSent = true;
}

}  // namespace vx
