// Reading JSON from outside: one reader for every JSON input. The text is
// bounded in size, checked for NUL bytes and for nesting in one linear pass
// before anything is built, then parsed; every fault (a file that is no
// regular file or too large, a syntax error, too deep nesting, memory
// running out) is one InputError (inputfile.h) whose text is one line:
// "NAME:LINE:COLUMN: reason" for a fault at a place in the text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/inputfile.h"

namespace qx::core {

// The deepest nesting a reader may allow.
inline constexpr int kMaxJsonDepth = 2048;

// Parses `text`, whose arrays and objects nest at most `maxDepth` levels;
// `name` heads the messages.
nlohmann::json ParseJsonText(std::string_view text, const std::string& name, int maxDepth);
// The same, keeping the members of objects in the order written.
nlohmann::ordered_json ParseOrderedJsonText(std::string_view text, const std::string& name, int maxDepth);

// Reads and parses the file `file` (ReadInputFile, then ParseJsonText).
nlohmann::json ReadJsonFile(const std::filesystem::path& file, const InputLimits& limits = {});
nlohmann::ordered_json ReadOrderedJsonFile(const std::filesystem::path& file, const InputLimits& limits = {});

// Frees `document` without allocating, for when memory has run out (the
// library's own destructor allocates for a large container).
void DismantleJson(nlohmann::json& document);

}  // namespace qx::core
