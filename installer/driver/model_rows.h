// The driver installer's own columns of the model table: the port keys of
// the port step, the printer values written at install, and the keys and
// files the uninstall removes. Row 9 is this product; the other rows hold
// the like values of the maker's other models.
#pragma once

#include <array>

#include "installer/common/models.h"
#include "platform/core/wintypes.h"

namespace qx::installer {

// The string ids of the maker's port keys by interface (row 9: 570, 600,
// 809, 909). The normal ports of Windows serve every model.
struct PortKeyIds {
    int parallel;
    int serial;
    int usb;
    int lan;
};
inline constexpr ModelColumn<PortKeyIds> kPortKeys = detail::MakeColumn<PortKeyIds>([](int i) {
    return i == 9 ? PortKeyIds{570, 600, 809, 909} : PortKeyIds{1700 + i, 1740 + i, 800 + i, 900 + i};
});
inline constexpr int kNormalParallelKey = 700;
inline constexpr int kNormalSerialKey = 701;

// PrinterDriverData values written at install: the first is "SyncPrint" in
// every row (string 2211), a REG_DWORD 0; some rows name a second value.
struct DriverDataRow {
    int firstName;          // string id
    const char* secondName; // null: none
    DWORD secondData;
};
inline constexpr ModelColumn<DriverDataRow> kDriverData = detail::MakeColumn<DriverDataRow>([](int i) {
    constexpr int kWithSecond[] = {0, 7, 12, 14, 16, 17, 18, 20, 21, 23, 24, 25, 26, 27, 28, 29, 30};
    constexpr int kDataTwo[] = {14, 17, 21, 24, 27};
    DriverDataRow row{2211, nullptr, 0};
    for (int r : kWithSecond)
        if (r == i) row.secondName = "PrinterOption";
    for (int r : kDataTwo)
        if (r == i) row.secondData = 2;
    return row;
});

// Uninstall: the language-monitor key below HKLM (0: none), the driver
// DLLs whose copies in the version folder go at the next restart.
struct RemovalRow {
    const char* languageMonitorKey;
    std::array<int, 6> driverDlls;  // string ids, 0 ends
};
inline constexpr ModelColumn<RemovalRow> kRemoval = detail::MakeColumn<RemovalRow>([](int i) {
    if (i == 9) return RemovalRow{nullptr, {1822, 1823, 0, 0, 0, 0}};
    return RemovalRow{"System\\CurrentControlSet\\Control\\Print\\Monitors\\QXLM", {1822, 1823, 0, 0, 0, 0}};
});

// Status-monitor settings keys below HKEY_USERS and service keys below
// HKLM (string ids, 0 ends; row 9: 2509 and 2321).
inline constexpr ModelColumn<std::array<int, 2>> kStatusMonitorKeys =
    detail::MakeColumn<std::array<int, 2>>([](int i) { return std::array<int, 2>{2500 + i, 0}; });
inline constexpr ModelColumn<std::array<int, 4>> kServiceKeys =
    detail::MakeColumn<std::array<int, 4>>([](int i) { return std::array<int, 4>{2312 + i, 0, 0, 0}; });
static_assert(kStatusMonitorKeys[9][0] == 2509 && kServiceKeys[9][0] == 2321);

}  // namespace qx::installer
