// The description line under each page and dialog, the controls guarded by
// the update permission, and the message texts and boxes.
#include <cstring>
#include <initializer_list>
#include <string>

#include "driver/ui/sheet/sheetcontext.h"
#include "driver/ui/sheet/toolkit.h"

namespace {

// Links a dialog id to its description rows; FindDescriptionTable walks these until the 0 id, so a
// dialog with no entry gets a null table.
struct DESCRIPTIONTABLE {
    DWORD DialogId;  // 0 ends the table
    const DESCRIPTIONENTRY* Rows;
};
// Controls to disable on a dialog when the sheet lacks update permission; each list ends with a 0
// id, so no listed control can use id 0.
struct PERMISSIONTABLE {
    DWORD DialogId;  // 0 ends the table
    const DWORD* Controls;  // 0 ends the list
};
// A text built into the module, which LoadMessageText looks up before the string table.
struct DIALOGMESSAGE {
    WORD Id;  // 0 ends the table
    const WCHAR* Text;
};

// Rows are {control, help string, kind, minimum, maximum}. Kind 0 shows the help text as it is,
// while kinds 2 to 7 fill its %s places with bounds as ShowControlDescription lays out. Each table
// ends with an all-zero row, whose ControlId 0 stops the search.
constexpr DESCRIPTIONENTRY kDesc153[] = {
    {1176, 2263, 0, 0, 0}, {1178, 2264, 0, 0, 0}, {1060, 2265, 0, 0, 0}, {1061, 2266, 0, 0, 0},
    {1175, 2267, 0, 0, 0}, {1177, 2268, 0, 0, 0}, {0, 0, 0, 0, 0},
};
// Kind 2 rows pass both bounds through the dot-to-unit conversion, e.g. the row for 1105 fills its
// two %s with the converted -9999 and 9999.
constexpr DESCRIPTIONENTRY kDesc127[] = {
    {1049, 2269, 0, 0, 0},    {1007, 2270, 0, 0, 0},          {1008, 2271, 0, 0, 0},    {1165, 2272, 0, 0, 0},
    {1059, 2273, 0, 0, 0},    {1029, 2274, 0, 0, 0},          {1030, 2275, 0, 0, 0},    {1031, 2276, 0, 0, 0},
    {1032, 2277, 0, 0, 0},    {1103, 2278, 2, 1, 9999},       {1105, 2279, 2, -9999, 9999},
    {1111, 2280, 2, 1, 99},   {1113, 2281, 2, 0, 99},         {0, 0, 0, 0, 0},
};
constexpr DESCRIPTIONENTRY kDesc129[] = {
    {1131, 2282, 0, 0, 0}, {1133, 2283, 0, 0, 0}, {1047, 2284, 0, 0, 0}, {1048, 2285, 0, 0, 0},
    {1132, 2286, 0, 0, 0}, {1049, 2287, 0, 0, 0}, {1050, 2288, 0, 0, 0}, {1051, 2289, 0, 0, 0},
    {1178, 2396, 0, 0, 0}, {1179, 2397, 0, 0, 0}, {0, 0, 0, 0, 0},
};
// Kind 4 takes dot bounds and names the unit after each, so {1107, 2296, 4, 27, 550} fills four
// places in order: minimum, unit name, maximum, unit name.
constexpr DESCRIPTIONENTRY kDesc125[] = {
    {1144, 2290, 0, 0, 0},  {1135, 2291, 0, 0, 0},       {1002, 2292, 0, 0, 0},  {1003, 2293, 0, 0, 0},
    {1157, 2294, 2, 1, 12}, {1159, 2295, 2, 1, 12},      {1107, 2296, 4, 27, 550}, {1109, 2297, 4, 50, 999},
    {1139, 2298, 0, 0, 0},  {1141, 2299, 0, 0, 0},       {1142, 2300, 0, 0, 0},  {1143, 2301, 0, 0, 0},
    {1136, 2302, 0, 0, 0},  {1137, 2303, 0, 0, 0},       {1011, 2304, 0, 0, 0},  {1009, 2305, 0, 0, 0},
    {1010, 2306, 0, 0, 0},  {1012, 2307, 0, 0, 0},       {1013, 2308, 0, 0, 0},  {1014, 2309, 0, 0, 0},
    {1015, 2310, 0, 0, 0},  {1016, 2311, 0, 0, 0},       {1017, 2312, 0, 0, 0},  {1018, 2313, 0, 0, 0},
    {1019, 2314, 0, 0, 0},  {1025, 2315, 0, 0, 0},       {1026, 2316, 0, 0, 0},  {1020, 2317, 0, 0, 0},
    {1027, 2318, 0, 0, 0},  {1028, 2319, 0, 0, 0},       {1022, 2320, 0, 0, 0},  {1023, 2321, 0, 0, 0},
    {1024, 2322, 0, 0, 0},  {1021, 2323, 0, 0, 0},       {1147, 2421, 0, 0, 0},  {1148, 2422, 0, 0, 0},
    {1145, 2324, 0, 0, 0},  {1146, 2325, 0, 0, 0},       {1149, 2326, 2, 1, 9999}, {1151, 2327, 2, -9999, 9999},
    {1153, 2328, 2, 1, 99}, {1155, 2329, 2, 0, 99},      {0, 0, 0, 0, 0},
};
constexpr DESCRIPTIONENTRY kDesc110[] = {
    {1028, 2332, 0, 0, 0}, {1024, 2333, 0, 0, 0}, {1000, 2334, 0, 0, 0}, {1001, 2335, 0, 0, 0},
    {1003, 2336, 0, 0, 0}, {1002, 2337, 0, 0, 0}, {1032, 2340, 0, 0, 0}, {1035, 2341, 0, 0, 0},
    {2485, 2486, 0, 0, 0}, {2488, 2489, 0, 0, 0}, {2479, 2482, 0, 0, 0}, {2480, 2483, 0, 0, 0},
    {2481, 2484, 0, 0, 0}, {1180, 2473, 0, 0, 0}, {1192, 2474, 0, 0, 0}, {1195, 2513, 0, 0, 0},
    {1196, 2003, 0, 0, 0}, {0, 0, 0, 0, 0},
};
constexpr DESCRIPTIONENTRY kDesc111[] = {
    {1005, 2354, 0, 0, 0},      {1000, 2355, 0, 0, 0},      {1001, 2356, 0, 0, 0},      {1048, 2357, 0, 0, 0},
    {1099, 2358, 2, -792, 792}, {1100, 2359, 2, -792, 792}, {1194, 2360, 2, -99, 99},   {1195, 2361, 2, -99, 99},
    {1196, 2362, 2, -99, 99},   {1058, 2363, 2, -99, 99},   {1046, 2364, 0, 0, 0},      {1049, 2365, 0, 0, 0},
    {1047, 2366, 0, 0, 0},      {1051, 2367, 0, 0, 0},      {1050, 2368, 0, 0, 0},      {1177, 2369, 0, 0, 0},
    {1061, 2382, 0, 0, 0},      {1178, 2011, 0, 0, 0},      {0, 0, 0, 0, 0},
};
// Kind 3 rows hold millimetres (250 to 1180 for 1053). Kinds 5 and 6 hold millimetre bounds plus a
// third value of 30 mm, and kind 7 holds only a zero in the unit with its name, so these help
// strings expect four, six or two %s.
constexpr DESCRIPTIONENTRY kDesc114[] = {
    {1115, 2370, 0, 0, 0},     {1116, 2371, 0, 0, 0},      {1117, 2372, 0, 0, 0},   {1057, 2394, 0, 0, 0},
    {1058, 2395, 0, 0, 0},     {1053, 2373, 3, 250, 1180}, {1080, 2374, 3, 150, 2060}, {1054, 2375, 5, 0, 80},
    {1055, 2376, 6, 12, 94},   {1056, 2377, 7, 0, 0},      {1067, 2378, 7, 0, 0},   {1070, 2379, 0, 0, 0},
    {1073, 2380, 0, 0, 0},     {2502, 2501, 0, 0, 0},      {3, 2381, 0, 0, 0},      {1060, 2382, 0, 0, 0},
    {0, 0, 0, 0, 0},
};
constexpr DESCRIPTIONENTRY kDesc117[] = {
    {1122, 2004, 0, 0, 0}, {1083, 2345, 0, 0, 0},    {1084, 2346, 0, 0, 0}, {1082, 2347, 2, 1, 9999},
    {1117, 2348, 0, 0, 0}, {1089, 2349, 0, 0, 0},    {1085, 2350, 0, 0, 0}, {1086, 2351, 0, 0, 0},
    {1112, 2352, 0, 0, 0}, {1087, 2353, 2, 1, 99},   {1088, 2406, 0, 0, 0}, {1061, 2419, 0, 0, 0},
    {1180, 2420, 0, 0, 0}, {0, 0, 0, 0, 0},
};
constexpr DESCRIPTIONENTRY kDesc154[] = {{1184, 2423, 0, 0, 0}, {1186, 2437, 0, 0, 0}, {0, 0, 0, 0, 0}};
constexpr DESCRIPTIONENTRY kDesc155[] = {
    {1189, 2442, 0, 0, 0}, {1192, 2443, 0, 0, 0}, {1193, 2444, 0, 0, 0}, {1180, 2445, 0, 0, 0}, {0, 0, 0, 0, 0},
};
constexpr DESCRIPTIONENTRY kDesc122[] = {
    {1035, 2475, 0, 0, 0}, {1180, 2477, 0, 0, 0}, {1181, 2478, 0, 0, 0}, {0, 0, 0, 0, 0},
};
constexpr DESCRIPTIONENTRY kDesc157[] = {
    {2494, 2492, 0, 0, 0}, {2495, 2493, 0, 0, 0}, {1197, 2491, 0, 0, 0},
    {1199, 2497, 0, 0, 0}, {1198, 2498, 0, 0, 0}, {0, 0, 0, 0, 0},
};

// The controls each dialog disables without update permission; a dialog absent from
// PermissionControlTable is left untouched.
constexpr DWORD kPerm153[] = {1176, 1178, 1060, 1061, 1175, 1177, 0};
constexpr DWORD kPerm129[] = {1133, 1047, 1048, 1049, 1050, 1051, 1178, 1179, 0};
constexpr DWORD kPerm110[] = {1028, 1024, 1000, 1001, 1003, 1002, 1032, 1035, 1036, 1195, 1180, 1192, 1196, 0};
constexpr DWORD kPerm111[] = {1005, 1000, 1001, 1048, 1099, 1100, 1194, 1195,
                              1196, 1058, 1046, 1049, 1047, 1051, 1177, 1178, 0};
constexpr DWORD kPerm117[] = {1122, 1083, 1084, 1082, 1117, 1089, 1085, 1086, 1112, 1087, 1088, 1061, 1180, 0};
constexpr DWORD kPerm122[] = {1035, 1050, 1180, 1181, 0};
constexpr DWORD kPerm157[] = {1199, 0};

// Caption characters read from the owner window for message boxes; a longer title is cut.
constexpr int kCaptionChars = 80;

// An unknown unit gives an empty name, so the unit places of a description stay blank.
const char16_t* UnitName(int unit) {
    switch (unit) {
        case UNIT_MM: return u"mm";
        case UNIT_INCH: return u"inch";
        case UNIT_DOT: return u"dot";
        default: return u"";
    }
}

// A bound of a description row, converted from the row's unit into the
// caller's and formatted there.
const WCHAR* Bound(SHORT value, int from, int unit, int dpi, WCHAR* text) {
    return FormatUnitValue(ConvertUnitValue(value, from, unit, dpi), text, unit);
}

// Replaces each %s of `format` in turn by the next of `args` (an empty text
// once they run out) and %% by %, so that a text from the string table can
// never make the formatter read arguments that were not given.
void FillPlaceholders(WCHAR* dest, size_t destChars, const WCHAR* format, std::initializer_list<const WCHAR*> args) {
    // The text is built in a growing string first, so no substitution is limited until the final
    // copy.
    std::u16string out;
    auto next = args.begin();
    for (const WCHAR* p = format; *p; ++p) {
        // A %s consumes one argument and the extra ++p skips the s. Example: "%s to %s %%" with
        // {"1","99"} gives "1 to 99 %", and a third %s would add nothing.
        if (p[0] == u'%' && p[1] == u's') {
            if (next != args.end()) out += *next++;
            ++p;
        } else if (p[0] == u'%' && p[1] == u'%') {
            out += u'%';
            ++p;
        } else {
            // Any other character is copied as it is, including a % before neither s nor %, or at
            // the very end.
            out += *p;
        }
    }
    // The built text goes through a fixed %s format, so a % that came in with an argument is not
    // read as a format.
    FormatTextW(dest, destChars, u"%s", out.c_str());
}

// Dialog ids mapped to their description rows; twelve dialogs are listed.
constexpr DESCRIPTIONTABLE DescriptionTables[] = {
    {153, kDesc153}, {127, kDesc127}, {129, kDesc129}, {125, kDesc125}, {110, kDesc110},
    {111, kDesc111}, {114, kDesc114}, {117, kDesc117}, {154, kDesc154}, {155, kDesc155},
    {122, kDesc122}, {157, kDesc157}, {0, nullptr},
};

constexpr PERMISSIONTABLE PermissionControlTable[] = {
    {153, kPerm153}, {129, kPerm129}, {110, kPerm110}, {111, kPerm111},
    {117, kPerm117}, {122, kPerm122}, {157, kPerm157}, {0, nullptr},
};

// The texts built into the user interface; they win over the string table.
constexpr DIALOGMESSAGE DialogMessageTable[] = {
    {2411,
     u"ﾌｫｰﾑｵｰﾊﾞｰﾚｲﾃﾞｰﾀを送信しました。\n\n正常に登録できたかどうかを確認するために、送信終了後ﾌﾟﾘﾝﾀﾌｫﾙﾀﾞからﾄﾞﾗｲﾊﾞの"
     u"ﾌﾟﾛﾊﾟﾃｨ画面を表示し、「印刷設定」ﾌﾟﾛﾊﾟﾃｨ画面の「拡張処理設定」ﾀﾌﾞ画面にある「ﾌﾟﾘﾝﾀからｵｰﾊﾞｰﾚｲ情報を取得」ﾎﾞﾀﾝを押してください。"},
    {2412,
     u"ｵｰﾊﾞｰﾚｲﾃﾞｰﾀを削除しました。\n\n正常に削除されたかどうかを確認するために、ﾌﾟﾘﾝﾀﾌｫﾙﾀﾞからﾄﾞﾗｲﾊﾞのﾌﾟﾛﾊﾟﾃｨを表示し、"
     u"「印刷設定」ﾌﾟﾛﾊﾟﾃｨ画面の「拡張処理設定」ﾀﾌﾞ画面にある「ﾌﾟﾘﾝﾀからｵｰﾊﾞｰﾚｲ情報を取得」ﾎﾞﾀﾝを押してください。"},
    {2430, u"解像度が変更されました。設定されたデータが現在の\n解像度で不正な値になる可能性があります。\n"},
    {2438, u"このファイルはちがう解像度で設定されたデータです。\n現在の解像度では不正な値になる可能性があります。\n"},
    {2431,
     u"特に以下のデータについて、現在の解像度で\n正当なデータかどうかを確認してください。\n\t・用紙サイズ\n\t・フォントサイズ"},
    {2432, u"ファイルのデータを読み込みますか？"},
    {2433, u"機種が変更されました。設定されたデータが現在の\n機種では不正な値になる可能性があります。\n"},
    {2434, u"特に以下のデータについて現在の機種で、\n正当なデータかどうかを確認してください。\n\t・動作モード\n"},
    {2439, u"このファイルは違う機種で設定されたデータです。\n現在の機種では不正な値になる可能性があります。\n"},
    {2440,
     u"読み込んだクリエイトフォント名が現在の環境で\n使用されているフォント名と重複する可能性があ\nります。\n"
     u"重複していないことを確認してください。"},
    {2202,
     u"用紙幅の設定が間違っています。\n《印字可能領域のラベル左端と幅を加算した値がラベル幅より\n大きいです。》"},
    {2203, u"用紙長さの設定が間違っています。\n《印字可能領域のラベル上端と長さを加算した値がラベル長さより大きいです。》"},
    {0, nullptr},
};

}  // namespace

