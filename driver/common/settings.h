// The driver settings model: defaults, recognition and validation of the
// devmode and the printer-wide block, building the image of a device context
// from the printer's stored settings, and merging a job's devmode into it.
#pragma once

#include <string>
#include <vector>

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

// Why the merge leaves a part of a job's devmode out of the image.
enum class MergeSkip : uint8_t {
    // Parts that ask for nothing: the devmode's head (name, versions, sizes,
    // dmFields), its signature (the driver's mark, never a setting), a public
    // field without a dmFields bit, one whose bit is clear.
    Head,
    Signature,
    Unflagged,
    Unmarked,
    // Parts that ask for a value the image does not hold or the printer is
    // not sent.
    BeyondSize,     // a public field past dmSize (`by`)
    NeverRead,      // a public field the driver never reads (`by`, itself)
    Kept,           // the image keeps its own: a field the merge never takes, or a value it drops
    FromPublic,     // set from the job's public field `by`
    PrivateUnread,  // the size field `by` leaves no private part to read
    Compulsory,     // the image's CompulsorySet keeps the private settings
    PrintsAs,       // taken, but the printer is sent `prints` (`by`: Mecha)
};

// A part of a job's devmode the merge did not take, or took while the
// printer is sent another value.
struct MergeSkipped {
    WORD offset = 0;  // within DRVDEVMODE
    WORD size = 0;
    MergeSkip why = MergeSkip::Kept;
    const char* by = nullptr;  // the field that decided
    int byValue = 0;           // its value
    // The printer is sent another value than the merged image holds (a
    // MoveMode its Mecha's table lacks): `prints`.
    bool printsOther = false;
    int prints = 0;
};

// Merges as MergeDevmode does and lists each part of the devmode it did not
// take, with why, in the order of the devmode (`skipped` may be null).
void MergeDevmodeReporting(DEVMODEIMAGE* image, const DEVMODEW* devmode, HANDLE hPrinter, const WCHAR* printerName,
                           std::vector<MergeSkipped>* skipped);

// The dmFields bit of the public field at `offset` of DEVMODEW (0: the
// field has none, or lies in the devmode's head).
DWORD PublicFieldBit(size_t offset);

// Whether the part is one a job asks for: not the devmode's head or
// signature, nor a public field its dmFields does not mark.
bool JobAsks(const MergeSkipped& part);

// Why the part is not taken, as one phrase; `keptFrom` says where the
// image's own values came from ("from the default devmode of ...").
std::string MergeSkipReason(const MergeSkipped& part, const std::string& keptFrom);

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

// ReadDevmode's reading, answering whether it took the printer's settings
// (false: the defaults stand in for them).
bool ReadPrinterSettings(DEVMODEIMAGE* image, HANDLE hPrinter, const WCHAR* printerName);

// The image of a device context: the printer's settings with the job's
// devmode (optional) merged in. False when no working memory could be had.
BOOL LoadDevmode(DEVMODEIMAGE* image, const DEVMODEW* jobDevmode, HANDLE hPrinter, const WCHAR* printerName);

// Default colour adjustment and halftone information.
extern const COLORADJUSTMENT DefaultColorAdjustment;
extern const DEVHTINFO DefaultDevHTInfo;
