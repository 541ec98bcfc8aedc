// USB device cleanup at uninstall.
#include "installer/driver/main_dialog.h"

int CDenvikDlg::CleanupUsbDevices() { return 1; }
