// Font families of the simulated machine: the window system's own faces and
// the fonts registered in WIN.INI's [fonts] section.
#include <string>
#include <vector>

#include "platform/sim/profile.h"
#include "platform/ui/gdi.h"

namespace {

constexpr std::u16string_view kTrueTypeSuffix = u" (TrueType)";

// The family names of the [fonts] keys, in file order.
std::vector<std::u16string> RegisteredFamilies() {
    std::vector<WCHAR> keys(32768);
    // With a null key, every key name of [fonts] is written, each ending in a zero, with an empty
    // name after the last. n counts the units written.
    DWORD n = GetProfileStringW(u"fonts", nullptr, u"", keys.data(), static_cast<DWORD>(keys.size()));
    std::vector<std::u16string> families;
    for (DWORD i = 0; i < n && keys[i] != 0;) {
        std::u16string key(keys.data() + i);
        i += static_cast<DWORD>(key.size()) + 1;
        // Everything from the TrueType suffix on is cut, so "Foo (TrueType)" becomes "Foo", and a
        // key that is only the suffix is dropped.
        size_t cut = key.find(kTrueTypeSuffix);
        if (cut != std::u16string::npos) key.resize(cut);
        if (!key.empty()) families.push_back(key);
    }
    return families;
}

}  // namespace

int EnumFontFamiliesExW(HDC /*hdc*/, LOGFONTW* filter, FONTENUMPROCW proc, LPARAM lParam, DWORD /*dwFlags*/) {
    if (proc == nullptr) return 0;
    // The window system's faces come first, so a registered family with the same name is reported
    // once, at its earlier place.
    std::vector<std::u16string> families(std::begin(qx::ui::StandInFaces), std::end(qx::ui::StandInFaces));
    for (std::u16string& f : RegisteredFamilies()) families.push_back(std::move(f));
    std::u16string wanted = filter != nullptr ? std::u16string(filter->lfFaceName) : std::u16string();
    std::vector<std::u16string> done;
    int answer = 1;
    for (const std::u16string& family : families) {
        // A name of LF_FACESIZE units or more cannot fit lfFaceName with its terminator and is
        // skipped.
        if (family.size() >= LF_FACESIZE) continue;
        // A face name in the filter limits the report to that exact family; an empty one reports
        // all.
        if (!wanted.empty() && family != wanted) continue;
        bool seen = false;
        for (const std::u16string& d : done) seen = seen || d == family;
        if (seen) continue;
        done.push_back(family);
        // Every family is reported as a TrueType font with the same fixed 12-pixel metrics and the
        // filter's character set.
        LOGFONTW lf{};
        lf.lfHeight = 12;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = filter != nullptr ? filter->lfCharSet : DEFAULT_CHARSET;
        family.copy(lf.lfFaceName, family.size());
        TEXTMETRICW tm{};
        tm.tmHeight = 12;
        tm.tmAveCharWidth = 6;
        tm.tmWeight = FW_NORMAL;
        tm.tmCharSet = lf.lfCharSet;
        answer = proc(&lf, &tm, TRUETYPE_FONTTYPE, lParam);
        // A zero from the callback stops enumeration. The result is the last callback value, or 1
        // when no family was reported.
        if (answer == 0) break;
    }
    return answer;
}
