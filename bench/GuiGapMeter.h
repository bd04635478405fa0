// The GUI thread's pulse during a window's long run: a 1 ms timer on the GUI thread notes
// the longest time between two of its events (the window's bound on an unanswered GUI).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace vx::bench {

class TGuiGapMeter {
public:
    TGuiGapMeter() {
        pulse_.setInterval(1);
        QObject::connect(&pulse_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (now - last_ > gap_) {
                gap_ = now - last_;
                gapEnd_ = now;
            }
            last_ = now;
        });
    }
    void Start() {
        clock_.start();
        last_ = gap_ = gapEnd_ = 0;
        pulse_.start();
    }
    void Stop() { pulse_.stop(); }
    // The longest gap and when it ended, in ms since Start.
    double GapMs() const { return static_cast<double>(gap_) * 1e-6; }
    double GapEndMs() const { return static_cast<double>(gapEnd_) * 1e-6; }

private:
    QElapsedTimer clock_;
    QTimer pulse_;
    qint64 last_ = 0, gap_ = 0, gapEnd_ = 0;
};

}  // namespace vx::bench
