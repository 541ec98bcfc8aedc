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
// invalid UTF-8 in a string and numbers beyond a double's range) throws
// nlohmann::json::parse_error.
inline nlohmann::json ParseJsonWithin(std::string_view text, int maxDepth) {
    auto limit = [maxDepth](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        // `depth` counts the containers already open around this one.
        if ((event == nlohmann::json::parse_event_t::object_start ||
             event == nlohmann::json::parse_event_t::array_start) &&
            depth >= maxDepth)
            throw std::invalid_argument("nested deeper than " + std::to_string(maxDepth) + " levels");
        return true;
    };
    try {
        return nlohmann::json::parse(text.begin(), text.end(), limit);
    } catch (const nlohmann::json::out_of_range& e) {
        // A number beyond a double's range is malformed text like any other.
        throw nlohmann::json::parse_error::create(101, 0, e.what(), nullptr);
    }
}

}  // namespace qx::core
