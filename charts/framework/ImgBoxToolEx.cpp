/*
 * Shows a raster picture in a movable, sizable box over a chart, loaded from a file or captured
 * from the chart's own plot area. A new picture goes into picture_, and Draw keeps a copy
 * stretched to the box in scaled_, rebuilt when the size, the smoothing or the picture changes.
 * Files form a group with a current index, which the arrows, shortcuts and menu step through, and
 * opened or picked names enter a recent list. The reference point is held as fractions of the box,
 * so sizing, loading and chart resizing can keep its pixel or relative place. Setters report
 * through DoChange and ask for repainting through Changed.
 */
#include "charts/framework/ImgBoxToolEx.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/MenuEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "platform/IniFile.h"
#include "toolkit/Cursors.h"
#include "toolkit/GuiHelpers.h"
#include "toolkit/Menus.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

constexpr TShortCut kAltLeft = 0x8025, kAltRight = 0x8027, kUp = 0x0026, kDown = 0x0028;
// The constructor hands over this table with a literal count of 4, so a key added here needs that
// count raised and a branch in ShortCut.
const TShortCut* const kShortCuts[] = {&kAltLeft, &kAltRight, &kUp, &kDown};
constexpr std::size_t kRecentMax = 10;

// Compares byte by byte through the C locale's tolower, so whether letters outside ASCII match
// across case depends on that locale. The length check comes first because the three-iterator
// equal would read past a shorter second name.
bool SameFileName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast to unsigned char is needed because tolower is undefined for negative
               // values, which a plain char may hold for non-ASCII bytes.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool PictureExtension(const fs::path& p) {
    std::string ext = p.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".bmp" || ext == ".png" || ext == ".gif";
}

}  // namespace

// Picks the most frequent colour of the top left block, at most 4 by 4 pixels, as the key colour.
// With 10 white and 6 black pixels it returns white. An empty picture gives clNone, since neither
// loop runs.
TColor CornerTransparentColor(const TBitmap& picture) {
    const int w = std::min(4, picture.Width()), h = std::min(4, picture.Height());
    // Sixteen slots are enough even when each of the 4 * 4 sampled pixels has its own colour; a
    // larger sample block needs larger arrays.
    TColor colors[16];
    int counts[16] = {};
    int n = 0, best = 0;
    TColor result = clNone;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            const TColor c = picture.Pixel(x, y);
            int i = 0;
            while (i < n && colors[i] != c) ++i;
            if (i == n) colors[n++] = c;
            // The strict comparison settles ties: of two colours with 8 pixels each, the one that
            // reaches 8 first in the column by column scan stays.
            if (++counts[i] > best) {
                best = counts[i];
                result = c;
            }
        }
    return result;
}

TCustomImgBoxToolEx::TCustomImgBoxToolEx(QObject* owner) : TCustomBoxToolEx(owner) {
    SetConstraints({32, 32, 0, 0});
    SnapToChartRect = SnapToBounds = SnapToPoint = SnapToRect = false;
    EnabledShortCut = true;
    SetShortCutRefs(kShortCuts, 4);
    picture_.Transparent = scaled_.Transparent = true;
    SetSize(32, 32);
}

TCustomImgBoxToolEx::~TCustomImgBoxToolEx() = default;

void TCustomImgBoxToolEx::DoChange() {
    if (OnChange) OnChange(this);
}

// Emptying scaled_ makes its size differ from the box, so the next Draw stretches the new picture.
// While loading_ is set no repaint is asked for here, because LoadImage still has to place the box
// and calls Changed itself at the end.
void TCustomImgBoxToolEx::PictureChanged() {
    scaled_.TransparentColor = picture_.TransparentColor;
    scaled_.SetSize(0, 0);
    if (!picture_.Empty() && !loading_) Changed();
}

bool TCustomImgBoxToolEx::ReadPicture(const std::string& fileName, TBitmap& out) const {
    TPictureFormat format;
    if (!PictureFormatOfFile(fileName, format)) return false;
    // The reader refuses damaged or oversized pictures by returning false.
    try {
        return out.LoadFromFile(fileName) && !out.Empty();
    } catch (...) {
        return false;
    }
}

// Reads an optional 24-byte tail after the picture data: an 8-byte tag, then two little-endian
// doubles with the reference point's fractions. A shorter file, another tag or a value outside 0
// to 1 leaves the box and the point as they were, since nothing is assigned until both values have
// passed.
void TCustomImgBoxToolEx::ReadTrailer(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in.seekg(-24, std::ios::end)) return;
    char buf[24];
    if (!in.read(buf, 24) || std::memcmp(buf, "REF-PTR:", 8) != 0) return;
    double v[2];
    for (int k = 0; k < 2; ++k) {
        std::uint64_t bits = 0;
        // Builds the number from its highest byte down, so the result does not depend on the
        // machine's byte order.
        for (int i = 7; i >= 0; --i)
            bits = (bits << 8) | static_cast<unsigned char>(buf[8 + 8 * k + i]);
        std::memcpy(&v[k], &bits, 8);
        if (!(v[k] >= 0.0 && v[k] <= 1.0)) return;  // NaN fails too
    }
    // The pixel is taken with the old fractions, then the box is shifted so that the new point
    // lands on it. With LeftEx 100, Width 200 and refX_ 0.5 the pixel is 200; a stored 0.25 gives
    // LeftEx 200 - 50 = 150.
    const TPoint p = RefPixel();
    refX_ = v[0];
    refY_ = v[1];
    LeftEx = p.X - static_cast<int>(std::lround(Width * refX_));
    TopEx = p.Y - static_cast<int>(std::lround(Height * refY_));
}

