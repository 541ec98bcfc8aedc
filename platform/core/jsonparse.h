// Reading JSON from outside: nesting is limited before anything is built, so
// a hostile file cannot exhaust the stack or memory through depth alone.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qx::core {

// Parses `text` whose arrays and objects nest at most `maxDepth` levels.
// Deeper text throws std::invalid_argument; malformed text (including
// invalid UTF-8 in a string) throws nlohmann::json::parse_error.
inline nlohmann::json ParseJsonWithin(std::string_view text, int maxDepth) {
    auto limit = [maxDepth](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        // `depth` counts the containers already open around this one.
        if ((event == nlohmann::json::parse_event_t::object_start ||
             event == nlohmann::json::parse_event_t::array_start) &&
            depth >= maxDepth)
            throw std::invalid_argument("nested deeper than " + std::to_string(maxDepth) + " levels");
        return true;
    };
    return nlohmann::json::parse(text.begin(), text.end(), limit);
}

}  // namespace qx::core
