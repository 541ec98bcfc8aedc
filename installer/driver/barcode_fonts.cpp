// Barcode TrueType fonts at install.
#include "installer/driver/main_dialog.h"

int CDenvikDlg::InstallBarcodeFonts() { return 0; }

int CDenvikDlg::IsFontInstalled(int) { return 0; }

int CDenvikDlg::InstallBarcodeFont(LPCSTR, LPCSTR, LPCSTR, LPCSTR) { return 0; }
