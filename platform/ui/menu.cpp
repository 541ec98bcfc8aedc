// Menu bars from menu resources: a dialog whose template names a menu gets a
// copy of it; each item list (the bar, a popup) is known by its HMENU.
#include "platform/core/error.h"
#include "platform/ui/uistate.h"

using namespace qx::ui::detail;
using qx::ui::MenuItemTemplate;

namespace {

using ItemList = std::vector<MenuItemTemplate>;

// Serves menu queries for windows whose menu bar was copied from a registered menu resource. An
// HMENU is the address of an item vector inside some live window's bar, either the bar's top-level
// list or a popup nested in it. ListOf accepts a handle only after Holds finds that exact address
// by walking each bar's tree, so other values answer null. Items are then found by command id
// anywhere below a list or by position within it, and every query and state change goes through
// this lookup under the lock.
bool Holds(ItemList& list, const void* handle) {
    if (&list == handle) return true;
    for (auto& item : list)
        if (Holds(item.popup, handle)) return true;
    return false;
}

// The item list an HMENU names, among the menu bars of live windows; the
// caller holds the lock.
ItemList* ListOf(HMENU menu) {
    if (!menu) return nullptr;
    for (auto& [h, w] : UiState().windows)
        if (w->menuBar && !w->destroyed && Holds(w->menuBar->items, menu)) return reinterpret_cast<ItemList*>(menu);
    return nullptr;
}

// A command anywhere in a list or its popups.
MenuItemTemplate* FindCommand(ItemList& list, UINT id) {
    for (auto& item : list) {
        // Only leaf items match an id; for a popup entry, its children are searched instead.
        if (item.popup.empty() && item.id == id) return &item;
        if (auto* found = FindCommand(item.popup, id)) return found;
    }
    return nullptr;
}

MenuItemTemplate* FindItem(ItemList& list, UINT item, UINT flags) {
    // Without MF_BYPOSITION the number is a command id searched through all nested popups; with
    // it, the number is an index into this list only.
    if (!(flags & MF_BYPOSITION)) return FindCommand(list, item);
    return item < list.size() ? &list[item] : nullptr;
}

}  // namespace

namespace qx::ui::detail {

bool AttachMenu(HWND window, HINSTANCE module, int id) {
    auto w = Get(window);
    auto lock = Locked();
    // Menus are registered under the module handle and the resource id together.
    auto it = UiState().menus.find({reinterpret_cast<uintptr_t>(module), id});
    if (!w || it == UiState().menus.end()) return false;
    // Each window gets its own copy of the template, so state changes on one window's menu leave
    // the registered resource and other windows alone.
    w->menuBar = std::make_shared<qx::ui::MenuTemplate>(it->second);
    return true;
}

bool MenuItemState(HMENU menu, UINT item, UINT flags, UINT* state) {
    auto lock = Locked();
    ItemList* list = ListOf(menu);
    MenuItemTemplate* found = list ? FindItem(*list, item, flags) : nullptr;
    if (!found) return false;
    *state = found->state;
    return true;
}

bool SetMenuItemState(HMENU menu, UINT item, UINT flags, UINT state, UINT* old) {
    auto lock = Locked();
    ItemList* list = ListOf(menu);
    MenuItemTemplate* found = list ? FindItem(*list, item, flags) : nullptr;
    if (!found) return false;
    *old = found->state;
    // Only the grayed and disabled bits are stored and any other flags are dropped, while old
    // receives the whole previous state.
    found->state = state & (MF_GRAYED | MF_DISABLED);
    return true;
}

}  // namespace qx::ui::detail

HMENU GetMenu(HWND hWnd) {
    auto w = Get(hWnd);
    auto lock = Locked();
    // The handle is the address of the bar's item vector.
    return w && w->menuBar ? reinterpret_cast<HMENU>(&w->menuBar->items) : nullptr;
}

HMENU GetSubMenu(HMENU hMenu, int nPos) {
    auto lock = Locked();
    ItemList* list = ListOf(hMenu);
    if (!list || nPos < 0 || static_cast<size_t>(nPos) >= list->size()) return nullptr;
    ItemList& popup = (*list)[static_cast<size_t>(nPos)].popup;
    // Position nPos must hold a popup; a command item answers null.
    return popup.empty() ? nullptr : reinterpret_cast<HMENU>(&popup);
}

int GetMenuItemCount(HMENU hMenu) {
    auto lock = Locked();
    ItemList* list = ListOf(hMenu);
    if (!list) {
        SetLastError(1401);  // ERROR_INVALID_MENU_HANDLE
        return -1;
    }
    return static_cast<int>(list->size());
}

UINT GetMenuItemID(HMENU hMenu, int nPos) {
    auto lock = Locked();
    ItemList* list = ListOf(hMenu);
    if (!list || nPos < 0 || static_cast<size_t>(nPos) >= list->size()) return static_cast<UINT>(-1);
    const MenuItemTemplate& item = (*list)[static_cast<size_t>(nPos)];
    // A popup entry has no command id and answers -1 as a UINT.
    return item.popup.empty() ? item.id : static_cast<UINT>(-1);
}

int GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags) {
    std::u16string text;
    {
        auto lock = Locked();
        ItemList* list = ListOf(hMenu);
        MenuItemTemplate* found = list ? FindItem(*list, uIDItem, flags) : nullptr;
        if (!found) return 0;
        // The text is copied under the lock so that CopyOut runs without it.
        text = found->text;
    }
    // A null buffer or a size of zero or less asks only for the length in characters.
    if (!lpString || cchMax <= 0) return static_cast<int>(text.size());
    return CopyOut(text, lpString, cchMax);
}
