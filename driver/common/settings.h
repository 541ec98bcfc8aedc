// The driver settings model: defaults, recognition and validation of the
// devmode and the printer-wide block, building the image of a device context
// from the printer's stored settings, and merging a job's devmode into it.
#pragma once

#include "driver/common/devmode.h"

inline constexpr WCHAR VALUE_PRIVATE_DEVMODE[] = u"Private DevMode";

// Fills the image with the defaults and then the public part; the signature
// is left 0 (each caller sets it).
void SetDefaultDevmode(DEVMODEIMAGE* image, HANDLE hPrinter, const WCHAR* printerName);

// Rewrites the 220 public bytes from the private fields.
void FillPublicDevmode(DEVMODEIMAGE* image, HANDLE hPrinter, const WCHAR* printerName);

// Merges a devmode from an application or the engine into the image. Public
// fields are read only where they lie inside dmSize; the private ones only
// when dmSize is 220 and dmDriverExtra covers them.
void MergeDevmode(DEVMODEIMAGE* image, const DEVMODEW* devmode, HANDLE hPrinter, const WCHAR* printerName);

// The ModelTable row of the printer's driver (row 0 when none matches).
int FindModelIndex(HANDLE hPrinter, const WCHAR* printerName);

// Recognises this driver's devmode (version, sizes, signature). The legacy
// form also compares the device name with the printer's name.
BOOL IsValidDevmode(const DEVMODEW* devmode);
BOOL IsValidDevmodeLegacy(const DEVMODEW* devmode, const WCHAR* printerName);


// The printer's settings (default devmode and "Private DevMode"), or the
// defaults with the signature when either is missing, foreign, of the wrong
// size or out of range. Always true.
BOOL ReadDevmode(DEVMODEIMAGE* image, HANDLE hPrinter, const WCHAR* printerName);

// The image of a device context: the printer's settings with the job's
// devmode (optional) merged in. False when no working memory could be had.
BOOL LoadDevmode(DEVMODEIMAGE* image, const DEVMODEW* jobDevmode, HANDLE hPrinter, const WCHAR* printerName);

// Default colour adjustment and halftone information.
extern const COLORADJUSTMENT DefaultColorAdjustment;
extern const DEVHTINFO DefaultDevHTInfo;
