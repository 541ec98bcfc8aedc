// The application object and the exchange engine: the state the dialogs
// share with the worker threads (channel, command and reply lists, results,
// progress) and the three exchange workers.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/mfc/afxdlgs.h"
#include "platform/mfc/afxwin.h"
#include "platform/mfc/afxwinappex.h"
#include "settool/channel.h"
#include "settool/run_status.h"

struct CommandRecord {
    BYTE Data[64];
    int32_t Length;
};
struct ReplyRecord {
    BYTE Data[64];
    int32_t Expected;
    int32_t Received;
};
static_assert(sizeof(CommandRecord) == 68 && sizeof(ReplyRecord) == 72);

class CMorcleApp;
struct ThreadParam {
    HWND hWnd;  // receives the worker's end message
    CMorcleApp* pApp;
};

// End messages of the workers (wParam 1 success, 2 failure).
inline constexpr UINT WM_SEND_END = WM_USER + 5;
inline constexpr UINT WM_RECEIVE_END = WM_USER + 6;
inline constexpr UINT WM_TESTPRINT_END = WM_USER + 7;
inline constexpr UINT WM_FIRMWARE_END = WM_USER + 8;

inline constexpr int kMaxRecords = 6;

class CMorcleApp : public CWinAppEx {
public:
    CMorcleApp();
    ~CMorcleApp() override;
    BOOL InitInstance() override;
    // The framework's code, or else the status of the operations' attempts.
    int ExitInstance() override;

    // The progress bar runs from 0 to kProgressEnd; at the end the progress
    // window hides itself.
    static constexpr int kProgressEnd = 200;
    // The progress of the exchange running now. The workers write it, the
    // progress window reads it on its timer: both go through the lock.
    struct Progress {
        int current = 0, total = 0, position = 0;
        CString detail, text;
    };
    void SetProgress(int current, int total, int position, const CString& detail, const CString& text);
    Progress GetProgress() const;

    int32_t m_nSearchTime = 0;
    CCommunication m_Communication;
    // The channel the workers use: m_Communication (tests put another here).
    ExchangeChannel* m_pChannel = &m_Communication;
    CommandRecord m_CommandList[kMaxRecords] = {};
    ReplyRecord m_ReplyList[kMaxRecords] = {};
    int32_t m_nCommandCount = 0;
    int32_t m_nReceiveResult = 0;
    int32_t m_nSendResult = 0;
    int32_t m_bShowProgress = 0;
    BYTE m_FirmwareFrame[2] = {};
    CFileDialog* m_pFirmwareFileDialog = nullptr;
    int32_t m_nFirmwareAckWait = 180;
    bool m_bLanStatus4 = false;
    // The operation whose exchange the send, receive or test-print worker
    // runs: set before the worker starts.
    Operation m_exchangeOperation = Operation::MainQuery;
    ToolStatus m_status;
    // The printer-side interface pages are offered as tabs of the main dialog.
    bool m_bPrinterPages = false;
    // Told every progress position as it is set (tests follow an exchange).
    std::function<void(int position)> m_progressObserver;

    DECLARE_MESSAGE_MAP()

private:
    mutable std::mutex m_progressLock;
    Progress m_progress;
};

extern CMorcleApp theApp;

// The exchange workers; exit code 1 success, 0 failure.
UINT SendThread(LPVOID param);
UINT SendReceiveThread(LPVOID param);
UINT TestPrintThread(LPVOID param);

// A string of the program's string table, code page 932.
CString LoadStr(UINT id);
// A text of the program's own in code page 932.
CString Ansi(const char16_t* text);
// A message box of the tool: the text, a caption from the string table and
// the icon (hand for failures, information for completions).
int ToolMessage(HWND owner, const CString& text, UINT captionId, UINT icon);
// The message `id` of an attempt of the operation: noted in the tool's
// status, then shown as ToolMessage shows it.
int AttemptMessage(Operation op, HWND owner, UINT id, UINT captionId, UINT icon);
// Registers the program's dialog templates and strings.
void RegisterSettoolResources();
