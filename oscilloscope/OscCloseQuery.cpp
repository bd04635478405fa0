#include "oscilloscope/OscCloseQuery.h"

#include <QEventLoop>
#include <QPointer>
#include <memory>

#include "app/MainForm.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/files/OscFileMenu.h"

namespace vx {

bool SaveSignalAndWait(TOscFileMenu& menu) {
    struct TOutcome {
        bool Ended = false;
        bool Ok = false;
        QEventLoop* Loop = nullptr;
    };
    auto outcome = std::make_shared<TOutcome>();
    QPointer<TOscFileMenu> alive(&menu);
    menu.btSaveClick([outcome](bool ok) {
        outcome->Ended = true;
        outcome->Ok = ok;
        if (outcome->Loop != nullptr) outcome->Loop->quit();
    });
    if (!outcome->Ended) {
        QEventLoop loop;
        outcome->Loop = &loop;
        // The window going away ends the wait too (the save then counts as failed).
        QObject::connect(&menu, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec();
        outcome->Loop = nullptr;
    }
    return alive && outcome->Ended && outcome->Ok;
}

void ConnectOscCloseQuery(TMainFormHooks& hooks, std::function<TfmOsc*()> osc) {
    hooks.SignalUnsaved = [osc] {
        TfmOsc* w = osc ? osc() : nullptr;
        return w != nullptr && w->State().SignalUnsaved;
    };
    hooks.SaveSignal = [osc] {
        TfmOsc* w = osc ? osc() : nullptr;
        return w != nullptr && SaveSignalAndWait(w->FileMenu());
    };
    // A close during a registration (an analysis' live run among them) ends it first, so
    // the question about the signal comes as after an ordinary stop.
    hooks.StopRegistration = [osc] {
        if (TfmOsc* w = osc ? osc() : nullptr) w->Control().StopRegistration();
    };
}

}  // namespace vx
