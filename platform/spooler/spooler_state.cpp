// The spooler's per-machine state and the setup hooks. Printers and drivers
// are registry keys; the rest lives in the machine's SpoolerState.
#include "platform/spooler/spooler_state.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/sim/machine.h"
#include "platform/sim/registry.h"

namespace qx::spooler {

namespace {

// Shared by every machine in the process because it sits at namespace scope, so no two
// SpoolerState instances hand out the same handle value; AddHandle advances it in steps of 16.
std::atomic<uintptr_t> g_nextHandle{0x7A000};

using namespace stored;

constexpr const char16_t* kDevmode = u"Default DevMode";
constexpr const char16_t* kAttributes = u"Attributes";
constexpr const char16_t* kProcessor = u"Print Processor";
constexpr const char16_t* kDatatype = u"Datatype";
constexpr const char16_t* kShare = u"Share Name";
constexpr const char16_t* kComment = u"Description";
constexpr const char16_t* kLocation = u"Location";
constexpr const char16_t* kStatus = u"Status";
constexpr const char16_t* kDriverDatatype = u"Datatype";
constexpr const char16_t* kVersion = u"Version";

// A key opened for the span of one helper.
struct Key {
    // Stays null when the open or create call fails, and the destructor closes only a non-null
    // handle, so a helper can return early at any point without leaking a key.
    HKEY h = nullptr;
    ~Key() {
        if (h) RegCloseKey(h);
    }
};

// Opens a key below HKLM for writing, making it when missing; with
// `existsError` only a new key is made (or one without the value `mark`),
// and one the machine holds, or one of its kin `across` levels up
// (sim::CreateNewKey), answers that error.
DWORD CreateMachineKey(const std::u16string& path, DWORD existsError, Key& key, LPCWSTR mark = nullptr,
                       size_t across = 0) {
    const LPCWSTR name = path.c_str();
    const auto exists = static_cast<LSTATUS>(existsError);
    // A nonzero existsError goes to sim::CreateNewKey, which answers that error for a key already
    // held. Zero uses plain RegCreateKeyExW, which opens an existing key unchanged, so a store
    // with 0 writes over what is there.
    const LSTATUS err =
        existsError != ERROR_SUCCESS
            ? sim::CreateNewKey(HKEY_LOCAL_MACHINE, name, KEY_ALL_ACCESS, &key.h, exists, mark, across)
            : RegCreateKeyExW(HKEY_LOCAL_MACHINE, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key.h, nullptr);
    return static_cast<DWORD>(err);
}

bool SetString(HKEY key, const char16_t* name, const std::u16string& value) {
    // The byte count includes the terminating null: "abc" is stored as (3 + 1) * 2 = 8 bytes,
    // which GetString later cuts off again.
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
}

bool SetDword(HKEY key, const char16_t* name, DWORD value) {
    // The DWORD's 4 bytes are copied in host byte order, the layout GetDword copies back out.
    BYTE bytes[4];
    std::memcpy(bytes, &value, 4);
    return RegSetValueExW(key, name, 0, REG_DWORD, bytes, 4) == ERROR_SUCCESS;
}

std::optional<std::vector<BYTE>> GetBytes(HKEY key, const char16_t* name) {
    DWORD size = 0;
    // The first query passes no buffer and only learns the size; the second fills a buffer of that
    // size. A failure in either query gives nullopt, the same answer as a missing value.
    if (RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    std::vector<BYTE> data(size);
    if (RegQueryValueExW(key, name, nullptr, nullptr, data.data(), &size) != ERROR_SUCCESS) return std::nullopt;
    // Shrinks the buffer to the byte count the second query reports.
    data.resize(size);
    return data;
}

std::u16string ToChars(const std::vector<BYTE>& data) {
    // Two bytes make one character, and an odd trailing byte is dropped: 7 bytes give 3
    // characters.
    std::u16string text(data.size() / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), data.data(), text.size() * 2);
    return text;
}

std::u16string GetString(HKEY key, const char16_t* name) {
    auto data = GetBytes(key, name);
    if (!data) return {};
    std::u16string text = ToChars(*data);
    // Cuts at the first null. This drops the terminator SetString stores and anything after it. A
    // missing value also reads as empty, so callers cannot tell a missing value from an empty one.
    if (auto end = text.find(u'\0'); end != std::u16string::npos) text.resize(end);
    return text;
}

DWORD GetDword(HKEY key, const char16_t* name, DWORD fallback = 0) {
    auto data = GetBytes(key, name);
    // A missing value, or one shorter than 4 bytes, gives `fallback`. A longer one yields its
    // first 4 bytes, and the stored type is never checked.
    if (!data || data->size() < 4) return fallback;
    DWORD value;
    std::memcpy(&value, data->data(), 4);
    return value;
}

// Always inserts exactly one backslash, even when `a` is empty: Join("", "x") gives "\x".
std::u16string Join(std::u16string_view a, std::u16string_view b) {
    std::u16string out(a);
    out += u'\\';
    out += b;
    return out;
}

}  // namespace

std::u16string EnvironmentKey() { return Join(kEnvironmentsKey, MachineEnvironment().name); }

const PrintEnvironment& MachineEnvironment() {
    // With no current machine, architecture 9 is looked up instead of the machine's own.
    const WORD architecture = sim::SimSystem::Current() ? sim::CurrentMachineInfo().architecture : 9;
    for (const PrintEnvironment& e : kPrintEnvironments)
        if (e.architecture == architecture) return e;
    // When no entry matches the architecture, the last entry of kPrintEnvironments is used.
    return kPrintEnvironments[std::size(kPrintEnvironments) - 1];
}

bool IsMachineEnvironment(std::u16string_view environment) {
    // The comparison uses FoldName, so only ASCII letters are matched without regard to case.
    return environment.empty() || FoldName(environment) == FoldName(MachineEnvironment().name);
}

// Only the Version-3 driver key is ever used; ReadDriver and ListDrivers see nothing under any
// other version.
std::u16string DriversKey() { return Join(EnvironmentKey(), u"Drivers\\Version-3"); }

HANDLE SpoolerState::AddHandle(PrinterHandle handle) {
    // fetch_add returns the value before the step. The first handle is 0x7A000 and the next is
    // 0x7A010, and that same integer is the key into `handles`.
    uintptr_t value = g_nextHandle.fetch_add(16);
    handles[value] = std::move(handle);
    return reinterpret_cast<HANDLE>(value);
}

SpoolerSession::SpoolerSession() {
    sim::SimSystem* system = sim::SimSystem::Current();
    if (!system) return;
    // Sets `state` only when a machine exists, and it stays null otherwise; every hook below
    // checks it before use.
    state = &system->State<SpoolerState>();
    // The lock is held for the whole life of the session, so each hook runs under the state's
    // mutex. std::mutex is not recursive, so a thread must not open a second session while one is
    // live.
    lock = std::unique_lock<std::mutex>(state->mutex);
}

PrinterHandle* SpoolerSession::Find(HANDLE handle) {
    if (!state) return nullptr;
    // Turns the opaque HANDLE back into the integer that AddHandle stored it under.
    auto it = state->handles.find(reinterpret_cast<uintptr_t>(handle));
    return it == state->handles.end() ? nullptr : &it->second;
}

std::u16string FoldName(std::u16string_view text) {
    std::u16string out(text);
    // Only A–Z are lowered, so "Printer" and "PRINTER" fold alike but other letters keep their
    // case.
    for (auto& c : out)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return out;
}

DWORD FinishBatch(sim::RegistryBatch& batch, DWORD err) {
    // Passes the call's own error to the batch and answers whatever Finish reports, which can be
    // the save's error.
    return static_cast<DWORD>(batch.Finish(static_cast<LSTATUS>(err)));
}

std::u16string PrinterDataKey(std::u16string_view printer) {
    return Join(Join(kPrintersKey, printer), u"PrinterDriverData");
}

std::vector<BYTE> FitDeclaredDevmode(std::vector<BYTE> devmode) {
    // A record too short to reach dmFields has no readable header and becomes empty.
    if (devmode.size() < offsetof(DEVMODEW, dmFields)) return {};
    WORD size, extra;
    std::memcpy(&size, devmode.data() + offsetof(DEVMODEW, dmSize), 2);
    std::memcpy(&extra, devmode.data() + offsetof(DEVMODEW, dmDriverExtra), 2);
    // Example: dmSize 220 plus dmDriverExtra 16 declares 236 bytes. A 200-byte record is padded
    // with 36 zeros, and a longer one is kept as it is.
    size_t declared = size_t{size} + extra;
    if (declared > devmode.size()) devmode.resize(declared, 0);
    return devmode;
}

std::optional<PrinterSetup> ReadPrinter(std::u16string_view name) {
    // A name with a backslash would reach a nested key below Printers, so it is refused.
    if (name.empty() || name.find(u'\\') != std::u16string_view::npos) return std::nullopt;
    Key key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Join(kPrintersKey, name).c_str(), 0, KEY_READ, &key.h) != ERROR_SUCCESS)
        return std::nullopt;
    PrinterSetup p;
    p.name = GetString(key.h, kName);
    // A key without a Name value is not a printer, which is the leftover StorePrinter may take
    // over.
    if (p.name.empty()) return std::nullopt;
    p.driverName = GetString(key.h, kDriver);
    p.port = GetString(key.h, kPort);
    // A missing devmode becomes an empty vector, which FitDeclaredDevmode leaves empty.
    p.defaultDevmode = FitDeclaredDevmode(GetBytes(key.h, kDevmode).value_or(std::vector<BYTE>{}));
    p.attributes = GetDword(key.h, kAttributes);
    p.printProcessor = GetString(key.h, kProcessor);
    p.datatype = GetString(key.h, kDatatype);
    p.shareName = GetString(key.h, kShare);
    p.comment = GetString(key.h, kComment);
    p.location = GetString(key.h, kLocation);
    p.status = GetDword(key.h, kStatus);
    // The directory comes from the environment key shared by all printers, not from the printer's
    // own key.
    p.driverDirectory = DriverDirectory();
    return p;
}

