/*
 * Turns events of the link into lines of the program's log, all under one area name. Each logging
 * function checks LogOn() before it builds its text, so a switched-off log costs no string work,
 * and returns nothing to its caller. A failed step takes its number through ConnectStepName, which
 * maps it to a phrase, and the system's error number through ErrorNumberText. The functions share
 * no state, so lines appear in the order the caller reports the events.
 */
#include "core/link/LinkLog.h"

#include "core/link/DevCmd.h"
#include "platform/Log.h"

namespace vx {

namespace {

constexpr const char* kArea = "link";

}  // namespace

// Returns string literals, so the caller may keep the pointer and must not free it.
const char* ConnectStepName(int step) {
    switch (step) {
        case 0:
            return "sockets not available";
        case 1:
            return "creating a socket";
        case 2:
            return "broadcast option of the command socket";
        case 3:
            return "8 MiB receive buffer of the command socket";
        // Steps 4 to 7 fall through to one text, which alone does not tell them apart; 18 to 21 do
        // the same further down.
        case 4:
        case 5:
        case 6:
        case 7:
            return "100 ms receive time-out";
        case 8:
            return "binding the command socket to the adapter";
        case 9:
            return "broadcasting the identify command";
        case 10:
            return "claiming the unit's lock";
        case 11:
            return "opening the unit's lock";
        case 12:
            return "no unclaimed unit answered";
        case 15:
            return "claiming the address lock";
        case 16:
            return "opening the address lock";
        case 17:
            return "broadcasting the address assignment";
        case 18:
        case 19:
        case 20:
        case 21:
            return "connecting a socket to the unit";
        case 22:
            return "draining the command socket";
        case 23:
            return "sending the identify command to the unit";
        case 24:
            return "receiving the unit's answer";
        case 25:
            return "the answer is not the unit's MAC";
        case 26:
            return "no free address left for the unit";
        // Numbers without a case, such as 13, 14 or 27, end here. The result is therefore never
        // null, which LogStepFailed relies on when it appends it to a string.
        default:
            return "unknown step";
    }
}

void LogAdapters(const std::vector<AdapterInfo>& adapters, const std::string& configured) {
    if (!LogOn()) return;
    if (adapters.empty()) {
        LogWarning(kArea, "InitDevice: no usable network adapter");
        return;
    }
    std::string text = "InitDevice: adapters";
    for (const AdapterInfo& a : adapters) text += " " + a.name + " " + IpToStr(a.address) + ";";
    // The quotes keep an empty configured name visible as "" at the end of the line.
    text += " configured \"" + configured + "\"";
    LogInfo(kArea, text);
}

void LogConnecting(const AdapterInfo& adapter) {
    if (LogOn())
        LogInfo(kArea, "connecting on adapter " + adapter.name + " " + IpToStr(adapter.address));
}

void LogStepFailed(const std::string& errorText, int step, int error) {
    if (!LogOn()) return;
    std::string text = errorText + ": " + ConnectStepName(step);
    // With error 0 there is no system reason to look up, so the line ends after the step's name.
    if (error != 0) text += ": " + ErrorNumberText(error);
    LogError(kArea, text);
}

void LogUnitClaimed(const MacAddress& mac) {
    if (LogOn()) LogInfo(kArea, "unit " + MacToStr(mac) + " answered and is claimed");
}

void LogAddressChosen(std::uint32_t address) {
    if (LogOn()) LogInfo(kArea, "address " + IpToStr(address) + " for the unit");
}

void LogConnected(const MacAddress& mac, std::uint32_t address, std::uint8_t status) {
    // The c_str() pointers belong to temporary strings that live until the end of this whole
    // statement, long enough for LogFormat to read them. Status is widened to int when passed, so
    // %u prints it as a number from 0 to 255.
    if (LogOn())
        LogInfo(kArea, LogFormat("connected to unit %s at %s, status byte %u",
                                 MacToStr(mac).c_str(), IpToStr(address).c_str(), status));
}

void LogInitResult(bool ok, const std::string& adapter) {
    if (!LogOn()) return;
    if (ok)
        LogInfo(kArea, "InitDevice: unit found on adapter " + adapter);
    else
        LogWarning(kArea, "InitDevice: no unit found");
}

void LogClosed(const MacAddress& mac, std::uint32_t address) {
    if (!LogOn()) return;
    // Address 0 means there is no unit address to report, so the MAC is left out too.
    if (address == 0)
        LogInfo(kArea, "link closed");
    else
        LogInfo(kArea, "link to unit " + MacToStr(mac) + " at " + IpToStr(address) + " closed");
}

void LogCalibration(bool read, bool missing, unsigned unitNumber) {
    if (!LogOn()) return;
    // The missing flag decides first; read only picks the wording of the warning. With read true
    // and missing true the block arrived but could not be used. The unit number is logged only for
    // a usable block.
    if (!missing)
        LogInfo(kArea, LogFormat("calibration block of unit No. %u read", unitNumber));
    else
        LogWarning(kArea, read ? "calibration block not usable: nominal values in use"
                               : "calibration block not read: nominal values in use");
}

void LogNoAnswer(std::uint32_t address, bool assignedAgain) {
    if (!LogOn()) return;
    // The parentheses around the choice are needed because + binds tighter than ?:, which would
    // otherwise take the whole joined string as its condition.
    LogWarning(kArea, "the unit does not answer at " + IpToStr(address) +
                          (assignedAgain ? "; address given again" : "; connecting anew"));
}

}  // namespace vx
