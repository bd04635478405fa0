/*
 * Copies the selected entries of one catalogue into another and lets a resolver decide where an
 * entry collides with an existing one. Each merge walks the source in order, finds or makes the
 * target category, searches it for a collision, and then replaces, skips or appends. A MergeRun
 * lives for one merge call and remembers a "for all" answer for the rest of it. Changes go
 * straight into the target, so a cancel stops the merge but keeps what was done before it; entries
 * refused for lack of room are listed in the result.
 */
#include "catalogue/Merge.h"

#include "catalogue/Edits.h"
#include "platform/Cp1251.h"

namespace vx {
namespace {

constexpr std::size_t kTitleChars = 203;  // a category name, " / " and an entry name
// The most characters a name may have after renaming. kTitleChars is built on it, 100 + 3 + 100,
// so the two change together.
constexpr std::size_t kNameChars = 100;

// The first n characters of a UTF-8 text.
std::string CutChars(const std::string& s, std::size_t n) {
    std::size_t pos = 0;
    // Steps over whole characters, so the cut never falls inside a multi-byte one; a text shorter
    // than n comes back whole.
    for (std::size_t i = 0; i < n && pos < s.size(); ++i) Utf8Next(s, pos);
    return s.substr(0, pos);
}

std::size_t CountChars(const std::string& s) {
    std::size_t pos = 0, n = 0;
    while (pos < s.size()) {
        Utf8Next(s, pos);
        ++n;
    }
    return n;
}

// "_" appended, unless the name is already at the capacity of its field.
std::string RenamedName(const std::string& name) {
    // Characters are counted, not bytes: 60 Cyrillic letters take 120 bytes in UTF-8 and still get
    // the "_". A name of 99 characters grows to 100, one of 100 stays as it is.
    return CountChars(name) >= kNameChars ? name : name + "_";
}

std::string Title(const std::string& category, const std::string& name) {
    return CutChars(category + " / " + name, kTitleChars);
}

// Shows the ID only when both sides share it, which tells the user that the entries collide by ID
// and not just by name. It is added after Title has cut the text, so the ID is not cut off.
void AppendId(TImportConflict& c, const std::string& dstId, const std::string& srcId) {
    if (dstId != srcId) return;
    c.Dst += " (ID: " + dstId + ")";
    c.Src += " (ID: " + srcId + ")";
}

enum class Action { Replace, Skip, Rename, Cancel };

// One merge run: the resolver is asked until a "for all" answer settles later conflicts.
class MergeRun {
public:
    explicit MergeRun(IImportResolver& resolver) : resolver_(resolver) {}

    // The stored answers come first, so the resolver is not called again once one is set. For that
    // reason at most one of the three flags can ever be true in a run.
    Action Decide(const TImportConflict& conflict) {
        if (replaceAll_) return Action::Replace;
        if (skipAll_) return Action::Skip;
        if (renameAll_) return Action::Rename;
        switch (resolver_.Resolve(conflict)) {
            case TImportChoice::Replace:
                return Action::Replace;
            case TImportChoice::ReplaceAll:
                replaceAll_ = true;
                return Action::Replace;
            case TImportChoice::Skip:
                return Action::Skip;
            case TImportChoice::SkipAll:
                skipAll_ = true;
                return Action::Skip;
            case TImportChoice::Rename:
                return Action::Rename;
            case TImportChoice::RenameAll:
                renameAll_ = true;
                return Action::Rename;
            default:  // Cancel, or a dialog closed without an answer
                return Action::Cancel;
        }
    }

private:
    IImportResolver& resolver_;
    bool replaceAll_ = false;
    bool skipAll_ = false;
    bool renameAll_ = false;
};

// Asked before MatchCategory, so a source category without a selected entry does not create an
// empty one in the target.
bool AnyChecked(const std::vector<std::vector<bool>>& checks, std::size_t c, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (IsChecked(checks, c, i)) return true;
    }
    return false;
}

// The target category of the same name, appended (with the source's name, hint,
// visibility and picture) when there is none; -1 when the target is full.
template <class TCat, class Add>
int MatchCategory(std::vector<TCat>& target, const TCat& source, std::size_t limit, Add add) {
    // Categories are matched by exact name, not by ID, and the first match wins.
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (target[i].Name == source.Name) return static_cast<int>(i);
    }
    if (target.size() >= limit) return -1;
    // The passed function appends the category, so a sensor category gets a free ID of the target
    // instead of the source's. The limit test above must be at least as strict as the one in
    // AddCategory; if the append were refused, back() would be some older category.
    add(target);
    TCat& made = target.back();
    made.Name = source.Name;
    made.Hint = source.Hint;
    made.Visible = source.Visible;
    made.Picture = source.Picture;
    return static_cast<int>(target.size() - 1);
}

}  // namespace

