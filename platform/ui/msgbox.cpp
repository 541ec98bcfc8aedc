// Message boxes and file dialogs: recorded, answered by a script, and a
// failure when nothing answers. The owner is disabled while one is up.
#include <algorithm>
#include <cstring>

#include "platform/ui/commdlg.h"
#include "platform/ui/uistate.h"

using namespace qx::ui::detail;

namespace {

// Accepts an answer only if it names a button of the given button set, so IDYES to MB_OKCANCEL is
// refused; a set not listed here accepts no answer, and MessageBoxW then returns 0.
bool ValidAnswer(UINT buttons, int answer) {
    switch (buttons) {
        case MB_OK: return answer == IDOK;
        case MB_OKCANCEL: return answer == IDOK || answer == IDCANCEL;
        case MB_ABORTRETRYIGNORE: return answer == IDABORT || answer == IDRETRY || answer == IDIGNORE;
        case MB_YESNOCANCEL: return answer == IDYES || answer == IDNO || answer == IDCANCEL;
        case MB_YESNO: return answer == IDYES || answer == IDNO;
        case MB_RETRYCANCEL: return answer == IDRETRY || answer == IDCANCEL;
        case MB_CANCELTRYCONTINUE: return answer == IDCANCEL || answer == IDTRYAGAIN || answer == IDCONTINUE;
        default: return false;
    }
}

// Disables the owner's top-level window for the scope, as a modal box does.
class OwnerDisabled {
public:
    // Only a window that is still enabled is disabled and remembered, so an owner that was already
    // disabled stays disabled when this scope ends.
    explicit OwnerDisabled(HWND owner) : top_(owner ? TopLevelOf(owner) : nullptr) {
        if (top_ && IsWindowEnabled(top_)) {
            EnableWindow(top_, FALSE);
            disabled_ = true;
        }
    }
    ~OwnerDisabled() {
        // IsWindow skips re-enabling a top-level window that was destroyed while the box was up.
        if (disabled_ && IsWindow(top_)) EnableWindow(top_, TRUE);
    }

private:
    HWND top_;
    bool disabled_ = false;
};

// Per-thread error that CommDlgExtendedError returns; each dialog entry point sets it to 0 first,
// so it only describes the calling thread's latest dialog.
thread_local DWORD t_commDlgError = 0;

// Double-null-terminated pairs to one text with '|' between the parts.
std::u16string FilterText(LPCWSTR f) {
    // Example: "Text\0*.txt\0\0" becomes "Text|*.txt"; a null filter gives an empty text.
    std::u16string out;
    if (!f) return out;
    while (*f) {
        std::u16string part(f);
        if (!out.empty()) out.push_back(u'|');
        out += part;
        // Steps past the part and its terminator; the loop stops on the empty part that the second
        // terminator makes.
        f += part.size() + 1;
    }
    return out;
}

// Logs the record first, then takes the oldest queued answer, or the handler if the queue is
// empty, so queued answers always come before the handler. A queued nullopt still counts as an
// answer and means cancel.
std::optional<std::u16string> AskFile(qx::ui::FileDialogRecord rec) {
    std::optional<std::u16string> answer;
    bool answered = false;
    qx::ui::FileDialogHandler handler;
    {
        // The lock is held only to read and change the shared state; the handler runs after it is
        // released, so a handler that calls functions taking this lock does not run under it.
        auto lock = Locked();
        UiState().fileLog.push_back(rec);
        if (!UiState().fileAnswers.empty()) {
            answer = UiState().fileAnswers.front();
            UiState().fileAnswers.pop_front();
            answered = true;
        } else {
            handler = UiState().fileHandler;
        }
    }
    // The owner stays disabled while the handler runs, and is enabled again when this function
    // returns.
    OwnerDisabled disabled(rec.owner);
    if (!answered) {
        if (handler) return handler(rec);
        // With no queued answer and no handler, the dialog is a failure and returns as a cancel
        // with the error left at 0.
        Fail(std::string("unexpected ") + (rec.save ? "save" : "open") + " file dialog \"" + Utf8(rec.title) + "\"");
        return std::nullopt;
    }
    return answer;
}

// Several chosen files in the name buffer's list form: the folder, then each
// name, each followed by a terminator, and one more terminator at the end. A
// buffer too small for the list gets the characters it needs in its first
// character (FNERR_BUFFERTOOSMALL).
BOOL MultiSelectAnswer(const std::u16string& answer, LPOPENFILENAMEW ofn) {
    std::u16string folder, list;
    size_t count = 0;
    // Uses at <= size so that the last path, which has no terminator after it, is also read.
    // Example: "C:\a\x.txt\0C:\a\y.txt" gives folder "C:\a" and list "C:\a\0x.txt\0y.txt\0\0", 18
    // characters.
    for (size_t at = 0; at <= answer.size();) {
        size_t end = std::min(answer.find(u'\0', at), answer.size());
        std::u16string path = answer.substr(at, end - at);
        size_t slash = path.find_last_of(u'\\');
        std::u16string dir = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
        if (count++ == 0) {
            folder = dir;
            // A drive's root keeps its backslash ("C:\").
            list = folder.size() == 2 && folder[1] == u':' ? folder + u"\\" : folder;
            list.push_back(0);
        } else if (dir != folder) {
            Fail("the files chosen together must lie in one folder");
            return FALSE;
        }
        list += path.substr(slash == std::u16string::npos ? 0 : slash + 1);
        list.push_back(0);
        at = end + 1;
    }
    list.push_back(0);
    // A several-file answer to a dialog without OFN_ALLOWMULTISELECT is a failure even when all
    // its paths share one folder.
    if (!(ofn->Flags & OFN_ALLOWMULTISELECT)) {
        Fail("several files were chosen in a dialog that takes one");
        return FALSE;
    }
    if (!ofn->lpstrFile || list.size() > ofn->nMaxFile) {
        t_commDlgError = FNERR_BUFFERTOOSMALL;
        // The needed count is clipped to 0xFFFF so it fits one WCHAR; with the example list (18)
        // and nMaxFile 10, lpstrFile[0] becomes 18.
        if (ofn->lpstrFile && ofn->nMaxFile >= 1) ofn->lpstrFile[0] = static_cast<WCHAR>(std::min<size_t>(list.size(), 0xFFFF));
        return FALSE;
    }
    std::copy(list.begin(), list.end(), ofn->lpstrFile);
    // Points past the folder and its terminator to the first name, 4 + 1 = 5 in the example. The 0
    // just before this offset is how FileDialogA tells the list form from one path.
    ofn->nFileOffset = static_cast<WORD>(std::u16string(list.c_str()).size() + 1);
    ofn->nFileExtension = 0;
    return TRUE;
}

BOOL FileDialogW(LPOPENFILENAMEW ofn, bool save) {
    t_commDlgError = 0;
    // A missing structure, or one shorter than this limit, is refused with CDERR_STRUCTSIZE before
    // anything is recorded or asked.
    if (!ofn || ofn->lStructSize < sizeof(OPENFILENAMEW) - 12) {
        t_commDlgError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    qx::ui::FileDialogRecord rec;
    rec.save = save;
    rec.owner = ofn->hwndOwner;
    rec.title = FromWide(ofn->lpstrTitle);
    rec.filter = FilterText(ofn->lpstrFilter);
    rec.initialDir = FromWide(ofn->lpstrInitialDir);
    rec.fileName = ofn->lpstrFile ? FromWide(ofn->lpstrFile) : std::u16string();
    rec.defaultExt = FromWide(ofn->lpstrDefExt);
    rec.flags = ofn->Flags;
    std::optional<std::u16string> path = AskFile(rec);
    // nullopt is a cancel: FALSE with the error still 0.
    if (!path) return FALSE;
    // An embedded '\0' marks an answer of several paths.
    if (path->find(u'\0') != std::u16string::npos) return MultiSelectAnswer(*path, ofn);
    std::u16string p = *path;
    // A single path accepts both separators, while the list form splits folders only at
    // backslashes.
    size_t slash = p.find_last_of(u"\\/");
    size_t nameAt = slash == std::u16string::npos ? 0 : slash + 1;
    size_t dot = p.find_last_of(u'.');
    // The default extension is added only when the name part has no dot: "C:\d.x\report" with
    // "txt" becomes "C:\d.x\report.txt", because the dot in "d.x" lies before nameAt.
    if ((dot == std::u16string::npos || dot < nameAt) && !rec.defaultExt.empty()) {
        p += u"." + rec.defaultExt;
        dot = p.find_last_of(u'.');
    }
    // The +1 makes room for the terminator.
    if (!ofn->lpstrFile || p.size() + 1 > ofn->nMaxFile) {
        t_commDlgError = FNERR_BUFFERTOOSMALL;
        if (ofn->lpstrFile && ofn->nMaxFile >= 1) ofn->lpstrFile[0] = static_cast<WCHAR>(p.size() + 1);
        return FALSE;
    }
    CopyOut(p, ofn->lpstrFile, static_cast<int>(ofn->nMaxFile));
    // For "C:\d\r.txt", nameAt is 5 and the dot is at 6, so nFileOffset is 5 and nFileExtension is
    // 7; a name without an extension gets 0.
    ofn->nFileOffset = static_cast<WORD>(nameAt);
    ofn->nFileExtension = static_cast<WORD>(dot == std::u16string::npos || dot < nameAt ? 0 : dot + 1);
    // The title buffer gets only the name part, cut to nMaxFileTitle by CopyOut.
    if (ofn->lpstrFileTitle) CopyOut(p.substr(nameAt), ofn->lpstrFileTitle, static_cast<int>(ofn->nMaxFileTitle));
    return TRUE;
}

// The list form of several files (see MultiSelectAnswer) in code page 932;
// a buffer too small gets the bytes it needs in its first two bytes.
BOOL MultiSelectAnswerA(const OPENFILENAMEW& w, LPOPENFILENAMEA ofn) {
    std::string list;
    // Reads the W list one part at a time (folder, then names) until it reaches the empty part
    // made by the final terminator.
    for (const WCHAR* p = w.lpstrFile; *p;) {
        std::u16string part(p);
        list += ToAnsi(part);
        list.push_back(0);
        p += part.size() + 1;
    }
    list.push_back(0);
    if (!ofn->lpstrFile || list.size() > ofn->nMaxFile) {
        t_commDlgError = FNERR_BUFFERTOOSMALL;
        // Needs at least two bytes; the count is stored low byte first, so 300 gives 0x2C then
        // 0x01.
        if (ofn->lpstrFile && ofn->nMaxFile >= 2) {
            WORD need = static_cast<WORD>(std::min<size_t>(list.size(), 0xFFFF));
            ofn->lpstrFile[0] = static_cast<char>(need & 0xFF);
            ofn->lpstrFile[1] = static_cast<char>(need >> 8);
        }
        return FALSE;
    }
    std::copy(list.begin(), list.end(), ofn->lpstrFile);
    // strlen of the converted folder, so the offset counts bytes of converted text, not
    // characters.
    ofn->nFileOffset = static_cast<WORD>(std::strlen(list.c_str()) + 1);
    ofn->nFileExtension = 0;
    return TRUE;
}

BOOL FileDialogA(LPOPENFILENAMEA ofn, bool save) {
    t_commDlgError = 0;
    // Only a null structure is refused here; the W call gets a full-size structure built below.
    if (!ofn) {
        t_commDlgError = CDERR_INITIALIZATION;
        return FALSE;
    }
    // The A form goes through the W form with converted texts.
    std::u16string filter;
    if (ofn->lpstrFilter) {
        // Rebuilds the filter in the double-null W form that FileDialogW reads.
        for (const char* f = ofn->lpstrFilter; *f;) {
            std::string part(f);
            filter += FromAnsi(part.c_str());
            filter.push_back(0);
            f += part.size() + 1;
        }
        filter.push_back(0);
    }
    std::u16string title = FromAnsi(ofn->lpstrTitle), dir = FromAnsi(ofn->lpstrInitialDir),
                   ext = FromAnsi(ofn->lpstrDefExt);
    std::u16string file = ofn->lpstrFile ? FromAnsi(ofn->lpstrFile) : std::u16string();
    std::u16string fileBuf = file;
    // The W buffer holds at least 32768 characters, twice the caller's nMaxFile and the initial
    // name plus terminator; the caller's real limit is checked after conversion.
    fileBuf.resize(std::max<size_t>({file.size() + 1, 32768, size_t(ofn->nMaxFile) * 2}), u'\0');
    OPENFILENAMEW w{};
    w.lStructSize = sizeof w;
    w.hwndOwner = ofn->hwndOwner;
    // Texts that are null stay null rather than becoming empty, so FileDialogW sees the same
    // absences as the caller's structure.
    w.lpstrFilter = ofn->lpstrFilter ? filter.c_str() : nullptr;
    w.nFilterIndex = ofn->nFilterIndex;
    w.lpstrFile = fileBuf.data();
    w.nMaxFile = static_cast<DWORD>(fileBuf.size());
    w.lpstrInitialDir = ofn->lpstrInitialDir ? dir.c_str() : nullptr;
    w.lpstrTitle = ofn->lpstrTitle ? title.c_str() : nullptr;
    w.Flags = ofn->Flags;
    w.lpstrDefExt = ofn->lpstrDefExt ? ext.c_str() : nullptr;
    if (!FileDialogW(&w, save)) return FALSE;
    // Only the list form has a 0 just before nFileOffset; a single path's offset follows a
    // separator, and an offset of 0 is skipped.
    if (w.nFileOffset > 0 && w.lpstrFile[w.nFileOffset - 1] == 0) return MultiSelectAnswerA(w, ofn);
    std::u16string chosen(w.lpstrFile);
    std::string a = ToAnsi(chosen);
    // Unlike the W and list paths, this path writes no needed size into the buffer.
    if (!ofn->lpstrFile || a.size() + 1 > ofn->nMaxFile) {
        t_commDlgError = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    std::copy(a.begin(), a.end(), ofn->lpstrFile);
    ofn->lpstrFile[a.size()] = 0;
    // Offsets are found again in the converted bytes, because byte positions can differ from the
    // UTF-16 ones.
    size_t slash = a.find_last_of("\\/");
    size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = a.find_last_of('.');
    ofn->nFileOffset = static_cast<WORD>(nameAt);
    ofn->nFileExtension = static_cast<WORD>(dot == std::string::npos || dot < nameAt ? 0 : dot + 1);
    if (ofn->lpstrFileTitle) CopyOutA(a.substr(nameAt), ofn->lpstrFileTitle, static_cast<int>(ofn->nMaxFileTitle));
    return TRUE;
}

}  // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    qx::ui::MessageBoxRecord rec;
    rec.owner = owner;
    rec.text = FromWide(text);
    // A null caption is recorded and shown as "Error".
    rec.caption = caption ? FromWide(caption) : std::u16string(u"Error");
    rec.type = type;
    int answer = 0;
    bool answered = false;
    qx::ui::MessageBoxHandler handler;
    {
        auto lock = Locked();
        if (!UiState().msgBoxAnswers.empty()) {
            answer = UiState().msgBoxAnswers.front();
            UiState().msgBoxAnswers.pop_front();
            answered = true;
        } else {
            handler = UiState().msgBoxHandler;
        }
    }
    {
        // The scope ends before Fail and logging, so the owner is enabled again by then.
        OwnerDisabled disabled(owner);
        if (!answered && handler) {
            answer = handler(rec);
            answered = true;
        }
    }
    std::string what = "message box \"" + Utf8(rec.caption) + "\": \"" + Utf8(rec.text) + "\"";
    // A box with no answer, or with an answer that is not one of its buttons, is reported and
    // returns 0, which is no button's ID.
    if (!answered) {
        Fail("unexpected " + what);
        answer = 0;
    } else if (!ValidAnswer(rec.Buttons(), answer)) {
        Fail("answer " + std::to_string(answer) + " is not a button of " + what);
        answer = 0;
    }
    rec.answer = answer;
    // The box is logged even when it failed.
    auto lock = Locked();
    UiState().msgBoxLog.push_back(rec);
    return answer;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    std::u16string t = FromAnsi(text), c = FromAnsi(caption);
    // A null caption is passed on as null, so MessageBoxW's default caption applies.
    return MessageBoxW(owner, t.c_str(), caption ? c.c_str() : nullptr, type);
}

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return FileDialogW(ofn, false); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return FileDialogW(ofn, true); }
BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return FileDialogA(ofn, false); }
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return FileDialogA(ofn, true); }
DWORD CommDlgExtendedError() { return t_commDlgError; }

namespace qx::ui {

// Answers are used in the order they were pushed, one per box, before any handler is asked.
void PushMessageBoxAnswer(int answer) {
    auto lock = Locked();
    UiState().msgBoxAnswers.push_back(answer);
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
    auto lock = Locked();
    UiState().msgBoxHandler = std::move(handler);
}

// Returns a copy taken under the lock, so later boxes do not change it.
std::vector<MessageBoxRecord> MessageBoxLog() {
    auto lock = Locked();
    return UiState().msgBoxLog;
}

void ClearMessageBoxLog() {
    auto lock = Locked();
    UiState().msgBoxLog.clear();
}

void SetFileDialogHandler(FileDialogHandler handler) {
    auto lock = Locked();
    UiState().fileHandler = std::move(handler);
}

// A nullopt answer makes the next dialog return as a cancel.
void PushFileDialogAnswer(std::optional<std::u16string> path) {
    auto lock = Locked();
    UiState().fileAnswers.push_back(std::move(path));
}

std::vector<FileDialogRecord> FileDialogLog() {
    auto lock = Locked();
    return UiState().fileLog;
}

}  // namespace qx::ui
