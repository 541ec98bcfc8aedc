// Documents and the byte stream to a printer. Every printer keeps an
// in-memory record of what it received in this run; bytes also go to a host
// file when a test or program chose one, or when the printer's port is a
// file path ("C:\out\label.prn").
#include <cstring>
#include <fstream>

#include "platform/core/error.h"
#include "platform/spooler/spooler_state.h"

using namespace qx::spooler;

namespace {

// Sets the last error and answers FALSE, so a failure can be one return statement.
BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// A port counts as a file when it starts with a drive letter, a colon and a slash, as in
// "C:\out\label.prn" or "D:/x". "USB001" and "FILE:" do not count, because their second character
// is not a colon.
bool IsFilePort(const std::u16string& port) {
    return port.size() >= 3 && port[1] == u':' && (port[2] == u'\\' || port[2] == u'/');
}

}  // namespace

// A null pDocInfo keeps the JobSetup defaults (an empty document, "RAW"). The job id is kept on
// the handle so that EndDocPrinter, or ClosePrinter, removes this job.
DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
    if (Level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return 0;
    }
    SpoolerSession s;
    PrinterHandle* h = s.Find(hPrinter);
    if (!h || h->printer.empty()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    JobSetup job;
    job.printerName = h->printer;
    if (pDocInfo) {
        DOC_INFO_1W info;
        std::memcpy(&info, pDocInfo, sizeof info);
        if (info.pDocName) job.document = info.pDocName;
        if (info.pDatatype) job.datatype = info.pDatatype;
    }
    job.status = JOB_STATUS_SPOOLING;
    DWORD id = s.state->nextJob++;
    s.state->jobs.push_back(Job{id, job});
    h->docJob = id;
    return id;
}

// Answers TRUE even when no document was open.
BOOL EndDocPrinter(HANDLE hPrinter) {
    SpoolerSession s;
    PrinterHandle* h = s.Find(hPrinter);
    if (!h || h->printer.empty()) return Fail(ERROR_INVALID_HANDLE);
    auto& jobs = s.state->jobs;
    std::erase_if(jobs, [&](const Job& j) { return j.id == h->docJob; });
    h->docJob = 0;
    return TRUE;
}

// Pages are not tracked. Only the handle is checked.
BOOL StartPagePrinter(HANDLE hPrinter) {
    SpoolerSession s;
    PrinterHandle* h = s.Find(hPrinter);
    if (!h || h->printer.empty()) return Fail(ERROR_INVALID_HANDLE);
    return TRUE;
}

BOOL EndPagePrinter(HANDLE hPrinter) { return StartPagePrinter(hPrinter); }

// The printer name is copied and the first session ends before PrinterOf runs, because PrinterOf
// opens sessions of its own.
BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
    std::u16string printer;
    {
        SpoolerSession s;
        PrinterHandle* h = s.Find(hPrinter);
        if (!h || h->printer.empty()) return Fail(ERROR_INVALID_HANDLE);
        printer = h->printer;
    }
    // A bad handle is reported before bad parameters.
    if (!pcWritten || (!pBuf && cbBuf)) return Fail(ERROR_INVALID_PARAMETER);
    *pcWritten = 0;
    // The port decides the default file; read it before taking the lock.
    std::optional<std::filesystem::path> portFile;
    if (auto record = PrinterOf(hPrinter); record && IsFilePort(record->port))
        if (auto* system = qx::sim::SimSystem::Current()) portFile = system->HostPath(std::u16string_view(record->port));

    SpoolerSession s;
    if (!s.state) return Fail(ERROR_INVALID_HANDLE);
    // The run is keyed by the folded name, so "Label" and "LABEL" share one call count and one
    // output record. The first call creates the run.
    PrinterRun& run = s.state->runs[FoldName(printer)];
    // Each call takes the next 1-based number, including calls that then fail. A failing fault
    // returns before anything is written or recorded. A partial fault caps the write: cbBuf 100
    // with acceptBytes 40 writes and reports 40.
    DWORD call = ++run.calls;
    DWORD accept = cbBuf;
    if (auto it = run.faults.find(call); it != run.faults.end()) {
        if (it->second.fail) return Fail(it->second.error);
        accept = std::min(accept, it->second.acceptBytes);
    }
    const BYTE* bytes = static_cast<const BYTE*>(pBuf);
    // A file set by SetOutputFile wins over the port's file.
    auto file = run.file ? run.file : portFile;
    if (file && accept) {
        std::ofstream out(*file, std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(bytes), accept);
        if (!out) return Fail(ERROR_WRITE_FAULT);
    }
    // A sink replaces the in-memory bytes, but call sizes are kept either way. A zero-byte call
    // writes nothing and still records a size of 0.
    if (run.sink) {
        if (accept && !run.sink(bytes, accept)) return Fail(ERROR_WRITE_FAULT);
    } else if (accept) {
        run.output.bytes.insert(run.output.bytes.end(), bytes, bytes + accept);
    }
    run.output.callSizes.push_back(accept);
    *pcWritten = accept;
    return TRUE;
}
