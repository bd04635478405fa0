/*
 * Keeps set-up snapshots newest first, with a position that separates the restored entries from
 * the rest, and turns button and menu clicks into operations on them. A push drops the restored
 * entries and stores what the SaveSettings hook writes; a restore hands the entry at the position
 * to LoadSettings and steps on to the next older one. Restored entries stay selectable in the menu
 * until the next push. Hooks that are not set are skipped or replaced by a default.
 */
#include "oscilloscope/settings/WorkspaceHistory.h"

#include <QDateTime>
#include <utility>

#include "platform/DateTimeFormat.h"

namespace vx {

double HistoryClockNow() {
    // One clock reading serves both date and time, so midnight cannot fall between them. 31
    // December 1899, 06:00 gives 1.25.
    const QDateTime now = QDateTime::currentDateTime();
    return static_cast<double>(QDate(1899, 12, 30).daysTo(now.date())) +
           now.time().msecsSinceStartOfDay() / 86400000.0;
}

THistoryButtonAction HistoryButtonAction(TMouseButton button, TShiftState shift) {
    if (button == mbRight) return THistoryButtonAction::Clear;
    if (button != mbLeft) return THistoryButtonAction::None;
    // The whole key set is compared, so Ctrl with Shift matches neither single case and does
    // nothing.
    switch (shift & ssKeys) {
        case 0:
            return THistoryButtonAction::Restore;
        case ssCtrl:
            return THistoryButtonAction::AllCommon;
        case ssShift:
            return THistoryButtonAction::PushNamed;
        default:
            return THistoryButtonAction::None;
    }
}

THistoryItemAction HistoryItemAction(bool ctrl, bool shift) {
    if (ctrl) return THistoryItemAction::ToggleBase;
    if (shift) return THistoryItemAction::SetPosition;
    return THistoryItemAction::Restore;
}

TWorkspaceHistory::TWorkspaceHistory(TWorkspaceHistoryHooks hooks) : hooks_(std::move(hooks)) {}

void TWorkspaceHistory::PushWorkSpaceHistory(const std::string& name) {
    // With five entries and pos_ 2, the two newest go, three stay and the new one makes four.
    // Resetting pos_ keeps it within the list.
    entries_.erase(entries_.begin(), entries_.begin() + pos_);
    pos_ = 0;

    auto snapshot = std::make_unique<IniFile>();
    if (hooks_.SaveSettings) hooks_.SaveSettings(*snapshot);

    // Chosen after the erase: the first entry of an emptied list becomes base, also when every
    // earlier entry had been restored. Base entries are spared by the capacity rule below.
    const char marker = entries_.empty() ? kHistoryBaseMarker : kHistoryCommonMarker;
    entries_.insert(entries_.begin(), Entry{name, marker, std::move(snapshot)});

    if (Count() > kHistoryCapacity) {
        // Runs from the oldest entry to the newest and skips base ones. A list this long was not
        // empty before the insert, so the new entry is common and the loop always finds one to
        // drop.
        for (int i = Count() - 1; i >= 0; --i) {
            if (entries_[i].Marker == kHistoryCommonMarker) {
                entries_.erase(entries_.begin() + i);
                break;
            }
        }
    }
    UpdateHistoryButton();
}

void TWorkspaceHistory::RestoreWorkSpaceHistory() {
    if (pos_ >= Count()) return;
    if (hooks_.ClearData) hooks_.ClearData();
    // The snapshot has no file name, so the reader pushes nothing while it loads.
    Entry& entry = entries_[pos_];
    if (hooks_.LoadSettings) hooks_.LoadSettings(*entry.Snapshot, spWorkSpace);
    // The restored name becomes the current one, so a later push before a file load files this
    // set-up under it again.
    workSpaceName_ = entry.Name;
    ++pos_;
    UpdateHistoryButton();
}

void TWorkspaceHistory::ClearWorkSpaceHistory() {
    entries_.clear();
    pos_ = 0;
    UpdateHistoryButton();
}

std::string TWorkspaceHistory::GetWorkSpaceName(bool defaultName) const {
    // An empty stored name counts as no name and falls through to the caption with the time.
    if (!defaultName && !workSpaceName_.empty()) return workSpaceName_;
    const std::string caption = hooks_.PanelCaption ? hooks_.PanelCaption() : std::string();
    const double now = hooks_.Now ? hooks_.Now() : 0.0;
    return caption + FormatDateTime(" hh:nn:ss", now);
}

void TWorkspaceHistory::SetWorkSpaceFile(std::string_view fileName) {
    // Either kind of slash ends the folder part: "ws/a.ini" gives "a.ini", and a name without a
    // slash is taken whole.
    const auto slash = fileName.find_last_of("/\\");
    workSpaceName_ =
        std::string(slash == std::string_view::npos ? fileName : fileName.substr(slash + 1));
}

bool TWorkspaceHistory::BeforeLoadSettings(const IniFile& ini, TOscSettingsPart part) {
    if (part != spWorkSpace || ini.FileName().empty()) return false;
    // The push must come before the rename, since the snapshot belongs to the set-up still shown
    // and needs its old name.
    PushWorkSpaceHistory(GetWorkSpaceName(false));
    SetWorkSpaceFile(ini.FileName());
    return true;
}

THistoryButtonState TWorkspaceHistory::ButtonState() const {
    THistoryButtonState state;
    state.Enabled = hooks_.SelectorEnabled ? hooks_.SelectorEnabled() : true;
    // Once the oldest entry is restored pos_ equals Count() and the picture turns to empty, though
    // the list still has entries.
    state.Picture = pos_ < Count() ? kHistoryPictureAvailable : kHistoryPictureEmpty;
    return state;
}

THistoryButtonState TWorkspaceHistory::UpdateHistoryButton() {
    const THistoryButtonState state = ButtonState();
    if (hooks_.ButtonChanged) hooks_.ButtonChanged(state);
    return state;
}

void TWorkspaceHistory::ButtonMouseUp(TMouseButton button, TShiftState shift) {
    switch (HistoryButtonAction(button, shift)) {
        case THistoryButtonAction::None:
            break;
        case THistoryButtonAction::Restore:
            RestoreWorkSpaceHistory();
            break;
        case THistoryButtonAction::AllCommon:
            // Base entries lose their protection here and can be dropped at capacity again; the
            // position does not change.
            for (Entry& e : entries_) e.Marker = kHistoryCommonMarker;
            break;
        case THistoryButtonAction::PushNamed: {
            std::string name = GetWorkSpaceName(true);
            if (hooks_.AskWorkSpace && hooks_.AskWorkSpace() && hooks_.AskName) {
                // The dialog edits a copy, so Cancel keeps the default name; the set-up is pushed
                // either way.
                std::string asked = name;
                if (hooks_.AskName(asked)) name = std::move(asked);
            }
            PushWorkSpaceHistory(name);
            break;
        }
        case THistoryButtonAction::Clear:
            ClearWorkSpaceHistory();
            break;
    }
}

void TWorkspaceHistory::DropDown(THistoryMenu& items) const {
    for (int i = 0; i < kHistoryCapacity; ++i) {
        THistoryMenuItem& item = items[i];
        item.Visible = i < Count();
        if (!item.Visible) continue;
        item.Caption = "&" + std::to_string(i + 1) + " " + entries_[i].Name;
        // Only the bold and grey bits are touched, so other bits in Tag survive each opening of
        // the menu.
        if (entries_[i].Marker == kHistoryBaseMarker)
            item.Tag |= kHistoryTagBold;
        else
            item.Tag &= ~kHistoryTagBold;
        if (i < pos_)
            item.Tag |= kHistoryTagGrey;
        else
            item.Tag &= ~kHistoryTagGrey;
    }
}

void TWorkspaceHistory::SelectItem(int index, bool ctrl, bool shift) {
    // A menu rebuilt after the list shrank may still offer an item past its end.
    if (!Valid(index)) return;
    switch (HistoryItemAction(ctrl, shift)) {
        case THistoryItemAction::ToggleBase: {
            char& marker = entries_[index].Marker;
            marker = marker == kHistoryBaseMarker ? kHistoryCommonMarker : kHistoryBaseMarker;
            break;
        }
        case THistoryItemAction::SetPosition:
            // Entries above the chosen one in the menu now count as restored, and the next push
            // drops them; nothing is loaded.
            pos_ = index;
            UpdateHistoryButton();
            break;
        case THistoryItemAction::Restore:
            // The restore works on the entry at pos_, so the position is set first; choosing index
            // 3 leaves pos_ at 4.
            pos_ = index;
            RestoreWorkSpaceHistory();
            break;
    }
}

std::string TWorkspaceHistory::EntryText(int index) const {
    // The base marker is a zero character, so a base entry's text is one longer than its name and
    // must not be handled as a C string. A bad index, negative ones included, makes at() throw.
    return EntryName(index) + entries_.at(static_cast<std::size_t>(index)).Marker;
}

std::string TWorkspaceHistory::EntryName(int index) const {
    return entries_.at(static_cast<std::size_t>(index)).Name;
}

bool TWorkspaceHistory::IsBase(int index) const {
    return entries_.at(static_cast<std::size_t>(index)).Marker == kHistoryBaseMarker;
}

const IniFile& TWorkspaceHistory::Snapshot(int index) const {
    return *entries_.at(static_cast<std::size_t>(index)).Snapshot;
}

}  // namespace vx
