// Per model: the registry keys under which Windows records the USB device
// instances of the model's printers, each with the hardware id that begins
// those instances' ids (string ids of the installer's table).
#pragma once

#include <array>

#include "installer/common/models.h"

namespace qx::installer {

struct UsbEnumKeys {
    int count;  // 0: the model has no USB devices to clean up
    std::array<int, 4> enumKey;
    std::array<int, 4> hardwareId;
};

inline constexpr ModelColumn<UsbEnumKeys> kUsbEnumKeys = {{
    {3, {2700, 2701, 2702}, {1100, 1101, 1102}},
    {3, {2703, 2704, 2705}, {1103, 1104, 1105}},
    {2, {2706, 2707}, {1106, 1107}},
    {2, {2708, 2709}, {1109, 1110}},
    {2, {2710, 2711}, {1112, 1113}},
    {2, {2730, 2731}, {1118, 1119}},
    {2, {2712, 2713}, {1115, 1116}},
    {3, {2714, 2715, 2716}, {1121, 1122, 1123}},
    {2, {2717, 2718}, {1127, 1128}},
    {3, {2719, 2720, 2721}, {1124, 1124, 1124}},
    {1, {2723}, {1130}},
    {2, {2725, 2726}, {1133, 1134}},
    {3, {2727, 2728, 2729}, {1135, 1136, 1137}},
    {2, {2734, 2735}, {1140, 1141}},
    {4, {2732, 2733, 2736, 2737}, {1138, 1139, 1142, 1143}},
    {1, {2738}, {1144}},
    {1, {2739}, {1146}},
    {1, {2740}, {1148}},
    {0, {}, {}},
    {1, {2743}, {1152}},
    {3, {2748, 2749, 2750}, {1157, 1158, 1159}},
    {2, {2751, 2752}, {1160, 1161}},
    {2, {2753, 2754}, {1162, 1163}},
    {1, {2755}, {1164}},
    {2, {2756, 2757}, {1165, 1166}},
    {1, {2758}, {1167}},
    {1, {2759}, {1168}},
    {1, {2760}, {1169}},
    {1, {2761}, {1170}},
    {1, {2762}, {1171}},
    {3, {2763, 2764, 2765}, {1172, 1173, 1174}},
}};
static_assert(kUsbEnumKeys[9].count == 3 && kUsbEnumKeys[9].enumKey[2] == 2721 && kUsbEnumKeys[18].count == 0);

}  // namespace qx::installer
