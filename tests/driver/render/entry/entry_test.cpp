// The driver module's exports, its hook table, the escape hook and the
// validation of per-device blocks.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "driver/render/device/hooks.h"
#include "driver/render/device/pdev.h"
#include "platform/core/error.h"
#include "tests/driver/support/render_fixture.h"

namespace {

using qxtest::DriverModuleFile;
using qxtest::RenderFixture;

// The driver module opened with the host's loader, without the engine.
class DriverModule : public ::testing::Test {
protected:
    // Tests the driver module's entry points: which symbols it exports, how DrvEnableDriver and
    // DrvQueryDriverInfo answer good and bad arguments, the resource table, the trivial hooks, the
    // guard check on per-device blocks, and the escapes for support query, copy count and
    // pass-through. DriverModule loads the module with dlopen and looks up the two entry points,
    // so its tests run without the engine. Escapes enables a full device and surface through the
    // fixture and reaches the driver through the device's Escape call.
    void SetUp() override {
        dl = dlopen(DriverModuleFile().c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(dl, nullptr) << dlerror();
        enable = reinterpret_cast<PFN_DrvEnableDriver>(dlsym(dl, "DrvEnableDriver"));
        query = reinterpret_cast<PFN_DrvQueryDriverInfo>(dlsym(dl, "DrvQueryDriverInfo"));
        ASSERT_NE(enable, nullptr);
        ASSERT_NE(query, nullptr);
    }
    void TearDown() override {
        // dl stays null when dlopen failed, so only a loaded module is closed.
        if (dl) dlclose(dl);
    }
    void* dl = nullptr;
    PFN_DrvEnableDriver enable = nullptr;
    PFN_DrvQueryDriverInfo query = nullptr;
};

TEST_F(DriverModule, ExportsOnlyTheDriverEntriesAndTheResourceTable) {
    for (const char* name : {"DrvEnableDriver", "DrvQueryDriverInfo", "DrvDisableDriver", "DllMain",
                             "QxResourceTable"}) {
        EXPECT_NE(dlsym(dl, name), nullptr) << name;
    }
    // Every other defined dynamic symbol stays inside the module.
    const std::string command = "nm -D --defined-only '" + DriverModuleFile().string() + "' 2>/dev/null";
    // nm lists the module's defined dynamic symbols; a line is counted only when address, type
    // letter and name all parse.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) GTEST_SKIP() << "nm is not available";
    std::set<std::string> exported;
    char line[1024];
    while (fgets(line, sizeof line, pipe)) {
        char type = 0;
        // 900 bytes leave room for the terminator after the 899-character limit in the format.
        char name[900] = {};
        unsigned long long address = 0;
        if (sscanf(line, "%llx %c %899s", &address, &type, name) == 3) exported.insert(name);
    }
    const int status = pclose(pipe);
    // The test is skipped rather than failed only when nm exited with an error and produced no
    // symbols.
    if (status != 0 && exported.empty()) GTEST_SKIP() << "nm is not available";
    std::set<std::string> expected = {"DrvEnableDriver", "DrvQueryDriverInfo", "DrvDisableDriver", "DllMain",
                                      "QxResourceTable"};
    EXPECT_EQ(exported, expected);
}

TEST_F(DriverModule, EnableDriverChecksEngineVersionThenSize) {
    struct Case {
        ULONG version;
        ULONG size;
    } cases[] = {{0x30100, 16}, {0x30100, 8}, {0x30101, 15}, {0x20000, 16}};
    // Each of these version and size pairs is refused with error 119 and leaves the hook count in
    // the record at zero.
    for (const Case& c : cases) {
        DRVENABLEDATA data{};
        SetLastError(0);
        EXPECT_FALSE(enable(c.version, c.size, &data)) << std::hex << c.version << " " << c.size;
        EXPECT_EQ(GetLastError(), 119u);
        EXPECT_EQ(data.c, 0u);
    }
}

TEST_F(DriverModule, EnableDriverHandsOverThe36Hooks) {
    DRVENABLEDATA data{};
    // Version 0x30101 with the full record size is accepted, and the driver reports that same
    // version back.
    ASSERT_TRUE(enable(0x30101, sizeof data, &data));
    EXPECT_EQ(data.iDriverVersion, 0x30101u);
    ASSERT_EQ(data.c, 36u);
    const std::set<ULONG> expected = {0,  1,  2,  3,  4,  7,  8,  12, 13, 14, 15, 16, 17, 18, 19, 20, 23, 24,
                                      26, 27, 28, 31, 32, 33, 34, 35, 37, 38, 57, 58, 68, 69, 70, 71, 74, 88};
    std::set<ULONG> seen;
    // Every hook must have a function, and the indices must form exactly the 36 listed; because c
    // is 36, a duplicate index would make the set smaller and fail the comparison.
    for (ULONG i = 0; i < data.c; ++i) {
        EXPECT_NE(data.pdrvfn[i].pfn, nullptr) << data.pdrvfn[i].iFunc;
        seen.insert(data.pdrvfn[i].iFunc);
    }
    EXPECT_EQ(seen, expected);
    // A newer engine is accepted as well; a missing record is a bad argument.
    EXPECT_TRUE(enable(0x40000, 64, &data));
    SetLastError(0);
    EXPECT_FALSE(enable(0x30101, sizeof data, nullptr));
    EXPECT_EQ(GetLastError(), 87u);
}

TEST_F(DriverModule, QueryDriverInfoAnswersUserModeWithTheTwoCallProtocol) {
    DWORD needed = 0;
    BYTE buffer[8];
    std::memset(buffer, 0xCC, sizeof buffer);

    SetLastError(0);
    // Only mode 1 is answered; mode 2 is a bad argument (87).
    EXPECT_FALSE(query(2, buffer, sizeof buffer, &needed));
    EXPECT_EQ(GetLastError(), 87u);

    SetLastError(0);
    // A 3-byte buffer is too small: the call fails with 122, reports 4 bytes needed and leaves the
    // buffer untouched.
    EXPECT_FALSE(query(1, buffer, 3, &needed));
    EXPECT_EQ(GetLastError(), 122u);
    EXPECT_EQ(needed, 4u);
    EXPECT_EQ(buffer[0], 0xCC);

    needed = 0;
    // A null buffer gets the same size answer, the first of the two calls.
    EXPECT_FALSE(query(1, nullptr, 4, &needed));
    EXPECT_EQ(needed, 4u);

    // With 4 bytes the value 1 is written, and the byte just past them is left alone.
    ASSERT_TRUE(query(1, buffer, 4, &needed));
    DWORD value;
    std::memcpy(&value, buffer, 4);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(buffer[4], 0xCC);

    SetLastError(0);
    // A null pointer for the needed size is refused even when the buffer is big enough.
    EXPECT_FALSE(query(1, buffer, 4, nullptr));
    EXPECT_EQ(GetLastError(), 87u);
}

TEST_F(DriverModule, ResourceTableHoldsTheGlyphSet) {
    auto* table = static_cast<const QXRESOURCE*>(dlsym(dl, "QxResourceTable"));
    ASSERT_NE(table, nullptr);
    // Only the first entry is checked; the null data of the next entry ends the table.
    EXPECT_EQ(table[0].type, 260u);
    EXPECT_EQ(table[0].id, 6u);
    EXPECT_NE(table[0].data, nullptr);
    EXPECT_GT(table[0].size, 16u);
    EXPECT_EQ(table[1].data, nullptr);
}

TEST(DriverEntry, DllMainAnswersTrueForEveryReason) {
    // DllMain returns TRUE for each of these four reason codes, including 0.
    for (DWORD reason : {1u, 2u, 3u, 0u}) EXPECT_TRUE(DllMain(nullptr, reason, nullptr)) << reason;
}

TEST(DriverEntry, GlyphModeAndEmptyHooks) {
    // Glyph mode is FO_GLYPHBITS, and the three empty hooks must accept null arguments.
    EXPECT_EQ(DrvGetGlyphMode(nullptr, nullptr), FO_GLYPHBITS);
    DrvSynchronize(nullptr, nullptr);
    DrvSynchronizeSurface(nullptr, nullptr, 0);
    DrvDisableDriver();
}

// ---------------------------------------------------------------------------
// Validation of per-device blocks.

TEST(PdevValidation, EachGuardAndTheSizeAreChecked) {
    auto block = std::make_unique<PDEV>();
    // A zeroed block with only both guards and Size set is accepted as valid.
    std::memset(block.get(), 0, sizeof(PDEV));
    block->Guard = PDEV_GUARD;
    block->Size = sizeof(PDEV);
    block->GuardEnd = PDEV_GUARD;
    EXPECT_TRUE(IsValidPdev(block.get()));
    EXPECT_FALSE(IsValidPdev(nullptr));

    struct Damage {
        const char* what;
        void (*apply)(PDEV*);
    } damages[] = {
        {"first guard", [](PDEV* p) { p->Guard = 0x0311; }},
        {"size", [](PDEV* p) { p->Size = sizeof(PDEV) - 2; }},
        {"last guard", [](PDEV* p) { p->GuardEnd = 0; }},
    };
    // Each damage is applied to a fresh copy of the valid block, so every case breaks one field
    // and that field alone must make the block invalid.
    for (const Damage& d : damages) {
        PDEV* copy = new PDEV(*block);
        d.apply(copy);
        EXPECT_FALSE(IsValidPdev(copy)) << d.what;
        delete copy;
    }
}

// ---------------------------------------------------------------------------
// Escapes.

class Escapes : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        // After a fatal failure in the base setup, no device is enabled.
        if (HasFatalFailure()) return;
        device = EnableDevice();
        ASSERT_NE(device, nullptr);
        ASSERT_NE(device->EnableSurface(), nullptr);
        pdev = reinterpret_cast<PDEV*>(device->Dhpdev());
    }
    void TearDown() override {
        // The device is released before the base fixture tears down.
        device.reset();
        RenderFixture::TearDown();
    }

