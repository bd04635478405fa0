// A picture laid over a chart to compare with the signal: the user moves, scales and blends
// it; a reference point (a small cross) stays put when the box is scaled. A picture file may
// carry that point in a 24-byte trailer ("REF-PTR:" and two little-endian doubles). The box
// steps through the group of pictures it was opened from and keeps the ten last files.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "charts/framework/BoxToolEx.h"
#include "toolkit/Bitmap.h"

class QFileDialog;

namespace vx {

class IniFile;
class TMenuItem;
class TMenuItemPainter;
class TPopupMenu;

class TCustomImgBoxToolEx : public TCustomBoxToolEx {
public:
    explicit TCustomImgBoxToolEx(QObject* owner = nullptr);
    ~TCustomImgBoxToolEx() override;

    // ---- Picture ----
    // False after the error box when the file cannot be read; nothing changed then.
    bool LoadImage(const std::string& fileName, bool makeVisible);
    const TBitmap& Picture() const { return picture_; }
    const TBitmap& ScaledPicture() const { return scaled_; }

    bool Smooth() const { return smooth_; }
    void SetSmooth(bool value);
    int Transparency() const { return transparency_; }
    void SetTransparency(int value);
    bool RefPointVisible() const { return refPointVisible_; }
    void SetRefPointVisible(bool value);
    double RefX() const { return refX_; }
    double RefY() const { return refY_; }
    void SetRefPoint(double x, double y);
    // The reference pixel on the chart.
    TPoint RefPixel() const;

    // The inside of the plot, drawn without grids, becomes the picture; the box covers the
    // plot. repaint: show the result now.
    virtual void CaptureChart(bool repaint);

    // The open dialog (several files may be chosen; together they are the group); true when
    // a picture was opened.
    bool OpenImage();
    // Sets the open dialog up: the pictures' filter, several existing files, the folder of
    // the last picture opened.
    void PrepareOpenDialog(QFileDialog& dialog) const;
    // The folder of the last picture opened; empty before the first.
    const std::string& DialogFolder() const { return dialogFolder_; }
    // The folder a stored set-up gives the dialog.
    void SetDialogFolder(const std::string& folder) { dialogFolder_ = folder; }

    // ---- Group and recent files ----
    // The group of the next SetGroupFile (the files chosen together).
    void SetPictureGroup(std::vector<std::string> files) { pendingGroup_ = std::move(files); }
    // Loads the file; on success the group (widened by the file's folder when it holds one
    // file) and its index follow.
    bool SetGroupFile(const std::string& fileName);
    const std::vector<std::string>& PictureGroup() const { return group_; }
    int GroupIndex() const { return groupIndex_; }
    bool GroupNavigation() const { return group_.size() > 1; }
    void GoPrev();
    void GoNext();
    void DoPrevClick();
    void DoNextClick();
    void GetGoHint(bool next, std::string& s) const;
    void AddRecent(const std::string& fileName);
    void LoadRecently(const IniFile& ini, const std::string& section);
    void SaveRecently(IniFile& ini, const std::string& section) const;
    const std::vector<std::string>& RecentList() const { return recent_; }
    // A stored list (at most ten files, as LoadRecently takes them); OnChangeRecentlyt.
    void SetRecentList(const std::vector<std::string>& files);
    // Fills item's submenu with one radio item per file ("&1 name"), the shown picture
    // checked when files is the group; a click opens that file (FilesMenuClick).
    void FillFilesMenu(TMenuItem& item, const std::vector<std::string>& files,
                       TMenuItemPainter* painter = nullptr);
    // The file at index of a list FillFilesMenu filled; a list other than the group
    // starts a group of its own.
    void FilesMenuClick(const std::vector<std::string>& files, bool isGroup, int index);

    // The shared popup menu at the screen point, its states set for this box.
    void ShowPopup(int x, int y);
    // Points the shared menu at this box and sets its states (ShowPopup does it first).
    void PreparePopup();
    // The popup menu's commands by index (2 and 3 step the transparency by 5).
    void MenuCommand(int index);
    // 0 none, 1 previous, 2 next arrow under the point.
    int ArrowAt(int x, int y) const;
    bool RefPointAt(int x, int y) const;

    // ---- Events ----
    TNotify OnChange;
    TNotify OnChangeRecentlyt;
    TNotify OnPrevClick;
    TNotify OnNextClick;
    THintEvent OnHintPrev;
    THintEvent OnHintNext;
    // Shows a load failure; the default is a modal error box over the chart's window.
    std::function<void(const std::string& caption, const std::string& text)> OnErrorBox;

    // ---- Box ----
    void SetVisible(bool value) override;
    void SaveDefaults() override;
    void RestoreDefaults() override;
    void DoBounding(TRect& rect) override;
    void DoHint(std::string& text, bool& handled) override;
    void DoRightClick(TShiftState shift, int x, int y, bool& handled) override;
    void MouseEvent(TToolMouseEventKind kind, TMouseButton button, TShiftState shift, int x, int y,
                    int wheelDelta, bool& handled) override;
    void GetHint(int x, int y, std::string& text, bool& handled) override;
    void ShortCut(TShortCut key, bool& handled) override;
    void Draw(TChart& chart, TCanvas& canvas) override;
    using TCustomBoxToolEx::UpdateBounds;
    void UpdateBounds() override;

private:
    void DoChange();
    void PictureChanged();
    bool ReadPicture(const std::string& fileName, TBitmap& out) const;
    void ReadTrailer(const std::string& fileName);
    void AnchoredSize(int x, int y);

    TBitmap picture_;
    TBitmap scaled_;
    TBitmap blend_;
    bool smooth_ = false;
    int transparency_ = 0;
    bool refPointVisible_ = true;
    double refX_ = 0.5, refY_ = 0.5;
    bool refDragging_ = false;
    TPoint refGrip_;
    int arrowPressed_ = 0;
    bool loading_ = false;
    bool rescale_ = false;
    std::vector<std::string> group_;
    std::vector<std::string> pendingGroup_;
    int groupIndex_ = 0;
    std::vector<std::string> recent_;
    std::string dialogFolder_;  // the open dialog starts at the last opened file's folder
    struct {
        bool Smooth = false;
        int Transparency = 0;
        bool RefPointVisible = true;
        double RefX = 0.5, RefY = 0.5;
    } defaults_;
};

class TImgBoxToolEx : public TCustomImgBoxToolEx {
public:
    using TCustomImgBoxToolEx::TCustomImgBoxToolEx;
};

// The menu all picture boxes share; nullptr until first shown.
TPopupMenu* ImgBoxPopupMenu();

// The transparent colour of a picture: the top-left corner of up to 4 x 4 pixels visited
// column by column; the first colour to pass the running maximum count wins.
TColor CornerTransparentColor(const TBitmap& picture);

}  // namespace vx