std::u16string DriverDirectory() {
    Key key;
    std::u16string dir;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, EnvironmentKey().c_str(), 0, KEY_READ, &key.h) == ERROR_SUCCESS)
        dir = GetString(key.h, kDirectory);
    // Used when the environment key cannot be opened or holds no directory, as on a machine where
    // StorePrinter never wrote one.
    return dir.empty() ? Join(u"C:\\Windows\\System32\\spool\\drivers", MachineEnvironment().folder) : dir;
}

std::optional<DriverSetup> ReadDriver(std::u16string_view name) {
    if (name.empty() || name.find(u'\\') != std::u16string_view::npos) return std::nullopt;
    Key key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Join(DriversKey(), name).c_str(), 0, KEY_READ, &key.h) != ERROR_SUCCESS)
        return std::nullopt;
    // The key's own name, in its stored case.
    DriverSetup d;
    {
        Key parent;
        // Enumerates the siblings to recover the stored spelling. Any enumeration error, including
        // a name too long for the 256-character buffer, ends the search, and the caller's spelling
        // is used instead.
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, DriversKey().c_str(), 0, KEY_READ, &parent.h) == ERROR_SUCCESS) {
            WCHAR buf[256];
            for (DWORD i = 0;; ++i) {
                DWORD cch = 256;
                if (RegEnumKeyExW(parent.h, i, buf, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
                if (FoldName(buf) == FoldName(name)) {
                    d.name = buf;
                    break;
                }
            }
        }
    }
    if (d.name.empty()) d.name = name;
    // Bare file names are placed under <driver directory>\3.
    std::u16string dir = Join(DriverDirectory(), u"3");
    auto place = [&](std::u16string file) {
        // An empty name stays empty so that DriverFiles skips it; a name that already holds a
        // backslash is taken as a full path and left alone.
        if (file.empty() || file.find(u'\\') != std::u16string::npos) return file;
        return Join(dir, file);
    };
    d.driverPath = place(GetString(key.h, kDriverPath));
    d.configFile = place(GetString(key.h, kConfigFile));
    d.dataFile = place(GetString(key.h, kDataFile));
    d.helpFile = place(GetString(key.h, kHelpFile));
    // The value is a list of null-separated strings. "a\0b\0\0" yields a and b, because the empty
    // entry after b ends the list; a value without a final null still yields its last entry.
    if (auto multi = GetBytes(key.h, kDependent)) {
        std::u16string all = ToChars(*multi);
        size_t start = 0;
        while (start < all.size()) {
            size_t end = all.find(u'\0', start);
            if (end == std::u16string::npos) end = all.size();
            if (end == start) break;
            d.dependentFiles.push_back(place(all.substr(start, end - start)));
            start = end + 1;
        }
    }
    d.monitorName = GetString(key.h, kMonitor);
    d.defaultDataType = GetString(key.h, kDriverDatatype);
    // A driver stored without a Version value reads as version 3.
    d.version = GetDword(key.h, kVersion, 3);
    return d;
}

