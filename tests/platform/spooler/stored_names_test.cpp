// A name the registry could not load again (not whole UTF-16) is refused by
// every call that would store it, and the registry file stays as it was; a
// character outside the basic plane (a surrogate pair) is stored.
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/core/text.h"
#include "platform/sim/registry.h"
#include "platform/spooler/spooler_state.h"
#include "tests/platform/spooler/spooler_fixture.h"

namespace qx::spooler::test {
namespace {

struct OpenedKey {
    HKEY h = nullptr;
    ~OpenedKey() {
        if (h) RegCloseKey(h);
    }
};

class StoredNames : public SpoolerTest {
protected:
    std::string RegistryFile() {
        std::ifstream in(sys->Root() / "registry.json", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(StoredNames, ANameThatIsNotWholeUtf16IsRefusedByEveryCallThatStoresIt) {
    ASSERT_TRUE(AddTestMonitor({u"ZEPA LAN", u"qxlan.dll"}));
    HANDLE admin = Open(PRINTER_ALL_ACCESS);
    const std::u16string pair = {u'P', char16_t(0xD83D), char16_t(0xDE00)};
    const DWORD one = 1;
    const auto* data = reinterpret_cast<const BYTE*>(&one);
    // Each call stores `name` as a key, a value, a printer or a port.
    const struct {
        const char* call;
        std::function<DWORD(const std::u16string& name)> store;
    } calls[] = {
        {"RegCreateKeyExW",
         [](const std::u16string& name) {
             OpenedKey key;
             const std::u16string path = u"SOFTWARE\\Maker\\" + name;
             return DWORD(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                          &key.h, nullptr));
         }},
        {"CreateNewKey",
         [](const std::u16string& name) {
             OpenedKey key;
             const std::u16string path = u"SOFTWARE\\" + name + u"\\Below";
             return DWORD(qx::sim::CreateNewKey(HKEY_LOCAL_MACHINE, path.c_str(), KEY_ALL_ACCESS, &key.h,
                                                ERROR_ALREADY_EXISTS));
         }},
        {"RegSetValueExW",
         [&](const std::u16string& name) {
             OpenedKey key;
             if (LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_ALL_ACCESS, &key.h)) return DWORD(rc);
             return DWORD(RegSetValueExW(key.h, name.c_str(), 0, REG_DWORD, data, 4));
         }},
        {"EditValue",
         [&](const std::u16string& name) {
             OpenedKey key;
             if (LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_ALL_ACCESS, &key.h)) return DWORD(rc);
             return DWORD(qx::sim::EditValue(key.h, name.c_str(), [&](qx::sim::ValueToEdit& value) {
                 value = {true, REG_DWORD, {data, data + 4}};
             }));
         }},
        {"SetPrinterDataW",
         [&](const std::u16string& name) {
             std::u16string value = name;
             return SetPrinterDataW(admin, value.data(), REG_DWORD, const_cast<BYTE*>(data), 4);
         }},
        {"printer",
         [](const std::u16string& name) {
             PrinterSetup printer;
             printer.name = name;
             printer.driverName = kDriver;
             printer.port = u"USB001";
             return StorePrinter(printer, ERROR_PRINTER_ALREADY_EXISTS);
         }},
        {"port", [](const std::u16string& name) { return AddMonitorPort({name, u"ZEPA LAN", u"ZEPA LAN"}); }},
    };
    const std::u16string refused[] = {
        {u'A', char16_t(0xD800)},                   // a high surrogate at the end
        {char16_t(0xD801), u'B'},                   // a high one before no low one
        {u'C', char16_t(0xDC00), u'D'},             // a low one alone
        {char16_t(0xDFFF), char16_t(0xD800)},       // a pair the wrong way round
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.call);
        for (const std::u16string& name : refused) {
            SCOPED_TRACE(testing::PrintToString(std::vector<int>(name.begin(), name.end())));
            const std::string before = RegistryFile();
            EXPECT_EQ(c.store(name), DWORD(ERROR_INVALID_PARAMETER));
            EXPECT_EQ(RegistryFile(), before);
        }
        // A character of another plane is a pair, which is stored.
        const std::string before = RegistryFile();
        EXPECT_EQ(c.store(pair + qx::core::FromUtf8(c.call)), DWORD(ERROR_SUCCESS));
        EXPECT_NE(RegistryFile(), before);
    }
    ClosePrinter(admin);
    // What was stored loads again in another run on the machine.
    qx::sim::SimSystem again(sys->Root());
    again.MakeCurrent();
    OpenedKey key;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (u"SOFTWARE\\Maker\\" + pair + u"RegCreateKeyExW").c_str(), 0,
                            KEY_READ, &key.h),
              ERROR_SUCCESS);
    EXPECT_TRUE(ReadPrinter(pair + u"printer"));
    sys->MakeCurrent();
}

}  // namespace
}  // namespace qx::spooler::test