// Returns the first table with a matching id, or nullptr, which ShowControlDescription takes as
// nothing to show.
const DESCRIPTIONENTRY* FindDescriptionTable(int dialog) {
    for (const DESCRIPTIONTABLE* t = DescriptionTables; t->DialogId != 0; ++t)
        if (static_cast<int>(t->DialogId) == dialog) return t->Rows;
    return nullptr;
}

BOOL ShowControlDescription(HWND window, const DESCRIPTIONENTRY* table, int control, int /*lineControl*/, int unit,
                            int dpi) {
    // With no table, no row for the control, or a row with help id 0, this returns FALSE and
    // leaves the line's text as it was.
    if (table == nullptr) return FALSE;
    const DESCRIPTIONENTRY* row = table;
    while (row->ControlId != 0 && static_cast<int>(row->ControlId) != control) ++row;
    if (row->ControlId == 0 || row->HelpId == 0) return FALSE;

    // The buffer is zeroed first, so a missing string leaves the help text empty.
    WCHAR help[MESSAGE_TEXT_CHARS + 1] = {};
    LoadStringW(GetDriverInstance(), row->HelpId, help, MESSAGE_TEXT_CHARS + 1);
    // The line is twice the message size plus room for the terminator, since the filled bounds and
    // unit names lengthen the help text.
    WCHAR line[MESSAGE_TEXT_CHARS * 2 + 2] = {};
    WCHAR lo[FIXED_TEXT_CHARS], hi[FIXED_TEXT_CHARS], gap[FIXED_TEXT_CHARS];
    const WCHAR* name = UnitName(unit);
    constexpr size_t kLine = sizeof line / sizeof line[0];
    switch (row->Kind) {
        // Kind 0 copies the help text through a fixed format, so a % in it is shown as it is and
        // %% is not collapsed.
        case 0: FormatTextW(line, kLine, u"%s", help); break;
        case 2:
            FillPlaceholders(line, kLine, help, { Bound(row->Minimum, UNIT_DOT, unit, dpi, lo),
                        Bound(row->Maximum, UNIT_DOT, unit, dpi, hi)});
            break;
        case 3:
        case 4: {
            // Kind 3 bounds are millimetres and kind 4 bounds are dots; both are shown in the
            // caller's unit, each followed by its name.
            int from = row->Kind == 3 ? UNIT_MM : UNIT_DOT;
            FillPlaceholders(line, kLine, help, { Bound(row->Minimum, from, unit, dpi, lo), name,
                        Bound(row->Maximum, from, unit, dpi, hi), name});
            break;
        }
        case 5:
        case 6:
            // The third value is a fixed 30 mm converted the same way, whatever the row's bounds.
            FillPlaceholders(line, kLine, help, { Bound(row->Minimum, UNIT_MM, unit, dpi, lo), name,
                        Bound(row->Maximum, UNIT_MM, unit, dpi, hi), name, Bound(30, UNIT_MM, unit, dpi, gap), name});
            break;
        // Kind 7 ignores the row's bounds and shows zero in the unit with its name.
        case 7: FillPlaceholders(line, kLine, help, { FormatUnitValue(0, lo, unit), name}); break;
        // An unknown kind blanks the line but still returns TRUE.
        default: line[0] = 0; break;
    }
    SetDlgItemTextW(window, IDC_DESCRIPTION_LINE, line);
    return TRUE;
}