std::vector<std::u16string> DriverFiles(const DriverSetup& d) {
    std::vector<std::u16string> files;
    // The order is driver, configuration, data and help files, with empties skipped, then the
    // dependent files as they are.
    for (const std::u16string* f : {&d.driverPath, &d.configFile, &d.dataFile, &d.helpFile})
        if (!f->empty()) files.push_back(*f);
    files.insert(files.end(), d.dependentFiles.begin(), d.dependentFiles.end());
    return files;
}

DWORD StorePrinter(const PrinterSetup& p, DWORD existsError) {
    // With no current machine this also answers ERROR_INVALID_PRINTER_NAME.
    if (!sim::SimSystem::Current() || p.name.empty() || p.name.find(u'\\') != std::u16string::npos)
        return ERROR_INVALID_PRINTER_NAME;
    Key key;
    // A key without the printer's name is no printer (ReadPrinter): a
    // leftover that a new printer of the name takes over.
    if (DWORD err = CreateMachineKey(Join(kPrintersKey, p.name), existsError, key, kName)) return err;
    // The && chain stops at the first failed write. Values already written stay in the key unless
    // the caller's registry batch is abandoned.
    bool ok = SetString(key.h, kName, p.name) && SetString(key.h, kDriver, p.driverName) &&
              SetString(key.h, kPort, p.port) && SetDword(key.h, kAttributes, p.attributes) &&
              SetString(key.h, kProcessor, p.printProcessor) && SetString(key.h, kDatatype, p.datatype) &&
              SetString(key.h, kShare, p.shareName) && SetString(key.h, kComment, p.comment) &&
              SetString(key.h, kLocation, p.location) && SetDword(key.h, kStatus, p.status);
    // An empty devmode writes nothing, so an overwrite keeps any devmode already stored.
    if (ok && !p.defaultDevmode.empty())
        ok = RegSetValueExW(key.h, kDevmode, 0, REG_BINARY, p.defaultDevmode.data(),
                            static_cast<DWORD>(p.defaultDevmode.size())) == ERROR_SUCCESS;
    Key data;
    // Makes the printer's data key, the one PrinterDataKey names, so that later data writes find
    // it.
    if (ok)
        ok = RegCreateKeyExW(key.h, u"PrinterDriverData", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &data.h, nullptr) ==
             ERROR_SUCCESS;
    if (ok && !p.driverDirectory.empty()) {
        Key env;
        // The driver directory is written to the machine-wide environment key. The last printer
        // stored with a non-empty directory sets what DriverDirectory returns for every printer.
        ok = RegCreateKeyExW(HKEY_LOCAL_MACHINE, EnvironmentKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &env.h,
                             nullptr) == ERROR_SUCCESS &&
             SetString(env.h, kDirectory, p.driverDirectory);
    }
    // Any failed write is answered as ERROR_ACCESS_DENIED, not as the registry's own code.
    return ok ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

DWORD StorePrinterDefaultDevmode(std::u16string_view printer, const std::vector<BYTE>& devmode) {
    // Checked through ReadPrinter, so a leftover key without a Name value counts as no printer.
    if (!ReadPrinter(printer)) return ERROR_INVALID_PRINTER_NAME;
    Key key;
    // The key is opened and never created. A key gone between the check and the open also answers
    // ERROR_INVALID_PRINTER_NAME.
    if (LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, Join(kPrintersKey, printer).c_str(), 0, KEY_ALL_ACCESS, &key.h))
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_INVALID_PRINTER_NAME : static_cast<DWORD>(rc);
    // An empty devmode stores a zero-length value, which FitDeclaredDevmode drops on the next
    // read.
    return static_cast<DWORD>(
        RegSetValueExW(key.h, kDevmode, 0, REG_BINARY, devmode.data(), static_cast<DWORD>(devmode.size())));
}