// Loads into a local bitmap first, so a file that can't be read leaves the current picture, folder
// and position untouched and ends in one error message. On success OnChange is raised once, after
// the picture, the box position and the visibility are all in place.
bool TCustomImgBoxToolEx::LoadImage(const std::string& fileName, bool makeVisible) {
    loading_ = false;
    TBitmap read;
    if (!ReadPicture(fileName, read)) {
        const std::string caption = "Ошибка чтения";
        const std::string text = "Не поддерживаемый формат выбранного файла:\r\n" + fileName;
        if (OnErrorBox)
            OnErrorBox(caption, text);
        else
            QMessageBox::critical(ParentChart() ? ParentChart()->window() : nullptr,
                                  QString::fromStdString(caption), QString::fromStdString(text));
        return false;
    }
    loading_ = true;
    std::error_code ec;
    const fs::path full = fs::absolute(fileName, ec);
    // The parent folder is taken from the absolute path so that the next open dialog starts there;
    // if the path can't be made absolute, the name as given serves instead.
    dialogFolder_ = (ec ? fs::path(fileName) : full).parent_path().string();
    picture_ = TBitmap(read.Width(), read.Height());
    picture_.Canvas().Draw(0, 0, read);
    picture_.Transparent = true;
    picture_.TransparentColor = CornerTransparentColor(picture_);
    PictureChanged();
    if (refPointVisible_) ReadTrailer(fileName);
    // Calls the base version directly, because this class's SetVisible would raise OnChange a
    // second time besides the DoChange below.
    if (makeVisible && !picture_.Empty()) TChartCustomToolEx::SetVisible(true);
    DoChange();
    Changed();
    loading_ = false;
    return true;
}

// Replaces the picture with a shot of the plot area, taken without grid lines and without this
// box. Automatic repainting is off meanwhile, so the temporary changes to axes and visibility
// don't trigger it, and the chart's former setting is put back afterwards.
void TCustomImgBoxToolEx::CaptureChart(bool repaint) {
    TChart* chart = ParentChart();
    if (!chart) return;
    const bool autoRepaint = chart->AutoRepaint();
    chart->SetAutoRepaint(false);
    // Holds main and minor grid visibility per axis, by index. The restoring loop uses the same
    // indexes, so the axis list must not change during the capture.
    std::vector<std::pair<bool, bool>> grids;
    for (int i = 0; i < chart->AxisCount(); ++i) {
        TChartAxis* axis = chart->Axis(i);
        grids.emplace_back(axis->Grid.Visible, axis->MinorGrid.Visible);
        axis->Grid.Visible = axis->MinorGrid.Visible = false;
    }
    // The box has to be hidden before the chart is drawn into the bitmap, otherwise the shot would
    // contain the old picture.
    TChartCustomToolEx::SetVisible(false);
    const TRect plot = chart->ChartRect();
    LeftEx = plot.Left;
    TopEx = plot.Top;
    // Both edges count as part of the plot: with Left 50 and Right 449 the box becomes 400 wide,
    // if the constraints allow it, and the picture 398, as one pixel on each side is left for the
    // frame.
    int w = plot.Right - plot.Left + 1, h = plot.Bottom - plot.Top + 1;
    ConstrainSize(w, h);
    Width = w;
    Height = h;
    refX_ = refY_ = 0.5;
    picture_ = TBitmap(std::max(0, Width - 2), std::max(0, Height - 2), chart->Color());
    picture_.Transparent = true;
    // The chart's background colour becomes the key colour, so only what was drawn over the
    // background shows in the box.
    picture_.TransparentColor = chart->Color();
    PictureChanged();
    {
        TBitmap shot(chart->width(), chart->height(), chart->Color());
        chart->Draw(shot.Canvas(), shot.BoundsRect());
        shot.Canvas().Backend().Flush();
        // The source starts one pixel inside the plot, matching the inset that Draw uses for the
        // picture, so the capture lies exactly over what it was taken from.
        picture_.Canvas().CopyRect(picture_.BoundsRect(), shot.Canvas(),
                                   {plot.Left + 1, plot.Top + 1, plot.Left + 1 + picture_.Width(),
                                    plot.Top + 1 + picture_.Height()});
        picture_.Canvas().Backend().Flush();
    }
    for (int i = 0; i < chart->AxisCount(); ++i) {
        chart->Axis(i)->Grid.Visible = grids[static_cast<std::size_t>(i)].first;
        chart->Axis(i)->MinorGrid.Visible = grids[static_cast<std::size_t>(i)].second;
    }
    chart->SetAutoRepaint(autoRepaint);
    TChartCustomToolEx::SetVisible(true);
    DoChange();
    if (repaint) Changed();
}

// Turns the fractions into a chart pixel, rounding halves away from zero: LeftEx 100, Width 201
// and refX_ 0.5 give 100 + 101 = 201. Code that moves the box back under the point must round the
// same way or the point drifts by a pixel.
TPoint TCustomImgBoxToolEx::RefPixel() const {
    return {LeftEx + static_cast<int>(std::lround(Width * refX_)),
            TopEx + static_cast<int>(std::lround(Height * refY_))};
}

