// Memory of the profile functions on a large settings file. Every allocation
// made with new in this program (those of every string and container) goes
// through the operators below, which keep the bytes held and the most held at
// once, so a test reads what one step needed at its highest point.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/sim/profile.h"
#include "platform/sim/rootfiles.h"
#include "sim_test_util.h"

namespace {

std::atomic<size_t> g_held{0};
std::atomic<size_t> g_peak{0};

// Null when there is no memory.
void* TryTake(size_t size) noexcept {
    void* p = std::malloc(size ? size : 1);
    if (!p) return nullptr;
    size_t now = g_held += malloc_usable_size(p);
    for (size_t peak = g_peak; now > peak && !g_peak.compare_exchange_weak(peak, now);) {
    }
    return p;
}

void* Take(size_t size) {
    void* p = TryTake(size);
    if (!p) throw std::bad_alloc();
    return p;
}

void Give(void* p) {
    if (!p) return;
    g_held -= malloc_usable_size(p);
    std::free(p);
}

}  // namespace

void* operator new(size_t size) { return Take(size); }
void* operator new[](size_t size) { return Take(size); }
void operator delete(void* p) noexcept { Give(p); }
void operator delete[](void* p) noexcept { Give(p); }
void operator delete(void* p, size_t) noexcept { Give(p); }
void operator delete[](void* p, size_t) noexcept { Give(p); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return TryTake(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return TryTake(size); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Give(p); }

namespace {

using qx::sim::TempSimSystem;
using qx::sim::testing::WriteHostFile;

// The most bytes held at once while `step` ran, over what was held before.
template <class Step>
size_t PeakOf(Step step) {
    const size_t before = g_held;
    g_peak = before;
    step();
    return g_peak - before;
}

constexpr size_t kMiB = 1024 * 1024;

// The setting tool's keys of a printer, as it reads and writes them.
constexpr const char* kPrinterKeys[] = {
    "PRINT",  "TYPE",      "SPEED", "HAKURIMAI",  "TUDOHAKKO", "CALENDAR",     "CUTTER", "CONCENTRATION", "LEVEL",
    "SENSOR", "ZEROSLASH", "KANJI", "ONLINEFEED", "FEED",      "PROPORTIONAL", "LABELV", "LABELH",        "BASEV",
    "BASEH",  "GAIBU",     "GAIBUSAI", "SAIHAKKO", "XSHOKU",   "BUZZER",       "PITCHECK"};

// A settings file of 30 MB of short lines opens (the model check and every
// printer key read) and is saved (every key written into it, its other lines
// kept) holding less than 300 MB at any time.
TEST(ProfileMemory, ALargeFileOfShortLinesIsReadAndSavedInProportion) {
    TempSimSystem sys;
    const char* file = "C:\\big.ini";
    const std::string head = "[SYSTEM]\r\nVERSION=1\r\nMODEL=PLAXEN\r\n[PRINTER]\r\nHAKURIMAI=1\r\n";
    std::string original = head;
    const size_t lines = 30 * kMiB / 5;
    original.reserve(head.size() + 5 * lines);
    for (size_t i = 0; i < lines; ++i) original += "a=1\r\n";
    WriteHostFile(*sys, u"C:\\big.ini", original);

    const size_t opened = PeakOf([&] {
        char value[256];
        ASSERT_EQ(GetPrivateProfileStringA("SYSTEM", "MODEL", "ERROR", value, sizeof value, file), 6u);
        for (const char* key : kPrinterKeys)
            GetPrivateProfileStringA("PRINTER", key, "0", value, sizeof value, file);
        EXPECT_STREQ(value, "0");
    });

    std::vector<qx::sim::ProfileWrite> writes = {{"SYSTEM", "VERSION", "1"}, {"SYSTEM", "MODEL", "PLAXEN"}};
    std::string added;
    for (const char* key : kPrinterKeys) {
        writes.push_back({"PRINTER", key, "1"});
        if (std::string(key) != "HAKURIMAI") added += std::string(key) + "=1\r\n";
    }
    const size_t saved = PeakOf([&] { EXPECT_TRUE(qx::sim::WritePrivateProfileStrings(file, writes)); });

    std::printf("peak held: open %zu MiB, save %zu MiB (file %zu MiB)\n", opened / kMiB, saved / kMiB,
                original.size() / kMiB);
    EXPECT_LT(opened, 300 * kMiB);
    EXPECT_LT(saved, 300 * kMiB);
    std::string stored;
    ASSERT_EQ(qx::sim::ReadRegularFile(sys->HostPath(std::u16string_view(u"C:\\big.ini")), stored), 0);
    EXPECT_TRUE(stored == original + added);
}

}  // namespace
