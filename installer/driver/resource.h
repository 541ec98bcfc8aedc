// Resource ids of the driver installer: dialogs, controls and strings.
#pragma once

// Dialogs.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_DENVIK = 102;
inline constexpr int IDD_PARALLEL_PORT = 137;
inline constexpr int IDD_SERIAL_PORT = 138;
inline constexpr int IDD_INTERFACE = 136;
inline constexpr int IDD_INTERFACE_NO_USB = 169;
inline constexpr int IDD_SPECIAL = 140;

// Main dialog and about box.
inline constexpr int IDC_PROGRESS = 1032;
inline constexpr int IDC_STATUS = 1031;
inline constexpr int IDC_DRIVER_LIST = 1007;
inline constexpr int IDC_PRINTER_NAME = 1008;
inline constexpr int IDC_LIST_LABEL = 1706;
inline constexpr int IDC_SPECIAL = 1718;
inline constexpr int IDC_LINE_INSTALL = 1001;
inline constexpr int IDC_LINE_SPECIAL = 1002;
inline constexpr int IDC_HELP_LINE = 1705;
inline constexpr int IDC_ABOUT_ICON = 1049;
inline constexpr int IDC_ABOUT_TEXT = 1048;
inline constexpr int IDM_ABOUTBOX = 16;

// Interface, port and special-settings dialogs.
inline constexpr int IDC_IF_SERIAL = 1038;
inline constexpr int IDC_IF_PARALLEL = 1039;
inline constexpr int IDC_IF_LAN = 1040;
inline constexpr int IDC_IF_USB = 1041;  // in Inter_NoUsb: the End button
inline constexpr int IDC_IF_NEXT = 1037;
inline constexpr int IDC_IF_USB_NOTE = 1058;
inline constexpr int IDC_COM_MAKER = 1716;
inline constexpr int IDC_COM_NORMAL = 1717;
inline constexpr int IDC_LPT_MAKER = 1714;
inline constexpr int IDC_LPT_NORMAL = 1715;
inline constexpr int IDC_PRINTER_COUNT = 1053;
inline constexpr int IDC_NO_LANGUAGE_MONITOR = 1031;

// Strings.
inline constexpr int IDS_ABOUT_MENU = 101;
inline constexpr int IDS_OTHER_VERSION = 103;
inline constexpr int IDS_START_ERROR = 104;
inline constexpr int IDS_WEB_ADDRESS = 107;
inline constexpr int IDS_MAKER = 108;
inline constexpr int IDS_NO_PRINTER_SELECTED = 116;
inline constexpr int IDS_CAPTION = 130;
inline constexpr int IDS_UNINSTALL_LABEL = 133;
inline constexpr int IDS_HELP_DEFAULT = 256;
inline constexpr int IDS_HELP_LIST = 257;
inline constexpr int IDS_HELP_NAME = 260;
inline constexpr int IDS_SAVED_QUESTION = 393;
inline constexpr int IDS_CAUTION = 394;
inline constexpr int IDS_SAVE_FIRST = 395;
inline constexpr int IDS_COM = 550;
inline constexpr int IDS_LPT = 551;
inline constexpr int IDS_LAN = 552;
inline constexpr int IDS_USB = 553;
inline constexpr int IDS_START_FILE = 1500;
inline constexpr int IDS_MAX_COUNT = 1502;
inline constexpr int IDS_PRINTER_SECTION = 2050;
inline constexpr int IDS_COUNT_CAPTION = 2800;
inline constexpr int IDS_COUNT_RANGE = 2801;
inline constexpr int IDS_LAN_WIRELESS = 2900;
inline constexpr int IDS_LAN_ONLY = 2901;
inline constexpr int IDS_USB_NOTE = 2910;
inline constexpr int IDS_USB_NOTE_XP_VISTA = 2911;
inline constexpr int IDS_MAKER_KEY = 2600;
inline constexpr int IDS_VERSION = 3000;

// Messages of the program's own, made of the strings of another message: a
// printer name the spooler would not take, refused before anything is
// installed (strings 1010 and 1011, as the printer step's failure, which it
// is not).
inline constexpr int IDMSG_NAME_REFUSED = 4010;