// Returns FALSE only for a dialog with no permission list. Otherwise it returns TRUE and disables
// every listed control unless the context grants permission; a null context counts as no
// permission.
BOOL DisableWithoutPermission(HWND window, const SHEETCONTEXT* context, int dialog) {
    const PERMISSIONTABLE* t = PermissionControlTable;
    while (t->DialogId != 0 && static_cast<int>(t->DialogId) != dialog) ++t;
    if (t->DialogId == 0) return FALSE;
    if (context != nullptr && context->Access.Permission) return TRUE;
    for (const DWORD* id = t->Controls; *id != 0; ++id) EnableWindow(GetDlgItem(window, static_cast<int>(*id)), FALSE);
    return TRUE;
}

void LoadMessageText(WCHAR* buffer, int number, int bufferChars) {
    // A null buffer or a non-positive size is ignored. Otherwise the buffer is cleared first, so
    // an id found in neither table leaves an empty text.
    if (buffer == nullptr || bufferChars <= 0) return;
    buffer[0] = 0;
    for (const DIALOGMESSAGE* m = DialogMessageTable; m->Id != 0; ++m) {
        if (m->Id == number) {
            FormatTextW(buffer, static_cast<size_t>(bufferChars), u"%s", m->Text);
            return;
        }
    }
    LoadStringW(GetDriverInstance(), static_cast<UINT>(number), buffer, bufferChars);
}

