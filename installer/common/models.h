// The model table: the installers serve 31 printer models, and the model
// index (0-30) picks one row. Each column is its own table of resource ids
// or choices; row 9 is this product, the other rows hold the like values of
// the maker's other models.
#pragma once

#include <array>
#include <cstddef>

namespace qx::installer {

inline constexpr int kModelCount = 31;
inline constexpr int kDefaultModel = 9;
inline constexpr bool IsModelIndex(int index) { return index >= 0 && index < kModelCount; }

template <class T>
using ModelColumn = std::array<T, kModelCount>;

namespace detail {
template <class T, class F>
constexpr ModelColumn<T> MakeColumn(F f) {
    ModelColumn<T> column{};
    for (int i = 0; i < kModelCount; ++i) column[static_cast<std::size_t>(i)] = f(i);
    return column;
}
}  // namespace detail

// Start dialog title (1600-1631; 1610 unused, rows 10-13 take 1611, 1613,
// 1614, 1612).
inline constexpr ModelColumn<int> kStartTitle = detail::MakeColumn<int>([](int i) {
    constexpr int kMiddle[] = {1611, 1613, 1614, 1612};
    return i < 10 ? 1600 + i : i < 14 ? kMiddle[i - 10] : 1601 + i;
});

// Dialog icon of the main dialog and the about box.
inline constexpr ModelColumn<int> kDialogIcon = detail::MakeColumn<int>([](int i) { return 171 + i; });

// About text (480-510; rows 11, 12, 13 take 492, 493, 491).
inline constexpr ModelColumn<int> kAboutText = detail::MakeColumn<int>([](int i) {
    constexpr int kMiddle[] = {492, 493, 491};
    return i >= 11 && i <= 13 ? kMiddle[i - 11] : 480 + i;
});

// USB hardware ids (one to three strings; 0 ends a row).
inline constexpr ModelColumn<std::array<int, 3>> kUsbHardwareIds = detail::MakeColumn<std::array<int, 3>>([](int i) {
    return i == 9 ? std::array<int, 3>{1124, 0, 0} : std::array<int, 3>{1100 + (i < 9 ? i : i + 16), 0, 0};
});

// Install description paths: the install and the uninstall file.
struct DescriptionIds {
    int install;
    int uninstall;
};
inline constexpr ModelColumn<DescriptionIds> kDescriptionPath = detail::MakeColumn<DescriptionIds>([](int i) {
    // Row 9 1346 and 1347, the rows after it follow, the rows before it
    // come after those.
    int first = i < 9 ? 1390 + 2 * i : 1346 + 2 * (i - 9);
    return DescriptionIds{first, first + 1};
});
static_assert(kDescriptionPath[9].install == 1346 && kDescriptionPath[9].uninstall == 1347);

// Number of BarTTFInfo keys read.
inline constexpr ModelColumn<int> kBarcodeFontKeys =
    detail::MakeColumn<int>([](int i) { return i == 9 || i == 14 ? 16 : 14; });

// The interface dialog: the one without USB install for these rows.
inline constexpr ModelColumn<bool> kInterfaceWithoutUsb = detail::MakeColumn<bool>(
    [](int i) { return i == 10 || i == 12 || i == 13 || i == 14 || i == 15 || i == 17 || i >= 20; });

// OEM INF identification: the presence key of [Strings] whose value marks an
// INF of the model (identity: [Strings] MfgName equal to the maker's name).
inline constexpr ModelColumn<const char*> kOemInfPresenceKey = detail::MakeColumn<const char*>([](int i) {
    constexpr const char* kKeys[] = {"QXM00.SvcDesc", "QXM01.SvcDesc", "QXM02.SvcDesc", "QXM03.SvcDesc",
                                     "QXM04.SvcDesc", "QXM05.SvcDesc", "QXM06.SvcDesc", "QXM07.SvcDesc",
                                     "QXM08.SvcDesc", "QXMDL.SvcDesc", "QXM10.SvcDesc", "QXM11.SvcDesc",
                                     "QXM12.SvcDesc", "QXM13.SvcDesc", "QXM14.SvcDesc", "QXM15.SvcDesc",
                                     "QXM16.SvcDesc", "QXM17.SvcDesc", "QXM18.SvcDesc", "QXM19.SvcDesc",
                                     "QXM20.SvcDesc", "QXM21.SvcDesc", "QXM22.SvcDesc", "QXM23.SvcDesc",
                                     "QXM24.SvcDesc", "QXM25.SvcDesc", "QXM26.SvcDesc", "QXM27.SvcDesc",
                                     "QXM28.SvcDesc", "QXM29.SvcDesc", "QXM30.SvcDesc"};
    return kKeys[i];
});

// Uninstall entry: key path and display name (0: the row has no entry).
struct UninstallIds {
    int key;
    int displayName;
};
inline constexpr ModelColumn<UninstallIds> kUninstallEntry = detail::MakeColumn<UninstallIds>([](int i) {
    // Row 9 2955 and 2985; the other rows' ids lie apart from every other
    // string of the table.
    bool none = i == 3 || i == 11 || i == 18 || i == 19 || i == 26;
    if (none) return UninstallIds{0, 0};
    return i == 9 ? UninstallIds{2955, 2985} : UninstallIds{3100 + i, 3140 + i};
});
static_assert(kUninstallEntry[9].key == 2955 && kUninstallEntry[9].displayName == 2985);

// Per-model choices of the dialogs.
inline constexpr int kModelParallelFirst = 16;        // Inter preselects IEEE1284
inline constexpr int kModelLanOnlyText = 18;          // Inter: "LAN Interface"
inline constexpr int kModelNoUsbLanOnlyText = 10;     // Inter_NoUsb: "LAN Interface"
inline constexpr int kModelFixedLanguageMonitor = 23; // special settings: the check box is fixed
inline constexpr bool NoUsbPreselectsLan(int i) { return i == 15 || i == 23 || i == 28 || i == 29; }

}  // namespace qx::installer
