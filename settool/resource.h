// Resource ids of the printer setting tool: dialogs, controls, strings.
#pragma once

// Dialogs and icons.
inline constexpr int IDD_ABOUTBOX = 100;
// IDD_MAIN is the main dialog's template; MainDialog() attaches the IDR_MENU menu bar to it.
inline constexpr int IDD_MAIN = 102;
inline constexpr int IDR_MAINFRAME = 128;  // the program icon
inline constexpr int IDR_MENU = 130;
// The four connection-settings dialogs, one for each interface radio button of the main dialog.
inline constexpr int IDD_PC_COM = 133;
inline constexpr int IDD_PC_LAN = 134;
inline constexpr int IDD_PC_LPT = 135;
inline constexpr int IDD_PC_USB = 136;
inline constexpr int IDD_VERSION = 137;
// IDD_PROGRESS is the "communicating" window with its bar and two text lines; IDD_DOWNTIME sets
// the acknowledgement wait of the firmware download.
inline constexpr int IDD_PROGRESS = 164;
inline constexpr int IDD_DOWNTIME = 165;

// Main dialog controls.
inline constexpr int IDC_RADIO_RS232C = 1077, IDC_RADIO_IEEE1284 = 1079, IDC_RADIO_LAN = 1078, IDC_RADIO_USB = 1080;
// IDC_HELP_AREA is the static text inside the help group at the bottom of the main dialog, and
// IDC_INTERFACE_CAPTION is the text line under the radio buttons.
inline constexpr int IDC_SETUP = 1125, IDC_INTERFACE_CAPTION = 1123, IDC_TAB = 1051, IDC_HELP_AREA = 1066;
// The label-size up-downs are built without UDS_SETBUDDYINT and the base-offset ones with it, so
// only the base edits get their numbers written by the up-down itself.
inline constexpr int IDC_LABELV_EDIT = 1099, IDC_LABELV_SPIN = 1100, IDC_LABELH_EDIT = 1102, IDC_LABELH_SPIN = 1023;
inline constexpr int IDC_BASEV_EDIT = 1104, IDC_BASEV_SPIN = 1030, IDC_BASEH_EDIT = 1106, IDC_BASEH_SPIN = 1033;
// IDC_EXECUTE is the main dialog's default push button, so Enter runs it.
inline constexpr int IDC_TESTPRINT = 1003, IDC_GETINFO = 1121, IDC_EXECUTE = 1122;

// Menu commands.
inline constexpr int ID_FILE_OPEN = 32771, ID_FILE_SAVE = 32772, ID_FILE_SAVEAS = 32773;
// Both firmware commands sit on the second popup menu, the acknowledgement wait above the download
// itself.
inline constexpr int ID_FIRMWARE_DOWNLOAD = 32791, ID_FIRMWARE_INTERVAL = 32793;
inline constexpr int ID_PRINTER_INFO = 32779, ID_APP_ABOUT = 32780;

// Port dialogs.
inline constexpr int IDC_COM_PORT = 1052, IDC_COM_BAUD = 1053, IDC_COM_PARITY = 1054, IDC_COM_DATABITS = 1055,
                     IDC_COM_STOPBITS = 1056, IDC_COM_TIMEOUT = 1057, IDC_COM_TIMEOUT_SPIN = 1058,
                     IDC_COM_HELP = 1048, IDC_COM_DEFAULTS = 1051;
// The IEEE1284 connection dialog has only a port and a timeout, each with its own help entry.
inline constexpr int IDC_LPT_PORT = 1068, IDC_LPT_TIMEOUT = 1069, IDC_LPT_TIMEOUT_SPIN = 1070, IDC_LPT_HELP = 1049,
                     IDC_LPT_DEFAULTS = 1071;
// IDC_LAN_STATUS3 and IDC_LAN_STATUS4 form one radio group choosing the LAN protocol; these ids
// live only in the LAN dialog.
inline constexpr int IDC_LAN_ADDRESS = 1063, IDC_LAN_SEARCHTIME = 1064, IDC_LAN_SEARCHTIME_SPIN = 1065,
                     IDC_LAN_TIMEOUT = 1060, IDC_LAN_TIMEOUT_SPIN = 1059, IDC_LAN_STATUS3 = 1061,
                     IDC_LAN_STATUS4 = 1062, IDC_LAN_SEARCH = 1067, IDC_LAN_HELP = 1066;

