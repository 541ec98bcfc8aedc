// Resource ids of the application installer.
#pragma once

inline constexpr int IDD_WENDARI = 155;
inline constexpr int IDI_WENDARI = 128;
inline constexpr int IDC_INSTALL_MONITOR = 1054;   // install the status monitor (hidden)
inline constexpr int IDC_STARTUP_MONITOR = 1055;   // register it in the Startup folder (hidden)
inline constexpr int IDC_SETTING_TOOL = 1056;      // install the printer setting tool
inline constexpr int IDC_HELP_TEXT = 1057;

inline constexpr int IDS_HELP_LINK = 107;
inline constexpr int IDS_PUBLISHER = 108;
inline constexpr int IDS_CAPTION = 130;
inline constexpr int IDS_COPY_FAILED = 1002;       // "ファイル『" + name + IDS_COPY_FAILED_END
inline constexpr int IDS_COPY_FAILED_END = 1003;
inline constexpr int IDS_DELETE_FAILED = 1014;     // "ファイル『" + name + IDS_DELETE_FAILED_END
inline constexpr int IDS_DELETE_FAILED_END = 1015;
inline constexpr int IDS_APP_DESCRIPTION = 1342;            // install description of model 9
inline constexpr int IDS_APP_DESCRIPTION_UNINSTALL = 1343;  // its uninstall description
inline constexpr int IDS_START_FILE = 1500;
inline constexpr int IDS_MAX_COUNT = 1502;
inline constexpr int IDS_LINK_EXTENSION = 1954;    // ".lnk"
inline constexpr int IDS_LINK_PATTERN = 1955;      // "*.lnk"
inline constexpr int IDS_PRINTER_SECTION = 2050;
inline constexpr int IDS_HELP_CHOOSE = 3000;
inline constexpr int IDS_HELP_UNINSTALL = 3001;
inline constexpr int IDS_TITLE_INSTALL = 3019;
inline constexpr int IDS_TITLE_UNINSTALL = 3030;
inline constexpr int IDS_INSTALL_DONE = 3050;
inline constexpr int IDS_INSTALL_CAPTION = 3051;
inline constexpr int IDS_UNINSTALL_DONE = 3052;
inline constexpr int IDS_UNINSTALL_CAPTION = 3053;

// The program's own version resource: FILEVERSION 11,0,0,60.
inline constexpr unsigned short kFileVersion[4] = {11, 0, 0, 60};

// Messages of the program's own without a string: the box of a noted
// failure, whose caption names the file or entry and whose text is the
// Windows error number.
inline constexpr int IDMSG_NOTED_FAILURE = 4001;