void TCustomImgBoxToolEx::SetSmooth(bool value) {
    if (smooth_ == value) return;
    smooth_ = value;
    DoChange();
    // The stretched copy already has the right size, so without this flag Draw would go on showing
    // the one made with the former mode.
    rescale_ = true;
    if (!picture_.Empty()) Changed();
}

void TCustomImgBoxToolEx::SetTransparency(int value) {
    // Clamping comes before the comparison, so a step of 5 beyond either end, as from 100 to 105,
    // counts as no change and raises no event.
    value = std::clamp(value, 0, 100);
    if (transparency_ == value) return;
    transparency_ = value;
    DoChange();
    if (!picture_.Empty()) Changed();
}

void TCustomImgBoxToolEx::SetRefPointVisible(bool value) {
    if (refPointVisible_ == value) return;
    refPointVisible_ = value;
    DoChange();
    Changed();
}

void TCustomImgBoxToolEx::SetRefPoint(double x, double y) {
    if (x == refX_ && y == refY_) return;
    refX_ = std::clamp(x, 0.0, 1.0);
    refY_ = std::clamp(y, 0.0, 1.0);
    DoChange();
    if (refPointVisible_) Changed();
}

// Loads a file and settles which group it belongs to. A waiting pendingGroup_ goes before the
// current group; a group of one is widened to the bitmaps, PNGs and GIFs of the file's folder.
// Only after a successful load are group_ and groupIndex_ replaced, so they go on describing the
// picture shown.
bool TCustomImgBoxToolEx::SetGroupFile(const std::string& fileName) {
    std::vector<std::string> group = pendingGroup_.empty() ? group_ : pendingGroup_;
    if (group.empty()) group = {fileName};
    if (group.size() == 1) {
        const fs::path self = fs::absolute(fileName);
        // The chosen file is put in front and skipped in the scan, so it appears once, spelled as
        // the caller gave it. The others follow in directory order, which the standard leaves
        // unspecified.
        group = {fileName};
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(self.parent_path(), ec)) {
            if (!e.is_regular_file(ec) || !PictureExtension(e.path())) continue;
            if (fs::absolute(e.path()) == self) continue;
            group.push_back(e.path().string());
        }
    }
    int index = 0;
    for (std::size_t i = 0; i < group.size(); ++i)
        if (group[i] == fileName) index = static_cast<int>(i);
    // The group follows only a picture that loaded.
    pendingGroup_.clear();
    if (!LoadImage(fileName, true)) return false;
    group_ = std::move(group);
    groupIndex_ = index;
    return true;
}

namespace {
// Wraps from the first entry to the last and pulls an index beyond the end back into range: with 5
// entries, 0 gives 4, 3 gives 2 and 9 gives 4. The count must be positive.
int PrevIndex(int index, int count) {
    return index <= 0 ? count - 1 : std::min(index - 1, count - 1);
}
int NextIndex(int index, int count) {
    // Clamping to count before the remainder sends both the last index and any larger one to 0:
    // with 5 entries, 4 gives 5 % 5 = 0. A count of 0 would divide by zero, so callers check for
    // at least two entries first.
    return std::clamp(index + 1, 0, count) % count;
}
}  // namespace

void TCustomImgBoxToolEx::GoPrev() {
    const int n = static_cast<int>(group_.size());
    if (n < 2) return;
    const int i = PrevIndex(groupIndex_, n);
    // The index moves only when the load succeeded, so it stays with the picture still on screen.
    // Passing false leaves a hidden box hidden.
    if (i != groupIndex_ && LoadImage(group_[i], false)) groupIndex_ = i;
}

void TCustomImgBoxToolEx::GoNext() {
    const int n = static_cast<int>(group_.size());
    if (n < 2) return;
    const int i = NextIndex(groupIndex_, n);
    if (i != groupIndex_ && LoadImage(group_[i], false)) groupIndex_ = i;
}

void TCustomImgBoxToolEx::DoPrevClick() {
    if (OnPrevClick)
        OnPrevClick(this);
    else
        GoPrev();
}

void TCustomImgBoxToolEx::DoNextClick() {
    if (OnNextClick)
        OnNextClick(this);
    else
        GoNext();
}

void TCustomImgBoxToolEx::GetGoHint(bool next, std::string& s) const {
    const int n = static_cast<int>(group_.size());
    if (n < 2) {
        s = next ? "Вперед" : "Назад";
        return;
    }
    // Uses the same index helpers as GoPrev and GoNext, so the hint names the very file that the
    // default click would load.
    const int i = next ? NextIndex(groupIndex_, n) : PrevIndex(groupIndex_, n);
    s = "Перейти к изображению \"" + fs::path(group_[i]).filename().string() + "\" (" +
        ShortCutToTextEx(next ? kAltRight : kAltLeft) + ")";
}

// Keeps the list newest first, without names that differ only in case, and at most kRecentMax
// long. A name already in front changes nothing and raises no event; one further down moves to the
// front.
void TCustomImgBoxToolEx::AddRecent(const std::string& fileName) {
    if (!recent_.empty() && SameFileName(recent_.front(), fileName)) return;
    std::erase_if(recent_, [&](const std::string& f) { return SameFileName(f, fileName); });
    recent_.insert(recent_.begin(), fileName);
    if (recent_.size() > kRecentMax) recent_.resize(kRecentMax);
    if (OnChangeRecentlyt) OnChangeRecentlyt(this);
}