// Acknowledgement wait of the firmware download.
inline constexpr int IDC_DOWNTIME_EDIT = 1064, IDC_DOWNTIME_SPIN = 1065, IDC_DOWNTIME_TEXT = 1066;

// The USB dialog confirms with IDC_USB_SET as its default button where the other connection
// dialogs use IDOK.
inline constexpr int IDC_USB_DEVICE = 1074, IDC_USB_TIMEOUT = 1072, IDC_USB_TIMEOUT_SPIN = 1073, IDC_USB_SEARCH = 1075,
                     IDC_USB_SET = 1076, IDC_USB_HELP = 1050;

// Progress window and version dialog.
inline constexpr int IDC_PROGRESS_BAR = 1046, IDC_PROGRESS_TEXT = 1047, IDC_PROGRESS_DETAIL = 1063,
                     IDC_PROGRESS_HIDDEN = 1067;
// IDC_VERSION_FIRMWARE and IDC_VERSION_FONT are read-only edits that the get button fills.
inline constexpr int IDC_VERSION_GET = 1018, IDC_VERSION_FIRMWARE = 1019, IDC_VERSION_FONT = 1020;

// Strings.
inline constexpr unsigned IDS_CAPTION_LAN_SEARCH = 104, IDS_CAPTION_ADDRESS = 105, IDS_CAPTION_COM = 106,
                          IDS_CAPTION_LAN = 107, IDS_CAPTION_LPT = 108, IDS_CAPTION_USB = 109,
                          IDS_APP_CAPTION = 110, IDS_VERSION_CAPTION = 118;
// Failures of one exchange step on the chosen interface: opening, sending, closing or receiving.
inline constexpr unsigned IDS_OPEN_FAILED = 209, IDS_SEND_FAILED = 210, IDS_CLOSE_FAILED = 211,
                          IDS_NO_USB_PRINTER = 212, IDS_RECEIVE_FAILED = 213;
inline constexpr unsigned IDS_BAD_ADDRESS = 218, IDS_BAD_TIMEOUT = 219, IDS_BAD_SEARCHTIME = 312;
// IDS_OUT_OF_RANGE carries a %1 placeholder, so the caller must pass one argument, shown in
// brackets after the reset notice.
inline constexpr unsigned IDS_OUT_OF_RANGE = 230, IDS_BAD_SETTINGS_REPLY = 303, IDS_BAD_VERSION_REPLY = 310;
// Texts shown while an exchange runs, one for each kind of operation.
inline constexpr unsigned IDS_GETTING = 583, IDS_FIRMWARE_PROGRESS = 584, IDS_EXECUTING = 585,
                          IDS_TESTPRINTING = 586;
inline constexpr unsigned IDS_EXECUTE_DONE = 603, IDS_GETINFO_DONE = 604, IDS_TESTPRINT_DONE = 610;
// IDS_SAVE_FAILED is message 311, after which WriteSettingsFile returns 0.
inline constexpr unsigned IDS_OTHER_MODEL_FILE = 216, IDS_UNEXPECTED_FILE = 281, IDS_SAVE_FAILED = 311,
                          IDS_TITLE_WITH_FILE = 706;
// IDS_HELP_INTERFACE takes one %s, the interface now chosen; IDS_HELP_NOTE starts with a line
// break so it reads as a second paragraph when appended to another help text.
inline constexpr unsigned IDS_HELP_INTERFACE = 500, IDS_HELP_START = 501, IDS_HELP_NOTE = 505,
                          IDS_HELP_PORT_GENERAL = 567;
// IDS_ACK_WAIT_HELP takes two %d, the lowest and highest wait in seconds; IDS_FIRMWARE_BUSY is
// message 615 of RefuseWhileDownloading.
inline constexpr unsigned IDS_PERMISSION_UNKNOWN = 299, IDS_FIRMWARE_UNREADABLE = 300, IDS_FIRMWARE_FAILED = 301,
                          IDS_BAD_ACK_WAIT = 313, IDS_FIRMWARE_DONE = 611, IDS_FIRMWARE_NEXT = 612,
                          IDS_FIRMWARE_STEPS = 613, IDS_ACK_WAIT_HELP = 614, IDS_FIRMWARE_BUSY = 615;
// Texts of the LAN print server search.
inline constexpr unsigned IDS_NO_PRINT_SERVER = 217, IDS_SEARCHING = 556, IDS_SEARCH_DONE = 557;
