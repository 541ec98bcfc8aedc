// The printer's default devmode a job file names, stored as the driver
// merges it.
#include "tools/qxprint/print/printer_devmode.h"

#include <cstddef>
#include <memory>

#include <nlohmann/json.hpp>

#include "driver/common/settings.h"
#include "tools/qxprint/job/fields.h"
#include "tools/qxprint/print/merge_notes.h"
#include "tools/qxprint/print/settings_check.h"

namespace qxprint {

StoredPublicFields MergeNamedPublicFields(const nlohmann::json& fields, DEVMODEIMAGE* image, const std::string& path,
                                          HANDLE printer, const std::u16string& name) {
    StoredPublicFields out;
    // The devmode merged: the public fields named over the refilled public
    // part, marked by their own bits, with no private part to read (every
    // private field is set already).
    auto named = std::make_unique<DEVMODEIMAGE>(*image);
    ApplyFields(fields, named.get(), FieldScope::PublicOnly, path);
    // The stored devmode carries the driver's mark, as its head is the
    // driver's: one it did not recognise would give its defaults.
    image->dev.ext.Signature = DRVEXTRA_SIGNATURE;
    const std::vector<NamedField> devmodeFields = NamedDevmodeFields(fields);
    DWORD bits = 0;
    for (const NamedField& f : devmodeFields)
        if (f.offset < sizeof(DEVMODEW)) bits |= PublicFieldBit(f.offset);
    DEVMODEW& dm = named->dev.dm;
    dm.dmFields = fields.contains("dmFields") ? dm.dmFields & bits : bits;
    dm.dmDriverExtra = 0;
    std::vector<MergeSkipped> skipped;
    MergeDevmodeReporting(image, &dm, printer, name.c_str(), &skipped);

    // Each field named that is stored otherwise: a public one the merge
    // does not take or takes as another value, a private one a public field
    // set, the signature.
    for (const NamedField& f : devmodeFields) {
        const MergeSkipped* part = PartOf(skipped, f.offset);
        // A paper the merge reads that the printer does not offer (one it
        // drops, or takes for the free paper) is refused, as PaperID is.
        if (f.name == "dmPaperSize" && (part == nullptr || part->why == MergeSkip::Kept)) {
            out.refusal = PaperRefusal(*image, dm.dmPaperSize, path + "." + f.name);
            if (!out.refusal.empty()) return out;
        }
        const bool copies = part == nullptr && f.offset == offsetof(DEVMODEW, dmCopies);
        if (!copies && (part == nullptr || (!JobAsks(*part) && part->why != MergeSkip::Signature))) continue;
        const std::string asked = FieldValueText(f, *named), stored = FieldValueText(f, *image);
        if (asked == stored) continue;
        const std::string why = copies ? "the driver takes a dmCopies below 1 as 1"
                                       : MergeSkipReason(*part, "the driver does not take that value");
        out.notes.push_back(NotTakenNote(path + "." + f.name, asked, stored, "is stored", why));
    }
    return out;
}

}  // namespace qxprint