// With 0, an existing printer of that name is written over.
bool AddTestPrinter(const PrinterSetup& p) { return StorePrinter(p, ERROR_SUCCESS) == ERROR_SUCCESS; }

bool AddTestDriver(const DriverSetup& d) {
    if (!sim::SimSystem::Current() || d.name.empty() || d.name.find(u'\\') != std::u16string::npos) return false;
    Key key;
    // RegCreateKeyExW also opens an existing driver key, so adding a driver twice writes over the
    // first.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, Join(DriversKey(), d.name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key.h, nullptr) != ERROR_SUCCESS)
        return false;
    std::u16string multi;
    for (const auto& f : d.dependentFiles) {
        multi += f;
        multi += u'\0';
    }
    // Adds the list's closing null. With no dependent files the value is a single null, 2 bytes,
    // which ReadDriver reads back as an empty list.
    multi += u'\0';
    return SetString(key.h, kDriverPath, d.driverPath) && SetString(key.h, kConfigFile, d.configFile) &&
           SetString(key.h, kDataFile, d.dataFile) && SetString(key.h, kHelpFile, d.helpFile) &&
           RegSetValueExW(key.h, kDependent, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi.data()),
                          static_cast<DWORD>(multi.size() * 2)) == ERROR_SUCCESS &&
           SetString(key.h, kMonitor, d.monitorName) && SetString(key.h, kDriverDatatype, d.defaultDataType) &&
           SetDword(key.h, kVersion, d.version);
}

