#include "platform/core/fontlibraries.h"

#ifdef QX_HAVE_FONT_LIBRARIES
#include <dlfcn.h>

#include <type_traits>

namespace qx::core {

const FontLibraries* FontLibraries::Get() {
    static FontLibraries instance;
    return instance.opened_ ? &instance : nullptr;
}

FontLibraries::FontLibraries() {
    void* freetype = ::dlopen("libfreetype.so.6", RTLD_NOW | RTLD_LOCAL);
    void* fontconfig = ::dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!freetype || !fontconfig) return;
    bool all = true;
    auto bind = [&](auto& function, const char* name) {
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

FontLibraries::~FontLibraries() {
    if (config_) {
        FcConfigDestroy(config_);
        FcFini();
    }
}

}  // namespace qx::core
#endif
