// Every text the operator's window shows: captions, status lines and message boxes.
#pragma once

namespace vorn::ui {

// Window captions and fixed texts of the two dialogs.
inline constexpr char kMainCaption[] = "VORN";
inline constexpr char kAboutCaption[] = "About VORN";
inline constexpr char kAboutItem[] = "&About VORN...";  // IDS_ABOUTBOX
inline constexpr char kCloseItem[] = "&Close";
inline constexpr char kBusLogItem[] = "Bus &Log...";
inline constexpr char kVersionLine[] = "VORN Version 1.0";
inline constexpr char kLegalNotice[] = "Copyright (C) 2024 VORN";
inline constexpr char kBannerName[] = "VORN banner";
inline constexpr char kPanelName[] = "VORN 2-Wire Utility, all data in hex";
inline constexpr char kIconName[] = "VORN emblem";
// The two Write Byte(s) buttons share their text; screen readers tell them apart by these.
inline constexpr char kWriteBytes1Description[] = "Sends the bytes of Write Data 1";
inline constexpr char kWriteBytes2Description[] = "Sends the bytes of Write Data 2";

// Start-up.
inline constexpr char kStatusWelcome[] = "Welcome to VORN, COM Port Initialized";
inline constexpr char kStatusBoardNotFound[] = "Board Not Found";
inline constexpr char kBoxBoardNotFound[] = "VORN Board Not Found";
// Why each port was not the adapter, under "Show Details..." of the not-found box.
inline constexpr char kPortsHeading[] = "Ports tried:";
inline constexpr char kInitialAckCount[] = "01";

// The board's serial device went away (unplugged); the next press searches again.
inline constexpr char kStatusBoardDisconnected[] = "Board Disconnected";
inline constexpr char kBoxBoardDisconnected[] =
    "The VORN Board Was Disconnected\n\nPlug it in again; the next button pressed searches for it.";

// Status lines of the bus handlers.
inline constexpr char kStatusStart[] = "Start";
inline constexpr char kStatusStartFailed[] = "Start Failed";
inline constexpr char kStatusStop[] = "Stop";
inline constexpr char kStatusStopFailed[] = "Stop Failed";
inline constexpr char kStatusWriteAddress[] = "Write Address";
inline constexpr char kStatusWriteAddressFailed[] = "Write Address Failed";
inline constexpr char kStatusReadAddress[] = "Read Address";
inline constexpr char kStatusReadAddressFailed[] = "Read Address Failed";
inline constexpr char kStatusWriteData[] = "Write Data";
inline constexpr char kStatusWriteDataFailed[] = "Write Data Failed";
inline constexpr char kStatusReadNack[] = "Read w/NACK";
inline constexpr char kStatusReadAck[] = "Read w/ACK";
inline constexpr char kStatusBusReset[] = "2-Wire Bus Reset";
// After a failure box the status line never reads as success.
inline constexpr char kStatusReadNackFailed[] = "Read w/NACK Failed";
inline constexpr char kStatusReadAckFailed[] = "Read w/ACK Failed";
inline constexpr char kStatusBusResetFailed[] = "2-Wire Bus Reset Failed";

// Message boxes of the bus handlers, with their captions.
inline constexpr char kCaptionError[] = "Error";
inline constexpr char kCaptionAddressError[] = "Address Error";
inline constexpr char kCaptionComError[] = "COM Error";
inline constexpr char kCaptionRangeError[] = "Range Error";
inline constexpr char kCaptionResetError[] = "ERROR";
inline constexpr char kBoxStartFailed[] = "Start Failed";
inline constexpr char kBoxStopFailed[] = "Stop Failed";
inline constexpr char kBoxAddressInvalid[] = "Address Invalid";
inline constexpr char kBoxAddressOdd[] = "Write Addresses Must Be Even Numbers";
inline constexpr char kBoxDataTxFailed[] = "Data TX Failed";
inline constexpr char kBoxWriteDataInvalid[] = "Write Data Invalid";
inline constexpr char kBoxDataRxFailed[] = "Data RX Failed";
inline constexpr char kBoxCountInvalid[] = "Number Of Bytes Invalid";
inline constexpr char kBoxCountRange[] = "Valid Values For Byte Count Are 1 To 8";
inline constexpr char kBoxResetFailed[] = "2-Wire bus could not be reset";

// Results: bytes run together and followed by h. The scan's list is worded by the adapter.
inline constexpr char kHexSuffix[] = "h";
// A scan that is not the bus: some probes got no reply (or were never made), or the adapter's
// replies to their start or stop were not understood; %1 of %2 probes.
inline constexpr char kScanIncomplete[] = "Scan Incomplete: ";
inline constexpr char kScanStopped[] = "Scan Stopped: ";
inline constexpr char kScanNoReply[] = "No Reply To %1 Of %2 Probes";
inline constexpr char kScanNotUnderstood[] = "Replies Not Understood On %1 Of %2 Probes";
inline constexpr char kScanPartsSeparator[] = ", ";
inline constexpr char kScanAnsweredSoFar[] = " - Answered: ";
inline constexpr char kBoxScanIncomplete[] = "The Adapter Did Not Reply To %1 Of %2 Probes";
inline constexpr char kBoxScanStopped[] =
    "The Adapter Stopped Answering: No Reply To %1 Of %2 Probes";
inline constexpr char kBoxScanNotUnderstood[] =
    "The Adapter's Replies Were Not Understood On %1 Of %2 Probes";
// While a scan runs: the address byte it has reached.
inline constexpr char kScanReached[] = "Scanning: %1h";

}  // namespace vorn::ui
