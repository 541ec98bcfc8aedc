// A device with its band surface enabled, for tests of the print stream:
// the bytes each WritePrinter call received, NP packets built by hand, and
// what the device's output buffer holds.
#pragma once

#include <string>
#include <vector>

#include "driver/render/stream/output.h"
#include "driver/render/device/pdev.h"
#include "platform/core/error.h"  // GetLastError, used by the shared fixture
#include "tests/driver/support/kvml_bytes.h"
#include "tests/driver/support/render_fixture.h"

namespace qxtest {

class StreamFixture : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        if (HasFatalFailure()) return;
        pdev = EnablePdev();
        ASSERT_NE(pdev, nullptr);
        so = EnableSurface(pdev);
        ASSERT_NE(so, nullptr);
        qx::spooler::ClearPrinterOutput(kRenderPrinter);
    }

    // The blocks WritePrinter accepted, one string per call.
    std::vector<std::string> Calls() const {
        auto out = qx::spooler::PrinterOutput(kRenderPrinter);
        std::vector<std::string> calls;
        size_t at = 0;
        for (DWORD n : out.callSizes) {
            calls.emplace_back(reinterpret_cast<const char*>(out.bytes.data()) + at, n);
            at += n;
        }
        return calls;
    }

    // What the output buffer holds; the buffer is emptied.
    std::string TakeBuffered() {
        auto* buffer = static_cast<const char*>(GetBuffer(pdev, WB_OUTPUT));
        std::string s(buffer + OUTPUT_HEADROOM, pdev->Output.Length);
        pdev->Output.Length = 0;
        return s;
    }

    DRVEXTRA& Ext() { return pdev->ImagePtr->dev.ext; }
    PRINTEREXTRA& Prn() { return pdev->ImagePtr->prn; }

    PDEV* pdev = nullptr;
    SURFOBJ* so = nullptr;
};

}  // namespace qxtest
