// Import merging: incoming sensors, logic-channel settings or options are added to a
// catalogue; an entry that collides with an existing one goes to a resolver (the conflict
// dialog in the program, a script in tests). Each merge call is one run with its own
// "for all" flags. A merge never grows a list past what a catalogue file can hold; the
// entries it had to leave out for that reason are returned.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/Records.h"

namespace vx {

// The conflict dialog's results, numbered as its buttons.
enum class TImportChoice : std::uint8_t {
    Replace = 1,
    ReplaceAll = 2,
    Skip = 3,
    SkipAll = 4,
    Rename = 5,
    RenameAll = 6,
    Cancel = 7,
};

// What the dialog shows: the existing entry (Dst) and the incoming one (Src), each as a
// bold title and a line of details.
struct TImportConflict {
    std::string Dst;
    std::string DstData;
    std::string Src;
    std::string SrcData;
};

class IImportResolver {
public:
    virtual ~IImportResolver() = default;
    virtual TImportChoice Resolve(const TImportConflict& conflict) = 0;
};

// A source entry that was not merged because its target list was full: the position in the
// source (Category is -1 for the flat logic-channel list).
struct TMergeSkip {
    int Category = -1;
    int Item = 0;
    friend bool operator==(const TMergeSkip&, const TMergeSkip&) = default;
};

struct TMergeResult {
    bool Cancelled = false;
    std::vector<TMergeSkip> Skipped;
};

// (category index, option index) in the target of every option added, replaced or renamed.
using TMergedOptions = std::vector<std::pair<int, int>>;

TMergeResult MergeSensors(TCategorys& target, const TCategorys& source, const TSensorCheck& checks,
                          IImportResolver& resolver);
TMergeResult MergeSlogics(TSlogics& target, const TSlogics& source, const TSlogicCheck& checks,
                          IImportResolver& resolver);
TMergeResult MergeOptions(TCtgrOptns& target, const TCtgrOptns& source, const TOptionCheck& checks,
                          IImportResolver& resolver, TMergedOptions* merged = nullptr);

}  // namespace vx
