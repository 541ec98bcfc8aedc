// Dialog templates and string tables registered per module, and LoadString.
#include "platform/core/error.h"
#include "platform/ui/uistate.h"

using namespace qx::ui::detail;

namespace qx::ui {

// Replaces any template with the same module and id. The key pairs the module's address with the
// id.
void RegisterDialogTemplate(HINSTANCE module, DialogTemplate dialog) {
    auto lock = Locked();
    int id = dialog.id;
    UiState().dialogs[{reinterpret_cast<uintptr_t>(module), id}] = std::move(dialog);
}

// Runs the module's dialog maker first. The pointer stays valid until that entry is replaced or
// erased, for example by SetResourceMaker.
const DialogTemplate* FindDialogTemplate(HINSTANCE module, int id) {
    MakeResources(module, ResourceKind::Dialogs);
    auto lock = Locked();
    auto it = UiState().dialogs.find({reinterpret_cast<uintptr_t>(module), id});
    return it == UiState().dialogs.end() ? nullptr : &it->second;
}

void RegisterMenuTemplate(HINSTANCE module, MenuTemplate menu) {
    auto lock = Locked();
    int id = menu.id;
    UiState().menus[{reinterpret_cast<uintptr_t>(module), id}] = std::move(menu);
}

void RegisterStrings(HINSTANCE module, const std::vector<std::pair<UINT, std::u16string>>& strings) {
    auto lock = Locked();
    for (const auto& [id, text] : strings) UiState().strings[{reinterpret_cast<uintptr_t>(module), id}] = text;
}

void RegisterString(HINSTANCE module, UINT id, std::u16string text) {
    auto lock = Locked();
    UiState().strings[{reinterpret_cast<uintptr_t>(module), id}] = std::move(text);
}

// Setting or clearing a maker drops every dialog, menu, string and bitmap registered for the
// module. The new maker starts with all made flags false.
void SetResourceMaker(HINSTANCE module, ResourceMaker make) {
    const auto key = reinterpret_cast<uintptr_t>(module);
    {
        auto lock = Locked();
        auto ofModule = [key](const auto& entry) { return entry.first.first == key; };
        std::erase_if(UiState().dialogs, ofModule);
        std::erase_if(UiState().menus, ofModule);
        std::erase_if(UiState().strings, ofModule);
        if (make) UiState().makers[key] = State::Maker{make, {}};
        else UiState().makers.erase(key);
    }
    DropBitmaps(module);
}

}  // namespace qx::ui

namespace qx::ui::detail {

void MakeResources(HINSTANCE module, ResourceKind kind) {
    // Made under the window system's lock, so a lookup on another thread
    // waits for the whole kind; registering takes the lock again.
    auto lock = Locked();
    auto it = UiState().makers.find(reinterpret_cast<uintptr_t>(module));
    if (it == UiState().makers.end()) return;
    // made is set before make runs, so a lookup from inside the maker returns here instead of
    // recursing.
    bool& made = it->second.made[static_cast<size_t>(kind)];
    if (made) return;
    made = true;
    const ResourceMaker make = it->second.make;
    const auto key = reinterpret_cast<uintptr_t>(module);
    // KeepModuleEntries puts back entries registered before the maker ran, so explicit
    // registrations win over made ones. mu is recursive, so it may lock again while this lock is
    // held.
    auto run = [&] { make(module, kind); };
    switch (kind) {
    case ResourceKind::Dialogs: KeepModuleEntries(UiState().dialogs, UiState().mu, key, run); break;
    case ResourceKind::Strings: KeepModuleEntries(UiState().strings, UiState().mu, key, run); break;
    case ResourceKind::Bitmaps: KeepBitmaps(module, run); break;
    }
}

}  // namespace qx::ui::detail

namespace {

// The caller holds the lock. The pointer refers into the map.
const std::u16string* FindString(HINSTANCE inst, UINT id) {
    auto it = UiState().strings.find({reinterpret_cast<uintptr_t>(inst), id});
    return it == UiState().strings.end() ? nullptr : &it->second;
}

}  // namespace

int LoadStringW(HINSTANCE inst, UINT id, LPWSTR buffer, int cch) {
    MakeResources(inst, qx::ui::ResourceKind::Strings);
    auto lock = Locked();
    const std::u16string* s = FindString(inst, id);
    if (!buffer) return 0;
    if (cch == 0) {
        // The read-only text itself (not terminated), as Windows answers.
        *reinterpret_cast<LPCWSTR*>(buffer) = s ? s->c_str() : nullptr;
        return s ? static_cast<int>(s->size()) : 0;
    }
    // An unknown id empties the buffer and sets the error.
    if (!s) {
        if (cch > 0) buffer[0] = 0;
        SetLastError(1815);  // ERROR_RESOURCE_TYPE_NOT_FOUND
        return 0;
    }
    // Example: a 10-unit string with cch 4 copies 3 units plus a terminator and answers 3.
    return CopyOut(*s, buffer, cch);
}

// Unlike LoadStringW, cch 0 does not answer a pointer; a null buffer or cch of 0 or less answers
// 0. The text is copied out under the lock and converted outside it.
int LoadStringA(HINSTANCE inst, UINT id, LPSTR buffer, int cch) {
    std::u16string text;
    MakeResources(inst, qx::ui::ResourceKind::Strings);
    {
        auto lock = Locked();
        const std::u16string* s = FindString(inst, id);
        if (!buffer || cch <= 0) return 0;
        if (!s) {
            buffer[0] = 0;
            SetLastError(1815);
            return 0;
        }
        text = *s;
    }
    // CopyOutA may stop short of cch - 1 so that a double-byte character is not split.
    return CopyOutA(ToAnsi(text), buffer, cch);
}
