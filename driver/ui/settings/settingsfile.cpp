// The driver settings file. Each section is a table of keys, each key a kind
// and a place in a record; one walk over the tables writes the file, the same
// walk reads it back into scratch copies of the sheet's records, and only a
// file whose every value fits is copied into the sheet.
#include "driver/ui/settings/settingsfile.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/common/barcodeparam.h"
#include "driver/common/dlfont.h"
#include "driver/common/options.h"
#include "driver/common/printerdata.h"
#include "driver/common/record_fields.h"
#include "driver/common/setting_check.h"
#include "driver/common/storedtext.h"
#include "driver/common/textconv.h"
#include "driver/ui/settings/syncprint.h"
#include "driver/ui/sheet/fontdata.h"
#include "driver/ui/sheet/toolkit.h"
#include "platform/core/codepage.h"
#include "platform/core/error.h"
#include "platform/core/mbstring.h"
#include "platform/core/process.h"
#include "platform/core/temp_writer.h"
#include "platform/core/text.h"
#include "platform/sim/files.h"
#include "platform/sim/profile.h"
#include "platform/sim/registry.h"

namespace {

constexpr UINT kCodePage = 932;
constexpr int kTextBytes = 63;    // longest text value carried
constexpr int kReadChars = 4096;  // longest value read
// A download-font value carries at most one part of 4000 six-byte codes.
constexpr size_t kDownloadBytes = DLFONT_CODES_PER_PART * sizeof(DLFONTCODE);

// KEY_SHORT is read as the low 16 bits of its number; KEY_HELD, a short the
// driver holds to a range, is read whole, so a number beyond 16 bits refuses
// the file rather than wrapping onto one in the range.
enum KeyKind { KEY_SHORT, KEY_HELD, KEY_LONG, KEY_TRIPLE, KEY_WTEXT, KEY_BTEXT };

struct KEYENTRY {
    const char* Key;
    KeyKind Kind;
    size_t Offset;
    int Size;  // characters of a UTF-16 text, bytes of a code-page text
    // The rule a UTF-16 text is stored by (its name checked apart).
    const STOREDTEXTRULE* Rule = nullptr;
};

// The text a value is written as. The profile reader trims spaces and tabs
// at either end of a value and then strips one pair of quotes around it, so
// a value that begins or ends with a blank, or begins and ends with a quote,
// is written in one more pair of quotes, which the reader strips again. No
// other value changes, so files written before read as they did.
std::string ProtectedValue(std::string_view value) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    const bool changed = !value.empty() && (blank(value.front()) || blank(value.back()) ||
                                            (value.size() >= 2 && value.front() == '"' && value.back() == '"'));
    return changed ? "\"" + std::string(value) + "\"" : std::string(value);
}

