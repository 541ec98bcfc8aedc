// Reading a barcode parameter record by field name.
#include "tools/qxprint/job/barcode_param.h"

#include <algorithm>

#include "driver/common/barcodeparam.h"
#include "tools/qxprint/job/encodings.h"
#include "tools/qxprint/job/jsonread.h"

namespace qxprint {

// BarcodeID picks the kind's field table, whose list ends at a null Name. Every member, BarcodeID
// among them, must be named in that table, and any field not given stays zero.
std::vector<BYTE> ParseBarcodeParam(const json& v, const std::string& path) {
    RequireObject(v, path);
    if (!v.contains("BarcodeID")) Fail(path, "needs \"BarcodeID\"");
    const WORD kind = WORD(Integer(v["BarcodeID"], path + ".BarcodeID", 0, 65535));
    const BARPARAMFIELD* fields = FindBarParamFields(kind);
    if (fields == nullptr) Fail(path + ".BarcodeID", "no barcode kind " + std::to_string(kind));
    std::vector<BYTE> record(BARCODEPARAM_BYTES, 0);
    for (const auto& [name, value] : v.items()) {
        const BARPARAMFIELD* f = fields;
        while (f->Name != nullptr && name != f->Name) ++f;
        if (f->Name == nullptr) Fail(path + "." + name, "is no field of barcode kind " + std::to_string(kind));
        const std::string fpath = path + "." + name;
        if (f->TextBytes == 0) {
            // Numbers from -32768 to 65535 go in as one word, so -1 is stored as 0xFFFF.
            SetBarParamWord(record.data(), f->Offset, WORD(Integer(value, fpath, -32768, 65535)));
        } else {
            const std::vector<BYTE> bytes = Cp932(WideString(value, fpath));
            // Text too long for its field fails; shorter text leaves the field's remaining bytes
            // zero.
            if (bytes.size() > f->TextBytes) Fail(fpath, "is longer than " + std::to_string(f->TextBytes) + " bytes");
            std::copy(bytes.begin(), bytes.end(), record.begin() + std::ptrdiff_t(f->Offset));
        }
    }
    return record;
}

}  // namespace qxprint
