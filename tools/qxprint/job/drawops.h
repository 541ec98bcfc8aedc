// The drawing operations of a job page beside fills and images: lines,
// paths, text and barcode markers, and their readers.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/winddi.h"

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

LineOp ParseLineOp(const nlohmann::json& v, const std::string& path);
PathOp ParsePathOp(const nlohmann::json& v, const std::string& path);
TextOp ParseTextOp(const nlohmann::json& v, const std::string& path);
BarcodeOp ParseBarcodeOp(const nlohmann::json& v, const std::string& path);

// The one reader of every operation's "clip" member.
ClipSpec ParseClip(const nlohmann::json& v, const std::string& path);

}  // namespace qxprint