DWORD AddTestJob(const JobSetup& job) {
    SpoolerSession s;
    if (!s.state) return 0;
    // Job ids count up from 1 for each machine and are never handed out twice within one
    // SpoolerState.
    DWORD id = s.state->nextJob++;
    s.state->jobs.push_back(Job{id, job});
    return id;
}

void SetOutputFile(std::u16string_view printerName, const std::filesystem::path& hostFile) {
    SpoolerSession s;
    // operator[] makes the run record when it is missing, so this can be set before the printer
    // exists; names differing only in ASCII case share one record.
    if (s.state) s.state->runs[FoldName(printerName)].file = hostFile;
}

void SetOutputSink(std::u16string_view printerName, OutputSink sink) {
    SpoolerSession s;
    if (s.state) s.state->runs[FoldName(printerName)].sink = std::move(sink);
}

Output PrinterOutput(std::u16string_view printerName) {
    SpoolerSession s;
    if (!s.state) return {};
    auto it = s.state->runs.find(FoldName(printerName));
    // Returns a copy of the recorded output, or an empty Output for a printer with no run record.
    return it == s.state->runs.end() ? Output{} : it->second.output;
}

void ClearPrinterOutput(std::u16string_view printerName) {
    SpoolerSession s;
    if (s.state) s.state->runs[FoldName(printerName)].output = Output{};
}

void FailWritePrinterCall(std::u16string_view printerName, DWORD callNumber, DWORD error) {
    SpoolerSession s;
    // The fault is kept by call number, and a later setting for the same call replaces the earlier
    // one.
    if (s.state) s.state->runs[FoldName(printerName)].faults[callNumber] = WriteFault{true, error, 0};
}

void AcceptPartOfWritePrinterCall(std::u16string_view printerName, DWORD callNumber, DWORD acceptBytes) {
    SpoolerSession s;
    // Same slot as FailWritePrinterCall, but marked not to fail and to accept only `acceptBytes`.
    if (s.state) s.state->runs[FoldName(printerName)].faults[callNumber] = WriteFault{false, 0, acceptBytes};
}

void FailPrinterDataRead(std::u16string_view printerName, std::u16string_view valueName, DWORD error) {
    SpoolerSession s;
    // The key is the folded "printer\value" path built by Join.
    if (s.state) s.state->readFaults[FoldName(Join(printerName, valueName))] = error;
}

void FailPrinterDataWrite(std::u16string_view printerName, std::u16string_view valueName, DWORD error) {
    SpoolerSession s;
    if (s.state) s.state->writeFaults[FoldName(Join(printerName, valueName))] = error;
}

void DenyPrinterAdministration(bool deny) {
    SpoolerSession s;
    if (s.state) s.state->denyAdministration = deny;
}

void ResetFaults() {
    SpoolerSession s;
    if (!s.state) return;
    s.state->readFaults.clear();
    s.state->writeFaults.clear();
    s.state->denyAdministration = false;
    // Output, faults and call counts are cleared, but each run's output file and sink stay set, as
    // do the open handles and the jobs.
    for (auto& [name, run] : s.state->runs) {
        run.faults.clear();
        run.output = Output{};
        run.calls = 0;
    }
}