TMergeResult MergeSensors(TCategorys& target, const TCategorys& source, const TSensorCheck& checks,
                          IImportResolver& resolver) {
    TMergeResult result;
    MergeRun run(resolver);
    for (std::size_t c = 0; c < source.size(); ++c) {
        const TCategoryData& src = source[c];
        if (!AnyChecked(checks, c, src.Sensors.size())) continue;
        const int tc =
            MatchCategory(target, src, kMaxCategories, [](TCategorys& t) { AddCategory(t); });
        for (std::size_t s = 0; s < src.Sensors.size(); ++s) {
            if (!IsChecked(checks, c, s)) continue;
            const TMergeSkip here{static_cast<int>(c), static_cast<int>(s)};
            // No category could be made, so each selected sensor of this source category is
            // reported, not only the first.
            if (tc < 0) {
                result.Skipped.push_back(here);
                continue;
            }
            TCategoryData& dst = target[static_cast<std::size_t>(tc)];
            const TSensorData& in = src.Sensors[s];
            std::size_t found = 0;
            // Stops at the first sensor that shares the name or the ID, so there is one question
            // per incoming sensor even if its name matches one entry and its ID another. Sensors
            // appended earlier in this run are searched too.
            while (found < dst.Sensors.size() && dst.Sensors[found].Name != in.Name &&
                   dst.Sensors[found].ID != in.ID)
                ++found;
            Action action = Action::Rename;  // a plain append when nothing collides
            std::string name = in.Name;
            if (found < dst.Sensors.size()) {
                const TSensorData& old = dst.Sensors[found];
                TImportConflict conflict{Title(dst.Name, old.Name), DescribeSensor(old),
                                         Title(src.Name, in.Name), DescribeSensor(in)};
                AppendId(conflict, old.ID, in.ID);
                action = run.Decide(conflict);
                if (action == Action::Rename) name = RenamedName(in.Name);
            }
            if (action == Action::Cancel) {
                result.Cancelled = true;
                return result;
            }
            if (action == Action::Skip) continue;
            if (action == Action::Replace) {
                // Overwrites in place: the position stays, while the ID comes from the source.
                // Category must then be set back, because the copied value refers to the source's
                // category.
                dst.Sensors[found] = in;
                dst.Sensors[found].Category = dst.ID;
                continue;
            }
            // Only appending needs room, so a replace still works in a full category.
            if (dst.Sensors.size() >= kMaxSensors) {
                result.Skipped.push_back(here);
                continue;
            }
            TSensorData& added = dst.Sensors.emplace_back(in);
            added.Name = std::move(name);
            added.Category = dst.ID;
        }
    }
    return result;
}

TMergeResult MergeSlogics(TSlogics& target, const TSlogics& source, const TSlogicCheck& checks,
                          IImportResolver& resolver) {
    TMergeResult result;
    MergeRun run(resolver);
    for (std::size_t s = 0; s < source.size(); ++s) {
        if (!IsChecked(checks, s)) continue;
        const TSlogicData& in = source[s];
        std::size_t found = 0;
        // The same name-or-ID search as for sensors, but over one flat list without categories.
        while (found < target.size() && target[found].Name != in.Name && target[found].ID != in.ID)
            ++found;
        Action action = Action::Rename;
        std::string name = in.Name;
        if (found < target.size()) {
            const TSlogicData& old = target[found];
            TImportConflict conflict{CutChars(old.Name, kTitleChars), DescribeSlogic(old),
                                     CutChars(in.Name, kTitleChars), DescribeSlogic(in)};
            AppendId(conflict, old.ID, in.ID);
            action = run.Decide(conflict);
            if (action == Action::Rename) name = RenamedName(in.Name);
        }
        if (action == Action::Cancel) {
            result.Cancelled = true;
            return result;
        }
        if (action == Action::Skip) continue;
        if (action == Action::Replace) {
            target[found] = in;
            continue;
        }
        if (target.size() >= kMaxSlogics) {
            // -1 stands in for the category index, as this list has none.
            result.Skipped.push_back({-1, static_cast<int>(s)});
            continue;
        }
        target.push_back(in);
        target.back().Name = std::move(name);
    }
    return result;
}

TMergeResult MergeOptions(TCtgrOptns& target, const TCtgrOptns& source, const TOptionCheck& checks,
                          IImportResolver& resolver, TMergedOptions* merged) {
    TMergeResult result;
    MergeRun run(resolver);
    for (std::size_t c = 0; c < source.size(); ++c) {
        const TCtgrOptnData& src = source[c];
        if (!AnyChecked(checks, c, src.Options.size())) continue;
        // The limit is the largest size_t value, which the vector cannot reach, so tc is never -1
        // here and can be used without a test.
        const int tc = MatchCategory(target, src, static_cast<std::size_t>(-1),
                                     [](TCtgrOptns& t) { AddOptionCategory(t); });
        TCtgrOptnData& dst = target[static_cast<std::size_t>(tc)];
        for (std::size_t o = 0; o < src.Options.size(); ++o) {
            if (!IsChecked(checks, c, o)) continue;
            const TOptionData& in = src.Options[o];
            std::size_t found = 0;
            while (found < dst.Options.size() && dst.Options[found].Name != in.Name) ++found;
            // The index an appended option will get, taken before the push: with five options it
            // is 5. A replace of the option at 2 sets it to 2 instead.
            std::size_t at = dst.Options.size();
            if (found < dst.Options.size()) {
                const TOptionData& old = dst.Options[found];
                const TImportConflict conflict{Title(dst.Name, old.Name), DescribeOption(old),
                                               Title(src.Name, in.Name), DescribeOption(in)};
                switch (run.Decide(conflict)) {
                    case Action::Cancel:
                        result.Cancelled = true;
                        return result;
                    case Action::Skip:
                        // Continues the loop over the options, not the switch, so a skipped option
                        // is not entered in merged. The break in the other cases leaves only the
                        // switch and reaches that line.
                        continue;
                    case Action::Replace:
                        dst.Options[found] = in;
                        at = found;
                        break;
                    case Action::Rename:
                        dst.Options.push_back(in);
                        dst.Options.back().Name = RenamedName(in.Name);
                        break;
                }
            } else {
                dst.Options.push_back(in);
            }
            // Records the position in the target, not in the source. Entries are added to what
            // merged already holds, and after a cancel it still lists the options taken before.
            if (merged) merged->emplace_back(tc, static_cast<int>(at));
        }
    }
    return result;
}

}  // namespace vx
