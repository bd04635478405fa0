// The state of the settings dialog's controls without the widgets: the dialog copies it
// into its widgets after a load and back from a widget before a store, so that the load,
// store, default and merge rules run and are tested with no screen.
#pragma once

#include <map>
#include <string>

#include "toolkit/Color.h"

namespace vx {

struct TControlState {
    double Value = 0;  // check and radio 0/1, spin value, colour
    bool Enabled = true;
    bool Grayed = false;           // a check box left undecided by a merge
    TColor DefaultColor = clNone;  // colour edits: the "По умолчанию" entry
    bool OfferDefault = true;      // colour edits: the default entry is shown
    bool Marked = false;           // merge: a value was taken already
};

class TControlStates {
public:
    TControlState& operator[](const std::string& name) { return map_[name]; }
    const TControlState* Find(const std::string& name) const {
        auto it = map_.find(name);
        return it == map_.end() ? nullptr : &it->second;
    }
    bool On(const std::string& name) const {
        const TControlState* s = Find(name);
        return s && s->Value != 0;
    }
    double Value(const std::string& name) const {
        const TControlState* s = Find(name);
        return s ? s->Value : 0;
    }
    bool Enabled(const std::string& name) const {
        const TControlState* s = Find(name);
        return !s || s->Enabled;
    }
    const std::map<std::string, TControlState>& All() const { return map_; }

private:
    std::map<std::string, TControlState> map_;
};

}  // namespace vx
