// The one shape of an engine's run. A window copies what the engine reads into a snapshot,
// collects its settings, and hands both to the engine's Run on a worker with a progress
// sink:
//     TFooRun RunFoo(const TOscSnapshot& snapshot, const TFooSettings& settings,
//                    TProgressSink& progress);
// The engine touches nothing outside them: it never asks the window or the program, never
// waits for an answer, never starts or stops a registration. What the window must do
// afterwards comes back in the run: the result, the lines for the result list, and the
// view steps in the order the run reached them, which the window applies in the GUI
// thread. A question the user must answer is a setting: a run that meets an unanswered
// one records it in Asked and stops there; the window asks once the run has ended.
//
// A live analysis takes the unit's stream through TLiveSteps: the window (which owns the
// registration) calls Begin once the registration runs, Feed for each new chunk, End when
// it stops; each call gives back what the window applies.
#pragma once

#include <cstdint>
#include <vector>

#include "analyses/common/ResultList.h"

namespace vx {

// The steps of an engine whose window has none to apply.
struct TNoViewStep {};

template <class TResult, class TStep, class TQuestion = int>
struct TEngineRun {
    TResult Result{};
    TResultList Lines;
    std::vector<TStep> Steps;
    std::vector<TQuestion> Asked;  // questions the settings left open, in the order met
    bool Cancelled = false;        // the sink reported the user's Stop
};

// The stream side of a live analysis; TChunk is what the unit delivers (header and new
// samples), TOut what the window applies after each call.
template <class TChunk, class TOut>
class TLiveSteps {
public:
    virtual ~TLiveSteps() = default;
    virtual TOut Begin(const TChunk& first) = 0;
    virtual TOut Feed(const TChunk& chunk) = 0;
    virtual TOut End() = 0;
};

}  // namespace vx
