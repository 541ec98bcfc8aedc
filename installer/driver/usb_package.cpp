// The USB device-driver package at install, and the printers' Plug-and-Play
// devices at uninstall.
#include "installer/driver/main_dialog.h"

int CDenvikDlg::InstallUsbDriverPackage() { return 0; }

int CDenvikDlg::ReadPrinterPnpIds(LPCSTR, char*, char*) { return 0; }

void CDenvikDlg::RemovePnpDevices() {}
