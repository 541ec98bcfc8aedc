// What the driver stores comes back the same from a settings file: create
// fonts, TrueType faces, papers and barcode parameters built from the input
// (any UTF-16 text, line breaks, numbers at and past their edges) are kept
// where the name rule of the driver's stores takes their names (a record it
// refuses is skipped), saved from one printer's sheet, loaded into a second
// printer's sheet and compared field by field. A save may refuse only by
// naming a key, with the file as it was; a load may refuse only a value the
// driver does not offer. Anything else crashes the target.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "driver/common/barcodeparam.h"
#include "driver/common/createfont.h"
#include "driver/common/record_fields.h"
#include "driver/common/setting_check.h"
#include "driver/common/settings.h"
#include "driver/common/storedtext.h"
#include "driver/common/textconv.h"
#include "driver/ui/settings/settingsfile.h"
#include "fuzz/fuzz_machine.h"
#include "platform/sim/simsystem.h"

namespace {

constexpr char kFile[] = "C:\\roundtrip.ini";
constexpr const char16_t* kSecond = u"Second";
constexpr int kMostFonts = 4;  // of each kind
constexpr int kMostPapers = 4;

// The input, read from its start; zeros once it is used up.
struct Input {
    const uint8_t* at;
    size_t left;
    uint8_t Byte() {
        if (left == 0) return 0;
        --left;
        return *at++;
    }
    uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
    // A number at or past the edges of what the fields take, or any.
    SHORT Number() {
        static constexpr SHORT kEdges[] = {0, 1, -1, 32767, -32768, 250, 580};
        const uint8_t pick = Byte() % 8;
        return pick < 7 ? kEdges[pick] : static_cast<SHORT>(Word());
    }
    // Any UTF-16 text of up to 40 units, often with blanks, quotes, line
    // breaks and characters code page 932 changes or lacks.
    std::u16string Text() {
        static constexpr char16_t kChosen[] = {u' ', u'"', u'\r', u'\n', u'\t', u'A', u'用', u'ｺ',
                                               u'\u301C', u'\uFF5E', u'\u00A5', u'\u2212', u'\u00E9', u'?', u';', u'='};
        std::u16string text(Byte() % 41, u'\0');
        for (char16_t& c : text) c = Byte() % 2 ? kChosen[Byte() % std::size(kChosen)] : static_cast<char16_t>(Word());
        return text;
    }
};

// Whether the driver's stores take `text` as a name: the rule of a font's name,
// which a paper's name meets too.
bool Stored(const std::u16string& text) {
    return CheckStoredText(text.c_str(), text.size(), FONTNAME_TEXT).Fault == STOREDTEXT_OK;
}

// A name put into its zero-filled field, as a store takes it: up to its
// first zero character; false where the rule refuses it.
bool PutName(Input& in, BYTE* record, const RECORDFIELD& field) {
    std::u16string text = in.Text();
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    if (!Stored(text) || text.size() >= field.Chars) return false;
    std::memcpy(record + field.Offset, text.data(), text.size() * sizeof(char16_t));
    return true;
}

// Every named field of a record; false where a name is refused.
template <size_t N>
bool Fill(Input& in, const RECORDFIELD (&fields)[N], BYTE* record) {
    for (const RECORDFIELD& f : fields) {
        if (f.Kind == RecordFieldKind::Text) {
            if (!PutName(in, record, f)) return false;
            continue;
        }
        const SHORT v = in.Number();
        std::memcpy(record + f.Offset, &v, sizeof v);
    }
    return true;
}

// A barcode parameter record of a kind with fields, or of any kind (its
// common head alone is kept): numbers, and texts of any bytes, line breaks
// and zero bytes among them. A text that runs to the record's end leaves
// its last byte zero, as the records the driver stores do.
void FillBarcodeParam(Input& in, BARFONT& bar) {
    size_t kinds = 0;
    while (BarParamKinds[kinds].Kind != 0) ++kinds;
    const uint8_t pick = in.Byte();
    bar.BarcodeKind = pick < kinds * 8 ? static_cast<SHORT>(BarParamKinds[pick % kinds].Kind) : in.Number();
    const BARPARAMFIELD* fields = FindBarParamFields(static_cast<WORD>(bar.BarcodeKind));
    if (fields == nullptr) fields = BarParamKinds[0].Fields;
    for (const BARPARAMFIELD* f = fields; f->Name != nullptr; ++f) {
        if (f->TextBytes == 0) {
            const SHORT v = in.Number();
            std::memcpy(bar.BarcodeParam + f->Offset, &v, sizeof v);
            continue;
        }
        size_t bytes = std::min<size_t>(in.Byte(), f->TextBytes);
        if (f->Offset + bytes == BARCODEPARAM_BYTES) --bytes;
        for (size_t i = 0; i < bytes; ++i) bar.BarcodeParam[f->Offset + i] = in.Byte();
    }
}

struct Sheet {
    SHEETCONTEXT* Context = new SHEETCONTEXT{};
    std::vector<CREATEFONT> Deco = std::vector<CREATEFONT>(MAX_CREATE_FONTS);
    std::vector<CREATEFONT> Bar = std::vector<CREATEFONT>(MAX_CREATE_FONTS);

