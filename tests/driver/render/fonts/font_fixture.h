// A device-font module opened on the test printer, with helpers that put
// create fonts and download fonts into the printer's data.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "driver/render/fonts/fontmodule_internal.h"
#include "driver/common/dlfont.h"
#include "platform/core/error.h"
#include "platform/engine/winddi.h"
#include "platform/sim/registry.h"
#include "tests/driver/support/render_fixture.h"

namespace qxtest {

// Reads at most `max` characters and stops at the first zero, so a name that fills the whole field
// is read without going past it. The default is the entry's face length; the query tests pass 40.
inline std::u16string FaceOf(const WCHAR* name, size_t max = kFaceNameChars) {
    std::u16string s;
    for (size_t i = 0; i < max && name[i] != 0; ++i) s += name[i];
    return s;
}

// memcpy from a byte offset reads a T that lies at any alignment inside an engine buffer, without
// casting to a misaligned T pointer.
template <class T>
T At(const void* base, size_t offset) {
    T v;
    std::memcpy(&v, static_cast<const BYTE*>(base) + offset, sizeof(T));
    return v;
}

// At most FONTNAME_CHARS - 1 characters are copied and nothing writes a terminator. The
// destination must already be zeroed, as the value-initialised CREATEFONT records in the callers
// are.
inline void SetName(WCHAR* dest, const char16_t* name) {
    for (size_t i = 0; name[i] != 0 && i < FONTNAME_CHARS - 1; ++i) dest[i] = name[i];
}

// The one name is written both as the font name and as the decorated name; the resident name,
// pitch and size complete the decorated record.
inline CREATEFONT DecoFont(const char16_t* name, const char16_t* resident, SHORT pitch, SHORT size) {
    CREATEFONT f{};
    f.FontKind = CREATEFONT_KIND_DECORATED;
    SetName(f.FontName, name);
    SetName(f.Deco.DecoFontName, name);
    SetName(f.Deco.ResiFontName, resident);
    f.Deco.Pitch = pitch;
    f.Deco.Size = size;
    return f;
}

// The barcode id goes into BarcodeKind, and its two bytes are also copied into the start of
// BarcodeParam.
inline CREATEFONT BarFont(const char16_t* name, SHORT category, SHORT barcodeId) {
    CREATEFONT f{};
    f.FontKind = CREATEFONT_KIND_BARCODE;
    SetName(f.FontName, name);
    SetName(f.Bar.BarFontName, name);
    f.Bar.FontCategory = category;
    f.Bar.BarcodeKind = barcodeId;
    std::memcpy(f.Bar.BarcodeParam, &barcodeId, sizeof barcodeId);
    return f;
}

class FontModuleFixture : public RenderFixture {
protected:
    // The font module is closed before the driver module it was opened with is freed, and only
    // then does the base fixture tear down.
    void TearDown() override {
        CloseFontModule(&module);
        if (own != nullptr) EngFreeModule(own);
        RenderFixture::TearDown();
    }

    // Opens the module with the printer's default settings (at `resolution`
    // dots per inch when given).
    BOOL Open(SHORT resolution = 0) {
        // The first Open saves the default image and its head density. Later calls with resolution
        // 0 restore that density, so Open(203) followed by Open() goes back to the default instead
        // of staying at 203.
        if (!haveImage) {
            image = Defaults().image;
            density = image.prn.HeadDensity;
            haveImage = true;
        }
        image.prn.HeadDensity = resolution != 0 ? resolution : density;
        // The driver module is loaded once and reused by later Open calls; TearDown frees it.
        if (own == nullptr) {
            std::u16string path = DriverPath();
            own = EngLoadModule(path.data());
        }
        return OpenFontModule(&module, name.c_str(), printer, &image, own);
    }

    void Put(const std::u16string& value, const void* data, size_t size) {
        std::u16string v = value;
        // SetPrinterDataW takes non-const pointers, hence the local copy of the name and the
        // const_cast. ASSERT ends the calling test if the store fails.
        ASSERT_EQ(SetPrinterDataW(printer, v.data(), REG_BINARY,
                                  static_cast<LPBYTE>(const_cast<void*>(data)), static_cast<DWORD>(size)),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }

    // Stores "CreateFont Number" announcing `count` records and the records.
    void PutCreateFonts(const std::vector<CREATEFONT>& fonts, SHORT count = -1) {
        // A negative count announces fonts.size(). Any other value lets a test announce a count
        // that does not match the records stored.
        CREATEFONTCOUNT n{static_cast<SHORT>(count < 0 ? fonts.size() : count), DRIVER_VERSION, 0};
        Put(u"CreateFont Number", &n, sizeof n);
        Put(u"CreateFont Data", fonts.data(), fonts.size() * sizeof(CREATEFONT));
    }

    void PutDownloadFontCount(WORD count) {
        DLFONTCOUNT n{0, count, 0};
        Put(u"FONT_NUM", &n, sizeof n);
    }

    // Value names are "FONT" plus one digit, so n is expected to be 0 to 9; n = 1 gives
    // FONT1_DATA, FONT1_CODE_NUM and FONT1_CODE01. All codes go into the single part CODE01, and
    // the part count stored is always 1.
    void PutDownloadFont(int n, const DLFONTDATA& data, const std::vector<DLFONTCODE>& codes) {
        const std::u16string id = std::u16string(u"FONT") + std::u16string(1, u'0' + n);
        Put(id + u"_DATA", &data, sizeof data);
        WORD parts = 1;
        Put(id + u"_CODE_NUM", &parts, sizeof parts);
        if (!codes.empty()) Put(id + u"_CODE01", codes.data(), codes.size() * sizeof(DLFONTCODE));
    }

    DEVFONTENTRY Entry(WORD id) {
        DEVFONTENTRY e{};
        // EXPECT rather than ASSERT: a failed lookup is reported and a zeroed entry is returned,
        // so the test goes on.
        EXPECT_TRUE(GetFontEntry(&module, &e, id)) << id;
        return e;
    }
    FONTATTR Attr(WORD id) {
        FONTATTR a{};
        EXPECT_TRUE(GetFontAttr(&module, &a, id)) << id;
        return a;
    }
    std::u16string Face(WORD id) {
        DEVFONTENTRY e = Entry(id);
        WCHAR face[kFaceNameChars];
        std::memcpy(face, e.FaceName, sizeof face);
        return FaceOf(face);
    }
    // The number of rows in the module's device table, as counted by FontTableCount.
    WORD Count() const { return FontTableCount(module.DeviceTable); }

    FONTMODULE module{};
    DEVMODEIMAGE image{};
    bool haveImage = false;
    SHORT density = 0;
    HANDLE own = nullptr;
    std::u16string name = kRenderPrinter;
};

}  // namespace qxtest
