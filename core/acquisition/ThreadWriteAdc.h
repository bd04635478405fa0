// The writer: takes complete packets from the ring. In a frame registration it searches
// the trigger, fills a frame buffer of RecordLength samples and holds it until the
// oscilloscope asks for the next frame; in a recorder registration it appends every
// packet's payload to the temporary file. Each pass of its loop is one step; with
// nothing to do it waits for its wake-up (new packets, a restart, a delivered frame, the
// stop).
//
// It keeps the ring's need mark at the oldest packet it may still read, so the reader
// never overwrites a slot it still needs (the registration ends with 123 instead).
#pragma once

#include <cstdint>
#include <memory>

#include "core/acquisition/RegState.h"
#include "core/acquisition/SeqTracker.h"
#include "core/acquisition/TriggerSearch.h"

namespace vx {

class TThreadWriteAdc {
public:
    explicit TThreadWriteAdc(std::shared_ptr<TRegRun> run) : run_(std::move(run)) {}
    void Execute();

private:
    enum class Phase { Start, Search, Fill, Record, Done };

    void BeginFrame();
    void SearchStep();
    void FillStep();
    void RecordStep();
    void PrepareFrame(std::int64_t first);
    // Takes the oscilloscope's pending restart: its trigger settings, the frame buffer
    // let go; back to the start of a frame.
    void TakeRestart();
    bool SetNeed(std::int64_t packet);
    // Nothing to do in this pass: wait for the wake-up before the next.
    void Wait() { idle_ = true; }
    std::uint32_t Counter() const;

    std::shared_ptr<TRegRun> run_;
    TAdcPrm h_;  // the writer's copy of the running header's settings
    int n_ = 1;
    std::int64_t payload_ = 0;
    Phase phase_ = Phase::Start;
    bool idle_ = false;
    TTriggerSearch search_;
    std::int64_t searchBase_ = 0;  // s0: no frame starts before this scan
    std::int64_t lastFrameEnd_ = -1;
    std::shared_ptr<TFrameBuffer> frame_;
    std::int64_t frameLast_ = 0;  // the frame's last scan
    std::int64_t firstSample_ = 0;
    std::int64_t nextPacket_ = 0;
    std::int64_t lastPacket_ = 0;
    std::int64_t copied_ = 0;  // packets in the frame buffer
};

}  // namespace vx
