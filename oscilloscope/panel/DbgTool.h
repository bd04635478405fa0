// The oscilloscope's developer box edDbgTool (shown only with the "-DEBUG" switch): Enter
// on "W H" gives the main window that size at the same place (pictures of a fixed size);
// Enter on a number moves every range knob to its entry nearest to that number.
#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "oscilloscope/signal/OscControls.h"

class QLineEdit;
class QWidget;

namespace vx {

inline constexpr const char* kDbgToolInitialText = "0,1";
inline constexpr int kDbgToolWidth = 40;
inline constexpr int kDbgToolHeight = 21;

struct TDbgCommand {
    enum class Kind { Size, Ranges, Invalid };
    Kind What = Kind::Invalid;
    int Width = 0, Height = 0;  // Size
    double Value = 0;           // Ranges
    std::string Error;          // Invalid: the text of the error box
};

// "800 600": a size (both parts whole numbers above zero); otherwise the whole text as a
// number with a decimal comma (a point is read too).
TDbgCommand ParseDbgTool(const std::string& text);

// The entries of a channel's range knob (8: the synchronisation channel's input ranges;
// the others follow the channel's sensor as the knob does), ascending.
std::vector<double> RangeKnobEntries(const TOscChannelControls& ch, int channel);
// The entry nearest to x as the knob snaps (the end entries beyond the ends, a tie to the
// larger); NaN when there is none or x is 0.
double NearestRangeEntry(const std::vector<double>& entries, double x);

struct TDbgToolHooks {
    // The main window (the window that holds the oscilloscope).
    std::function<QWidget*()> MainWindow;
    // Every range knob to its entry nearest to x.
    std::function<void(double x)> SetRanges;
    std::function<void(const std::string& caption, const std::string& text)> ErrorBox;
};

class TDbgTool final : public QObject {
    Q_OBJECT
public:
    // Makes edit into the developer box (size, initial text, hidden) and acts on its Enter.
    TDbgTool(QLineEdit* edit, TDbgToolHooks hooks);
    void Apply(const std::string& text);

private:
    QLineEdit* edit_;
    TDbgToolHooks hooks_;
};

}  // namespace vx
