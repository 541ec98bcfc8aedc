// Firmware download: the file dialog that chooses the firmware files, the
// worker that sends each of them to the printer with its handshake, and the
// dialog that sets how long the worker waits for the printer's
// acknowledgement.
#pragma once

#include <vector>

#include "platform/mfc/afxdlgs.h"
#include "settool/app.h"

// The handshake, per file: the download request, the printer's 10-byte
// permission (byte 1 grants), the file between STX and ETX, and the 10-byte
// acknowledgement (ACK at byte 0 or at byte 8).
inline constexpr BYTE kDownloadRequest[2] = {0x04, 0x80};
inline constexpr DWORD kFirmwareReplyLength = 10;
inline constexpr BYTE kDownloadGranted = 0x80;
inline constexpr BYTE kFirmwareAck = 0x06;
inline constexpr BYTE kFirmwareFrame[2] = {0x02, 0x03};

// Whether the `count` bytes that came after a file hold ACK at byte 0 or at
// byte 8 (under the LAN status 4 protocol counted from the header's start).
bool IsFirmwareAck(const BYTE* reply, DWORD count);

// Seconds the worker waits for an acknowledgement.
inline constexpr int kAckWaitMin = 10, kAckWaitMax = 240;

// The open dialog of a download: any number of existing files, with a name
// list large enough for every file a person chooses.
class CFirmwareFileDialog : public CFileDialog {
public:
    explicit CFirmwareFileDialog(CWnd* parent);
    // The chosen files as full paths, in the order the dialog gives them.
    std::vector<CString> ChosenPaths() const;

    static constexpr DWORD kNameListSize = 65536;

private:
    CString m_title;
    std::vector<char> m_names;
};

// The worker of a download (a ThreadParam of the main dialog): every chosen
// file in turn, each on its own open-to-close exchange. It ends by sending
// WM_FIRMWARE_END with 1 (every file accepted) or 2; exit code 1 or 0.
UINT FirmwareDownloadThread(LPVOID param);

// "ファームダウンロード受信間隔設定": the acknowledgement wait in seconds.
class CDownTimeDlg : public CDialog {
public:
    CDownTimeDlg();
    BOOL OnInitDialog() override;
    void OnBnClickedOk();

protected:
    DECLARE_MESSAGE_MAP()
};
