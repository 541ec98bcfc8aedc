// Named values of the settings fields that choose between variants of the
// printer: mechanism, overlay use, position rule, sensor, page rotation, and
// the head's size. The fields themselves stay 16-bit numbers in the stored
// records (devmode.h); these names say what each number means where it is
// read or written.
#pragma once

#include "driver/common/devmode.h"

// PRINTEREXTRA Mecha: how a label leaves the printer. It picks the issue-mode
// table and the stop offset the job header sends.
enum Mechanism : SHORT {
    MECHA_CONTINUOUS = 0,
    MECHA_TEAROFF = 1,
    MECHA_CUTTER = 2,
    MECHA_PEEL = 3,
    MECHA_NONSEPARATE = 4,  // a cutter that leaves the labels joined: no cut command per page
};

// DRVEXTRA Orient uses the public devmode's values DMORIENT_PORTRAIT (1) and
// DMORIENT_LANDSCAPE (2).

// DRVEXTRA Overlay: whether the job uses the printer's stored page overlays.
enum OverlayUse : SHORT {
    OVERLAY_NONE = 0,
    OVERLAY_CALL = 1,      // every page calls the stored overlay CallKey
    OVERLAY_REGISTER = 2,  // the job's page is stored as overlay SaveKey instead of printed
};

// DRVEXTRA Position: how band positions become printer positions.
enum PositionRule : SHORT {
    POSITION_PRINTABLE_AREA = 0,  // from the printable area, past the gap with the sensor, shifted right
    POSITION_LABEL = 1,           // from the label corner; a label wider than the head is aligned to the head
};

// DRVEXTRA SensorKind: the label sensor (rows of SensorTable).
enum SensorKind : SHORT {
    SENSOR_REFLECTIVE = 0,    // eye mark
    SENSOR_TRANSMISSIVE = 1,  // gap between labels
    SENSOR_IGNORED = 2,
};

// PrintSpeed, SensorKind, MoveMode and PAPERINFO PaperKind: no command, the
// printer keeps its own setting.
inline constexpr SHORT SETTING_FOLLOW_PRINTER = 255;

// The page rotation from Orient and Flip (Flip turns the page by 180
// degrees). The printer's rotation command ESC "%" sends this number.
enum PageRotation : SHORT {
    ROTATION_PORTRAIT = 0,
    ROTATION_LANDSCAPE = 1,
    ROTATION_PORTRAIT_FLIPPED = 2,
    ROTATION_LANDSCAPE_FLIPPED = 3,
};

// Any Orient other than portrait counts as landscape.
inline PageRotation RotationOf(const DRVEXTRA& ext) {
    const int turned = ext.Orient == DMORIENT_PORTRAIT ? 0 : 1;
    return static_cast<PageRotation>(turned + (ext.Flip != 0 ? 2 : 0));
}

// The head's reach in 0.1 mm: the widest line it prints and the longest
// label it is given, converted to dots with HeadDensity.
inline constexpr LONG HEAD_WIDTH_TENTH_MM = 1040;
inline constexpr LONG PRINT_LENGTH_MAX_TENTH_MM = 2000;
