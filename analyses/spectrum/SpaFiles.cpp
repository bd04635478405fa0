// The spectrum window's filter and spectrogram-point files: the file dialog (or the host's
// choice), the folders remembered, and the errors shown.
#include "analyses/spectrum/SpaWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>

#include "analyses/common/widgets/ChartSizes.h"
#include "analyses/common/widgets/ShellParts.h"
#include "analyses/spectrum/FltEditTool.h"
#include "analyses/spectrum/SgmAxis.h"
#include "analyses/spectrum/SgmPainter.h"
#include "analyses/spectrum/SgmPoint.h"
#include "analyses/spectrum/SgmPointSetup.h"
#include "analyses/spectrum/SpaPointFile.h"
#include "analyses/spectrum/SpaViews.h"
#include "analyses/spectrum/engine/SgmPoints.h"
#include "app/BoxPlace.h"
#include "app/Broadcast.h"
#include "app/IniRoutines.h"
#include "app/NumberedComboBox.h"
#include "app/RulerPointSetupModel.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/GridBoxToolEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/BarPopupMenu.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/general/General.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"

namespace vx {

namespace {

// Keeps the trailing slash: "/data/flt/a.ini" gives "/data/flt/", and a bare "a.ini" gives an
// empty string, which ChooseFile later takes as no folder remembered.
std::string FolderOfFile(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Choosing and opening

std::string TfmSpa::ChooseFile(bool save, std::string& folder, const char* kind) {
    // The caller passes one of the folders in the unit's settings by reference, so opening and
    // saving, filters and points each remember their own. The kind matters only while that folder
    // is still empty. A cancelled choice leaves the folder alone; a chosen file updates it even if
    // reading or writing that file fails afterwards.
    std::string path = ChooseFileIn(save, folder.empty() ? unit_.DefaultFolder(kind) : folder);
    if (!path.empty()) folder = FolderOfFile(path);
    return path;
}

// Asks for the file's existence as well as for the load: btSaveSgmClick builds an IniFile on a
// path that may be new and goes on when LoadFailed is false, so that flag alone does not show that
// a file is there.
bool TfmSpa::Readable(const std::string& path, const IniFile& ini) {
    if (FileExists(path) && !ini.LoadFailed()) return true;
    ShowError("Не удалось открыть файл " + path);
    return false;
}

std::string TfmSpa::ChooseFileIn(bool save, const std::string& folder) {
    // Any string from the host is final, and an empty one counts as a cancelled choice; only no
    // answer at all brings up the Qt dialog.
    if (std::optional<std::string> chosen = host_.ChooseFile(save, folder)) return *chosen;
    const QString filter = QString::fromUtf8("Настройки (*.ini)");
    if (!save) return QFileDialog::getOpenFileName(this, {}, Q(folder), filter).toStdString();
    // Saving uses a dialog object because the default suffix has to be set on it: a typed name
    // "low" comes back as "low.ini".
    QFileDialog dialog(this, {}, Q(folder), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("ini");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
}

void TfmSpa::ShowError(const std::string& text) {
    host_.ShowError(windowTitle().toStdString(), text);
}

// ---------------------------------------------------------------------------------------
// Filter files

void TfmSpa::btOpenFltClick() {
    const std::string path = ChooseFile(false, unit_.Settings.OpenFlt, "Flt");
    if (path.empty()) return;
    // Reading replaces the curve: a file that is not there or cannot be read keeps it.
    const IniFile ini(path);
    if (!Readable(path, ini)) return;
    // The bounds of the FFT scroll bar's data go to the reader together with the curve to fill.
    const TScrollBarModel& b = cscbFft->Model();
    ReadSpaCurve(ini, b.DataMin, b.DataMax, curve_);
    srFlt->SetValues(curve_.X, curve_.Y);
    chFft->Invalidate();
    // The new curve is stored and drawn in either case; a new calculation follows only while the
    // filter button is down.
    if (!btFlt->Down()) return;
    ClearRequest();
    Calculate();
}

void TfmSpa::btSaveFltClick() {
    const std::string path = ChooseFile(true, unit_.Settings.SaveFlt, "Flt");
    if (path.empty()) return;
    // Written through a temporary file: a failed write leaves the old file.
    if (!SaveSpaCurveFile(path, curve_)) ShowError("Не удалось сохранить файл " + path);
}

// ---------------------------------------------------------------------------------------
// Point files

double TfmSpa::SourceStartTime() const {
    TOscSnapshot s;
    // Written as a negated comparison so that a NaN rate is turned away along with zero and
    // negative ones, before the division.
    if (!Snapshot(s) || !(s.Header.Rate > 0)) return 0;
    // Start counts samples, so dividing by the rate gives seconds, and DataMin shifts them to the
    // source's own time: start 2500 at rate 1000 with DataMin 2 gives 2.5 + 2 = 4.5. The cast
    // keeps the fraction.
    return static_cast<double>(engine_.Window.Start) / s.Header.Rate + s.DataMin;
}

void TfmSpa::btOpenSgmClick() {
    const std::string path = ChooseFile(false, unit_.Settings.OpenSgm, "Sgm");
    if (path.empty()) return;
    // Reading replaces the points: a file that is not there or cannot be read keeps them.
    const IniFile ini(path);
    if (!Readable(path, ini)) return;
    // Stays empty when the source is not in degrees, and the reader gets it that way. Otherwise it
    // holds its own copy of the ruler.
    std::function<double(double)> degrees;
    if (engine_.SrcDegrees) {
        const TSpaRuler ruler = Ruler();
        degrees = [ruler](double t) { return ruler.SigToValue(t); };
    }
    std::vector<TSpaPointRecord> records =
        ReadSpaPointFile(ini, SourceStartTime(), degrees, unit_.Settings.Points);
    // The level depends on the spectrogram shown now, so each point's Z is looked up afresh at its
    // frequency and X before the window gets the records.
    for (TSpaPointRecord& p : records) p.Z = SgmValueAt(engine_.Sgm, p.Y, p.X);
    SetPointRecords(records);
}

void TfmSpa::btSaveSgmClick() {
    const std::string path = ChooseFile(true, unit_.Settings.SaveSgm, "Sgm");
    if (path.empty()) return;
    IniFile ini(path);
    // An existing file that could not be loaded is not written over. The same test comes first
    // below, so UpdateFile is not called then and the error is shown instead.
    if (!ini.LoadFailed()) WriteSpaPointFile(ini, PointRecords(), SourceStartTime());
    // Written through a temporary file: a failed write leaves the old file.
    if (ini.LoadFailed() || !ini.UpdateFile()) ShowError("Не удалось сохранить файл " + path);
}

}  // namespace vx
