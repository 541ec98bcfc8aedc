// A devmode given as hex bytes, read into the fields it changes.
#include "tools/qxprint/job/devmode_hex.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/core/text.h"
#include "tools/qxprint/job/fields.h"
#include "tools/qxprint/job/jsonread.h"

namespace qxprint {
namespace {

// The bytes a devmode holds up to and with its dmDriverExtra.
constexpr size_t kHeadBytes = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);
static_assert(kHeadBytes == 72);
// The devmode's fields lie at the start of the image, at their own offsets.
static_assert(offsetof(DEVMODEIMAGE, dev) == 0);

WORD WordAt(const std::vector<BYTE>& bytes, size_t offset) {
    WORD v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Whether the UTF-16 text pairs every surrogate.
bool IsUtf16(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xDC00 && c <= 0xDFFF) return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        }
    }
    return true;
}

size_t FieldBytes(const FieldDesc& f) {
    switch (f.kind) {
    case FieldKind::I16: case FieldKind::U16: return 2;
    case FieldKind::I32: case FieldKind::U32: return 4;
    case FieldKind::Text: return 2 * size_t(f.count);
    case FieldKind::Record: return size_t(f.record->size) * (f.count ? f.count : 1);
    }
    return 0;
}

// A field's value at `at` as a job file writes it.
nlohmann::json ValueAt(const FieldDesc& f, const BYTE* at, const std::string& path) {
    switch (f.kind) {
    case FieldKind::I16: { int16_t v; std::memcpy(&v, at, 2); return v; }
    case FieldKind::U16: { uint16_t v; std::memcpy(&v, at, 2); return v; }
    case FieldKind::I32: { int32_t v; std::memcpy(&v, at, 4); return v; }
    case FieldKind::U32: { uint32_t v; std::memcpy(&v, at, 4); return v; }
    case FieldKind::Text: {
        std::u16string text(f.count, u'\0');
        std::memcpy(text.data(), at, 2 * size_t(f.count));
        text.resize(std::min(text.find(u'\0'), text.size()));
        if (!IsUtf16(text)) Fail(path, "holds no UTF-16 text");
        return qx::core::ToUtf8(text);
    }
    case FieldKind::Record: break;
    }
    return nullptr;
}

// The changed fields of one record at `offset` of the devmode.
nlohmann::json ChangedIn(const RecordDesc& record, size_t offset, const std::vector<BYTE>& bytes, const BYTE* base,
                         const std::string& path) {
    nlohmann::json changed = nlohmann::json::object();
    for (const FieldDesc& f : record.fields) {
        const size_t at = offset + f.offset;
        if (at + FieldBytes(f) > bytes.size() || at + FieldBytes(f) > sizeof(DRVDEVMODE)) continue;
        const std::string where = path + "." + std::string(f.name);
        if (f.kind == FieldKind::Record) {
            // A record array lies in the printer-wide block, never here.
            if (f.count != 0) continue;
            nlohmann::json inner = ChangedIn(*f.record, at, bytes, base, where);
            if (!inner.empty()) changed[std::string(f.name)] = std::move(inner);
            continue;
        }
        nlohmann::json value = ValueAt(f, bytes.data() + at, where);
        if (value != ValueAt(f, base + at, where)) changed[std::string(f.name)] = std::move(value);
    }
    return changed;
}

}  // namespace

std::vector<BYTE> ReadDevmodeHex(std::string_view text, const std::string& path) {
    for (size_t i = 0; i < text.size(); ++i)
        if (!IsHexDigit(text[i]))
            Fail(path, "holds " + nlohmann::json(std::string(1, text[i])).dump(-1, ' ', false,
                                                                              nlohmann::json::error_handler_t::replace) +
                           " at character " + std::to_string(i + 1) +
                           "; a devmode given as a string is pairs of hexadecimal digits");
    if (text.size() % 2 != 0)
        Fail(path, "has " + std::to_string(text.size()) +
                       " hexadecimal digits, an odd count; a devmode given as a string is pairs of them");
    std::vector<unsigned char> bytes;
    qx::core::FromHex(text, &bytes);
    if (bytes.size() < kHeadBytes)
        Fail(path, "is " + std::to_string(bytes.size()) + " bytes; a devmode holds at least " +
                       std::to_string(kHeadBytes) + " (up to dmDriverExtra)");
    const WORD size = WordAt(bytes, offsetof(DEVMODEW, dmSize)), extra = WordAt(bytes, offsetof(DEVMODEW, dmDriverExtra));
    const size_t whole = size_t(size) + extra;
    if (bytes.size() < whole)
        Fail(path, "is " + std::to_string(bytes.size()) + " bytes, fewer than its dmSize " + std::to_string(size) +
                       " + dmDriverExtra " + std::to_string(extra));
    bytes.resize(std::max(whole, kHeadBytes));
    return bytes;
}

nlohmann::json FieldsChangedFrom(const std::vector<BYTE>& bytes, const DEVMODEIMAGE& base, const std::string& path) {
    // The driver's part follows the public part at dmSize, as the driver
    // reads it: laid out at the image's own offsets over the devmode it
    // starts from, so a public part of another size (an older form) is read
    // field by field where the image keeps it.
    const BYTE* from = reinterpret_cast<const BYTE*>(&base);
    std::vector<BYTE> laid(from, from + sizeof(DRVDEVMODE));
    const size_t size = WordAt(bytes, offsetof(DEVMODEW, dmSize)), extra = WordAt(bytes, offsetof(DEVMODEW, dmDriverExtra));
    std::memcpy(laid.data(), bytes.data(), std::min(std::max(size, kHeadBytes), sizeof(DEVMODEW)));
    if (size <= bytes.size())
        std::memcpy(laid.data() + sizeof(DEVMODEW), bytes.data() + size,
                    std::min({extra, bytes.size() - size, sizeof(DRVDEVMODE) - sizeof(DEVMODEW)}));
    return ChangedIn(ImageRecord(), 0, laid, from, path);
}

}  // namespace qxprint
