// Identifiers of the dialogs, their controls, pictures, strings and menu commands.
#pragma once

namespace vorn::ui {

// Dialog templates.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_UTILITY_DIALOG = 102;

// Strings, pictures and the icon.
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDB_BANNER = 130;
inline constexpr int IDB_PANEL = 133;

// Menu commands: the About item, and the window menu's own Close.
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;
inline constexpr unsigned IDM_ABOUTBOX_MASK = 0xFFF0;
// The window menu's "Bus Log...": outside the About box's 16 to 31.
inline constexpr unsigned IDM_BUSLOG = 0x0020;
inline constexpr unsigned SC_CLOSE = 0xF060;

// Controls. Labels and pictures all carry IDC_STATIC.
inline constexpr int IDC_STATIC = -1;
inline constexpr int IDOK = 1;
inline constexpr int IDC_WRITE_BYTES1 = 3;
inline constexpr int IDC_WRITE_BYTES2 = 4;
inline constexpr int IDC_READ_ACK = 5;
inline constexpr int IDC_READ_NACK = 6;
inline constexpr int IDC_ADDRESS = 1001;
inline constexpr int IDC_WRITE_DATA1 = 1002;
inline constexpr int IDC_WRITE_DATA2 = 1003;
inline constexpr int IDC_ACK_COUNT = 1004;
inline constexpr int IDC_ACK_DATA = 1005;
inline constexpr int IDC_NACK_DATA = 1006;
inline constexpr int IDC_EXIT = 1007;
inline constexpr int IDC_WRITE_ADDR = 1008;
inline constexpr int IDC_STATUS = 1009;
inline constexpr int IDC_START = 1010;
inline constexpr int IDC_STOP = 1011;
inline constexpr int IDC_READ_ADDR = 1012;
inline constexpr int IDC_FIND_DEVICES = 1015;
inline constexpr int IDC_RESET_BUS = 1016;

// The property under which every control carries its numeric id.
inline constexpr char kControlIdProperty[] = "controlId";

}  // namespace vorn::ui
