// Firmware download: the menu commands of the main dialog, the worker with
// its handshake, and the acknowledgement-wait dialog.
#include "settool/firmware.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/core/clock.h"
#include "platform/sim/files.h"
#include "platform/ui/commctrl.h"
#include "settool/dialogs.h"
#include "settool/main_dialog.h"
#include "settool/resource.h"

// ---------------------------------------------------------------- the file dialog

CFirmwareFileDialog::CFirmwareFileDialog(CWnd* parent)
    : CFileDialog(TRUE, Ansi(u"ファームウェア"), "*.*", OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                  "All Files(*.*)|*.*||", parent, 0, TRUE),
      m_title(Ansi(u"ファームウェアファイルの選択")),
      m_names(kNameListSize, '\0') {
    std::strcpy(m_names.data(), "*.*");
    m_ofn.lpstrFile = m_names.data();
    m_ofn.nMaxFile = kNameListSize;
    m_ofn.lpstrTitle = m_title;
}

std::vector<CString> CFirmwareFileDialog::ChosenPaths() const {
    std::vector<CString> paths;
    for (POSITION pos = GetStartPosition(); pos;) paths.push_back(GetNextPathName(pos));
    return paths;
}

// ---------------------------------------------------------------- the worker

bool IsFirmwareAck(const BYTE* reply, DWORD count) {
    return (count > 0 && reply[0] == kFirmwareAck) || (count > 8 && reply[8] == kFirmwareAck);
}

