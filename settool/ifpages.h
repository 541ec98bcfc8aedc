// The printer's own interface settings: its RS-232C board (page 140) and its
// IEEE 1284 port (page 141), with their settings blocks, queries and replies.
// The pages are child pages of the main dialog, which runs their exchanges.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/mfc/afxwin.h"
#include "settool/run_status.h"

// ---------------------------------------------------------------- resources
inline constexpr int IDD_PRT_COM = 140, IDD_PRT_IEEE1284 = 141;
// Page 140.
inline constexpr int IDC_PRTCOM_BAUD = 1130, IDC_PRTCOM_DATABITS = 1006, IDC_PRTCOM_PARITY = 1054,
                     IDC_PRTCOM_STOPBITS = 1056, IDC_PRTCOM_FLOW = 1009, IDC_PRTCOM_HELP = 1131,
                     IDC_PRTCOM_DEFAULTS = 1000;
// Page 141.
inline constexpr int IDC_PRTLPT_MODE = 1009, IDC_PRTLPT_WIDTH = 1006, IDC_PRTLPT_WIDTH_SPIN = 1007,
                     IDC_PRTLPT_HELP = 1008, IDC_PRTLPT_DEFAULTS = 1003, IDC_PRTLPT_MODE_LABEL = 1005,
                     IDC_PRTLPT_WIDTH_LABEL = 1004;
// Both.
inline constexpr int IDC_PRT_GETINFO = 1002;
inline constexpr unsigned IDS_BAD_ACK_WIDTH = 231, IDS_ACK_WIDTH_STEP = 232, IDS_BAD_RECEIVE_MODE = 255,
                          IDS_BAD_SERIAL_REPLY = 307, IDS_BAD_PARALLEL_REPLY = 308;

// ---------------------------------------------------------------- records and bytes
struct SerialPageSettings {
    BYTE BaudRate;     // 9600, 19200, 38400, 57600, 115200
    BYTE DataBits;     // 8, 7
    BYTE Parity;       // none, odd, even
    BYTE StopBits;     // 1, 2
    BYTE FlowControl;  // ER single item, ER multi, Xon-Xoff, driver protocol, status 3
};
static_assert(sizeof(SerialPageSettings) == 5);

struct ParallelPageSettings {
    BYTE ReceiveMode;  // multi, single item
    BYTE AckWidth;     // in 50 ns
};
static_assert(sizeof(ParallelPageSettings) == 2);

inline constexpr SerialPageSettings kSerialPageDefaults{1, 0, 0, 0, 3};
inline constexpr ParallelPageSettings kParallelPageDefaults{0, 10};
inline constexpr int kAckWidthMin = 10, kAckWidthMax = 200, kAckStepNs = 50;

inline constexpr size_t kSerialSettingsLength = 12;
inline constexpr size_t kParallelSettingsLength = 11;
inline constexpr BYTE kSerialSettingsQuery[3] = {0x01, 0x48, 0x32};    // SOH 'H' '2'
inline constexpr BYTE kParallelSettingsQuery[3] = {0x01, 0x48, 0x31};  // SOH 'H' '1'
inline constexpr size_t kSerialReplyLength = 7;
inline constexpr size_t kParallelReplyLength = 4;

// ESC 'A' ESC 'I' '2', the five settings as digits, ESC 'Z'.
void BuildSerialSettingsCommand(const SerialPageSettings& s, BYTE out[kSerialSettingsLength]);
// ESC 'A' ESC 'I' '1', the mode digit, the width as three digits, ESC 'Z'.
void BuildParallelSettingsCommand(const ParallelPageSettings& s, BYTE out[kParallelSettingsLength]);
// STX, the byte values, ETX; false (the record kept) when either is missing.
bool DecodeSerialReply(const BYTE reply[kSerialReplyLength], SerialPageSettings& s);
bool DecodeParallelReply(const BYTE reply[kParallelReplyLength], ParallelPageSettings& s);

// ---------------------------------------------------------------- the pages
class CMorcleDlg;

// What both pages share: the exchange with the printer through the main
// dialog, the help static, the exit, and the message of replaced values.
class CprtInterfacePage : public CDialog {
public:
    // What tells the pages apart.
    struct Kind {
        UINT templateId, captionId;
        int helpStatic;
        UINT badReplyId;
        const BYTE* query;  // 3 bytes
        size_t replyLength;
        Operation queryOperation, writeOperation;
    };
    explicit CprtInterfacePage(const Kind& kind);
    // Makes the page's window as a child of the main dialog (once).
    BOOL CreatePage(CMorcleDlg* main);

    // Execute: the controls read, the settings block sent.
    void OnBnClickedOk();
    // Query: the settings asked of the printer.
    void OnBnClickedGetInfo();
    // Defaults: the table's values shown.
    void OnBnClickedDefault();
    void OnBnClickedExit();
    void OnOK() override { OnBnClickedOk(); }
    void OnCancel() override { OnBnClickedExit(); }
    void OnTimer(UINT_PTR id);

    CMorcleDlg* m_pMain = nullptr;

protected:
    // The command as the only record, then the main dialog's send worker.
    void StartExecute(const BYTE* command, size_t length);
    // The query as the only record, with a reply of `expected` bytes.
    void StartQuery(const BYTE* query, size_t length, size_t expected);
    // Takes the reply into the settings; false when it is not framed.
    virtual bool TakeReply(const BYTE* reply) = 0;
    virtual void UpdateControls() = 0;
    virtual void CheckRanges() = 0;
    virtual int ReadControls() = 0;
    // The settings block of the settings; answers its length.
    virtual size_t BuildCommand(BYTE* out) const = 0;
    virtual void SetDefaults() = 0;

    void ShowHelpText(UINT id);
    void Message(const CString& text, UINT icon);
    // The message `id` of an attempt of the page's operation.
    void Message(Operation op, UINT id, UINT icon);
    // Message 230 with the labels of the replaced fields, each followed by
    // ","; the last comma and bracket give way to `closing`.
    void ReportReplaced(const CString& list, const char* closing);
    // Focus on a control after its message; an edit's text is selected.
    void FailAt(int control, UINT message, bool edit);
    CString LabelText(int id) const;

    Kind m_kind;

    DECLARE_MESSAGE_MAP()
};

class CprtComDlg : public CprtInterfacePage {
public:
    CprtComDlg();
    BOOL OnInitDialog() override;
    int ReadControls() override;
    void CheckRanges() override;
    void UpdateControls() override;
    void OnComboSetFocus(UINT id);
    void OnComboKillFocus(UINT id);
    void OnComboSelEndOk(UINT id);

    SerialPageSettings m_Settings = kSerialPageDefaults;

protected:
    bool TakeReply(const BYTE* reply) override;
    size_t BuildCommand(BYTE* out) const override;
    void SetDefaults() override;
    DECLARE_MESSAGE_MAP()
};

class CprtIeee1284Dlg : public CprtInterfacePage {
public:
    CprtIeee1284Dlg();
    BOOL OnInitDialog() override;
    int ReadControls() override;
    void CheckRanges() override;
    void UpdateControls() override;
    void OnModeSetFocus();
    void OnWidthSetFocus();
    void OnControlKillFocus();
    void OnModeSelEndOk();
    void OnWidthChange();

    ParallelPageSettings m_Settings = kParallelPageDefaults;

protected:
    bool TakeReply(const BYTE* reply) override;
    size_t BuildCommand(BYTE* out) const override;
    void SetDefaults() override;
    DECLARE_MESSAGE_MAP()
};

