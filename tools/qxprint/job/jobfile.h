// The job file of qxprint: what printer and machine to set up, the job's
// devmode, and the drawing operations of each page. Reading checks every
// member (and reads every image) before anything is printed, so a faulty
// job ends before any output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/winddi.h"
#include "tools/qxprint/job/drawops.h"
#include "tools/qxprint/job/fields.h"
#include "tools/qxprint/job/pnm.h"

namespace qxprint {

inline constexpr const char16_t* kDefaultPrinterName = u"PLAXEN";
inline constexpr const char16_t* kDefaultDocument = u"Test";
// Highest job id a job file may ask for (the spooler numbers its jobs
// from 1, and qxprint adds jobs up to the one asked for).
inline constexpr uint32_t kMaxJobId = 9999;

struct FillOp {
    RECTL rect{};
    ULONG rgb = 0;                  // 0x00BBGGRR
    ClipSpec clip;
};

struct ImageOp {
    std::string file;               // as written in the job file
    size_t image = 0;               // its entry in Job::images
    RECTL rect{};
    ULONG mode = BLACKONWHITE;      // stretching mode
    ROP4 rop = 0xCCCC;              // SRCCOPY as a ROP4
    ClipSpec clip;
};

struct CopiesOp {
    DWORD n = 1;
};

struct PassthroughOp {
    std::vector<BYTE> bytes;        // without the count word
};

using Op = std::variant<FillOp, ImageOp, CopiesOp, PassthroughOp, LineOp, PathOp, TextOp, BarcodeOp>;
// The "op" names, in the order of the variant.
inline constexpr std::string_view kOpNames[] = {"fill", "image", "copies", "passthrough",
                                                "line", "path",  "text",   "barcode"};
static_assert(std::size(kOpNames) == std::variant_size_v<Op>);

struct OsSpec {
    DWORD major = 10;
    DWORD minor = 0;
    bool server = false;
};

// Largest job file and image file read.
inline constexpr uint64_t kMaxFileBytes = 64u * 1024u * 1024u;
// Most memory the decoded images that one page needs at once may take.
inline constexpr uint64_t kImageBudgetBytes = 512u * 1024u * 1024u;

// An image file the job names, however many operations draw it: decoded
// when the first page that draws it prints, freed after the last one.
struct ImageFile {
    std::filesystem::path path;
    PnmInfo info;
    size_t firstPage = 0;
    size_t lastPage = 0;
};

struct Job {
    std::u16string printerName = kDefaultPrinterName;
    // The job names its printer (printer.name), as a job for an installed
    // printer does.
    bool printerNamed = false;
    // The job means to add the printer ("add": true) to a machine that
    // exists: without it, a printer that machine lacks is refused.
    bool addPrinter = false;
    std::optional<OsSpec> os;
    // The devmode members as the job file gives them, checked; null when
    // absent.
    std::shared_ptr<const nlohmann::json> printerDevmode;
    std::vector<std::pair<std::u16string, std::vector<BYTE>>> printerData;
    std::u16string document = kDefaultDocument;
    std::optional<DWORD> jobId;
    std::shared_ptr<const nlohmann::json> jobDevmode;
    // A job devmode given whole (a string of hex bytes, jobDevmode holding
    // it): its bytes up to its dmSize + dmDriverExtra; empty otherwise.
    std::vector<BYTE> jobDevmodeBytes;
    std::vector<std::vector<Op>> pages;
    std::vector<ImageFile> images;
};

// Job files nest no deeper than this.
inline constexpr int kMaxJobDepth = 64;

// Reads a job from JSON text; images are read relative to `baseDir`.
// Throws JobError naming what is wrong (`name` heads faults of the text).
Job ParseJob(std::string_view text, const std::filesystem::path& baseDir, const std::string& name = "job file");
// Reads a job file. Throws JobError (also for a missing or unreadable file).
Job ReadJobFile(const std::filesystem::path& file);

// The ROP4 of a raster operation name (SRCCOPY, SRCAND, ...); false when
// the name is unknown.
bool RopByName(std::string_view name, ROP4* rop);

}  // namespace qxprint