namespace {

// One file's exchange ends with no message (accepted) or with the message
// that reports its failure, and whether the channel is still to be closed.
struct FileOutcome {
    UINT message = 0;
    bool close = false;
};

// Waits until more than `ms` milliseconds of the clock have passed since `start`.
void PauseSince(DWORD start, DWORD ms) {
    for (DWORD elapsed; (elapsed = GetTickCount() - start) <= ms;) Sleep(ms + 1 - elapsed);
}

// The file between the frame bytes, read whole; false when it cannot be
// opened, is too big for one send or to hold, or is not read to its end.
bool ReadFramedFile(const CString& path, const BYTE frameBytes[2], std::vector<BYTE>& frame) {
    HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    int64_t size = 0;
    bool ok = GetFileSizeEx(file, &size) && size >= 0 && size <= int64_t{0xFFFFFFFF} - 2;
    if (ok) {
        try {
            frame.assign(static_cast<size_t>(size) + 2, 0);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(size);
    ok = ok && ReadFile(file, frame.data() + 1, want, &got, nullptr) && got == want;
    CloseHandle(file);
    if (!ok) return false;
    frame.front() = frameBytes[0];
    frame.back() = frameBytes[1];
    return true;
}

class FirmwareDownload {
public:
    explicit FirmwareDownload(const ThreadParam& p)
        : p_(p), app_(*p.pApp), ch_(*app_.m_pChannel), text_(LoadStr(IDS_FIRMWARE_PROGRESS)) {}

    UINT Run() {
        app_.SetProgress(0, 0, 5, CString(), text_);
        std::vector<CString> paths;
        if (auto* dialog = dynamic_cast<CFirmwareFileDialog*>(app_.m_pFirmwareFileDialog)) paths = dialog->ChosenPaths();
        total_ = static_cast<int>(paths.size());
        for (current_ = 1; current_ <= total_; ++current_) {
            path_ = paths[static_cast<size_t>(current_ - 1)];
            FileOutcome outcome = SendFile();
            if (outcome.message) return End(outcome);
            if (current_ < total_) {
                // The printer must be made ready again before the next file.
                Position(CMorcleApp::kProgressEnd - 1);
                ::EnableWindow(p_.hWnd, TRUE);
                Sleep(100);
                ToolMessage(nullptr, LoadStr(IDS_FIRMWARE_NEXT), IDS_APP_CAPTION, MB_ICONINFORMATION);
                ::EnableWindow(p_.hWnd, FALSE);
            }
        }
        return End({});
    }

private:
    void Position(int position) { app_.SetProgress(current_, total_, position, path_, text_); }

    // The end position, the failure's message and the close it needs, then the
    // end message.
    UINT End(const FileOutcome& outcome) {
        Position(CMorcleApp::kProgressEnd);
        if (outcome.message) {
            AttemptMessage(Operation::FirmwareDownload, nullptr, outcome.message, IDS_APP_CAPTION, MB_ICONHAND);
            if (outcome.close) ch_.Close();
        }
        const WPARAM result = outcome.message ? 2 : 1;
        ::SendMessageA(p_.hWnd, WM_FIRMWARE_END, result, 0);
        return result == 1 ? 1 : 0;
    }

    FileOutcome SendFile() {
        ReplyRecord work[kMaxRecords] = {};
        Position(10);
        if (!ch_.Open()) return {IDS_OPEN_FAILED, false};
        Position(20);
        if (!ch_.Send(kDownloadRequest, sizeof kDownloadRequest)) return {IDS_SEND_FAILED, true};
        PauseSince(GetTickCount(), 1000);
        Position(30);
        DWORD count = 0;
        if (!ch_.Receive(work[0].Data, sizeof work[0].Data, kFirmwareReplyLength, &count))
            return {IDS_RECEIVE_FAILED, true};
        if (work[0].Data[1] != kDownloadGranted) return {IDS_PERMISSION_UNKNOWN, true};
        Position(40);
        std::vector<BYTE> frame;
        if (!ReadFramedFile(path_, app_.m_FirmwareFrame, frame)) return {IDS_FIRMWARE_UNREADABLE, true};
        Position(50);
        // The acknowledgement is what the printer sends once the file has
        // gone: bytes it sent before (behind its permission) are dropped. A
        // printer that does not fall quiet gets no file: whatever it sent
        // could not be told from an acknowledgement.
        if (!ch_.DiscardPending()) return {IDS_FIRMWARE_FAILED, true};
        if (!ch_.Send(frame.data(), static_cast<DWORD>(frame.size()))) return {IDS_SEND_FAILED, true};
        frame = {};
        Position(59);
        const DWORD got = AwaitAcknowledgement(work[1]);
        if (!got) return {IDS_RECEIVE_FAILED, true};
        if (!IsFirmwareAck(work[1].Data, got)) return {IDS_FIRMWARE_FAILED, true};
        Position(194);
        if (!ch_.Close()) return {IDS_CLOSE_FAILED, false};
        return {};
    }

    // Tries to read the acknowledgement once a second until the wait has
    // passed; under the LAN status 4 protocol it is read raw, header included.
    // Answers the number of bytes that came, 0 when none did.
    DWORD AwaitAcknowledgement(ReplyRecord& reply) {
        const uint64_t wait = uint64_t(std::clamp<int32_t>(app_.m_nFirmwareAckWait, kAckWaitMin, kAckWaitMax)) * 1000;
        const DWORD start = GetTickCount();
        while (GetTickCount() - start <= wait) {
            g_bRawReceive = app_.m_bLanStatus4 == 1 ? 1 : 0;
            DWORD count = 0;
            int received = ch_.Receive(reply.Data, sizeof reply.Data, kFirmwareReplyLength, &count);
            g_bRawReceive = 0;
            const uint64_t step = (GetTickCount() - start) * uint64_t{130} / wait;
            Position(step >= 130 ? 190 : static_cast<int>(step) + 60);
            if (received && count) return count;
            Sleep(1000);
        }
        return 0;
    }

    ThreadParam p_;
    CMorcleApp& app_;
    ExchangeChannel& ch_;
    CString text_;
    CString path_;
    int current_ = 0, total_ = 0;
};

}  // namespace

UINT FirmwareDownloadThread(LPVOID param) { return FirmwareDownload(*static_cast<ThreadParam*>(param)).Run(); }

// ---------------------------------------------------------------- the main dialog's commands

void CMorcleDlg::OnFirmwareDownload() {
    if (!PrepareInterface(Operation::FirmwareDownload)) return;
    ToolMessage(m_hWnd, LoadStr(IDS_FIRMWARE_STEPS), IDS_APP_CAPTION, MB_ICONINFORMATION);
    EnableWindow(FALSE);
    auto* dialog = new CFirmwareFileDialog(this);
    theApp.m_pFirmwareFileDialog = dialog;
    if (dialog->DoModal() != IDOK) {
        // More files than the name list holds cannot be taken either.
        if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL)
            AttemptMessage(Operation::FirmwareDownload, m_hWnd, IDS_FIRMWARE_UNREADABLE, IDS_APP_CAPTION, MB_ICONHAND);
        delete dialog;
        theApp.m_pFirmwareFileDialog = nullptr;
        EnableWindow(TRUE);
        return;
    }
    std::memcpy(theApp.m_FirmwareFrame, kFirmwareFrame, sizeof kFirmwareFrame);
    m_bFirmwareRunning = true;
    m_pFirmwareThread = StartWorker(FirmwareDownloadThread, &m_FirmwareParam, Operation::FirmwareDownload);
}

LRESULT CMorcleDlg::OnFirmwareEnd(WPARAM wParam, LPARAM) {
    if (m_pFirmwareThread) m_pFirmwareThread->PostThreadMessage(WM_QUIT, 0, 0);
    delete theApp.m_pFirmwareFileDialog;
    theApp.m_pFirmwareFileDialog = nullptr;
    m_bFirmwareRunning = false;
    if (wParam == 1)
        AttemptMessage(Operation::FirmwareDownload, m_hWnd, IDS_FIRMWARE_DONE, IDS_APP_CAPTION, MB_ICONINFORMATION);
    EnableWindow(TRUE);
    return 1;
}

void CMorcleDlg::OnFirmwareWaitInterval() {
    CDownTimeDlg dlg;
    dlg.DoModal();
}

// ---------------------------------------------------------------- the acknowledgement wait

BEGIN_MESSAGE_MAP(CDownTimeDlg, CDialog)
    ON_BN_CLICKED(IDOK, &CDownTimeDlg::OnBnClickedOk)
END_MESSAGE_MAP()

CDownTimeDlg::CDownTimeDlg() : CDialog(IDD_DOWNTIME) {}

BOOL CDownTimeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SendDlgItemMessage(IDC_DOWNTIME_EDIT, EM_LIMITTEXT, 3);
    SendDlgItemMessage(IDC_DOWNTIME_SPIN, UDM_SETRANGE32, kAckWaitMin, kAckWaitMax);
    SendDlgItemMessage(IDC_DOWNTIME_SPIN, UDM_SETPOS32, 0, theApp.m_nFirmwareAckWait);
    CString text;
    text.Format(LoadStr(IDS_ACK_WAIT_HELP), kAckWaitMin, kAckWaitMax);
    SetDlgItemText(IDC_DOWNTIME_TEXT, text);
    return TRUE;
}

void CDownTimeDlg::OnBnClickedOk() {
    int seconds = 0;
    if (!SpinPosition(this, IDC_DOWNTIME_SPIN, seconds) || seconds < kAckWaitMin || seconds > kAckWaitMax) {
        ToolMessage(m_hWnd, LoadStr(IDS_BAD_ACK_WAIT), IDS_APP_CAPTION, MB_ICONHAND);
        return;
    }
    theApp.m_nFirmwareAckWait = seconds;
    EndDialog(IDOK);
}
