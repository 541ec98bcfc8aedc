// A devmode as an application passes it back: every field of its 508 bytes
// as the members of a job file's job.devmode, by the names the job file
// takes.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver/common/devmode.h"
#include "tools/qxprint/job/encodings.h"
#include "tools/qxprint/job/fields.h"

namespace qxtest {

namespace detail {

inline nlohmann::json RecordMembers(const qxprint::RecordDesc& record, uint32_t base, const DEVMODEIMAGE& image) {
    nlohmann::json members = nlohmann::json::object();
    for (const qxprint::FieldDesc& f : record.fields) {
        const uint32_t offset = base + f.offset;
        if (offset >= sizeof(DRVDEVMODE)) continue;
        if (f.kind == qxprint::FieldKind::Record) {
            if (f.count == 0) members[std::string(f.name)] = RecordMembers(*f.record, offset, image);
            continue;
        }
        const qxprint::NamedField field{std::string(f.name), offset, f.kind, f.count};
        members[std::string(f.name)] = nlohmann::json::parse(qxprint::FieldValueText(field, image));
    }
    return members;
}

}  // namespace detail

// The members of every field of the devmode `hex` (as qxui's report gives
// it); a null when it is not a whole devmode.
inline nlohmann::json WholeDevmodeMembers(const std::string& hex) {
    std::vector<BYTE> bytes;
    if (!qxprint::ParseHex(hex, &bytes) || bytes.size() != sizeof(DRVDEVMODE)) return nullptr;
    DEVMODEIMAGE image{};
    std::memcpy(&image.dev, bytes.data(), sizeof(DRVDEVMODE));
    return detail::RecordMembers(qxprint::ImageRecord(), 0, image);
}

}  // namespace qxtest
