// The driver installer's layer over the spooler (printers, drivers,
// monitors, the spooler service) and the OEM INF copies of the model, and
// PrinterList, the maker's local printers. Operations answer 1 or 0 unless
// said otherwise; after a failed spooler call the last error is left.
#pragma once

#include "platform/mfc/afxwin.h"
#include "platform/spooler/winspool.h"

// The spooler service finishes a stop, a start and a change to a driver,
// port or monitor in the background after the call returns; the installer
// pauses this long around each so the next step finds the spooler settled.
inline constexpr DWORD kSpoolerSettleMs = 1000;

class SystemUtility {
public:
    // "net stop spooler" / "net start spooler" from the system folder,
    // waited for, then a pause of kSpoolerSettleMs. 0 when it could not be started.
    int StopSpooler();
    int StartSpooler();
    HANDLE CreatePrinter(LPCSTR printerName, LPCSTR driverName, LPCSTR portName, LPCSTR dataType);
    int InstallPrinterDriver(LPCSTR driverName, LPCSTR driverFile, LPCSTR configFile, LPCSTR helpFile,
                             LPCSTR monitorName, LPCSTR dataType, LPCSTR dependentFiles);
    int OpenPrinterAllAccess(LPCSTR printerName, HANDLE* printer);
    int ClosePrinterHandle(HANDLE printer);
    int RemovePrinter(HANDLE printer);
    // Waits kSpoolerSettleMs first, for the spooler to let the monitor go.
    int RemoveMonitor(LPCSTR monitorName);
    int InstallMonitor(LPCSTR monitorName, LPCSTR dllName);
    int RemovePrinterDriver(LPCSTR driverName);
    int PrinterExists(LPCSTR printerName);
    int CountPrintersOfDriver(LPCSTR driverName);
    int GetPrinterOfDriver(LPCSTR driverName, CString& printerName, int index);
    // The record of the printer with exactly this name inside a fresh buffer
    // of all local printers; `buffer` receives the block to free (null when
    // no printer has the name).
    PRINTER_INFO_2A* FindPrinter(LPCSTR printerName, void** buffer);
    PRINTER_INFO_1A* EnumLocalPrinters(DWORD* count);
    void FreeEnumBuffer(void* buffer);

    // 1 when one of oem0.inf to oem99.inf belongs to the model and carries no
    // VerNo or another one than `version`.
    int IsOtherVersionInstalled(int modelIndex, CString version);
    // Deletes the model's OEM INF copies (oem0-oem999) with their PNF files.
    int DeleteOemInfFiles(int modelIndex);
    // Removes them through pnputil and the setup functions.
    int UninstallOemInfs(int modelIndex);
    // Moves DRVDATA.BIN and DRVIDX.BIN of the INF folder aside to .XXX;
    // answers the result of the second copy.
    int RenameDriverDatabase();
    // Plug-and-Play devices by instance id, removed through the setup
    // functions: a USB device, a printer device (through its class
    // installer), a print-queue device. 1 when it was removed.
    int RemoveUsbDevice(LPCSTR instanceId);
    int RemovePrinterDevice(LPCSTR instanceId);
    int RemovePrintQueueDevice(LPCSTR instanceId);
    // Marks a service for deletion; 1 when it was.
    int RemoveService(LPCSTR serviceName);

    // Whether the INF at `path` belongs to the model.
    static bool InfBelongsToModel(LPCSTR path, int modelIndex);
    // The PNF companion of an INF: the file name's extension replaced.
    static CString CompanionPnf(LPCSTR infPath);
};

class PrinterList {
public:
    PrinterList() = default;
    int Load();
    unsigned GetCount() const { return m_nMatching; }
    CString GetPrinterName(unsigned index);
    CString GetDriverName(unsigned index);
    DWORD GetAttributes(LPCSTR printerName);
    static int IsLocalName(LPCSTR printerName);
    void Free();

    HGLOBAL m_hBuffer = nullptr;
    PRINTER_INFO_2A* m_pPrinters = nullptr;
    WORD m_nPrinters = 0;
    WORD m_nMatching = 0;

private:
    bool Passes(const PRINTER_INFO_2A& record);
    const PRINTER_INFO_2A* Matching(unsigned index);
};