int ShowMessageById(HWND window, int number, UINT flags) {
    WCHAR caption[kCaptionChars + 1] = {};
    // The box takes the owner window's title as its caption, cut to 80 characters.
    GetWindowTextW(window, caption, kCaptionChars + 1);
    WCHAR text[MESSAGE_TEXT_CHARS + 1] = {};
    LoadMessageText(text, number, MESSAGE_TEXT_CHARS + 1);
    return MessageBoxW(window, text, caption, flags);
}

BOOL ShowRangeError(HWND window, int which, int control, int belowMessage, int aboveMessage, LONG minimum,
                    LONG maximum) {
    // A value of 1 picks belowMessage with minimum and 2 picks aboveMessage with maximum; any
    // other value shows nothing and returns FALSE.
    if (which != 1 && which != 2) return FALSE;
    WCHAR format[MESSAGE_TEXT_CHARS + 1] = {};
    LoadStringW(GetDriverInstance(), static_cast<UINT>(which == 1 ? belowMessage : aboveMessage), format,
                MESSAGE_TEXT_CHARS + 1);
    WCHAR number[FIXED_TEXT_CHARS];
    // The chosen bound is written as a plain decimal and fills the message's first %s, e.g. a
    // maximum of 9999 gives "9999".
    FormatTextW(number, FIXED_TEXT_CHARS, u"%ld", which == 1 ? minimum : maximum);
    WCHAR text[MESSAGE_TEXT_CHARS * 2] = {};
    FillPlaceholders(text, sizeof text / sizeof text[0], format, {number});
    WCHAR caption[kCaptionChars + 1] = {};
    GetWindowTextW(window, caption, kCaptionChars + 1);
    MessageBoxW(window, text, caption, MB_ICONEXCLAMATION);
    // WM_NEXTDLGCTL with a TRUE lParam treats wParam as the control's handle and moves the focus
    // there, so the user lands on the field that failed.
    SendMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(window, control)), TRUE);
    // Stores 1 as the dialog procedure's result for the message being handled; the function
    // returns FALSE in every case.
    SetWindowLongPtrW(window, DWLP_MSGRESULT, 1);
    return FALSE;
}