ACCESS_MASK PrinterHandleAccess(HANDLE printer) {
    SpoolerSession s;
    PrinterHandle* h = s.Find(printer);
    // Gives 0 for an unknown handle or when there is no machine.
    return h ? h->access : 0;
}

std::size_t OpenPrinterHandleCount() {
    SpoolerSession s;
    return s.state ? s.state->handles.size() : 0;
}

namespace {

constexpr const char16_t* kPortDescription = u"Description";

// The names of the sub-keys of a key below HKLM.
std::vector<std::u16string> SubKeys(const std::u16string& path) {
    std::vector<std::u16string> names;
    Key key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key.h) != ERROR_SUCCESS) return names;
    WCHAR buf[256];
    for (DWORD i = 0;; ++i) {
        DWORD cch = 256;
        if (RegEnumKeyExW(key.h, i, buf, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        // Builds the string from the length the enumeration reports. A name that does not fit the
        // 256-character buffer ends the listing there.
        names.emplace_back(buf, cch);
    }
    return names;
}

template <class T, class Name>
void SortByFoldedName(std::vector<T>& items, Name name) {
    // A stable sort keeps enumeration order among names that fold alike. The folded copies are
    // rebuilt on every comparison.
    std::stable_sort(items.begin(), items.end(),
                     [&](const T& a, const T& b) { return FoldName(name(a)) < FoldName(name(b)); });
}

// The UI registry is process-wide, not per machine, and g_uiMutex guards every access to it.
std::mutex g_uiMutex;
std::map<std::string, PortMonitorUi>& Uis() {
    // A function-local static, so the map is built on first use.
    static std::map<std::string, PortMonitorUi> uis;
    return uis;
}

}  // namespace

DWORD StoreMonitor(const MonitorSetup& m, DWORD existsError) {
    // Bad input here answers ERROR_INVALID_PARAMETER rather than a printer error.
    if (!sim::SimSystem::Current() || m.name.empty() || m.name.find(u'\\') != std::u16string::npos)
        return ERROR_INVALID_PARAMETER;
    Key key;
    if (DWORD err = CreateMachineKey(Join(kMonitorsKey, m.name), existsError, key)) return err;
    // The monitor's DLL name is kept in its Driver value.
    return SetString(key.h, kMonitorDriver, m.dll) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

DWORD StorePort(const PortSetup& p, DWORD existsError) {
    if (!sim::SimSystem::Current() || p.name.empty() || p.name.find(u'\\') != std::u16string::npos ||
        p.monitor.empty() || p.monitor.find(u'\\') != std::u16string::npos)
        return ERROR_INVALID_PARAMETER;
    // A port's name is one across the machine: a new one is refused when
    // any monitor's Ports key holds it (Monitors\<monitor>\Ports\<port>:
    // the monitor's key is two levels up).
    constexpr size_t kAnyMonitor = 2;
    Key key;
    // The key path is Monitors\<monitor>\Ports\<port>.
    if (DWORD err = CreateMachineKey(Join(Join(Join(kMonitorsKey, p.monitor), kPortsSubkey), p.name), existsError, key,
                                     nullptr, kAnyMonitor))
        return err;
    return SetString(key.h, kPortDescription, p.description) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

bool AddTestMonitor(const MonitorSetup& m) { return StoreMonitor(m, ERROR_SUCCESS) == ERROR_SUCCESS; }

bool AddTestPort(const PortSetup& p) { return StorePort(p, ERROR_SUCCESS) == ERROR_SUCCESS; }

DWORD AddMonitorPort(const PortSetup& p) {
    // The ports of the machine as this run sees it, the local ones among
    // them; the store decides again against every monitor's ports as saved.
    for (const auto& port : ListPorts())
        if (FoldName(port.name) == FoldName(p.name)) return ERROR_ALREADY_EXISTS;
    // Its monitor is decided again as the port is saved: a port is never
    // stored under a monitor another run deleted meanwhile.
    sim::RegistryBatch batch;
    // Checked inside the batch, so the save checks the monitor again against the registry as
    // saved.
    DWORD err = RequireMonitor(p.monitor);
    if (err == ERROR_SUCCESS) err = StorePort(p, ERROR_ALREADY_EXISTS);
    // The hold comes after the store and before the save, letting a test interleave another run at
    // that point.
    if (err == ERROR_SUCCESS) HoldBeforeStore("port");
    // The batch is saved only when every step succeeded; otherwise it is abandoned and the step's
    // error is answered.
    return FinishBatch(batch, err);
}

std::vector<PrinterSetup> ListPrinters() {
    std::vector<PrinterSetup> printers;
    for (const auto& name : SubKeys(kPrintersKey))
        if (auto p = ReadPrinter(name)) printers.push_back(std::move(*p));
    SortByFoldedName(printers, [](const PrinterSetup& p) { return p.name; });
    return printers;
}

std::vector<DriverSetup> ListDrivers() {
    std::vector<DriverSetup> drivers;
    for (const auto& name : SubKeys(DriversKey()))
        if (auto d = ReadDriver(name)) drivers.push_back(std::move(*d));
    SortByFoldedName(drivers, [](const DriverSetup& d) { return d.name; });
    return drivers;
}

std::vector<MonitorSetup> ListMonitors() {
    // The local port monitor is always listed, with localspl.dll, even when no key for it is
    // stored.
    std::vector<MonitorSetup> monitors{{kLocalPortMonitor, u"localspl.dll"}};
    for (const auto& name : SubKeys(kMonitorsKey)) {
        // A stored key of that name, in any case, is skipped so the monitor is not listed twice.
        if (FoldName(name) == FoldName(kLocalPortMonitor)) continue;
        Key key;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Join(kMonitorsKey, name).c_str(), 0, KEY_READ, &key.h) != ERROR_SUCCESS)
            continue;
        monitors.push_back({name, GetString(key.h, kMonitorDriver)});
    }
    SortByFoldedName(monitors, [](const MonitorSetup& m) { return m.name; });
    return monitors;
}