void TCustomImgBoxToolEx::LoadRecently(const IniFile& ini, const std::string& section) {
    recent_.clear();
    // The limit applies before missing files are dropped, so with 12 stored names only File0 to
    // File9 are looked at, and the list may end up shorter than ten. A negative count just skips
    // the loop.
    const int n = std::min(ini.ReadInteger(section, "Count", 0), static_cast<int>(kRecentMax));
    for (int i = 0; i < n; ++i) {
        std::string f = ini.ReadString(section, "File" + std::to_string(i), "");
        std::error_code ec;
        if (!f.empty() && fs::exists(f, ec)) recent_.push_back(std::move(f));
    }
    if (OnChangeRecentlyt) OnChangeRecentlyt(this);
}

// Takes the first kRecentMax names as given: unlike LoadRecently it doesn't check that the files
// exist, and unlike AddRecent it doesn't remove duplicates.
void TCustomImgBoxToolEx::SetRecentList(const std::vector<std::string>& files) {
    recent_.assign(files.begin(),
                   files.begin() + static_cast<std::ptrdiff_t>(std::min(files.size(), kRecentMax)));
    if (OnChangeRecentlyt) OnChangeRecentlyt(this);
}

void TCustomImgBoxToolEx::SaveRecently(IniFile& ini, const std::string& section) const {
    ini.WriteInteger(section, "Count", static_cast<int>(recent_.size()));
    for (std::size_t i = 0; i < recent_.size(); ++i)
        ini.WriteString(section, "File" + std::to_string(i), recent_[i]);
}

