// Reading the members of a job file: each reader checks the value's type and
// range and throws JobError naming the member's path.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/engine/winddi.h"

namespace qxprint {

using json = nlohmann::json;

// Largest coordinate of a rectangle or point: far beyond any label, small
// enough that sizes and sums stay inside 32 bits.
inline constexpr int64_t kMaxCoordinate = 1 << 20;

[[noreturn]] void Fail(const std::string& path, const std::string& what);
std::string TypeName(const json& v);
void RequireObject(const json& v, const std::string& path);
// Every member of an object must be one of `known`.
void OnlyMembers(const json& v, const std::string& path, std::initializer_list<std::string_view> known);
std::string String(const json& v, const std::string& path);
std::u16string WideString(const json& v, const std::string& path);
int64_t Integer(const json& v, const std::string& path, int64_t lo, int64_t hi);
bool Boolean(const json& v, const std::string& path);
// [left, top, right, bottom] with left < right and top < bottom.
RECTL Rect(const json& v, const std::string& path);
// [x, y].
POINTL Point(const json& v, const std::string& path);
// "#RRGGBB" as 0x00BBGGRR.
ULONG Color(const json& v, const std::string& path);

}  // namespace qxprint
