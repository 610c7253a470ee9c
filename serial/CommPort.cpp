// Opening and closing port slots: exclusive open, the adapter's line settings, DTR and RTS on.
#include "serial/CommPort.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "serial/CommSlots.h"
#include "serial/PortNames.h"

namespace vorn {
namespace {

constexpr const char* kOpenedReport = "%s opened\n";
constexpr const char* kOpenFailedReport = "Could not open port %s, aborting.\nClosing port %s.\n";
constexpr const char* kClosingReport = "Closing port %s.\n";

// Formats a report, cut to the buffer where a name is too long to fit.
void WriteReport(CommReport& report, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(report, sizeof report, format, arguments);
    va_end(arguments);
}

void RecordFailure(CommSlot& record, platform::OpenFailure failure, int sysError) {
    record.hPort = platform::kNoPort;
    record.lastFailure = failure;
    record.lastSysError = sysError;
}

}  // namespace

int CommInitPort(int slot, const char* name) {
    CommSlot& record = CommSlotForUpdate(slot);
    const std::string device = DevicePathForPort(name);
    const platform::OpenResult opened = platform::OpenExclusive(device.c_str());
    if (opened.handle == platform::kNoPort) {
        RecordFailure(record, opened.failure, opened.sysError);
        return 0;
    }
    record.hPort = opened.handle;
    platform::RequestLowLatency(opened.handle);
    if (!platform::ApplyAdapterLineSettings(opened.handle)) {
        platform::Close(opened.handle);
        RecordFailure(record, platform::OpenFailure::SettingsRefused, 0);
        return 0;
    }
    platform::SetDtr(opened.handle, true);
    platform::SetRts(opened.handle, true);
    // Whatever arrived before the line had its settings is noise.
    platform::Purge(opened.handle);
    record.lastFailure = platform::OpenFailure::None;
    record.lastSysError = 0;
    return 1;
}

void CommShutPort(int slot) {
    CommSlot& record = CommSlotForUpdate(slot);
    if (record.hPort != platform::kNoPort) {
        platform::SetDtr(record.hPort, false);
        platform::Purge(record.hPort);
        platform::Close(record.hPort);
    }
    record.hPort = platform::kNoPort;
}

bool CommOpenPort(int slot, const char* name, CommReport& report) {
    CommSlot& record = CommSlotForUpdate(slot);
    record.szPort[0] = '\0';
    // A longer name would not fit the report; refuse it before any device is touched.
    if (std::strlen(name) > kCommMaxPortName) {
        RecordFailure(record, platform::OpenFailure::NameTooLong, 0);
        WriteReport(report, kOpenFailedReport, name, name);
        return false;
    }
    if (CommInitPort(slot, name) == 0) {
        WriteReport(report, kOpenFailedReport, name, name);
        return false;
    }
    WriteReport(report, kOpenedReport, name);
    std::snprintf(record.szPort, sizeof record.szPort, "%s", name);
    return true;
}

void CommClosePort(int slot, CommReport& report) {
    WriteReport(report, kClosingReport, CommSlotRecord(slot).szPort);
    CommShutPort(slot);
}

}  // namespace vorn
