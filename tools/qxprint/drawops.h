// The drawing operations of a job page beside fills and images: lines,
// paths, text and barcode markers, as the engine hands them to the driver.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "tools/qxprint/jsonread.h"

namespace qx::engine {
class PrintHost;
class PrintDevice;
}  // namespace qx::engine

namespace qxprint {

// "clip": absent, the page (no clip object while the drawing lies inside
// it); an array, that rectangle; null, no clip object at all.
struct ClipSpec {
    bool none = false;
    std::optional<RECTL> rect;
};

struct LineOp {
    POINTL from{};
    POINTL to{};
    ULONG rgb = 0;
    ClipSpec clip;
};

struct PathFigure {
    std::vector<POINTL> points;
    bool closed = false;
    bool bezier = false;
};
struct PathStroke {
    LONG width = 1;                 // 1 cosmetic, above 1 geometric
    ULONG rgb = 0;
    ULONG cap = ENDCAP_ROUND;
    ULONG join = JOIN_ROUND;
    FLOATL miterLimit = 10;
};
struct PathFill {
    ULONG rgb = 0;
    bool winding = false;
};
struct PathOp {
    std::vector<PathFigure> figures;
    std::optional<PathStroke> stroke;
    std::optional<PathFill> fill;
    ClipSpec clip;
};

struct TextOp {
    std::u16string face;
    LONG height = 0;
    POINTL origin{};
    std::u16string text;
    std::vector<LONG> advances;
    LONG escapement = 0;
    LONG weight = 400;
    bool italic = false;
    ULONG charInc = 0;
    ULONG runs = 0;
    ULONG rgb = 0;
    ClipSpec clip;
};

// A barcode as an application draws it: a bitmap that carries the barcode
// marker, then its own picture of the barcode over the same rectangle, both
// with DrvStretchBlt (the driver prints the first as a barcode command and
// leaves out the second).
struct BarcodeOp {
    RECTL rect{};
    std::vector<BYTE> param;        // the parameter record, zero-filled
    std::vector<BYTE> data;
    std::optional<SIZEL> size;      // of the marker bitmap, always set once read
    std::optional<DWORD> bitmapWidth;
    std::optional<DWORD> bitmapHeight;
    std::optional<DWORD> paramLength;
    std::optional<DWORD> dataLength;
    WORD offsetX = 0;
    WORD offsetY = 0;
    ClipSpec clip;
};

// The marker's head (the tag, the bitmap's size and the two lengths) and the
// offsets after the data.
inline constexpr DWORD kMarkerHeadBytes = 40;
inline constexpr DWORD kMarkerOffsetBytes = 4;
// Bytes of a 1-bit bitmap's bits, and the rows of a given width that hold
// `bytes`.
uint64_t MarkerBitmapBytes(const SIZEL& size);
uint64_t MarkerRowsFor(LONG width, uint64_t bytes);

LineOp ParseLineOp(const json& v, const std::string& path);
PathOp ParsePathOp(const json& v, const std::string& path);
TextOp ParseTextOp(const json& v, const std::string& path);
BarcodeOp ParseBarcodeOp(const json& v, const std::string& path);
// A barcode parameter record from its fields by name (the kind's own
// fields only); text fields in code page 932.
std::vector<BYTE> ParseBarcodeParam(const json& v, const std::string& path);

// What the drawing operations need of the running job.
struct DrawTarget {
    qx::engine::PrintHost& host;
    qx::engine::PrintDevice& device;
    RECTL page;
    std::string& error;             // the first failure of the job
    // Faces whose text names a file the printer receives in its place.
    std::vector<std::u16string> fileFonts;
};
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
// The one reader of every operation's "clip" member.
ClipSpec ParseClip(const json& v, const std::string& path);

// The faces of a printer whose text is the name of a file sent in its place:
// the printer-control (file) device font and the barcode create fonts and
// barcode TrueType faces whose kind says so.
std::vector<std::u16string> FileNameFonts(HANDLE printer);

// The colour adjustment a new device context starts with.
COLORADJUSTMENT DefaultDcColorAdjustment();

}  // namespace qxprint
