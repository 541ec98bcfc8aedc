// Reading and checking a job file.
#include "tools/qxprint/job/jobfile.h"
#include "tools/qxprint/job/createfonts.h"
#include "tools/qxprint/job/devmode_hex.h"
#include "tools/qxprint/job/encodings.h"
#include "tools/qxprint/job/jsonread.h"
#include "driver/common/createfont.h"
#include "driver/common/devmode.h"
#include "driver/common/setting_check.h"
#include "driver/common/setting_ranges.h"
#include "platform/core/jsonparse.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>

namespace qxprint {
namespace {

// Raster operations an image may use: those that read the source and the
// destination only (an image carries no brush).
struct RopName {
    std::string_view name;
    ROP4 rop;
};
// Looked up only by RopByName, by exact and case-sensitive name; a name not in this table is
// refused.
constexpr RopName kRops[] = {
    {"SRCCOPY", ROP4_SRCCOPY},       {"SRCAND", ROP4_SRCAND},       {"SRCPAINT", ROP4_SRCPAINT},
    {"SRCINVERT", ROP4_SRCINVERT},   {"SRCERASE", ROP4_SRCERASE},   {"NOTSRCCOPY", ROP4_NOTSRCCOPY},
    {"NOTSRCERASE", ROP4_NOTSRCERASE}, {"MERGEPAINT", ROP4_MERGEPAINT}, {"DSTINVERT", ROP4_DSTINVERT},
    {"BLACKNESS", ROP4_BLACKNESS},   {"WHITENESS", ROP4_WHITENESS},
};

struct ModeName {
    std::string_view name;
    ULONG mode;
};
// Matched by exact lower-case name in ParseOpOf; the row found sets ImageOp::mode, which stays
// BLACKONWHITE when "mode" is absent.
constexpr ModeName kModes[] = {
    {"blackonwhite", BLACKONWHITE},
    {"whiteonblack", WHITEONBLACK},
    {"coloroncolor", COLORONCOLOR},
    {"halftone", HALFTONE},
};


// Reads at most kMaxFileBytes and turns the reader's InputError into a JobError whose text begins
// with `what`, so every fault of a job surfaces as the one error type.
std::string ReadWholeFile(const std::filesystem::path& file, const std::string& what) {
    try {
        return qx::core::ReadInputFile(file, {kMaxFileBytes});
    } catch (const qx::core::InputError& e) {
        throw JobError(what + " " + e.what());
    }
}

// A devmode object is checked by applying it to a scratch image.
void CheckDevmode(const json& v, FieldScope scope, const std::string& path) {
    // The scratch image is zeroed so ApplyFields writes into defined bytes; only a throw matters,
    // the filled image is dropped, and the callers keep the JSON itself to apply later.
    auto scratch = std::make_unique<DEVMODEIMAGE>();
    std::memset(scratch.get(), 0, sizeof(DEVMODEIMAGE));
    ApplyFields(v, scratch.get(), scope, path);
}

// Takes "major.minor" with an optional trailing "s": "10.0s" gives major 10, minor 0 and server
// true; "6.3" gives 6 and 3, not a server.
std::optional<OsSpec> ParseOs(const json& v, const std::string& path) {
    std::string s = String(v, path);
    OsSpec os;
    std::string body = s;
    if (!body.empty() && body.back() == 's') {
        os.server = true;
        body.pop_back();
    }
    size_t dot = body.find('.');
    // Accepts one to three decimal digits, so a part is at most 999 and cannot overflow a DWORD;
    // signs, spaces and empty parts are refused.
    auto number = [&](std::string_view t, DWORD* out) {
        if (t.empty() || t.size() > 3) return false;
        DWORD n = 0;
        for (char c : t) {
            if (c < '0' || c > '9') return false;
            n = n * 10 + DWORD(c - '0');
        }
        *out = n;
        return true;
    };
    // Only the first dot splits. In "10.0.1" the minor part "0.1" holds a dot and is refused, as
    // is "10" with no dot and a lone "s" that leaves an empty body.
    if (dot == std::string::npos || !number(std::string_view(body).substr(0, dot), &os.major) ||
        !number(std::string_view(body).substr(dot + 1), &os.minor))
        Fail(path, "must be \"major.minor\" with an optional trailing \"s\" for a server, not \"" + s + "\"");
    return os;
}

// Sets the printer members of the job: its name, whether to add it, its OS, its devmode (checked
// over the whole image) and its data values as name and byte pairs.
void ParsePrinter(const json& v, Job* job) {
    const std::string path = "printer";
    RequireObject(v, path);
    OnlyMembers(v, path, {"name", "add", "os", "devmode", "data"});
    if (v.contains("name")) {
        job->printerName = WideString(v["name"], path + ".name");
        // A name must hold 1 to 220 characters and neither a backslash nor a comma; printerNamed
        // records that the file named it, even when the name equals the default.
        if (job->printerName.empty() || job->printerName.size() > 220 ||
            job->printerName.find_first_of(u"\\,") != std::u16string::npos)
            Fail(path + ".name", "must be 1 to 220 characters without a backslash or comma");
        job->printerNamed = true;
    }
    if (v.contains("add")) job->addPrinter = Boolean(v["add"], path + ".add");
    if (v.contains("os")) job->os = ParseOs(v["os"], path + ".os");
    if (v.contains("devmode")) {
        CheckDevmode(v["devmode"], FieldScope::Image, path + ".devmode");
        job->printerDevmode = std::make_shared<const json>(v["devmode"]);
    }
    if (v.contains("data")) {
        const json& data = v["data"];
        RequireObject(data, path + ".data");
        for (const auto& [name, value] : data.items()) {
            std::string where = path + ".data." + name;
            std::u16string wname;
            // Names that are not valid UTF-8, or that convert to nothing, are refused before
            // anything is stored.
            if (!Utf8ToUtf16(name, &wname) || wname.empty()) Fail(where, "bad value name");
            // The registry cuts a name at its first NUL: another value would
            // be written. Shown escaped, on one line.
            if (wname.find(u'\0') != std::u16string::npos)
                Fail(path + ".data." + json(name).dump(), "contains a NUL character");
            std::vector<BYTE> bytes;
            // A value that TakesCreateFonts accepts may come as an array of records, turned into
            // bytes by ParseCreateFonts; every other value, and such a value given as a string,
            // must be hex.
            if (value.is_array() && TakesCreateFonts(wname)) {
                bytes = ParseCreateFonts(value, where);
                // Only for the array form of VALUE_CREATEFONT_DATA, and only when data has no
                // "CreateFont Number" member, is a count value pushed ahead of the data value. It
                // holds the record count and DRIVER_VERSION as little-endian words, then two zero
                // bytes, so 3 records give 03 00, the version's low and high bytes, 00 00.
                if (wname == VALUE_CREATEFONT_DATA && !data.contains("CreateFont Number")) {
                    // The count the records need, with the driver's version.
                    const WORD count = WORD(value.size());
                    job->printerData.emplace_back(VALUE_CREATEFONT_NUMBER,
                                                  std::vector<BYTE>{BYTE(count), BYTE(count >> 8), BYTE(DRIVER_VERSION),
                                                                    BYTE(DRIVER_VERSION >> 8), 0, 0});
                }
            } else if (!ParseHex(String(value, where), &bytes)) {
                Fail(where, "must be hex bytes (pairs of 0-9, a-f)");
            }
            // Both forms of such a value, array or hex, pass the same byte check before the value
            // is kept.
            if (TakesCreateFonts(wname)) CheckCreateFonts(wname, bytes, where);
            job->printerData.emplace_back(std::move(wname), std::move(bytes));
        }
    }
}

// Sets the job's document name, its requested id and its devmode; each member is optional and
// keeps the Job default when absent.
void ParseJobMember(const json& v, Job* job) {
    const std::string path = "job";
    RequireObject(v, path);
    OnlyMembers(v, path, {"document", "id", "devmode"});
    if (v.contains("document")) {
        job->document = WideString(v["document"], path + ".document");
        if (job->document.size() > 259) Fail(path + ".document", "is longer than 259 characters");
    }
    // The id must lie in 0..kMaxJobId, so the DWORD cast loses no bits.
    if (v.contains("id")) job->jobId = DWORD(Integer(v["id"], path + ".id", 0, kMaxJobId));
    if (v.contains("devmode")) {
        // A string is a devmode given whole, as qxui reports one.
        if (v["devmode"].is_string())
            job->jobDevmodeBytes = ReadDevmodeHex(v["devmode"].get<std::string>(), path + ".devmode");
        else
            CheckDevmode(v["devmode"], FieldScope::Devmode, path + ".devmode");
        // jobDevmode holds the JSON in both forms; only the string form also fills
        // jobDevmodeBytes.
        job->jobDevmode = std::make_shared<const json>(v["devmode"]);
    }
}

// The job's image files, each checked once however many operations name it.
class ImageFiles {
public:
    // Holds the job whose images vector it fills; the Job must outlive this object, and Add's
    // return values index job->images.
    explicit ImageFiles(Job* job) : job_(job) {}
    // Must be called before a page's operations are parsed, since Add stamps each image with the
    // current page.
    void StartPage(size_t page) { page_ = page; }

