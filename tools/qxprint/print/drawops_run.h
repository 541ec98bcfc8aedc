// Drawing the operations of a job page through the driver's hooks, as the
// engine hands them to the driver.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "tools/qxprint/job/drawops.h"

namespace qx::engine {
class PrintHost;
class PrintDevice;
}  // namespace qx::engine

namespace qxprint {

// What the drawing operations need of the running job.
struct DrawTarget {
    qx::engine::PrintHost& host;
    qx::engine::PrintDevice& device;
    RECTL page;
    std::string& error;             // the first failure of the job
    // Faces whose text names a file the printer receives in its place.
    std::vector<std::u16string> fileFonts;
};
// Records the first failure: a hook that answered FALSE, with its error.
// Answers ok.
bool Check(DrawTarget& t, BOOL ok, const std::string& what);

// The stretching hook as the engine calls it.
using PFN_StretchBlt = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                                RECTL*, POINTL*, ULONG);

void RunLine(DrawTarget& t, const LineOp& op, const std::string& where);
void RunPath(DrawTarget& t, const PathOp& op, const std::string& where);
void RunText(DrawTarget& t, const TextOp& op, const std::string& where);
void RunBarcode(DrawTarget& t, const BarcodeOp& op, const std::string& where);

// The clip object the engine hands with a drawing call: null for "clip":
// null; a trivial one when the drawing lies within the page and no clip was
// asked for; else the asked clip (or the page) cut to the page. False:
// nothing would be drawn, and the engine would not call the driver.
bool MakeClip(const RECTL& rect, const ClipSpec& clip, const RECTL& page,
              std::unique_ptr<qx::engine::ClipObject>* out);
// The faces of a printer whose text is the name of a file sent in its place:
// the printer-control (file) device font and the barcode create fonts and
// barcode TrueType faces whose kind says so.
std::vector<std::u16string> FileNameFonts(HANDLE printer);

// The colour adjustment a new device context starts with.
COLORADJUSTMENT DefaultDcColorAdjustment();

}  // namespace qxprint