    void Reset(HANDLE printer, const char16_t* name) {
        std::memset(static_cast<void*>(Context), 0, sizeof *Context);
        std::memset(static_cast<void*>(Deco.data()), 0, sizeof(CREATEFONT) * Deco.size());
        std::memset(static_cast<void*>(Bar.data()), 0, sizeof(CREATEFONT) * Bar.size());
        Context->Printer.Handle = printer;
        std::memcpy(Context->Printer.Name, name, std::char_traits<char16_t>::length(name) * sizeof(char16_t));
        SetDefaultDevmode(&Context->WorkImage, printer, Context->Printer.Name);
        Context->Fonts.DecoFonts = Deco.data();
        Context->Fonts.BarFonts = Bar.data();
        SetAgfaFontDefaults(Context->TrueType.AgfaFontTable);
    }

    // The records the input builds, each as the driver's stores keep it.
    void Build(Input& in) {
        PRINTEREXTRA& prn = Context->WorkImage.prn;
        PAPERINFO paper{};
        if (Fill(in, PaperFields, reinterpret_cast<BYTE*>(&paper))) Context->WorkImage.dev.ext.FreePaper = paper;
        for (int i = in.Byte() % (kMostPapers + 1); i > 0 && prn.PaperNum < MAX_PAPERS; --i) {
            paper = PAPERINFO{};
            if (Fill(in, PaperFields, reinterpret_cast<BYTE*>(&paper))) prn.Papers[prn.PaperNum++] = paper;
        }
        for (int i = in.Byte() % (kMostFonts + 1); i > 0; --i) {
            CREATEFONT& font = Deco[static_cast<size_t>(Context->Fonts.DecoFontCount)];
            font = CREATEFONT{};
            if (!Fill(in, DecoFontFields, reinterpret_cast<BYTE*>(&font.Deco))) continue;
            std::memcpy(font.FontName, font.Deco.DecoFontName, sizeof font.FontName);
            ++Context->Fonts.DecoFontCount;
        }
        for (int i = in.Byte() % (kMostFonts + 1); i > 0; --i) {
            CREATEFONT& font = Bar[static_cast<size_t>(Context->Fonts.BarFontCount)];
            font = CREATEFONT{};
            if (!Fill(in, BarFontFields, reinterpret_cast<BYTE*>(&font.Bar))) continue;
            FillBarcodeParam(in, font.Bar);
            font.FontKind = CREATEFONT_KIND_BARCODE;
            std::memcpy(font.FontName, font.Bar.BarFontName, sizeof font.FontName);
            ++Context->Fonts.BarFontCount;
        }
        // A TrueType face keeps its name and numbering.
        for (CREATEFONT& face : Context->TrueType.AgfaFontTable) {
            DECOFONT deco{};
            if (!Fill(in, DecoFontFields, reinterpret_cast<BYTE*>(&deco))) continue;
            std::memcpy(face.Deco.DecoFontName, deco.DecoFontName, sizeof deco.DecoFontName);
            std::memcpy(face.FontName, deco.DecoFontName, sizeof face.FontName);
            face.Deco.Decorate = deco.Decorate;
            face.Deco.Range = deco.Range;
            face.Deco.Mode = deco.Mode;
            face.Deco.PrintNum = deco.PrintNum;
            face.Deco.Incriment = deco.Incriment;
            face.Deco.ActivateData = deco.ActivateData;
            face.Deco.NegativeData = deco.NegativeData;
        }
    }
};

// A field's bytes in two records; a text up to its first zero character.
template <size_t N>
bool SameFields(const RECORDFIELD (&fields)[N], const void* a, const void* b) {
    for (const RECORDFIELD& f : fields) {
        const auto* x = static_cast<const BYTE*>(a) + f.Offset;
        const auto* y = static_cast<const BYTE*>(b) + f.Offset;
        if (f.Kind == RecordFieldKind::Text) {
            const auto* s = reinterpret_cast<const char16_t*>(x);
            const auto* t = reinterpret_cast<const char16_t*>(y);
            if (std::u16string_view(s, BoundedLength(s, f.Chars)) != std::u16string_view(t, BoundedLength(t, f.Chars)))
                return false;
        } else if (std::memcmp(x, y, 2) != 0) {
            return false;
        }
    }
    return true;
}

bool SameBarcodeParam(const BARFONT& a, const BARFONT& b) {
    const BARPARAMFIELD* fields = FindBarParamFields(static_cast<WORD>(a.BarcodeKind));
    const bool headOnly = fields == nullptr;
    if (headOnly) fields = BarParamKinds[0].Fields;
    for (const BARPARAMFIELD* f = fields; f->Name != nullptr; ++f) {
        if (headOnly && f->Offset > barparam::Unit) break;
        const size_t bytes = f->TextBytes != 0 ? f->TextBytes : 2;
        if (std::memcmp(a.BarcodeParam + f->Offset, b.BarcodeParam + f->Offset, bytes) != 0) return false;
    }
    return true;
}

// Field by field, what the file carries of the first sheet is in the second.
bool SameStoredRecords(const Sheet& a, const Sheet& b) {
    const DEVMODEIMAGE &x = a.Context->WorkImage, &y = b.Context->WorkImage;
    if (!SameFields(PaperFields, &x.dev.ext.FreePaper, &y.dev.ext.FreePaper) || x.prn.PaperNum != y.prn.PaperNum)
        return false;
    for (int i = 0; i < x.prn.PaperNum; ++i)
        if (!SameFields(PaperFields, &x.prn.Papers[i], &y.prn.Papers[i])) return false;
    if (a.Context->Fonts.DecoFontCount != b.Context->Fonts.DecoFontCount ||
        a.Context->Fonts.BarFontCount != b.Context->Fonts.BarFontCount)
        return false;
    for (size_t i = 0; i < static_cast<size_t>(a.Context->Fonts.DecoFontCount); ++i)
        if (!SameFields(DecoFontFields, &a.Deco[i].Deco, &b.Deco[i].Deco) ||
            std::memcmp(a.Deco[i].FontName, b.Deco[i].FontName, sizeof a.Deco[i].FontName) != 0)
            return false;
    for (size_t i = 0; i < static_cast<size_t>(a.Context->Fonts.BarFontCount); ++i)
        if (!SameFields(BarFontFields, &a.Bar[i].Bar, &b.Bar[i].Bar) || !SameBarcodeParam(a.Bar[i].Bar, b.Bar[i].Bar) ||
            std::memcmp(a.Bar[i].FontName, b.Bar[i].FontName, sizeof a.Bar[i].FontName) != 0)
            return false;
    for (int i = 0; i < AGFA_FONT_COUNT; ++i) {
        const DECOFONT &s = a.Context->TrueType.AgfaFontTable[i].Deco, &t = b.Context->TrueType.AgfaFontTable[i].Deco;
        if (std::memcmp(s.DecoFontName, t.DecoFontName, sizeof s.DecoFontName) != 0 || s.Decorate != t.Decorate ||
            s.Range != t.Range || s.Mode != t.Mode || s.PrintNum != t.PrintNum || s.Incriment != t.Incriment ||
            s.ActivateData != t.ActivateData || s.NegativeData != t.NegativeData)
            return false;
    }
    return true;
}

std::string FileBytes() {
    std::ifstream in(qx::sim::SimSystem::Current()->HostPath(std::string_view(kFile)), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& machine = qxfuzz::TheMachine();
    static HANDLE second = qxfuzz::AddPrinter(kSecond);
    static Sheet first, loaded;
    Input in{data, size};
    first.Reset(machine.printer, qxfuzz::kPrinter);
    first.Build(in);

    const std::string before = FileBytes();
    std::u16string refusal;
    if (!SaveSettingsFile(first.Context, kFile, &refusal)) {
        if (refusal.empty() || refusal.front() != u'[' || FileBytes() != before) std::abort();
        return 0;
    }
    loaded.Reset(second, kSecond);
    const SETTINGSRESULT result = LoadSettingsFile(loaded.Context, kFile);
    if (result == SETTINGSFILE_NOT_OFFERED) {
        for (const SettingFault& f : FindSettingFaults(first.Context->WorkImage, PaperCheck::All))
            if (!f.keptWhenStored) return 0;
        std::abort();
    }
    if (result != SETTINGSFILE_OK || !SameStoredRecords(first, loaded)) std::abort();
    return 0;
}