    // Returns the image's index in job->images. The first call for a file probes it and records
    // the current page as its first. Every call moves its last page to the current one, and
    // because pages are parsed in order, that is the latest page that draws it.
    size_t Add(const std::filesystem::path& file, const std::string& path) {
        std::error_code ec;
        // Two spellings of one file, such as "a/../img.pgm" and "img.pgm", share one key and one
        // entry; when the path cannot be resolved on disk, the purely lexical form is the key.
        std::filesystem::path key = std::filesystem::weakly_canonical(file, ec);
        if (ec) key = file.lexically_normal();
        // The new entry's index is the size of images before the push, so it matches the element
        // pushed below.
        auto [it, added] = index_.try_emplace(key.string(), job_->images.size());
        if (added) {
            ImageFile image;
            image.path = file;
            image.firstPage = page_;
            std::string error;
            // A file that is missing, too large or not a valid PNM ends the whole job here, with
            // the operation's path and the image's reason.
            if (!ProbePnmFile(file, kMaxFileBytes, &image.info, &error))
                Fail(path + ".file", ImageFault(file, error));
            job_->images.push_back(std::move(image));
        }
        job_->images[it->second].lastPage = page_;
        return it->second;
    }

    // The decoded images a page needs at once, from the first page that draws
    // each to the last, stay within the budget.
    void CheckBudget() const {
        // A difference array over pages: each image adds its decoded size at its first page and
        // subtracts it one past its last, so a running sum gives the bytes live on each page. The
        // extra slot takes the subtraction for images last drawn on the final page.
        std::vector<uint64_t> live(job_->pages.size() + 1, 0);
        for (const ImageFile& image : job_->images) {
            live[image.firstPage] += image.info.BitmapBytes();
            live[image.lastPage + 1] -= image.info.BitmapBytes();
        }
        uint64_t sum = 0;
        for (size_t p = 0; p < job_->pages.size(); ++p) {
            sum += live[p];
            // An image drawn on pages 0 and 2 also counts on page 1, since it stays decoded in
            // between. The message rounds up to whole MiB, so one byte over 512 MiB reports 513.
            if (sum > kImageBudgetBytes)
                Fail("pages[" + std::to_string(p) + "]", "the images this page needs take " +
                                                             std::to_string((sum + (1 << 20) - 1) >> 20) +
                                                             " MiB decoded, more than the " +
                                                             std::to_string(kImageBudgetBytes >> 20) + " MiB allowed");
        }
    }

private:
    Job* job_;
    size_t page_ = 0;
    std::map<std::string, size_t> index_;
};

// Declared ahead so ParseOp can call it; it does the per-operation work once the name is known to
// be valid.
Op ParseOpOf(const std::string& op, const json& v, const std::string& path, const std::filesystem::path& baseDir,
             ImageFiles& images);

// Lists the op names comma-separated in kOpNames order, "fill, image, copies, ...", for the
// unknown-operation messages.
std::string JoinOpNames() {
    std::string names;
    for (std::string_view n : kOpNames) names += (names.empty() ? "" : ", ") + std::string(n);
    return names;
}

// Every operation is an object with a string "op" from kOpNames. The path passed on gains the op
// name, so faults read like "pages[0][2] (fill).rect: ...".
Op ParseOp(const json& v, const std::string& path, const std::filesystem::path& baseDir, ImageFiles& images) {
    RequireObject(v, path);
    if (!v.contains("op")) Fail(path, "has no \"op\"");
    const std::string op = String(v["op"], path + ".op");
    if (std::find(std::begin(kOpNames), std::end(kOpNames), op) == std::end(kOpNames))
        Fail(path + ".op", "unknown operation \"" + op + "\" (" + JoinOpNames() + ")");
    return ParseOpOf(op, v, path + " (" + op + ")", baseDir, images);
}

Op ParseOpOf(const std::string& op, const json& v, const std::string& path, const std::filesystem::path& baseDir,
             ImageFiles& images) {
    if (op == "fill") {
        // Only "rect" is required; rgb stays 0, which is black, when "color" is absent.
        OnlyMembers(v, path, {"op", "rect", "color", "clip"});
        FillOp f;
        if (!v.contains("rect")) Fail(path, "fill needs \"rect\"");
        f.rect = Rect(v["rect"], path + ".rect");
        if (v.contains("color")) f.rgb = Color(v["color"], path + ".color");
        f.clip = ParseClip(v, path);
        return f;
    }
    if (op == "image") {
        OnlyMembers(v, path, {"op", "file", "rect", "mode", "rop", "clip"});
        ImageOp im;
        if (!v.contains("file")) Fail(path, "image needs \"file\"");
        if (!v.contains("rect")) Fail(path, "image needs \"rect\"");
        // The name is kept as written; only the resolved path goes to ImageFiles, whose index ties
        // the op to its entry in Job::images.
        im.file = String(v["file"], path + ".file");
        if (im.file.empty()) Fail(path + ".file", "is empty");
        im.rect = Rect(v["rect"], path + ".rect");
        if (v.contains("mode")) {
            std::string m = String(v["mode"], path + ".mode");
            bool found = false;
            for (const ModeName& row : kModes)
                if (row.name == m) im.mode = row.mode, found = true;
            if (!found) Fail(path + ".mode", "unknown mode \"" + m + "\" (halftone, blackonwhite, whiteonblack, coloroncolor)");
        }
        if (v.contains("rop")) {
            std::string r = String(v["rop"], path + ".rop");
            if (!RopByName(r, &im.rop)) Fail(path + ".rop", "unknown raster operation \"" + r + "\"");
        }
        im.clip = ParseClip(v, path);
        std::filesystem::path file = std::filesystem::path(im.file);
        // A relative file is taken from baseDir, the job file's folder, not from the current
        // directory.
        if (file.is_relative()) file = baseDir / file;
        im.image = images.Add(file, path);
        return im;
    }
    if (op == "copies") {
        OnlyMembers(v, path, {"op", "n"});
        if (!v.contains("n")) Fail(path, "copies needs \"n\"");
        // The copy count the driver takes, as its devmode's Copies.
        const json& n = v["n"];
        // An unsigned value beyond INT64_MAX is clamped to INT64_MAX so it reaches the copies
        // refusal below rather than Integer's range message; Integer still refuses anything that
        // is not an integer.
        const bool huge = n.is_number_unsigned() && n.get<uint64_t>() > uint64_t(INT64_MAX);
        const int64_t count = huge ? INT64_MAX : Integer(n, path + ".n", INT64_MIN, INT64_MAX);
        // Counts from 1 to MAX_COPIES are kept; 0, negatives and larger counts are refused with
        // the refusal text built from the written value and CopiesValidText().
        if (count < 1 || count > MAX_COPIES) Fail(path + ".n", SettingRefusalText(n.dump(), CopiesValidText()));
        return CopiesOp{DWORD(count)};
    }
    if (op == "passthrough") {
        OnlyMembers(v, path, {"op", "hex"});
        if (!v.contains("hex")) Fail(path, "passthrough needs \"hex\"");
        PassthroughOp p;
        if (!ParseHex(String(v["hex"], path + ".hex"), &p.bytes)) Fail(path + ".hex", "must be hex bytes (pairs of 0-9, a-f)");
        // The bytes are later preceded by a 16-bit count word, so 65535 is the most one op may
        // carry.
        if (p.bytes.size() > 0xFFFF) Fail(path + ".hex", "more than 65535 bytes do not fit the count word");
        return p;
    }
    if (op == "line") return ParseLineOp(v, path);
    if (op == "path") return ParsePathOp(v, path);
    if (op == "text") return ParseTextOp(v, path);
    if (op == "barcode") return ParseBarcodeOp(v, path);
    // Reached only for a name in kOpNames with no branch above; Fail never returns, so no return
    // value is needed here.
    Fail(path + ".op", "unknown operation \"" + op + "\" (" + JoinOpNames() + ")");
}

}  // namespace

// A linear, case-sensitive search of kRops; `rop` is written only on a match.
bool RopByName(std::string_view name, ROP4* rop) {
    for (const RopName& r : kRops) {
        if (r.name == name) {
            *rop = r.rop;
            return true;
        }
    }
    return false;
}

// Parses with a nesting limit of kMaxJobDepth, then reads printer, job and pages in that order;
// printer and job are optional, pages is required and may be empty. Each image is probed as it is
// named, and the budget is checked once all pages are known.
Job ParseJob(std::string_view text, const std::filesystem::path& baseDir, const std::string& name) {
    json root;
    try {
        root = qx::core::ParseJsonText(text, name, kMaxJobDepth);
    } catch (const qx::core::InputError& e) {
        // Syntax errors, NUL bytes, nesting, numbers too large for any field.
        throw JobError(e.what());
    }
    RequireObject(root, "job file");
    OnlyMembers(root, "job file", {"printer", "job", "pages"});
    Job job;
    ImageFiles images(&job);
    if (root.contains("printer")) ParsePrinter(root["printer"], &job);
    if (root.contains("job")) ParseJobMember(root["job"], &job);
    if (!root.contains("pages")) throw JobError("job file: \"pages\" is missing");
    const json& pages = root["pages"];
    if (!pages.is_array()) Fail("pages", "must be an array of pages, not " + TypeName(pages));
    for (size_t p = 0; p < pages.size(); ++p) {
        std::string ppath = "pages[" + std::to_string(p) + "]";
        if (!pages[p].is_array()) Fail(ppath, "must be an array of operations, not " + TypeName(pages[p]));
        std::vector<Op> ops;
        // Set before the page's ops are parsed, so images they add carry page p.
        images.StartPage(p);
        for (size_t i = 0; i < pages[p].size(); ++i)
            ops.push_back(ParseOp(pages[p][i], ppath + "[" + std::to_string(i) + "]", baseDir, images));
        job.pages.push_back(std::move(ops));
    }
    // Runs after every page so each image's last page is final.
    images.CheckBudget();
    return job;
}

// Images named relative to the job resolve against the job file's folder, and the file's path
// heads faults of its text.
Job ReadJobFile(const std::filesystem::path& file) {
    std::string text = ReadWholeFile(file, "job file");
    return ParseJob(text, file.parent_path(), file.string());
}

}  // namespace qxprint
