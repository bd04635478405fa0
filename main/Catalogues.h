// The sensor and workspace-option catalogues of the run. Until the oscilloscope window
// exists, its panel carries the option box and one sensor button, so the catalogues and
// their editors can be reached; the files are written back at the shutdown step (Save).
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

#include "app/Workspace.h"

#include "catalogue/widgets/OptionBox.h"
#include "catalogue/widgets/SensorBox.h"
#include "catalogue/widgets/SensorItem.h"

class QWidget;

namespace vx {

struct TOscWiring;

// The windows and the active window of a workspace option (bit n of the set = window n).
TWorkspaceChoice WorkspaceChoiceOf(const TOptionData& option);

// Tells of a right button released over the object it filters.
class TRightClickFilter final : public QObject {
public:
    std::function<void()> OnRightClick;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TCatalogues {
public:
    // programFolder ends with '/'. Reads both catalogues and the channel assignment.
    explicit TCatalogues(std::string programFolder);
    TCatalogues(const TCatalogues&) = delete;
    TCatalogues& operator=(const TCatalogues&) = delete;

    // The stand-in for the oscilloscope panel: the option box and one sensor button.
    // Owned by whoever docks it; call once.
    QWidget* MakePanel();
    // Reads the sensor catalogue and gives every sensor button its saved sensor. Call once
    // the buttons that keep a sensor have registered (the panel's and the oscilloscope's
    // channel tabs'): "Sensors.cfg" is matched to the buttons present at this moment.
    void LoadSensors();
    // The shutdown step: both catalogues and the channel assignment, through backups.
    // Call while the panel still exists.
    void Save();

    // The option box chose a workspace: its file as stored, and the option (nullptr for
    // the default entry).
    std::function<void(const std::string& file, const TWorkspaceChoice* choice)> OnWorkspace;

    // The oscilloscope's default workspace: with force false nothing happens when its file
    // is missing; with true the selector reports the missing file.
    void LoadDefaultWorkSpace(bool force);

    TSensorBox Sensors;
    TOptionBox* Options() const { return options_; }
    TSensorItem* Sensor() const { return sensor_; }

private:
    std::string folder_;
    QPointer<TOptionBox> options_;
    QPointer<TSensorItem> sensor_;
    TRightClickFilter rightClick_;
};

// The start's order of the oscilloscope window and the catalogues: the catalogue panel beside
// the chart, the window docked in the form (its channel tabs' sensor buttons join the sensor
// box), then the catalogue and "Sensors.cfg" read into every button present, so that the
// window's first settings load finds each channel's sensor. Returns the window.
QWidget* StartOscWindow(TCatalogues& catalogues, const TOscWiring& wiring);

}  // namespace vx