// Code page 932 text (a section name, a path) in UTF-16.
std::u16string WideText(const std::string& text) {
    std::u16string wide(text.size() + 1, u'\0');
    int n = MultiByteToWideChar(kCodePage, 0, text.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    wide.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
    return wide;
}

// One line naming a key of the file: "[section] text".
std::u16string KeyLine(std::u16string_view section, std::string_view text) {
    std::u16string line = u"[" + std::u16string(section) + u"] ";
    for (char c : text) line += static_cast<char16_t>(c);
    return line;
}

// The current file, section and direction of every key transfer. A save
// gathers its writes here and stores them in one replacement of the file.
struct IniFile {
    const char* Path;
    std::string Section;
    bool Write;
    // A value read does not fit its field, or a value to write cannot be
    // written as it is.
    bool Refused = false;
    // The first named refusal's line, naming the section and key at fault;
    // empty for the faults that are not named.
    std::u16string Refusal = {};
    std::vector<qx::sim::ProfileWrite> Writes = {};

    // Refuses the file for a text of `key`, naming the first such fault.
    void RefuseText(const char* key, const std::string& fault);

    // Reads a key: the value, or false when it is missing or empty.
    bool Read(const char* key, std::string* value, size_t limit = kReadChars) const {
        std::vector<char> buffer(limit + 2);
        DWORD n = GetPrivateProfileStringA(Section.c_str(), key, "", buffer.data(), static_cast<DWORD>(limit + 2),
                                           Path);
        value->assign(buffer.data(), n);
        return n != 0;
    }
    // Gathers a key's write; false once the save is refused. A value the
    // profile reader would change is written protected (ProtectedValue), so
    // it reads back as it was.
    bool Put(const char* key, const std::string& value) {
        Writes.push_back({Section, std::string(key), ProtectedValue(value)});
        return !Refused;
    }
    void RemoveSection() { Writes.push_back({Section, std::nullopt, std::nullopt}); }
    // Refuses the file, or the save, for the key `key` of the current
    // section: "[section] key: why". Answers false.
    bool Refuse(const char* key, std::string_view why) {
        Refused = true;
        if (Refusal.empty()) Refusal = KeyLine(WideText(Section), std::string(key) + ": " + std::string(why));
        return false;
    }
};

std::string ToCodePage(const WCHAR* text, int chars) {
    char buffer[kTextBytes + 1];
    WideToMultiByte(text, static_cast<int>(BoundedLength(text, static_cast<size_t>(chars))), buffer, sizeof buffer,
                    kCodePage);
    return buffer;
}

std::string SectionName(const WCHAR* name) {
    char buffer[128];
    WideToMultiByte(name, static_cast<int>(BoundedLength(name, 64)), buffer, sizeof buffer, kCodePage);
    return buffer;
}

std::string Decimal(long value) {
    char buffer[24];
    FormatStringA(buffer, sizeof buffer, "%ld", value);
    return buffer;
}

void IniFile::RefuseText(const char* key, const std::string& fault) {
    if (Refused) return;
    Refuse(key, fault);
}

// The number at the start of `text` up to its first comma.
INT LeadingNumber(const std::string& text) { return ParseDecimal(text.substr(0, text.find(',')).c_str()); }

// The number of a value up to its first comma, read without wrapping (a
// number beyond INT's range held at its end), and its sign and digits as the
// file writes them.
struct WholeNumber {
    INT Held;
    std::string Written;
};
WholeNumber ReadWhole(std::string value) {
    value.resize(std::min(value.size(), value.find(',')));
    const DecimalNumber number = ReadDecimal(value.c_str());
    return {number.Held, value.substr(number.Begin, number.End - number.Begin)};
}

// A count key: written as its number; read whole (ReadWhole). Answers
// whether the key was written, or read with a value; a read puts the number
// as the file writes it into `text`.
bool TransferCount(IniFile& ini, const char* key, LONG* count, std::string* text) {
    if (ini.Write) {
        *text = Decimal(*count);
        return ini.Put(key, *text);
    }
    std::string value;
    if (!ini.Read(key, &value)) return false;
    WholeNumber number = ReadWhole(std::move(value));
    *count = number.Held;
    *text = std::move(number.Written);
    return true;
}

// A short the driver holds to a range, read whole: a number its 16 bits
// cannot hold refuses the file, named as the file writes it, where its low
// bits could name a value in the range. False when refused.
bool ReadHeldShort(IniFile& ini, const char* key, const std::string& value, SHORT* v) {
    const WholeNumber number = ReadWhole(value);
    if (number.Held < -32768 || number.Held > 32767)
        return ini.Refuse(key, number.Written + " is not one the driver offers; its 16-bit field holds -32768 to 32767");
    *v = static_cast<SHORT>(number.Held);
    return true;
}

// Why a text cannot go into a settings file as it is, empty when it can: a
// value ends at a line break, a byte text at its first zero, a character
// is written as its code page 932 form, and a value read back holds at
// most `mostBytes` bytes, the limit its load holds it to. The form to write
// goes into `bytes`.
constexpr std::string_view kLineBreakFault = "holds a line break, which a settings file cannot carry";

std::string WideTextFault(const WCHAR* text, size_t chars, size_t mostBytes, std::string* bytes) {
    const std::u16string_view wide(text, chars);
    if (wide.find_first_of(u"\r\n") != std::u16string_view::npos) return std::string(kLineBreakFault);
    for (size_t i = 0; i < chars; ++i)
        if (!IsCodePageText(text + i, 1)) {
            char code[8];
            FormatStringA(code, sizeof code, "%04X", static_cast<unsigned>(text[i]));
            return std::string("holds U+") + code +
                   ", which code page 932 does not give back, so a settings file cannot carry it";
        }
    const int n = WideCharToMultiByte(kCodePage, 0, text, static_cast<int>(chars), nullptr, 0, nullptr, nullptr);
    bytes->assign(static_cast<size_t>(std::max(n, 0)), '\0');
    if (n > 0) WideCharToMultiByte(kCodePage, 0, text, static_cast<int>(chars), bytes->data(), n, nullptr, nullptr);
    if (static_cast<size_t>(std::max(n, 0)) > mostBytes)
        return "is " + Decimal(n) + " bytes in code page 932, more than the " + Decimal(static_cast<long>(mostBytes)) +
               " a settings file carries";
    return {};
}

std::string ByteTextFault(std::string_view field, std::string* bytes) {
    *bytes = std::string(field.substr(0, field.find('\0')));
    if (field.find_first_not_of('\0', bytes->size()) != std::string_view::npos)
        return "holds a zero byte, which a settings file cannot carry";
    if (bytes->find_first_of("\r\n") != std::string::npos) return std::string(kLineBreakFault);
    return {};
}

// Whether a text read can be written back as it is: without a line break
// (the profile reader keeps a CR that does not end its line, and a value
// written ends at one) and without a zero byte (the field's text ends there).
bool IsWritableText(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Why a code-page text read cannot be stored in a field of `bytes` bytes as
// it is; empty when it can.
std::string CodePageTextFault(std::string_view text, size_t bytes) {
    if (text.find('\0') != std::string_view::npos) return "holds a zero byte, where the field's text ends";
    if (!IsWritableText(text)) return "may hold no line break";
    if (text.size() > bytes)
        return "is " + std::to_string(text.size()) + " bytes long; at most " + std::to_string(bytes) + " fit";
    return {};
}

// Moves one key between the file and the record at `base`; answers true when
// the key was written, or read with a value.
bool TransferKey(IniFile& ini, const KEYENTRY& k, BYTE* base) {
    BYTE* field = base + k.Offset;
    std::string value;
    switch (k.Kind) {
        case KEY_SHORT:
        case KEY_HELD: {
            SHORT v;
            std::memcpy(&v, field, sizeof v);
            if (ini.Write) return ini.Put(k.Key, Decimal(v));
            if (!ini.Read(k.Key, &value)) return false;
            if (k.Kind == KEY_SHORT) v = static_cast<SHORT>(static_cast<WORD>(LeadingNumber(value)));
            else if (!ReadHeldShort(ini, k.Key, value, &v)) return false;
            std::memcpy(field, &v, sizeof v);
            return true;
        }
        case KEY_LONG: {
            LONG v;
            std::memcpy(&v, field, sizeof v);
            if (ini.Write) return ini.Put(k.Key, Decimal(v));
            if (!ini.Read(k.Key, &value)) return false;
            v = LeadingNumber(value);
            std::memcpy(field, &v, sizeof v);
            return true;
        }
        case KEY_TRIPLE: {
            LONG v[3];
            std::memcpy(v, field, sizeof v);
            if (ini.Write) return ini.Put(k.Key, Decimal(v[0]) + "," + Decimal(v[1]) + "," + Decimal(v[2]));
            if (!ini.Read(k.Key, &value)) return false;
            size_t start = 0;
            for (LONG& part : v) {
                size_t end = value.find(',', start);
                std::string piece = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
                if (!piece.empty()) part = ParseDecimal(piece.c_str());
                if (end == std::string::npos) break;
                start = end + 1;
            }
            std::memcpy(field, v, sizeof v);
            return true;
        }
        case KEY_WTEXT: {
            WCHAR text[kTextBytes + 1] = {};
            std::memcpy(text, field, sizeof(WCHAR) * static_cast<size_t>(k.Size));
            if (ini.Write) {
                const std::string fault =
                    WideTextFault(text, BoundedLength(text, static_cast<size_t>(k.Size)), k.Rule->MostBytes, &value);
                return fault.empty() ? ini.Put(k.Key, value) : ini.Refuse(k.Key, fault);
            }
            bool present = ini.Read(k.Key, &value);
            // The text is held to the rule it is stored by, as every store
            // holds it (whether a name is there is looked at apart): a
            // name of 32 bytes or more is refused, not cut to its field.
            const STOREDTEXTRULE rule{false, k.Rule->MostBytes};
            std::u16string wide(value.size(), u'\0');
            const int n = value.empty() ? 0
                                        : MultiByteToWideChar(kCodePage, 0, value.data(), static_cast<int>(value.size()),
                                                              wide.data(), static_cast<int>(wide.size()));
            wide.resize(static_cast<size_t>(std::max(n, 0)));
            if (value.find('\0') != std::string::npos) {
                ini.RefuseText(k.Key, CodePageTextFault(value, value.size()));
            } else if (!value.empty() && MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, value.data(),
                                                             static_cast<int>(value.size()), nullptr, 0) == 0) {
                // A lead byte without its trail would read as another
                // character, and a save would write that one.
                ini.RefuseText(k.Key, "holds bytes that are no code page 932 text");
            } else if (const StoredTextCheck check = CheckStoredText(wide.c_str(), wide.size(), rule);
                       check.Fault != STOREDTEXT_OK) {
                ini.RefuseText(k.Key, StoredTextFaultText(check, rule));
            }
            // A text may fill its field, as the dialogs store one (a comment
            // of 16 characters); the field's readers stop at its end.
            std::memset(field, 0, sizeof(WCHAR) * static_cast<size_t>(k.Size));
            if (!ini.Refused)
                std::memcpy(field, wide.data(), sizeof(WCHAR) * std::min(wide.size(), static_cast<size_t>(k.Size)));
            return present;
        }
        case KEY_BTEXT: {
            if (ini.Write) {
                const std::string fault = ByteTextFault(
                    std::string_view(reinterpret_cast<const char*>(field), static_cast<size_t>(k.Size)), &value);
                return fault.empty() ? ini.Put(k.Key, value) : ini.Refuse(k.Key, fault);
            }
            bool present = ini.Read(k.Key, &value);
            if (const std::string fault = CodePageTextFault(value, static_cast<size_t>(k.Size)); !fault.empty())
                ini.RefuseText(k.Key, fault);
            std::memset(field, 0, static_cast<size_t>(k.Size));
            std::memcpy(field, value.data(), std::min(value.size(), static_cast<size_t>(k.Size)));
            return present;
        }
    }
    return false;
}

// Every key of a table; with `stopAtMissing` a read ends at the first key
// that is missing or empty.
void TransferKeys(IniFile& ini, const KEYENTRY* keys, size_t count, BYTE* base, bool stopAtMissing = false) {
    for (size_t i = 0; i < count; ++i)
        if (!TransferKey(ini, keys[i], base) && !ini.Write && stopAtMissing) return;
}

template <size_t N>
void TransferKeys(IniFile& ini, const KEYENTRY (&keys)[N], void* base, bool stopAtMissing = false) {
    TransferKeys(ini, keys, N, static_cast<BYTE*>(base), stopAtMissing);
}
template <size_t N>
void TransferKeys(IniFile& ini, const std::array<KEYENTRY, N>& keys, void* base, bool stopAtMissing = false) {
    TransferKeys(ini, keys.data(), N, static_cast<BYTE*>(base), stopAtMissing);
}

// The keys of a stored record's named fields, its texts stored by `rule`.
template <size_t N>
constexpr std::array<KEYENTRY, N> KeysOf(const RECORDFIELD (&fields)[N], const STOREDTEXTRULE* rule) {
    std::array<KEYENTRY, N> keys{};
    for (size_t i = 0; i < N; ++i) {
        const bool text = fields[i].Kind == RecordFieldKind::Text;
        keys[i] = {fields[i].Name, text ? KEY_WTEXT : KEY_HELD, fields[i].Offset, static_cast<int>(fields[i].Chars),
                   text ? rule : nullptr};
    }
    return keys;
}

void StartSection(IniFile& ini, const std::string& name, bool remove = true) {
    ini.Section = name;
    if (ini.Write && remove) ini.RemoveSection();
}

// ------------------------------------------------------------------ tables
#define QX_DRV(key, field) {key, KEY_HELD, offsetof(DRVEXTRA, field), 0}
constexpr KEYENTRY kDriverKeys[] = {
    QX_DRV("PaperID", PaperID),         QX_DRV("Copies", Copies),           QX_DRV("VerticalBase", VerticalBase),
    QX_DRV("HorizonBase", HorizonBase), QX_DRV("Orient", Orient),           QX_DRV("Flip", Flip),
    QX_DRV("CutOffset", CutOffset),     QX_DRV("PeelOffset", PeelOffset),   QX_DRV("TearOffset", TearOffset),
    QX_DRV("PitchOffset", PitchOffset), QX_DRV("ControlCut", ControlCut),   QX_DRV("EndCut", EndCut),
    QX_DRV("CutNum", CutNum),           QX_DRV("Cutting", Cutting),         QX_DRV("Overlay", Overlay),
    QX_DRV("SaveKey", SaveKey),
    {"SaveComment", KEY_WTEXT, offsetof(DRVEXTRA, SaveComment), SAVECOMMENT_CHARS, &COMMENT_TEXT},
    QX_DRV("CallKey", CallKey),         QX_DRV("PrintMethod", PrintMethod), QX_DRV("PrintSpeed", PrintSpeed),
    QX_DRV("SensorKind", SensorKind),   QX_DRV("MoveMode", MoveMode),       QX_DRV("Dither", Dither),
    QX_DRV("ColorText", ColorText),
};
#undef QX_DRV
constexpr size_t kSaveCommentKey = 16;
// Read with a default when missing.
constexpr struct {
    const char* Key;
    size_t Offset;
    SHORT Default;
} kDefaultedDriverKeys[] = {{"Position", offsetof(DRVEXTRA, Position), 1},
                            {"CompulsorySet", offsetof(DRVEXTRA, CompulsorySet), 0}};

constexpr auto kPaperKeys = KeysOf(PaperFields, &PAPERNAME_TEXT);

#define QX_HT(key, kind, field) {key, kind, offsetof(DEVHTINFO, field), 0}
constexpr KEYENTRY kHalftoneKeys[] = {
    QX_HT("HTInfo.HalfToneFlags", KEY_LONG, HTFlags),
    QX_HT("HTInfo.HalfTonePatternSize", KEY_LONG, HTPatternSize),
    QX_HT("HTInfo.DevPelsDPI", KEY_LONG, DevPelsDPI),
    QX_HT("HTInfo.ColorInfo.Red", KEY_TRIPLE, ColorInfo.Red),
    QX_HT("HTInfo.ColorInfo.Green", KEY_TRIPLE, ColorInfo.Green),
    QX_HT("HTInfo.ColorInfo.Blue", KEY_TRIPLE, ColorInfo.Blue),
    QX_HT("HTInfo.ColorInfo.Cyan", KEY_TRIPLE, ColorInfo.Cyan),
    QX_HT("HTInfo.ColorInfo.Magenta", KEY_TRIPLE, ColorInfo.Magenta),
    QX_HT("HTInfo.ColorInfo.Yellow", KEY_TRIPLE, ColorInfo.Yellow),
    QX_HT("HTInfo.ColorInfo.AlignmentWhite", KEY_TRIPLE, ColorInfo.AlignmentWhite),
    QX_HT("HTInfo.ColorInfo.RedGamma", KEY_LONG, ColorInfo.RedGamma),
    QX_HT("HTInfo.ColorInfo.GreenGamma", KEY_LONG, ColorInfo.GreenGamma),
    QX_HT("HTInfo.ColorInfo.BlueGamma", KEY_LONG, ColorInfo.BlueGamma),
    QX_HT("HTInfo.ColorInfo.MagentaInCyanDye", KEY_LONG, ColorInfo.MagentaInCyanDye),
    QX_HT("HTInfo.ColorInfo.YellowInCyanDye", KEY_LONG, ColorInfo.YellowInCyanDye),
    QX_HT("HTInfo.ColorInfo.CyanInMagentaDye", KEY_LONG, ColorInfo.CyanInMagentaDye),
    QX_HT("HTInfo.ColorInfo.YellowInMagentaDye", KEY_LONG, ColorInfo.YellowInMagentaDye),
    QX_HT("HTInfo.ColorInfo.CyanInYellowDye", KEY_LONG, ColorInfo.CyanInYellowDye),
    QX_HT("HTInfo.ColorInfo.MagentaInYellowDye", KEY_LONG, ColorInfo.MagentaInYellowDye),
};
#undef QX_HT
#define QX_CA(key, field) {key, KEY_SHORT, offsetof(COLORADJUSTMENT, field), 0}
constexpr KEYENTRY kColorAdjustKeys[] = {
    QX_CA("ColorAdjust.Size", caSize),
    QX_CA("ColorAdjust.Flags", caFlags),
    QX_CA("ColorAdjust.IlluminantIndex", caIlluminantIndex),
    QX_CA("ColorAdjust.RedGamma", caRedGamma),
    QX_CA("ColorAdjust.GreenGamma", caGreenGamma),
    QX_CA("ColorAdjust.BlueGamma", caBlueGamma),
    QX_CA("ColorAdjust.ReferenceBlack", caReferenceBlack),
    QX_CA("ColorAdjust.ReferenceWhite", caReferenceWhite),
    QX_CA("ColorAdjust.Contrast", caContrast),
    QX_CA("ColorAdjust.Brightness", caBrightness),
    QX_CA("ColorAdjust.Colorfulness", caColorfulness),
    QX_CA("ColorAdjust.RedGreenTint", caRedGreenTint),
};
#undef QX_CA

// Offsets from the record's body (DECOFONT / BARFONT).
constexpr auto kDecoFontKeys = KeysOf(DecoFontFields, &FONTNAME_TEXT);
constexpr auto kBarFontKeys = KeysOf(BarFontFields, &FONTNAME_TEXT);
// A TrueType mapping keeps these of the decorated font's keys, in their order.
constexpr std::string_view kTrueTypeKeyNames[] = {"DecoFontName", "Decorate", "Range",        "Mode",
                                                  "PrintNum",     "Incriment", "ActivateData", "NegativeData"};
constexpr auto kTrueTypeKeys = [] {
    std::array<KEYENTRY, std::size(kTrueTypeKeyNames)> keys{};
    size_t n = 0;
    for (const KEYENTRY& key : kDecoFontKeys)
        for (std::string_view name : kTrueTypeKeyNames)
            if (name == key.Key) keys[n++] = key;
    if (n != keys.size()) throw "a TrueType key is no field of DECOFONT";
    return keys;
}();

// The barcode parameter keys of a barcode font: the fields of its kind
// (driver/common/barcodeparam.h), the common head alone for a kind without
// them. A text that runs to the record's end keeps its last byte zero here.
void TransferBarcodeParam(IniFile& ini, SHORT barcodeKind, BYTE* param) {
    const BARPARAMFIELD* fields = FindBarParamFields(static_cast<WORD>(barcodeKind));
    const bool headOnly = fields == nullptr;
    if (headOnly) fields = BarParamKinds[0].Fields;
    for (const BARPARAMFIELD* f = fields; f->Name != nullptr; ++f) {
        if (headOnly && f->Offset > barparam::Unit) break;
        size_t bytes = f->TextBytes;
        if (bytes != 0 && f->Offset + bytes == BARCODEPARAM_BYTES) --bytes;
        TransferKey(ini, {f->Name, bytes != 0 ? KEY_BTEXT : KEY_SHORT, f->Offset, static_cast<int>(bytes)}, param);
    }
}

const char16_t kVersionSection[] = u"ﾊﾞｰｼﾞｮﾝ情報";
const char16_t kDeviceSection[] = u"ﾃﾞﾊﾞｲｽ情報";

// ------------------------------------------------------------------ sections
// The scratch state a load fills and a save reads.
struct SETTINGSSTATE {
    DEVMODEIMAGE Image;
    LONG DecoCount;
    LONG BarCount;
    std::vector<CREATEFONT> Deco;
    std::vector<CREATEFONT> Bar;
    CREATEFONT TrueType[AGFA_FONT_COUNT];
    // Download-font printer data values read from a file, stored only when
    // the whole file was taken; none read: "FONT_NUM" becomes 0xFFFFFFFF.
    std::vector<std::pair<std::u16string, std::vector<BYTE>>> Download;
};

// The value of a lower-case hexadecimal digit; -1 for any other character.
int HexDigit(char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; }

std::string HexText(const std::vector<BYTE>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (BYTE b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// Lower-case hexadecimal pairs; false for any other character. An odd last
// digit is ignored.
bool ParseHexBytes(const std::string& text, std::vector<BYTE>* bytes) {
    bytes->clear();
    for (char c : text)
        if (HexDigit(c) < 0) return false;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes->push_back(static_cast<BYTE>(HexDigit(text[i]) * 16 + HexDigit(text[i + 1])));
    return true;
}

std::vector<BYTE> ReadPrinterValue(const SHEETCONTEXT* context, const WCHAR* name) {
    std::vector<BYTE> data(kDownloadBytes);
    DWORD needed = 0;
    if (!GetPrinterDataValue(context->Printer.Handle, context->Printer.Name, name, data.data(),
                             static_cast<DWORD>(data.size()), &needed) ||
        needed > data.size())
        return {};
    data.resize(needed);
    return data;
}

std::u16string FontValueName(const char16_t* format, int n, int m = 0) {
    char16_t name[40];
    FormatStringW(name, std::size(name), format, n, m);
    return name;
}

// The second word of a six-byte "FONT_NUM", else no fonts.
int DownloadFontCount(const std::vector<BYTE>& fontNum) {
    if (fontNum.size() != sizeof(DLFONTCOUNT)) return 0;
    DLFONTCOUNT count;
    std::memcpy(&count, fontNum.data(), sizeof count);
    return count.FontCount;
}

// Moves one hex key; a read value must fit one download-font part.
bool TransferHexKey(IniFile& ini, const SHEETCONTEXT* context, SETTINGSSTATE& s, const std::u16string& name,
                    std::vector<BYTE>* bytes) {
    std::string key = ToCodePage(name.c_str(), static_cast<int>(name.size()));
    if (ini.Write) {
        *bytes = ReadPrinterValue(context, name.c_str());
        ini.Put(key.c_str(), HexText(*bytes));
        return true;
    }
    std::string text;
    ini.Read(key.c_str(), &text, kDownloadBytes * 2);
    if (text.size() > kDownloadBytes * 2 || !ParseHexBytes(text, bytes)) {
        ini.Refused = true;
        return false;
    }
    s.Download.emplace_back(name, *bytes);
    return true;
}

// Whether the file holds a non-empty value of the key.
bool HasKey(const IniFile& ini, const std::u16string& name) {
    std::string value;
    return ini.Read(ToCodePage(name.c_str(), static_cast<int>(name.size())).c_str(), &value, 2);
}

// The fonts 1, 2, ... up to `announced` whose data the file holds, counted
// up to the first that it lacks.
int CountFontsInFile(const IniFile& ini, int announced) {
    int present = 0;
    while (present < announced && HasKey(ini, FontValueName(u"FONT%d_DATA", present + 1))) ++present;
    return present;
}

// The same for the code parts of font n.
unsigned CountPartsInFile(const IniFile& ini, int n, unsigned announced) {
    unsigned present = 0;
    while (present < announced && HasKey(ini, FontValueName(u"FONT%d_CODE%02d", n, static_cast<int>(present + 1))))
        ++present;
    return present;
}

void TransferDownloadFontSection(IniFile& ini, const SHEETCONTEXT* context, SETTINGSSTATE& s) {
    StartSection(ini, SectionName(u"ダウンロードフォント"));
    std::vector<BYTE> fontNum;
    if (ini.Write) {
        fontNum = ReadPrinterValue(context, u"FONT_NUM");
        if (DownloadFontCount(fontNum) == 0) return;
        ini.Put("FONT_NUM", HexText(fontNum));
    } else {
        std::string text;
        ini.Read("FONT_NUM", &text);
        if (text.empty()) return;
        if (!TransferHexKey(ini, context, s, u"FONT_NUM", &fontNum)) return;
    }
    int fonts = DownloadFontCount(fontNum);
    if (!ini.Write && fontNum.size() == sizeof(DLFONTCOUNT)) {
        // A count beyond the fonts the file holds (up to 0xFFFF: the word is
        // unsigned) is cut to them (fonts are taken in order while the file
        // has their data), and "FONT_NUM" is stored with the count taken.
        fonts = CountFontsInFile(ini, fonts);
        DLFONTCOUNT count;
        std::memcpy(&count, fontNum.data(), sizeof count);
        count.FontCount = static_cast<WORD>(fonts);
        std::memcpy(s.Download.back().second.data(), &count, sizeof count);
    }
    std::vector<BYTE> bytes;
    for (int n = 1; n <= fonts && !ini.Refused; ++n) {
        // The number of code parts: two bytes in printer data, one number in the file.
        std::u16string partsName = FontValueName(u"FONT%d_CODE_NUM", n);
        std::string partsKey = ToCodePage(partsName.c_str(), static_cast<int>(partsName.size()));
        WORD parts = 0;
        if (ini.Write) {
            std::vector<BYTE> stored = ReadPrinterValue(context, partsName.c_str());
            if (stored.size() >= sizeof parts) std::memcpy(&parts, stored.data(), sizeof parts);
            char text[8];
            FormatStringA(text, sizeof text, "%02x", static_cast<unsigned>(parts));
            ini.Put(partsKey.c_str(), text);
        } else {
            std::string text;
            ini.Read(partsKey.c_str(), &text);
            unsigned value = 0;
            for (char c : text) {
                int d = HexDigit(c);
                if (d < 0 || text.size() > 4) {
                    ini.Refused = true;
                    return;
                }
                value = value * 16 + static_cast<unsigned>(d);
            }
            // Parts beyond those the file holds are not taken either.
            parts = static_cast<WORD>(CountPartsInFile(ini, n, value));
            std::vector<BYTE> stored(sizeof parts);
            std::memcpy(stored.data(), &parts, sizeof parts);
            s.Download.emplace_back(partsName, stored);
        }
        for (int m = 1; m <= parts && !ini.Refused; ++m)
            TransferHexKey(ini, context, s, FontValueName(u"FONT%d_CODE%02d", n, m), &bytes);
        TransferHexKey(ini, context, s, FontValueName(u"FONT%d_DATA", n), &bytes);
    }
}

void StoreDownloadFonts(const SHEETCONTEXT* context, const SETTINGSSTATE& s) {
    if (s.Download.empty()) {
        DWORD none = 0xFFFFFFFF;
        SetPrinterDataValue(context->Printer.Handle, u"FONT_NUM", &none, sizeof none, REG_DWORD);
        return;
    }
    for (const auto& [name, bytes] : s.Download)
        SetPrinterDataValue(context->Printer.Handle, name.c_str(), bytes.data(), static_cast<DWORD>(bytes.size()));
}

// One short key held to a range; false when reading finds it missing or
// empty, or beyond 16 bits.
bool TransferShort(IniFile& ini, const char* key, SHORT* field) {
    KEYENTRY entry{key, KEY_HELD, 0, 0};
    return TransferKey(ini, entry, reinterpret_cast<BYTE*>(field));
}

bool TransferDriverSection(IniFile& ini, DEVMODEIMAGE& image) {
    DRVEXTRA& ext = image.dev.ext;
    StartSection(ini, SectionName(u"ﾄﾞﾗｲﾊﾞ情報"));
    // A required key that is missing refuses a load; one that cannot be
    // written fails a save.
    for (size_t i = 0; i < std::size(kDriverKeys); ++i)
        if (!TransferKey(ini, kDriverKeys[i], reinterpret_cast<BYTE*>(&ext)) && i != kSaveCommentKey) return false;
    for (const auto& d : kDefaultedDriverKeys) {
        SHORT* field = reinterpret_cast<SHORT*>(reinterpret_cast<BYTE*>(&ext) + d.Offset);
        SHORT value = *field;
        if (!TransferKey(ini, {d.Key, KEY_HELD, 0, 0}, reinterpret_cast<BYTE*>(&value)) && !ini.Write) {
            if (ini.Refused) return false;
            value = d.Default;
        }
        *field = value;
    }

    StartSection(ini, SectionName(u"ﾌﾘｰｻｲｽﾞ用紙"));
    if (!ini.Write) ext.FreePaper.Yoshi = 0;
    TransferKeys(ini, kPaperKeys, &ext.FreePaper);

    StartSection(ini, SectionName(kDeviceSection));
    PRINTEREXTRA& prn = image.prn;
    SHORT density = prn.HeadDensity, overlays = prn.OverlayNum, mecha = prn.Mecha;
    if (ini.Write) {
        TransferShort(ini, "HeadDensity", &density);
        TransferShort(ini, "OverlayNum", &overlays);
        TransferShort(ini, "Mecha", &mecha);
    } else {
        // A head density or mechanism the driver does not know refuses the file.
        if (!TransferShort(ini, "HeadDensity", &density) || !TransferShort(ini, "Mecha", &mecha) ||
            !IsUsableDeviceValues(density, mecha))
            return false;
        prn.HeadDensity = density;
        prn.Mecha = mecha;
    }

    StartSection(ini, SectionName(u"ﾊｰﾌﾄｰﾝ情報"));
    TransferKeys(ini, kHalftoneKeys, &prn.HTInfo);
    TransferKeys(ini, kColorAdjustKeys, &ext.ColorAdjust);
    return true;
}

bool TransferPaperSections(IniFile& ini, PRINTEREXTRA& prn) {
    StartSection(ini, SectionName(u"用紙登録数"));
    LONG count = prn.PaperNum;
    std::string written;
    TransferCount(ini, "PaperNum", &count, &written);
    if (count < 0 || count > MAX_PAPERS) return false;
    prn.PaperNum = static_cast<SHORT>(count);
    for (int i = 0; i < count; ++i) {
        char name[16];
        FormatStringA(name, sizeof name, "PAPER%02d", i);
        StartSection(ini, name);
        if (!ini.Write) prn.Papers[i].Yoshi = 0;
        TransferKeys(ini, kPaperKeys, &prn.Papers[i]);
    }
    for (int i = count; i < MAX_PAPERS; ++i) prn.Papers[i] = PAPERINFO{};
    return true;
}

// Why a create font or TrueType face of the file has no name the driver can
// take: its name key missing (also with its whole section), empty, or
// without visible text, which the font dialogs refuse; null when it has one.
const char* NameFault(const IniFile& ini, const char* key) {
    std::string name;
    if (ini.Read(key, &name)) {
        std::u16string wide(name.size() + 1, u'\0');
        MultiByteToWideChar(kCodePage, 0, name.data(), static_cast<int>(name.size()), wide.data(),
                            static_cast<int>(name.size()));
        return HasVisibleText(wide.c_str()) ? nullptr : "no visible text";
    }
    // The value read is empty: only a missing key answers with the default.
    char probe[2];
    return GetPrivateProfileStringA(ini.Section.c_str(), key, "?", probe, sizeof probe, ini.Path) == 0 ? "empty"
                                                                                                         : "missing";
}

// A create-font list: the count section, then one section per record. A
// count above 70 is taken as 70; it is read without wrapping, so 40000 and
// 4294967296 are cut too rather than wrapped to a negative or small count.
// A load refuses a negative count and a record below the count without a
// name: such a font could not be told from the others and would print in
// the printer's own font. A refusal quotes the count as the file writes it.
// Sections beyond the count are not read.
bool TransferFontList(IniFile& ini, const char16_t* countSection, const char* countKey, const char16_t* recordFormat,
                      LONG* count, std::vector<CREATEFONT>& list, SHORT kind) {
    StartSection(ini, SectionName(countSection));
    LONG announced = std::min<LONG>(*count, MAX_CREATE_FONTS);
    // A file without the count leaves the sheet's own count standing; a
    // refusal says so rather than quote it as the file's.
    std::string written;
    const bool fileCounts = TransferCount(ini, countKey, &announced, &written);
    if (announced < 0) {
        ini.Refusal = KeyLine(countSection, SettingFaultText(countKey, written, "0 or more"));
        return false;
    }
    const LONG n = std::min<LONG>(announced, MAX_CREATE_FONTS);
    *count = n;
    const char* nameKey = kind == CREATEFONT_KIND_DECORATED ? kDecoFontKeys[0].Key : kBarFontKeys[0].Key;
    for (int i = 0; i < n; ++i) {
        char16_t section[24];
        FormatStringW(section, std::size(section), recordFormat, i);
        StartSection(ini, SectionName(section));
        CREATEFONT& font = list[static_cast<size_t>(i)];
        if (!ini.Write) {
            if (const char* fault = NameFault(ini, nameKey)) {
                std::string why = std::string(nameKey) + ": " + fault + "; ";
                if (fileCounts) why += std::string(countKey) + " is " + written;
                else why += std::string("the file has no ") + countKey + ", so the sheet's " + Decimal(announced) + " stands";
                if (announced > n) why += ", taken as " + Decimal(n);
                ini.Refusal = KeyLine(section, why);
                return false;
            }
        }
        if (kind == CREATEFONT_KIND_DECORATED) {
            TransferKeys(ini, kDecoFontKeys, &font.Deco, true);
        } else {
            TransferKeys(ini, kBarFontKeys, &font.Bar);
            TransferBarcodeParam(ini, font.Bar.BarcodeKind, font.Bar.BarcodeParam);
        }
        if (!ini.Write) {
            std::memcpy(font.FontName, font.Body, sizeof font.FontName);  // both names lead their records
            font.FontKind = kind;
        }
    }
    if (!ini.Write)
        for (size_t i = static_cast<size_t>(n); i < list.size(); ++i) list[i] = CREATEFONT{};
    return true;
}

// The four TrueType faces. A load refuses a face without a name (its
// section or name missing, the name empty or without visible text), as it
// refuses such a create font: it would substitute nothing, so text in its
// face would print nothing.
bool TransferTrueTypeSections(IniFile& ini, CREATEFONT* table) {
    for (int i = 0; i < AGFA_FONT_COUNT; ++i) {
        char16_t name[32];
        FormatStringW(name, std::size(name), u"TrueTypeﾌｫﾝﾄ%02d", i);
        StartSection(ini, SectionName(name));
        if (!ini.Write) {
            if (const char* fault = NameFault(ini, kTrueTypeKeys[0].Key)) {
                ini.Refusal = KeyLine(name, std::string(kTrueTypeKeys[0].Key) + ": " + fault);
                return false;
            }
        }
        TransferKeys(ini, kTrueTypeKeys, &table[i].Deco, true);
        if (!ini.Write) {
            std::memcpy(table[i].FontName, table[i].Deco.DecoFontName, sizeof table[i].FontName);
            table[i].FontKind = CREATEFONT_KIND_TRUETYPE;
        }
    }
    return true;
}

void TransferSyncSection(IniFile& ini, DRVEXTRA& ext) {
    StartSection(ini, SectionName(u"同期印刷"));
    if (ini.Write) {
        char text[16];
        FormatStringA(text, sizeof text, "%x", static_cast<unsigned>(static_cast<int>(ext.SyncPrint)));
        ini.Put("SYNC", text);
        return;
    }
    std::string value;
    ini.Read("SYNC", &value);
    unsigned v = 0;
    for (char c : value) {
        int digit = HexDigit(static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c));
        if (digit < 0) break;
        v = v * 16 + static_cast<unsigned>(digit);
    }
    ext.SyncPrint = static_cast<SHORT>(v & 0xFF);
}

// Sections 2 to 11, 13 and 14 in the file's order; false when a read value
// refuses the file.
bool TransferAll(IniFile& ini, const SHEETCONTEXT* context, SETTINGSSTATE& s) {
    if (!TransferDriverSection(ini, s.Image)) return false;
    if (!TransferPaperSections(ini, s.Image.prn)) return false;
    if (!TransferFontList(ini, u"装飾ﾌｫﾝﾄ登録数", "DecoFontNum", u"DECOFONT%02d", &s.DecoCount, s.Deco,
                          CREATEFONT_KIND_DECORATED))
        return false;
    if (!TransferFontList(ini, u"ﾊﾞｰｺｰﾄﾞﾌｫﾝﾄ登録数", "BarFontNum", u"BARFONT%02d", &s.BarCount, s.Bar,
                          CREATEFONT_KIND_BARCODE))
        return false;
    TransferDownloadFontSection(ini, context, s);
    TransferSyncSection(ini, s.Image.dev.ext);
    if (!TransferTrueTypeSections(ini, s.TrueType)) return false;
    return !ini.Refused;
}

SETTINGSSTATE CaptureState(const SHEETCONTEXT* context) {
    SETTINGSSTATE s{context->WorkImage, 0, 0, std::vector<CREATEFONT>(MAX_CREATE_FONTS),
                    std::vector<CREATEFONT>(MAX_CREATE_FONTS), {}, {}};
    if (context->Fonts.DecoFonts != nullptr) {
        s.DecoCount = context->Fonts.DecoFontCount;
        std::memcpy(s.Deco.data(), context->Fonts.DecoFonts, sizeof(CREATEFONT) * MAX_CREATE_FONTS);
    }
    if (context->Fonts.BarFonts != nullptr) {
        s.BarCount = context->Fonts.BarFontCount;
        std::memcpy(s.Bar.data(), context->Fonts.BarFonts, sizeof(CREATEFONT) * MAX_CREATE_FONTS);
    }
    std::memcpy(s.TrueType, context->TrueType.AgfaFontTable, sizeof s.TrueType);
    return s;
}

// Gathers the writes of every section of the sheet's state into `ini`;
// false when a value cannot be written as it is.
bool GatherSettings(const SHEETCONTEXT* context, IniFile& ini) {
    char version[8];
    FormatStringA(version, sizeof version, "%02x%02d", DRIVER_VERSION >> 8, DRIVER_VERSION & 0xFF);
    ini.Put("FileVersion", "0003");
    ini.Put("DriverVersion", version);
    char printer[128];
    WideToMultiByte(context->Printer.Name, static_cast<int>(BoundedLength(context->Printer.Name, PRINTER_NAME_CHARS)),
                    printer, sizeof printer, kCodePage);
    ini.Put("DriverName", printer);
    SETTINGSSTATE s = CaptureState(context);
    return TransferAll(ini, context, s);
}

// A name beside `path` for the copy a save writes: "NAME.tmp.PID.N", so a
// copy that a killed run left can be told from one still being written.
std::string TemporaryName(const char* path) {
    static std::atomic<uint64_t> counter{0};
    return qx::core::SaveCopyPrefix(path) + qx::core::TemporaryNumbers(counter.fetch_add(1));
}

// Removes a save's copy, also one that took the old file's read-only mark.
void RemoveCopy(const std::string& name) {
    SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(name.c_str());
}

// Removes the copies of the file `path` that saves killed before their end
// left beside it: exactly "NAME.tmp.PID.N" (NAME the file's own name in any
// letter case, as the machine matches names), files whose writer has ended,
// also a read-only one (the copy of a read-only file keeps its mark). A copy
// whose writer still runs (another save at this moment, one of this
// process) stays, and so does every other name: another file's copy stays
// until that file is saved. The machine's calls show no owner: every file of
// its folders is its user's.
void RemoveAbandonedCopies(const char* path) {
    const auto* slash = _mbsrchr(reinterpret_cast<const unsigned char*>(path), '\\');
    const std::string folder(path, slash ? reinterpret_cast<const char*>(slash) + 1 - path : 0);
    const std::string prefix = qx::core::SaveCopyPrefix(path + folder.size());
    const std::string ownPrefix = qx::core::ToUtf8(qx::core::FromAnsi(prefix));
    const qx::core::LeftoverForm form{ownPrefix, qx::core::LeftoverForm::kProcessAndNumber, true};
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + prefix + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const auto look = [&] {
            qx::core::LeftoverLook seen;
            seen.writersKind = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
            seen.usersOwn = true;
            return seen;
        };
        if (qx::core::LeftByEndedWriter(form, qx::core::ToUtf8(qx::core::FromAnsi(found.cFileName)), look))
            RemoveCopy(folder + found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// The first value of a read file the driver does not offer, as one line:
// "[section] key: value is not one the driver offers; valid: ..."; empty
// when there is none. A MoveMode the mechanism's table lacks is kept: the
// driver prints it as it stands and the operation page mends it.
std::u16string NotOffered(const DEVMODEIMAGE& image) {
    for (const SettingFault& f : FindSettingFaults(image, PaperCheck::All)) {
        if (f.keptWhenStored) continue;
        std::u16string section = u"ﾄﾞﾗｲﾊﾞ情報";
        if (f.record == SettingRecord::FreePaper) section = u"ﾌﾘｰｻｲｽﾞ用紙";
        if (f.record == SettingRecord::RegisteredPaper) {
            char16_t name[16];
            FormatStringW(name, std::size(name), u"PAPER%02d", f.paper);
            section = name;
        }
        return KeyLine(section, SettingFaultText(f.member, f.value, f.valid));
    }
    return {};
}

}  // namespace

BOOL SaveSettingsFile(SHEETCONTEXT* context, const char* path, std::u16string* refusal) {
    // Every key is gathered first: a value the file cannot carry as it is
    // refuses the save before anything is touched.
    IniFile ini{path, SectionName(kVersionSection), true};
    const bool gathered = GatherSettings(context, ini);
    // The records behind the paper count are cleared in the sheet as well.
    for (int i = std::max<int>(0, context->WorkImage.prn.PaperNum); i < MAX_PAPERS; ++i)
        context->WorkImage.prn.Papers[i] = PAPERINFO{};
    if (!gathered) {
        if (refusal != nullptr) *refusal = ini.Refusal;
        return FALSE;
    }
    // The keys go into a copy of the old file (or a new file) beside it in
    // one replacement, and the copy takes the old file's place in one move;
    // a failure leaves the old file as it was and no copy, and so does a
    // run ended by a signal while the copy is held. The copies that saves
    // killed before their end left go first.
    RemoveAbandonedCopies(path);
    const std::string temporary = TemporaryName(path);
    const qx::sim::HeldMachineCopy held(temporary);
    RemoveCopy(temporary);  // a leftover of an ended run that had this process's id
    if (!CopyFileA(path, temporary.c_str(), FALSE) && GetLastError() != ERROR_FILE_NOT_FOUND) return FALSE;
    if (qx::sim::WritePrivateProfileStrings(temporary.c_str(), ini.Writes) &&
        MoveFileExW(WideText(temporary).c_str(), WideText(path).c_str(), MOVEFILE_REPLACE_EXISTING))
        return TRUE;
    RemoveCopy(temporary);
    return FALSE;
}

BOOL IsSettingsFile(const char* path) {
    char keys[4] = {};
    return GetPrivateProfileStringA(SectionName(kVersionSection).c_str(), nullptr, "", keys, sizeof keys, path) != 0;
}

BOOL CheckFileVersion(const char* path) {
    IniFile ini{path, SectionName(kVersionSection), false};
    std::string version;
    ini.Read("FileVersion", &version);
    return version == "0003" ? TRUE : FALSE;
}

BOOL IsUsableDeviceValues(SHORT headDensity, SHORT mecha) {
    return IsHeadDensityValue(headDensity) && mecha >= 0 && mecha < MECHA_COUNT ? TRUE : FALSE;
}

void ReadDeviceValues(const char* path, SHORT* headDensity, SHORT* mecha, std::u16string* refusal) {
    IniFile ini{path, SectionName(kDeviceSection), false};
    *headDensity = *mecha = -1;
    TransferShort(ini, "HeadDensity", headDensity);
    TransferShort(ini, "Mecha", mecha);
    if (refusal != nullptr) *refusal = ini.Refusal;
}

SETTINGSRESULT LoadSettingsFile(SHEETCONTEXT* context, const char* path, std::u16string* refusal) {
    if (!IsSettingsFile(path)) return SETTINGSFILE_NOT_SETTINGS;
    if (!CheckFileVersion(path)) return SETTINGSFILE_BAD_VERSION;
    IniFile ini{path, SectionName(kVersionSection), false};
    SETTINGSSTATE s = CaptureState(context);
    if (!TransferAll(ini, context, s)) {
        if (refusal != nullptr) *refusal = ini.Refusal;
        return SETTINGSFILE_REFUSED;
    }
    if (std::u16string why = NotOffered(s.Image); !why.empty()) {
        if (refusal != nullptr) *refusal = std::move(why);
        return SETTINGSFILE_NOT_OFFERED;
    }
    {
        // The printer data values of one load are stored together: one save
        // of the machine's registry rather than one per value. When that
        // save fails the sheet is left as it was.
        qx::sim::RegistryBatch batch;
        StoreDownloadFonts(context, s);
        WriteSyncPrint(context, s.Image.dev.ext.SyncPrint);
        if (batch.Commit() != ERROR_SUCCESS) return SETTINGSFILE_NOT_STORED;
    }
    int deco = s.DecoCount, bar = s.BarCount;
    TrimCreateFontCounts(&deco, &bar);
    context->WorkImage = s.Image;
    if (context->Fonts.DecoFonts != nullptr) {
        std::memcpy(context->Fonts.DecoFonts, s.Deco.data(), sizeof(CREATEFONT) * MAX_CREATE_FONTS);
        context->Fonts.DecoFontCount = deco;
    }
    if (context->Fonts.BarFonts != nullptr) {
        std::memcpy(context->Fonts.BarFonts, s.Bar.data(), sizeof(CREATEFONT) * MAX_CREATE_FONTS);
        context->Fonts.BarFontCount = bar;
    }
    // The file's lists take the place of the stored ones, also of stored
    // fonts that could not be read: the apply stores them.
    if (context->Fonts.DecoFonts != nullptr && context->Fonts.BarFonts != nullptr)
        context->Fonts.CreateFontsLoaded = TRUE;
    std::memcpy(context->TrueType.AgfaFontTable, s.TrueType, sizeof s.TrueType);
    return SETTINGSFILE_OK;
}
