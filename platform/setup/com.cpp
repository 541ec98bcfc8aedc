// The component library's initialisation and the shell link object.
#include "platform/setup/com.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/sim/files.h"

const CLSID CLSID_ShellLink = {0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IUnknown = {0x00000000, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IShellLinkA = {0x000214EE, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IPersistFile = {0x0000010B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Compares all 16 bytes, so every field and every byte of Data4 must match.
bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

namespace {

// Holds the calling thread's nesting depth of initialisations; CoCreateInstance refuses while it
// is zero.
thread_local int t_initCount = 0;

// The first call on a thread moves the count from 0 to 1 and answers S_OK; each later call only
// deepens it.
HRESULT Initialize() { return t_initCount++ == 0 ? S_OK : S_FALSE; }

// One shell link: IShellLinkA, with IPersistFile beside it on the same
// reference count.
class ShellLink final : public IShellLinkA {
public:
    // IUnknown and IShellLinkA both give the same pointer, and IPersistFile gives the embedded
    // persist_ object. In every case the single shared count is raised for the caller.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_INVALIDARG;
        if (riid == IID_IUnknown || riid == IID_IShellLinkA) {
            *ppv = static_cast<IShellLinkA*>(this);
        } else if (riid == IID_IPersistFile) {
            *ppv = &persist_;
        } else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    // The last Release deletes the link and persist_ with it, so no interface pointer may be used
    // after its own Release.
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT GetPath(LPSTR pszFile, int cch, void*, DWORD) override {
        if (!pszFile || cch <= 0) return E_INVALIDARG;
        // At most cch-1 bytes are copied and a terminator is always written. A 10-byte target with
        // cch 5 yields its first 4 bytes and still answers S_OK.
        size_t n = std::min(target_.size(), static_cast<size_t>(cch - 1));
        std::memcpy(pszFile, target_.data(), n);
        pszFile[n] = 0;
        // An empty target still writes an empty string into pszFile.
        return target_.empty() ? S_FALSE : S_OK;
    }
    HRESULT SetPath(LPCSTR pszFile) override {
        if (!pszFile) return E_INVALIDARG;
        target_ = pszFile;
        // A change to the target or the show command makes IsDirty answer S_OK until a Save with
        // fRemember.
        dirty_ = true;
        return S_OK;
    }
    HRESULT GetShowCmd(int* piShowCmd) override {
        if (!piShowCmd) return E_INVALIDARG;
        *piShowCmd = showCmd_;
        return S_OK;
    }
    HRESULT SetShowCmd(int iShowCmd) override {
        showCmd_ = iShowCmd;
        dirty_ = true;
        return S_OK;
    }
    // These accept a value and drop it; none of it is kept or saved.
    HRESULT SetArguments(LPCSTR) override { return S_OK; }
    HRESULT SetWorkingDirectory(LPCSTR) override { return S_OK; }
    HRESULT SetDescription(LPCSTR) override { return S_OK; }
    HRESULT SetIconLocation(LPCSTR, int) override { return S_OK; }
    HRESULT GetIDList(void**) override { return E_NOTIMPL; }
    HRESULT SetIDList(const void*) override { return E_NOTIMPL; }

private:
    class Persist final : public IPersistFile {
    public:
        explicit Persist(ShellLink& link) : link_(link) {}
        // Persist forwards all three IUnknown calls to the owning link, so its lifetime and
        // reference count are the link's own.
        HRESULT QueryInterface(REFIID riid, void** ppv) override { return link_.QueryInterface(riid, ppv); }
        ULONG AddRef() override { return link_.AddRef(); }
        ULONG Release() override { return link_.Release(); }
        HRESULT GetClassID(CLSID* pClassID) override {
            if (!pClassID) return E_INVALIDARG;
            *pClassID = CLSID_ShellLink;
            return S_OK;
        }
        HRESULT IsDirty() override { return link_.dirty_ ? S_OK : S_FALSE; }
        HRESULT Load(LPCOLESTR, DWORD) override { return E_NOTIMPL; }
        HRESULT Save(LPCOLESTR pszFileName, BOOL fRemember) override { return link_.Save(pszFileName, fRemember); }
        HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }
        HRESULT GetCurFile(LPOLESTR*) override { return E_NOTIMPL; }

    private:
        ShellLink& link_;
    };

    HRESULT Save(LPCOLESTR name, BOOL remember) {
        if (!name || !*name) return E_INVALIDARG;
        // A target of C:\a.exe with the default show command 1 becomes
        // "Target=C:\a.exe\r\nShowCmd=1\r\n", which ReadShellLinkText parses back.
        const std::string text = "Target=" + target_ + "\r\nShowCmd=" + std::to_string(showCmd_) + "\r\n";
        // The link is replaced whole: a save that fails or is cut short
        // leaves the link that was there, or none.
        if (!qx::sim::StoreWholeFile(name, text)) return HRESULT_FROM_WIN32(GetLastError());
        // Only fRemember clears the dirty flag; the file name itself is not stored.
        if (remember) dirty_ = false;
        return S_OK;
    }

    // Starts at one for the creator, and CoCreateInstance releases that reference after handing
    // out its own.
    std::atomic<ULONG> refs_{1};
    std::string target_;
    int showCmd_ = 1;
    bool dirty_ = false;
    // Declared last, so it is built after the fields it reaches through link_.
    Persist persist_{*this};
};

}  // namespace

HRESULT CoInitialize(LPVOID) { return Initialize(); }

HRESULT CoInitializeEx(LPVOID, DWORD dwCoInit) {
    // Any other threading flag is rejected before the count changes.
    if (dwCoInit != COINIT_APARTMENTTHREADED && dwCoInit != COINIT_MULTITHREADED) return E_INVALIDARG;
    return Initialize();
}

void CoUninitialize() {
    // Calls made after the count reaches zero are ignored rather than driving it below zero.
    if (t_initCount > 0) --t_initCount;
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    if (t_initCount == 0) return CO_E_NOTINITIALIZED;
    if (!(rclsid == CLSID_ShellLink)) return REGDB_E_CLASSNOTREG;
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    auto* link = new ShellLink;
    // On success QueryInterface raises the count to two, and Release brings it back to one, held
    // through *ppv. On E_NOINTERFACE the Release deletes the object and *ppv stays null.
    HRESULT hr = link->QueryInterface(riid, ppv);
    link->Release();
    return hr;
}

namespace qx::setup {

// "Target=C:\x\r\nShowCmd=-3\r\n" gives target C:\x and show command -3. The outputs are written
// only after every check passes, and bytes after the second CRLF are ignored.
bool ReadShellLinkText(std::string_view bytes, std::string* target, int* showCmd) {
    constexpr std::string_view kTarget = "Target=", kShow = "ShowCmd=";
    size_t end = bytes.find("\r\n");
    // end is the first CRLF, so a target can never contain one. "Target=" holds no CR, so end is
    // at least its length.
    if (bytes.substr(0, kTarget.size()) != kTarget || end == std::string_view::npos) return false;
    std::string_view rest = bytes.substr(end + 2);
    size_t showEnd = rest.find("\r\n");
    if (rest.substr(0, kShow.size()) != kShow || showEnd == std::string_view::npos) return false;
    std::string_view number = rest.substr(kShow.size(), showEnd - kShow.size());
    // Nine characters at most keep n below 1,000,000,000 and so inside int; an empty number is
    // refused.
    if (number.empty() || number.size() > 9) return false;
    int n = 0;
    size_t i = number[0] == '-' ? 1 : 0;
    // A lone "-" has no digits and is refused.
    if (i == number.size()) return false;
    for (; i < number.size(); ++i) {
        if (number[i] < '0' || number[i] > '9') return false;
        n = n * 10 + (number[i] - '0');
    }
    *target = std::string(bytes.substr(kTarget.size(), end - kTarget.size()));
    *showCmd = number[0] == '-' ? -n : n;
    return true;
}

}  // namespace qx::setup