void TCustomImgBoxToolEx::PrepareOpenDialog(QFileDialog& dialog) const {
    // Qt takes the patterns between the brackets, parted by blanks.
    dialog.setNameFilter(QStringLiteral("Растровые рисунки (*.bmp *.png *.gif)"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::ReadOnly, true);
    dialog.setSizeGripEnabled(true);
    if (!dialogFolder_.empty()) dialog.setDirectory(QString::fromStdString(dialogFolder_));
}

bool TCustomImgBoxToolEx::OpenImage() {
    QFileDialog dialog(ParentChart() ? ParentChart()->window() : nullptr);
    PrepareOpenDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    std::vector<std::string> files;
    for (const QString& f : dialog.selectedFiles()) files.push_back(f.toStdString());
    const std::string first = files.front();
    // A single selection is passed as a group of one, the size at which SetGroupFile gathers the
    // neighbouring pictures from the folder; several selected files stay exactly the group chosen.
    SetPictureGroup(files.size() > 1 ? files : std::vector<std::string>{first});
    if (!SetGroupFile(first)) return false;
    if (!picture_.Empty()) AddRecent(first);
    return true;
}

void TCustomImgBoxToolEx::FillFilesMenu(TMenuItem& item, const std::vector<std::string>& files,
                                        TMenuItemPainter* painter) {
    item.Clear();
    // Tells the group by address, not by content: only a call that passes group_ itself gets the
    // check mark and the group behaviour on click. A copy with equal names is treated as a plain
    // file list.
    const bool isGroup = &files == &group_;
    const std::vector<std::string> list = files;  // the click works on the list as shown
    for (std::size_t i = 0; i < list.size(); ++i) {
        TMenuItem& sub = item.Add("&" + std::to_string(i + 1) + " " + list[i] + "    ");
        sub.SetRadioItem(true);
        sub.Tag = 0x01080120;
        sub.Painter = painter;
        sub.SetChecked(isGroup && static_cast<int>(i) == groupIndex_);
        // The menu may outlive the box.
        sub.OnClick = [box = QPointer<TCustomImgBoxToolEx>(this), list, isGroup, i](TMenuItem&) {
            if (box) box->FilesMenuClick(list, isGroup, static_cast<int>(i));
        };
    }
}

void TCustomImgBoxToolEx::FilesMenuClick(const std::vector<std::string>& files, bool isGroup,
                                         int index) {
    if (index < 0 || index >= static_cast<int>(files.size())) return;
    // Copied so that the name doesn't depend on the caller's list while SetGroupFile and AddRecent
    // run event handlers.
    const std::string file = files[static_cast<std::size_t>(index)];
    // A pick from another list starts a new group from that file; a pick within the group keeps
    // the group and only moves the index.
    if (!isGroup) SetPictureGroup({file});
    if (SetGroupFile(file)) AddRecent(file);
}

// The numbers are menu positions, and those without a case do nothing. ShortCut calls 2 and 3
// directly, so renumbering affects the keyboard as well.
void TCustomImgBoxToolEx::MenuCommand(int index) {
    switch (index) {
        case 0:
            SetRefPointVisible(!refPointVisible_);
            break;
        case 1:
            SetSmooth(!smooth_);
            break;
        case 2:
            SetTransparency(transparency_ + 5);
            break;
        case 3:
            SetTransparency(transparency_ - 5);
            break;
        case 5:
            OpenImage();
            break;
        case 8:
            CaptureChart(true);
            break;
        case 10:
            EnabledMove = !EnabledMove;
            break;
        case 11:
            EnabledSize = !EnabledSize;
            break;
        case 12:
            SetVisible(false);
            break;
        default:
            break;
    }
}

// Returns 1 for the previous arrow, 2 for the next one and 0 elsewhere, measured from the top
// right corner. With the right edge at 300, x from 282 to 288 gives 1, 290 to 296 gives 2, and 289
// is the gap between them. Draw places the triangles with the same offsets, so both must change
// together.
int TCustomImgBoxToolEx::ArrowAt(int x, int y) const {
    const int c = LeftEx + Width, t = TopEx;
    if (y < t + 4 || y > t + 14) return 0;
    if (x >= c - 18 && x <= c - 12) return 1;
    if (x >= c - 10 && x <= c - 4) return 2;
    return 0;
}

bool TCustomImgBoxToolEx::RefPointAt(int x, int y) const {
    const TPoint p = RefPixel();
    // The range matches the rectangle of the ellipse that Draw paints for the marker, one pixel
    // longer to the right and below.
    return x >= p.X - 4 && x <= p.X + 5 && y >= p.Y - 4 && y <= p.Y + 5;
}

void TCustomImgBoxToolEx::SetVisible(bool value) {
    TCustomBoxToolEx::SetVisible(value);
    DoChange();
}

void TCustomImgBoxToolEx::SaveDefaults() {
    // The values are assigned by position, so their order has to follow the field order of the
    // defaults structure.
    defaults_ = {smooth_, transparency_, refPointVisible_, refX_, refY_};
    TCustomBoxToolEx::SaveDefaults();
}

void TCustomImgBoxToolEx::RestoreDefaults() {
    // One repaint for all of it.
    TChartToolsEx* list = ParentChart() ? &TChartToolsEx::Of(*ParentChart()) : nullptr;
    const bool autoRepaint = list && list->AutoRepaint;
    if (list) list->AutoRepaint = false;
    SetSmooth(defaults_.Smooth);
    SetTransparency(defaults_.Transparency);
    SetRefPointVisible(defaults_.RefPointVisible);
    SetRefPoint(defaults_.RefX, defaults_.RefY);
    TCustomBoxToolEx::RestoreDefaults();
    // Switched on again only if it was on before; with no chart, autoRepaint is false and the null
    // list is not touched.
    if (autoRepaint) list->SetAutoRepaint(true);
}

void TCustomImgBoxToolEx::DoBounding(TRect& rect) {
    // While moving, the box may pass the limits by a quarter of its size, 50 pixels on each side
    // for a width of 200. Sizing keeps the plain limits, including when AnchoredSize calls this.
    if (DragMode == dmMove) {
        rect.Left -= Width / 4;
        rect.Right += Width / 4;
        rect.Top -= Height / 4;
        rect.Bottom += Height / 4;
    }
    TCustomBoxToolEx::DoBounding(rect);
}

void TCustomImgBoxToolEx::DoHint(std::string& text, bool& handled) {
    text =
        "Всплывающее меню - щелчок правой кнопкой. Переместить / изменить размер - щелчок левой "
        "кнопкой / над кромкой и не отпуская левою кнопку передвигайте мышь";
    handled = true;
    TCustomBoxToolEx::DoHint(text, handled);
}

// Handles the marker and the arrows first and leaves the remaining events to the base class. A
// left press starts either refDragging_ or arrowPressed_; until the left button is released, moves
// and other buttons belong to that action and don't reach the base class.
void TCustomImgBoxToolEx::MouseEvent(TToolMouseEventKind kind, TMouseButton button,
                                     TShiftState shift, int x, int y, int wheelDelta,
                                     bool& handled) {
    if (!Enabled) return;
    if (kind == tmeDown) {
        handled = refDragging_ || arrowPressed_ > 0;
        if (!handled && button == mbLeft) {
            if (refPointVisible_ && RefPointAt(x, y)) {
                const TPoint p = RefPixel();
                refDragging_ = handled = true;
                // Remembers how far the press was from the marker's centre, so the marker doesn't
                // jump under the pointer on the first move.
                refGrip_ = {p.X - x, p.Y - y};
            } else if (GroupNavigation() && ArrowAt(x, y) > 0) {
                arrowPressed_ = ArrowAt(x, y);
                handled = true;
            }
            if (handled) {
                BringToTop();
                if (TChart* chart = ParentChart())
                    SetControlCursor(*chart, refDragging_ ? 505 : 505 + arrowPressed_);
                return;
            }
        }
        if (!handled) TCustomBoxToolEx::MouseEvent(kind, button, shift, x, y, wheelDelta, handled);
        return;
    }
    if (kind == tmeMove && refDragging_) {
        handled = true;
        // Keeps the marker 4 pixels inside the box. std::clamp needs its lower bound not above the
        // upper one, so the box must be at least 8 pixels wide and high.
        const int gx = std::clamp(x + refGrip_.X, LeftEx + 4, LeftEx + Width - 4);
        const int gy = std::clamp(y + refGrip_.Y, TopEx + 4, TopEx + Height - 4);
        refX_ = std::clamp(double(gx - LeftEx) / Width, 0.0, 1.0);
        refY_ = std::clamp(double(gy - TopEx) / Height, 0.0, 1.0);
        Repaint();
        return;
    }
    if (kind == tmeMove && arrowPressed_ > 0) {
        handled = true;
        return;
    }
    if (kind == tmeMove && DragMode == dmNone && QGuiApplication::mouseButtons() == Qt::NoButton) {
        // Hover: the reference marker and the arrows show their own cursors.
        int cursor = 0;
        if (refPointVisible_ && RefPointAt(x, y))
            cursor = 505;
        else if (GroupNavigation() && ArrowAt(x, y) > 0)
            cursor = 505 + ArrowAt(x, y);
        if (cursor != 0) {
            handled = true;
            if (TChart* chart = ParentChart()) SetControlCursor(*chart, cursor);
            return;
        }
    }
    // With the marker shown, sizing is done by AnchoredSize instead of the base class, so the
    // point holds its place.
    if (kind == tmeMove && DragMode == dmSize && refPointVisible_) {
        handled = true;
        AnchoredSize(x, y);
        return;
    }
    if (kind == tmeUp && refDragging_) {
        handled = true;
        if (button == mbLeft) {
            refDragging_ = false;
            Repaint();
        }
        return;
    }
    if (kind == tmeUp && arrowPressed_ > 0) {
        handled = true;
        if (button == mbLeft) {
            const int pressed = arrowPressed_;
            // Cleared before the click runs, because the click may call a handler or open an error
            // box, and the press must be over by then.
            arrowPressed_ = 0;
            // A click counts only when the button is released over the same arrow; sliding off it
            // cancels the step.
            if (ArrowAt(x, y) == pressed) pressed == 1 ? DoPrevClick() : DoNextClick();
        }
        return;
    }
    TCustomBoxToolEx::MouseEvent(kind, button, shift, x, y, wheelDelta, handled);
}

// Sizing around the reference point: its pixel stays while both sides grow or shrink in
// the same proportion; too close to an edge the plain rule applies.
void TCustomImgBoxToolEx::AnchoredSize(int x, int y) {
    TRect bounds = ChartBoundsRect();
    DoBounding(bounds);
    x = std::clamp(x + GripOffset.X, bounds.Left, std::max(bounds.Left, bounds.Right));
    y = std::clamp(y + GripOffset.Y, bounds.Top, std::max(bounds.Top, bounds.Bottom));
    PrevWidth = Width;
    PrevHeight = Height;
    // Taken once before any side changes, since Width, LeftEx and the pixel derived from them
    // shift during the steps below.
    const TPoint p = RefPixel();
    auto round = [](double v) { return static_cast<int>(std::lround(v)); };
    auto constrain = [this] {
        int w = Width, h = Height;
        ConstrainSize(w, h);
        Width = w;
        Height = h;
    };
    if (DragEdges & esLeft) {
        if (p.X >= LeftEx + 4 && refX_ > 0) {
            const int d = p.X - x;
            // The pointer gives the distance from the point to the dragged edge, and the fraction
            // gives the other side. With refX_ 0.25, the point at 100 and the pointer at 60, d is
            // 40, the width 40 + 3 * 40 = 160 and LeftEx 100 - 40 = 60. The check for refX_ above
            // 0 prevents a division by zero.
            Width = d + round((1 - refX_) / refX_ * d);
            constrain();
            // Computed from the width after constraining, so the point keeps its pixel even when a
            // size limit cut the change short.
            LeftEx = p.X - round(Width * refX_);
        } else {
            // In the plain rule the opposite edge stays: it is noted first and LeftEx is derived
            // from it after constraining, otherwise reaching a size limit would push the box
            // along.
            const int right = LeftEx + Width;
            Width += LeftEx - x;
            constrain();
            LeftEx = right - Width;
        }
    }
    if (DragEdges & esTop) {
        if (p.Y >= TopEx + 4 && refY_ > 0) {
            const int d = p.Y - y;
            Height = d + round((1 - refY_) / refY_ * d);
            constrain();
            TopEx = p.Y - round(Height * refY_);
        } else {
            const int bottom = TopEx + Height;
            Height += TopEx - y;
            constrain();
            TopEx = bottom - Height;
        }
    }
    if (DragEdges & esRight) {
        if (p.X <= LeftEx + Width - 4 && refX_ < 1) {
            const int d = x - p.X;
            // The mirrored case: with refX_ 0.25, the point at 100 and the pointer at 220, d is
            // 120, the width 120 + 40 = 160 and LeftEx again 60. Here refX_ must be below 1 to
            // avoid dividing by zero.
            Width = d + round(refX_ / (1 - refX_) * d);
            constrain();
            LeftEx = p.X - round(Width * refX_);
        } else {
            Width = x - LeftEx;
            constrain();
        }
    }
    if (DragEdges & esBottom) {
        if (p.Y <= TopEx + Height - 4 && refY_ < 1) {
            const int d = y - p.Y;
            Height = d + round(refY_ / (1 - refY_) * d);
            constrain();
            TopEx = p.Y - round(Height * refY_);
        } else {
            Height = y - TopEx;
            constrain();
        }
    }
    DoSize();
    Repaint();
}

void TCustomImgBoxToolEx::GetHint(int x, int y, std::string& text, bool& handled) {
    if (!Enabled) return;
    if (refDragging_) {
        text = "Горизонтальная позиция " + std::to_string(std::lround(Width * refX_)) +
               " px, вертикальная позиция " + std::to_string(std::lround(Height * refY_)) + " px";
        handled = true;
        return;
    }
    // A pressed arrow keeps its hint even after the pointer has left it; otherwise the arrow under
    // the pointer decides, if the group can be navigated.
    const int arrow = arrowPressed_ ? arrowPressed_ : (GroupNavigation() ? ArrowAt(x, y) : 0);
    if (arrow > 0) {
        GetGoHint(arrow == 2, text);
        handled = true;
        const THintEvent& h = arrow == 2 ? OnHintNext : OnHintPrev;
        // The handler runs after the standard text is filled in, so it can keep, extend or replace
        // it.
        if (h) h(this, text);
        return;
    }
    if (refPointVisible_ && RefPointAt(x, y)) {
        text = "Переместить опорную точку - щелчок левой кнопкой и перетащить не отпуская кнопку";
        handled = true;
        return;
    }
    TCustomBoxToolEx::GetHint(x, y, text, handled);
}

void TCustomImgBoxToolEx::ShortCut(TShortCut key, bool& handled) {
    if (!Enabled) return;
    if (key == kAltLeft)
        DoPrevClick();
    else if (key == kAltRight)
        DoNextClick();
    else if (key == kUp)
        MenuCommand(2);
    else if (key == kDown)
        MenuCommand(3);
    else
        return;
    handled = true;
}

// Paints in layers: the base class's box, the picture, the reference marker, then the arrows. The
// box's colours and transparencies are set anew on each paint from the chart's brightness, so
// values assigned from outside last only until then.
void TCustomImgBoxToolEx::Draw(TChart& chart, TCanvas& canvas) {
    const bool light = ColorBrightness(chart.Color()) > 128;
    SetBgColor(light ? clBlack : clWhite);
    SetRectColor(light ? clBlack : clWhite);
    SetBgTransparency(light ? 98 : 80);
    SetRectTransparency(50);
    // The picture is left out once the box reaches 15 times its width or height: a picture 20
    // pixels wide is drawn in boxes up to 299 wide.
    const bool fits =
        !picture_.Empty() && Width < 15 * picture_.Width() && Height < 15 * picture_.Height();
    const int w = std::max(0, Width - 2), h = std::max(0, Height - 2);
    const TRect dest{BoxRect.Left + 1, BoxRect.Top + 1, BoxRect.Left + 1 + w, BoxRect.Top + 1 + h};
    // On a bitmap the picture is laid over the pixels in place; the translucent background
    // under it goes in the same pass when no handler paints between the two.
    TDirectPixels px;
    const bool direct =
        fits && transparency_ < 100 && w > 0 && h > 0 && canvas.Backend().DirectPixels(px);
    const bool fuseBg = direct && TranslucentBg() && !OnAfterDrawBg && !OnAfterDrawRect;
    BgHole = fuseBg ? dest : TRect{};
    TCustomBoxToolEx::Draw(chart, canvas);
    // Emptied right after the base call, so the hole applies to this one painting only.
    BgHole = {};
    if (fits) {
        if (scaled_.Width() != w || scaled_.Height() != h || rescale_) {
            rescale_ = false;
            scaled_ = TBitmap(w, h);
            scaled_.Canvas().StretchMode = smooth_ ? smSmooth : smPixelDrop;
            scaled_.Canvas().CopyRect({0, 0, w, h}, picture_.Canvas(), picture_.BoundsRect());
            scaled_.Transparent = true;
            scaled_.TransparentColor = picture_.TransparentColor;
        }
        // Maps percent to an opacity byte: 0 gives 255, 40 gives 255 - 102 = 153 and 100 gives 0.
        const auto alpha = static_cast<std::uint8_t>(255 - std::lround(transparency_ * 2.55));
        if (direct) {
            const TRect area = IntersectRect(dest, px.Clip);
            const TBitmap& scaled = scaled_;
            // When clipping cuts off the left or top of the picture, the source pointer advances
            // by the same amount. With dest.Left at -10 and the clip starting at 0, reading begins
            // at column 10, byte 40 of the row. The final argument of 100 without fuseBg keeps the
            // background from being laid twice.
            if (!area.IsEmpty())
                BlendKeyedPixels32(
                    px.Bits + area.Top * px.Stride + 4 * area.Left, px.Stride,
                    scaled.ScanLine(area.Top - dest.Top) + 4 * (area.Left - dest.Left),
                    scaled.BytesPerLine(), area.Width(), area.Height(), scaled.TransparentColor,
                    alpha, BgColor(), fuseBg ? BgTransparency() : TTransparency{100});
        } else if (transparency_ == 0) {
            canvas.DrawTransparent(dest, scaled_, scaled_.BoundsRect(), scaled_.TransparentColor);
        } else if (transparency_ < 100) {
            // Blend over what is under the box; the transparent colour keeps it.
            canvas.GrabImage(dest, blend_);
            // The loops below write h rows of w pixels, so the buffer must have exactly the box's
            // inner size even if the grab returned another one.
            if (blend_.Width() != w || blend_.Height() != h) blend_.SetSize(w, h);
            const unsigned a = alpha;
            const TColor key = ColorToRGB(scaled_.TransparentColor);
            const std::uint8_t kr = key & 0xFF, kg = (key >> 8) & 0xFF, kb = (key >> 16) & 0xFF;
            for (int y = 0; y < h; ++y) {
                const std::uint8_t* src = scaled_.ScanLine(y);
                std::uint8_t* dst = blend_.ScanLine(y);
                for (int x = 0; x < w; ++x) {
                    const std::uint8_t* sp = src + 4 * x;
                    std::uint8_t* dp = dst + 4 * x;
                    // The pixels hold blue, green, red in that order, while the colour value has
                    // red in its lowest byte, hence the crossed comparison. An exact match gets
                    // opacity 0 and keeps the grabbed background.
                    const unsigned al = sp[0] == kb && sp[1] == kg && sp[2] == kr ? 0u : a;
                    for (int k = 0; k < 3; ++k) {
                        const unsigned v = sp[k] * al + dp[k] * (255 - al) + 128;
                        // Divides by 255 with rounding, using shifts only. For source 200 over 100
                        // at opacity 153, v is 30600 + 10200 + 128 = 40928, and (40928 + 159) >> 8
                        // gives 160.
                        dp[k] = static_cast<std::uint8_t>((v + (v >> 8)) >> 8);  // v / 255
                    }
                }
            }
            // The transparent pixels already hold what was under them: an opaque copy.
            blend_.Transparent = false;
            canvas.Draw(dest.Left, dest.Top, blend_);
        }
    }
    const TColor penColor = light ? clBlack : clWhite, brushColor = light ? clWhite : clBlack;
    canvas.Pen = TPen{};
    canvas.Pen.Color = penColor;
    canvas.Brush = TBrush{};
    canvas.Brush.Color = brushColor;
    if (refPointVisible_) {
        const TPoint p = RefPixel();
        // While dragged, the marker is hollow, so the picture beneath stays visible for aiming.
        if (refDragging_) canvas.Brush.Style = bsClear;
        canvas.Ellipse(p.X - 4, p.Y - 4, p.X + 5, p.Y + 5);
        canvas.Brush.Style = bsSolid;
        const int d[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& v : d) {
            canvas.MoveTo(p.X + 5 * v[0], p.Y + 5 * v[1]);
            canvas.LineTo(p.X + 8 * v[0], p.Y + 8 * v[1]);
        }
        canvas.SetPixel(p.X, p.Y, penColor);
    }
    if (GroupNavigation()) {
        const int c = LeftEx + Width, t = TopEx;
        auto arrow = [&](std::initializer_list<TPoint> tri, std::initializer_list<TPoint> frame) {
            canvas.Brush.Color = penColor;
            canvas.Pen.Color = penColor;
            canvas.Polygon(std::span<const TPoint>(tri.begin(), tri.size()));
            // The outline takes the opposite colour to the filled triangle, so the arrow stands
            // out on light and dark pictures alike.
            canvas.Pen.Color = brushColor;
            canvas.Polyline(std::span<const TPoint>(frame.begin(), frame.size()));
        };
        arrow({{c - 13, t + 5}, {c - 13, t + 13}, {c - 17, t + 9}},
              {{c - 12, t + 3}, {c - 12, t + 15}, {c - 18, t + 9}, {c - 12, t + 3}});
        arrow({{c - 9, t + 5}, {c - 9, t + 13}, {c - 5, t + 9}},
              {{c - 10, t + 3}, {c - 10, t + 15}, {c - 4, t + 9}, {c - 10, t + 3}});
    }
}

// With the marker shown, a changed plot area scales the box around its reference point, whose
// relative place in the plot is kept; without it or without a chart the base rule applies.
void TCustomImgBoxToolEx::UpdateBounds() {
    TChart* chart = ParentChart();
    if (!refPointVisible_ || !chart) {
        TCustomBoxToolEx::UpdateBounds();
        return;
    }
    const TRect plot = chart->ChartRect();
    const TRect old = StoredChartRect;
    // An unset or empty former area is skipped, as it would give no usable scale and could divide
    // by zero; the current one is then only stored for next time.
    if (old != plot && old.Right != 0 && old.Bottom != 0 && old.Right > old.Left &&
        old.Bottom > old.Top) {
        // The point's offset is scaled, not the box's edge. For a plot going from 50..450 to
        // 50..850, kx is 2: a box at 150, 100 wide with refX_ 0.5, has dx 150, so rx is 350, the
        // width 200 and LeftEx 250.
        const int dx = static_cast<int>(std::lround(Width * refX_)) + LeftEx - old.Left;
        const int dy = static_cast<int>(std::lround(Height * refY_)) + TopEx - old.Top;
        const double kx = double(plot.Right - plot.Left) / (old.Right - old.Left);
        const double ky = double(plot.Bottom - plot.Top) / (old.Bottom - old.Top);
        const int rx = static_cast<int>(std::lround(dx * kx)) + plot.Left;
        const int ry = static_cast<int>(std::lround(dy * ky)) + plot.Top;
        int w = static_cast<int>(std::lround(Width * kx));
        int h = static_cast<int>(std::lround(Height * ky));
        ConstrainSize(w, h);
        Width = w;
        Height = h;
        // Uses the constrained width, so the point still lands on rx when a size limit stops the
        // box from scaling fully.
        LeftEx = rx - static_cast<int>(std::lround(Width * refX_));
        TopEx = ry - static_cast<int>(std::lround(Height * refY_));
    }
    StoredChartRect = plot;
    StoredBounds = ChartBoundsRect();
    BoxRect = {LeftEx, TopEx, LeftEx + Width, TopEx + Height};
}

}  // namespace vx
