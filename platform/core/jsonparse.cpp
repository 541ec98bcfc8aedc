#include "platform/core/jsonparse.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <new>
#include <vector>

#include <nlohmann/json.hpp>

namespace qx::core {

namespace {

// The line and column (both from 1, the column in characters) of the byte
// at `at`.
std::pair<size_t, size_t> PlaceOf(std::string_view text, size_t at) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < at && i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;  // a UTF-8 continuation byte adds no character
        }
    }
    return {line, column};
}

[[noreturn]] void FailAt(std::string_view text, const std::string& name, size_t at, const std::string& reason) {
    auto [line, column] = PlaceOf(text, at);
    throw InputError(name, line, column, reason);
}

// One pass over the text before it is parsed: NUL bytes and nesting deeper
// than `maxDepth` are refused at their place. Strings are skipped with
// their escapes, so brackets inside them do not count.
void PreScan(std::string_view text, const std::string& name, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0') FailAt(text, name, i, "contains a NUL byte");
        if (inString) {
            if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\0') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) FailAt(text, name, i, "nested deeper than " + std::to_string(maxDepth) + " levels");
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
}

// The parser's message without its tags and its place, and without the
// bytes it last read (they may be anything), on one line.
std::string ReasonOf(const std::string& what) {
    std::string r = what;
    if (!r.empty() && r[0] == '[') {
        if (size_t close = r.find("] "); close != std::string::npos) r.erase(0, close + 2);
    }
    if (r.rfind("parse error", 0) == 0) {
        if (size_t colon = r.find(": "); colon != std::string::npos) r.erase(0, colon + 2);
    }
    if (r.rfind("syntax error while parsing ", 0) == 0) {
        if (size_t dash = r.find(" - "); dash != std::string::npos) r.erase(0, dash + 3);
    }
    if (size_t last = r.find("; last read: "); last != std::string::npos) r.erase(last);
    if (r.find("UTF-8") != std::string::npos) r = "a string is not UTF-8";
    for (char& c : r)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    // A number token quoted whole could be any length.
    constexpr size_t kLongest = 160;
    if (r.size() > kLongest) r = r.substr(0, kLongest) + "...";
    return "not JSON: " + r;
}

// Builds the document from the parser's events (as the library's own
// builder does) and keeps the place and message of the first error.
template <class Json>
class Builder {
public:
    using number_integer_t = typename Json::number_integer_t;
    using number_unsigned_t = typename Json::number_unsigned_t;
    using number_float_t = typename Json::number_float_t;
    using string_t = typename Json::string_t;
    using binary_t = typename Json::binary_t;

    // The list of open containers never grows while parsing.
    Builder(Json& root, int maxDepth) : root_(root) { open_.reserve(static_cast<size_t>(maxDepth) + 1); }

    bool null() { return Put(nullptr); }
    bool boolean(bool v) { return Put(v); }
    bool number_integer(number_integer_t v) { return Put(v); }
    bool number_unsigned(number_unsigned_t v) { return Put(v); }
    bool number_float(number_float_t v, const string_t&) { return Put(v); }
    bool string(string_t& v) { return Put(std::move(v)); }
    bool binary(binary_t& v) { return Put(Json::binary(std::move(v))); }
    bool start_object(std::size_t) {
        open_.push_back(Place(Json::object()));
        return true;
    }
    bool key(string_t& k) {
        slot_ = &(*open_.back())[k];
        return true;
    }
    bool end_object() {
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        open_.push_back(Place(Json::array()));
        return true;
    }
    bool end_array() {
        open_.pop_back();
        return true;
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string&, const Exception& e) {
        errorAt = position;
        error = e.what();
        return false;
    }

    size_t errorAt = 0;
    std::string error;

private:
    template <class V>
    bool Put(V&& v) {
        Place(Json(std::forward<V>(v)));
        return true;
    }
    Json* Place(Json&& v) {
        if (open_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Json* top = open_.back();
        if (top->is_array()) {
            top->push_back(std::move(v));
            return &top->back();
        }
        *slot_ = std::move(v);
        return slot_;
    }

    Json& root_;
    std::vector<Json*> open_;
    Json* slot_ = nullptr;
};

// Frees a document from its last members up without allocating: the
// library's own destructor moves the members of a container into a new list
// first, which fails when memory has run out and would end the program.
template <class Json>
void Dismantle(Json& root) {
    std::array<Json*, kMaxJsonDepth + 1> path;
    size_t depth = 0;
    path[depth++] = &root;
    while (depth > 0) {
        Json& at = *path[depth - 1];
        if ((!at.is_array() && !at.is_object()) || at.empty()) {
            --depth;
            continue;
        }
        if (at.is_array()) {
            auto& members = at.template get_ref<typename Json::array_t&>();
            Json& last = members.back();
            if ((last.is_array() || last.is_object()) && !last.empty() && depth < path.size()) path[depth++] = &last;
            else members.pop_back();
        } else {
            auto& members = at.template get_ref<typename Json::object_t&>();
            auto last = std::prev(members.end());
            if ((last->second.is_array() || last->second.is_object()) && !last->second.empty() && depth < path.size())
                path[depth++] = &last->second;
            else members.erase(last);
        }
    }
}

template <class Json>
Json Parse(std::string_view text, const std::string& name, int maxDepth) {
    PreScan(text, name, std::min(maxDepth, kMaxJsonDepth));
    Json root;
    try {
        Builder<Json> builder(root, maxDepth);
        if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
            // The parser counts the bytes it read; the last one is at fault.
            const size_t read = std::min(builder.errorAt, text.size());
            FailAt(text, name, read > 0 ? read - 1 : 0, ReasonOf(builder.error));
        }
        return root;
    } catch (const std::bad_alloc&) {
        Dismantle(root);
        throw InputError(name, "too large for the memory left", ENOMEM);
    }
}

template <class Json>
Json ReadFile(const std::filesystem::path& file, const InputLimits& limits) {
    std::string text = ReadInputFile(file, limits);
    return Parse<Json>(text, file.string(), limits.maxDepth);
}

}  // namespace

nlohmann::json ParseJsonText(std::string_view text, const std::string& name, int maxDepth) {
    return Parse<nlohmann::json>(text, name, maxDepth);
}

nlohmann::ordered_json ParseOrderedJsonText(std::string_view text, const std::string& name, int maxDepth) {
    return Parse<nlohmann::ordered_json>(text, name, maxDepth);
}

nlohmann::json ReadJsonFile(const std::filesystem::path& file, const InputLimits& limits) {
    return ReadFile<nlohmann::json>(file, limits);
}

nlohmann::ordered_json ReadOrderedJsonFile(const std::filesystem::path& file, const InputLimits& limits) {
    return ReadFile<nlohmann::ordered_json>(file, limits);
}

void DismantleJson(nlohmann::json& document) { Dismantle(document); }

}  // namespace qx::core
