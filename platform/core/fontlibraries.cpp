/*
 * Loads FreeType and fontconfig with dlopen at the first Get and binds every listed function by
 * name into the member of the same name. The instance counts as opened only when both libraries
 * and every symbol resolve. The font configuration is loaded once, at the first Config call, and
 * destroyed together with FcFini when the process ends. FindFamily builds a pattern, applies
 * substitutions and matches, and accepts the match only if one of its family names equals the one
 * asked for.
 */
#include "platform/core/fontlibraries.h"

#ifdef QX_HAVE_FONT_LIBRARIES
#include <dlfcn.h>

#include <type_traits>

namespace qx::core {

const FontLibraries* FontLibraries::Get() {
    static FontLibraries instance;
    // The instance lives until the process ends even when opening failed; callers see null in that
    // case.
    return instance.opened_ ? &instance : nullptr;
}

FontLibraries::FontLibraries() {
    void* freetype = ::dlopen("libfreetype.so.6", RTLD_NOW | RTLD_LOCAL);
    void* fontconfig = ::dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    // A partial open leaves opened_ false, so Get keeps answering null.
    if (!freetype || !fontconfig) return;
    bool all = true;
    auto bind = [&](auto& function, const char* name) {
        // Names beginning with "FT" are looked up in FreeType and all others in fontconfig.
        void* symbol = ::dlsym(name[0] == 'F' && name[1] == 'T' ? freetype : fontconfig, name);
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(symbol);
        all = all && symbol != nullptr;
    };
#define QX_FONT_FUNCTION_BIND(name) bind(name, #name);
    QX_FONT_FUNCTIONS(QX_FONT_FUNCTION_BIND)
#undef QX_FONT_FUNCTION_BIND
    opened_ = all;
}

FcConfig* FontLibraries::Config() const {
    std::call_once(configOnce_, [this] { config_ = FcInitLoadConfigAndFonts(); });
    return config_;
}

bool FontLibraries::FindFamily(const std::string& family, int weight, bool italic, std::string* file,
                               int* index) const {
    FcConfig* config = Config();
    if (config == nullptr) return false;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Configuration substitution comes first, then defaults, then the match, which is the order
    // fontconfig expects.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return false;
    // The match is the nearest face of any family: only the family asked for counts.
    bool exact = false;
    FcChar8* value = nullptr;
    // A face can list several family names, indexed from 0; any of them may be the exact match.
    for (int n = 0; FcPatternGetString(match, FC_FAMILY, n, &value) == FcResultMatch; ++n)
        if (family == reinterpret_cast<const char*>(value)) exact = true;
    file->clear();
    if (FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch) *file = reinterpret_cast<const char*>(value);
    *index = 0;
    // Without FC_INDEX the index stays 0.
    FcPatternGetInteger(match, FC_INDEX, 0, index);
    FcPatternDestroy(match);
    return exact && !file->empty();
}

FontLibraries::~FontLibraries() {
    // FcFini runs only when a configuration was loaded.
    if (config_) {
        FcConfigDestroy(config_);
        FcFini();
    }
}

}  // namespace qx::core
#endif