    ULONG Query(ULONG escape) {
        // Escape 8 takes the escape number to ask about as a 16-bit word in its input, and the
        // answer is its return value.
        WORD word = static_cast<WORD>(escape);
        return device->Escape(8, sizeof word, &word, 0, nullptr);
    }

    std::unique_ptr<qx::engine::PrintDevice> device;
    PDEV* pdev = nullptr;
};

TEST_F(Escapes, SupportQueryAnswersForTheHandledEscapes) {
    struct Case {
        ULONG escape;
        ULONG answer;
    } cases[] = {{8, 1}, {17, 1}, {19, 1}, {20, 0}, {0, 0}, {18, 0}, {4096, 0}};
    // Escapes 8, 17 and 19 answer 1; 0, 18, 20 and 4096 answer 0.
    for (const Case& c : cases) EXPECT_EQ(Query(c.escape), c.answer) << c.escape;

    // Without a whole count word there is nothing to answer for.
    BYTE one = 17;
    // A one-byte input or a null input pointer cannot hold the word, so the query answers 0.
    EXPECT_EQ(device->Escape(8, 1, &one, 0, nullptr), 0u);
    EXPECT_EQ(device->Escape(8, 2, nullptr, 0, nullptr), 0u);
    // An escape the driver does not know answers 0 without an error.
    SetLastError(0);
    EXPECT_EQ(device->Escape(4096, 0, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(device->Escape(20, 0, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), 0u);
}

TEST_F(Escapes, SetCopyCountStoresAndEchoesTheCount) {
    DWORD out = 0;
    // With no input the count is left as it is and the current count, 1, is echoed to the output.
    EXPECT_EQ(device->Escape(17, 0, nullptr, sizeof out, &out), 1u);
    EXPECT_EQ(out, 1u);  // the devmode's Copies

    LONG in = 3;
    // A count of 3 is stored in CopyCount and echoed; the output buffer may be omitted when a
    // count is given.
    EXPECT_EQ(device->Escape(17, sizeof in, &in, sizeof out, &out), 1u);
    EXPECT_EQ(out, 3u);
    EXPECT_EQ(pdev->CopyCount, 3u);
    EXPECT_EQ(device->Escape(17, sizeof in, &in, 0, nullptr), 1u);
}

TEST_F(Escapes, SetCopyCountKeepsTheCountInRange) {
    struct Case {
        LONG in;
        DWORD stored;
    } cases[] = {{0, 1}, {-5, 1}, {32767, 32767}, {40000, 32767}, {1, 1}};
    // Counts are clamped to 1 through 32767: 0 and -5 store 1, and 40000 stores 32767.
    for (const Case& c : cases) {
        DWORD out = 0;
        EXPECT_EQ(device->Escape(17, sizeof c.in, const_cast<LONG*>(&c.in), sizeof out, &out), 1u);
        EXPECT_EQ(out, c.stored) << c.in;
    }
}

TEST_F(Escapes, SetCopyCountRefusesShortBuffers) {
    LONG in = 5;
    DWORD out = 0xAAAAAAAA;
    SetLastError(0);
    // An input shorter than 4 bytes fails with 87 before anything is stored or written: CopyCount
    // keeps 1 and out keeps its fill pattern.
    EXPECT_EQ(device->Escape(17, 2, &in, sizeof out, &out), 0u);
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_EQ(pdev->CopyCount, 1u);
    EXPECT_EQ(out, 0xAAAAAAAAu);

    SetLastError(0);
    // A 3-byte output fails the same way, and the count 5 is not stored either, so both sizes are
    // checked before the store.
    EXPECT_EQ(device->Escape(17, sizeof in, &in, 3, &out), 0u);
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_EQ(pdev->CopyCount, 1u);
}

TEST_F(Escapes, PassThroughSendsTheBytesAfterTheCountWord) {
    const BYTE input[] = {0x03, 0x00, 'A', 'B', 'C'};
    // The first two bytes are a little-endian count word (3) and the rest is the data; EndDoc
    // makes the written bytes visible to OutputText.
    EXPECT_EQ(device->Escape(19, sizeof input, const_cast<BYTE*>(input), 0, nullptr), 1u);
    device->EndDoc();
    EXPECT_EQ(OutputText(), "ABC");
}

TEST_F(Escapes, PassThroughWithoutDataWritesNothing) {
    const BYTE word[] = {0x00, 0x00};
    // A zero count word writes nothing yet succeeds, while a one-byte input or a null input
    // pointer returns 0.
    EXPECT_EQ(device->Escape(19, sizeof word, const_cast<BYTE*>(word), 0, nullptr), 1u);
    SetLastError(0);
    EXPECT_EQ(device->Escape(19, 1, const_cast<BYTE*>(word), 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_EQ(device->Escape(19, 5, nullptr, 0, nullptr), 0u);
    device->EndDoc();
    EXPECT_TRUE(Output().empty());
}

TEST_F(Escapes, PassThroughDataIsNotReadAsPackets) {
    // An application's bytes that look like a message packet reach the
    // printer as they are.
    std::string forged = "\x1bNP004A";
    // An explicit length of 4 keeps the embedded zero bytes in the string; every byte after the
    // zero count word must reach the output unchanged.
    forged += std::string("\x41\x00\x42\x00", 4);
    std::vector<BYTE> input = {0, 0};
    input.insert(input.end(), forged.begin(), forged.end());
    EXPECT_EQ(device->Escape(19, ULONG(input.size()), input.data(), 0, nullptr), 1u);
    device->EndDoc();
    EXPECT_EQ(OutputText(), forged);
}

TEST_F(Escapes, LargePassThroughDataArrivesWhole) {
    // 70017 data bytes follow a zeroed count word, patterned a to z so that a dropped, repeated or
    // reordered chunk changes the output; all of them are expected in order.
    std::vector<BYTE> input(2 + 70000 + 17);
    for (size_t i = 2; i < input.size(); ++i) input[i] = static_cast<BYTE>('a' + i % 26);
    EXPECT_EQ(device->Escape(19, ULONG(input.size()), input.data(), 0, nullptr), 1u);
    device->EndDoc();
    EXPECT_EQ(Output(), std::vector<BYTE>(input.begin() + 2, input.end()));
}

TEST_F(Escapes, ForeignBlocksAndMissingSurfacesAreBadArguments) {
    SetLastError(0);
    // A null surface is refused with 87.
    EXPECT_EQ(DrvEscape(nullptr, 8, 0, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), 87u);

    SURFOBJ so = *device->Surface();
    auto copy = std::make_unique<PDEV>(*pdev);
    // The copied surface points at a copy of the device block whose end guard is damaged; the
    // escape must refuse it with 87 and must not store 7 in the copy.
    copy->GuardEnd = 0x1234;
    so.dhpdev = reinterpret_cast<DHPDEV>(copy.get());
    LONG in = 7;
    SetLastError(0);
    EXPECT_EQ(DrvEscape(&so, 17, sizeof in, &in, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_EQ(copy->CopyCount, 1u);
}

}  // namespace
