// Printing preferences (or another document sheet) run from a UI script, with
// the printer's stored block and the job's devmode chosen by the test; what
// came out: the sheet's result, the output devmode and the transcript.
#pragma once

#include <cstring>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "driver/common/settings.h"
#include "driver/ui/sheet/sheetcontext.h"
#include "platform/testkit/testkit.h"
#include "tests/driver/ui/support/drvui_fixture.h"

namespace drvuitest {

struct SheetRun {
    LONG result = 0;
    DRVDEVMODE out{};
    std::vector<nlohmann::json> transcript;

    // The entries of one kind, in order.
    std::vector<nlohmann::json> Events(const std::string& kind) const {
        std::vector<nlohmann::json> found;
        for (const auto& e : transcript)
            if (e.value("event", "") == kind) found.push_back(e);
        return found;
    }
    // The state of one control in the last dump.
    nlohmann::json Control(int id) const {
        auto dumps = Events("dump");
        if (dumps.empty()) return {};
        for (const auto& c : dumps.back()["controls"])
            if (c["id"] == id) return c;
        return {};
    }
    std::vector<std::string> Unexpected() const {
        std::vector<std::string> reasons;
        for (const auto& e : Events("unexpected")) reasons.push_back(e["reason"]);
        return reasons;
    }
};

class PageScriptTest : public DrvUiTest {
protected:
    void SetUp() override {
        DrvUiTest::SetUp();
        std::u16string n = PrinterName();
        SetDefaultDevmode(&image, printer, n.c_str());
    }

    // Makes image.dev the printer's default devmode and image.prn its stored
    // block (a printer without a valid default devmode gets the defaults).
    void StorePrinterBlock() {
        image.dev.ext.Signature = DRVEXTRA_SIGNATURE;
        AddPrinter(qxtest::Bytes(image.dev));
        SetData(u"Private DevMode", &image.prn, sizeof image.prn);
    }

    SheetRun Run(const char* script, DWORD fMode = DM_USER_DEFAULT | DM_PROMPT | DM_COPY, bool withJob = false) {
        SheetRun run;
        qx::testkit::SessionOptions options;
        options.stallMs = 300;
        {
            qx::testkit::Session session(options);
            qx::testkit::LoadUiScript(session, nlohmann::json::parse(script));
            std::u16string name = PrinterName();
            DEVMODEIMAGE job = image;
            job.dev.ext.Signature = DRVEXTRA_SIGNATURE;
            run.result = DrvDocumentProperties(nullptr, printer, name.data(), &run.out.dm,
                                               withJob ? &job.dev.dm : nullptr, fMode | (withJob ? DM_IN_BUFFER : 0));
            session.Finish();
            run.transcript = session.Transcript();
        }
        // The session took over the failure handler; give it back.
        qx::ui::SetFailureHandler([this](const std::string& why) { failures.push_back(why); });
        EXPECT_EQ(run.Unexpected(), std::vector<std::string>{}) << nlohmann::json(run.transcript).dump(1);
        return run;
    }

    PRINTEREXTRA StoredBlock() {
        PRINTEREXTRA prn{};
        std::vector<BYTE> bytes = GetData(u"Private DevMode");
        EXPECT_EQ(bytes.size(), sizeof prn);
        if (bytes.size() == sizeof prn) std::memcpy(&prn, bytes.data(), sizeof prn);
        return prn;
    }

    DEVMODEIMAGE image{};
};

}  // namespace drvuitest