std::vector<PortSetup> ListPorts() {
    // English machines get "Local Port"; every other UI language gets the other fixed description.
    const bool english = sim::CurrentMachineInfo().uiLanguage == sim::kLanguageEnglish;
    const std::u16string local = english ? u"Local Port" : u"ローカル ポート";
    std::vector<PortSetup> ports;
    // The fixed local ports are listed for every machine; the sort below interleaves them with the
    // monitors' ports.
    for (const char16_t* name : kLocalPorts)
        ports.push_back({name, kLocalPortMonitor, local});
    for (const auto& monitor : ListMonitors()) {
        // An exact comparison is enough here, because ListMonitors keeps only its built-in entry
        // under this name.
        if (monitor.name == kLocalPortMonitor) continue;
        std::u16string portsKey = Join(Join(kMonitorsKey, monitor.name), kPortsSubkey);
        for (const auto& name : SubKeys(portsKey)) {
            Key key;
            std::u16string description;
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Join(portsKey, name).c_str(), 0, KEY_READ, &key.h) == ERROR_SUCCESS)
                description = GetString(key.h, kPortDescription);
            ports.push_back({name, monitor.name, description});
        }
    }
    SortByFoldedName(ports, [](const PortSetup& p) { return p.name; });
    return ports;
}

void RegisterPortMonitorUi(const std::string& marker, PortMonitorUi ui) {
    std::lock_guard<std::mutex> lock(g_uiMutex);
    // Registering a marker again replaces its earlier UI.
    Uis()[marker] = std::move(ui);
}

std::string PortMonitorKind(const std::u16string& dll) {
    sim::SimSystem* sys = sim::SimSystem::Current();
    if (!sys || dll.empty() || dll.find_first_of(u"\\/:") != std::u16string::npos) return {};
    // A file that is missing on the host leaves the stream failed, so the loop reads nothing and
    // the answer is empty.
    std::ifstream in(sys->HostPath(std::u16string_view(Join(u"C:\\Windows\\System32", dll))), std::ios::binary);
    std::string line;
    std::lock_guard<std::mutex> lock(g_uiMutex);
    while (std::getline(in, line)) {
        // Strips a trailing carriage return so CRLF files match their markers.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The first line equal to a registered marker wins. The mutex stays held while the file is
        // read.
        if (Uis().count(line)) return line;
    }
    return {};
}

PortMonitorUi FindPortMonitorUi(const std::string& marker) {
    std::lock_guard<std::mutex> lock(g_uiMutex);
    auto it = Uis().find(marker);
    // Returns a copy, or a default PortMonitorUi for an unregistered marker.
    return it == Uis().end() ? PortMonitorUi{} : it->second;
}

}  // namespace qx::spooler
