// Documents and pages through the flow hooks: which packets leave, in
// which order, with the printer's default settings unless a test changes
// them (label 63 x 58 mm = 756 x 696 dots, gap 36 dots, portrait).
#include "driver/render/device/hooks.h"
#include "platform/core/error.h"
#include "platform/engine/engine.h"
#include "tests/driver/support/stream_fixture.h"

namespace qxtest {
namespace {

constexpr ULONG kSetCopyCount = 17;
constexpr ULONG kPassThrough = 19;

const std::string kJobHeader = Packet('0', kDefaultJobHeader);

std::string PageHeader(const std::string& name, const std::string& rotation = "\x1B%0") {
    return Packet('3', "\x1B" "A" "\x1BWK" + name + "\x1BKC1" + rotation);
}

std::string Trailer(const std::string& body) { return Packet('0', body + "\x1BZ"); }

class DocFlow : public StreamFixture {
protected:
    std::vector<std::string> Expect(std::initializer_list<std::string> calls) { return calls; }
    void SetCopies(LONG n) { ASSERT_EQ(DrvEscape(so, kSetCopyCount, sizeof n, &n, 0, nullptr), 1u); }
    void Page() {
        EXPECT_TRUE(DrvStartPage(so));
        EXPECT_TRUE(DrvSendPage(so));
    }
    std::u16string doc = u"Doc";
};

TEST_F(DocFlow, PagesCarryHeadersCopiesCutsAndTheJobTrailer) {
    Ext().Cutting = 1;
    Ext().CutNum = 3;
    Ext().EndCut = 1;
    ASSERT_TRUE(DrvStartDoc(so, doc.data(), 0));
    Page();
    SetCopies(2);
    EXPECT_TRUE(DrvStartPage(so));
    qx::engine::PutPixel(so, 0, 0, 0);   // one black dot at the printable area's corner
    EXPECT_TRUE(DrvSendPage(so));
    SetCopies(1);
    Page();
    EXPECT_TRUE(DrvEndDoc(so, 0));
    // The third page ended with a cut: no job trailer.
    const std::string dot = "\x1BH1\x1BV1\x1BGB001001\x80" + std::string(7, '\0');
    EXPECT_EQ(Calls(), Expect({kJobHeader,
                               PageHeader("Doc"), Trailer("\x1BQ1\x1B~0000"),
                               PageHeader("Doc"), Packet('0', dot), Trailer("\x1BQ2\x1B" "CT0003"),
                               PageHeader("Doc"), Trailer("\x1BQ1\x1B~0001")}));
    EXPECT_EQ(pdev->JobPageCount, 0u);
    EXPECT_EQ(pdev->OutputState, 0u);
    EXPECT_EQ(pdev->Output.Failed, 0u);
    EXPECT_EQ(pdev->Output.PacketMode, 'P');

    // A second document starts again with the job header; one page does not
    // end with a cut, so the job trailer follows.
    qx::spooler::ClearPrinterOutput(kRenderPrinter);
    ASSERT_TRUE(DrvStartDoc(so, doc.data(), 0));
    Page();
    EXPECT_TRUE(DrvEndDoc(so, 0));
    EXPECT_EQ(Calls(), Expect({kJobHeader, PageHeader("Doc"), Trailer("\x1BQ1\x1B~0000"),
                               Packet('4', "\x1B" "A\x1BYC\x1BZ")}));
}

// The erase that ends a page leaves the band blank for the next one: the
// next page start erases again only when something drew on the band since.
TEST_F(DocFlow, APageStartErasesOnlyABandDrawnOnSinceTheLastPage) {
    using qx::engine::CallLog;
    ASSERT_TRUE(DrvStartDoc(so, doc.data(), 0));
    CallLog::Start();
    EXPECT_TRUE(DrvStartPage(so));
    qx::engine::PutPixel(so, 0, 0, 0);
    EXPECT_TRUE(DrvSendPage(so));
    const size_t erased = CallLog::Count("EngEraseSurface");
    EXPECT_GT(erased, 0u);
    EXPECT_TRUE(DrvStartPage(so));   // nothing drawn since the page's end: no erase
    EXPECT_EQ(CallLog::Count("EngEraseSurface"), erased);
    EXPECT_TRUE(DrvSendPage(so));
    // Black drawn between the pages through the engine is erased at the start.
    RECTL all{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy};
    EXPECT_TRUE(EngBitBlt(so, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, nullptr, nullptr, 0x0000));
    const size_t before = CallLog::Count("EngEraseSurface");
    EXPECT_TRUE(DrvStartPage(so));
    EXPECT_GT(CallLog::Count("EngEraseSurface"), before);
    EXPECT_TRUE(DrvSendPage(so));
    CallLog::Stop();
    // Only the first page has its dot; the others come out blank.
    const std::string dot = "\x1BH1\x1BV1\x1BGB001001\x80" + std::string(7, '\0');
    EXPECT_EQ(Calls(), Expect({kJobHeader,
                               PageHeader("Doc"), Packet('0', dot), Trailer("\x1BQ1\x1B~0000"),
                               PageHeader("Doc"), Trailer("\x1BQ1\x1B~0000"),
                               PageHeader("Doc"), Trailer("\x1BQ1\x1B~0000")}));
    EXPECT_TRUE(DrvEndDoc(so, 0));
}

TEST_F(DocFlow, DocumentNameAndJobId) {
    ASSERT_TRUE(DrvStartDoc(so, doc.data(), 7));
    std::u16string empty;
    ASSERT_TRUE(DrvStartDoc(so, empty.data(), 0));   // keeps the name and the id
    EXPECT_EQ(std::u16string(pdev->DocumentName), u"Doc");
    EXPECT_EQ(pdev->JobId, 7u);
    std::u16string longName(300, u'n');
    ASSERT_TRUE(DrvStartDoc(so, longName.data(), 0));
    EXPECT_EQ(std::u16string(pdev->DocumentName), longName.substr(0, 259));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(DocFlow, EndWithoutPagesWritesNothing) {
    Ext().EndCut = 1;
    ASSERT_TRUE(DrvStartDoc(so, doc.data(), 0));
    EXPECT_TRUE(DrvEndDoc(so, ED_ABORTDOC));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(DocFlow, LandscapeResetsTheRotationAfterTheImage) {
    Ext().Orient = 2;
    ASSERT_TRUE(DrvStartDoc(so, doc.data(), 0));
    Page();
    // The reset follows the image; with device fonts the page is flushed
    // before its trailer.
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1], PageHeader("Doc", "\x1B%1"));
    EXPECT_EQ(calls[2], Packet('0', "\x1B%0"));
    EXPECT_EQ(calls[3], Trailer("\x1BQ1\x1B~0000"));
}

TEST_F(DocFlow, OverlayRegistrationSendsNoJobHeaderAndDropsTheMessage) {
    Ext().Overlay = 2;
    Ext().SaveKey = 3;
    std::memcpy(Ext().SaveComment, u"Logo", 5 * sizeof(WCHAR));
    ASSERT_TRUE(DrvStartDoc(so, doc.data(), 0));
    Page();
    EXPECT_TRUE(DrvEndDoc(so, 0));
    EXPECT_EQ(Calls(), Expect({PageHeader("Doc"), Packet('0', "\x1B&03Logo"), Packet('0', "\x1BZ")}));
}

TEST_F(DocFlow, FailedSpoolWriteDiscardsTheDocumentUntilItEnds) {
    // The second call (the first page header) fails.
    qx::spooler::FailWritePrinterCall(kRenderPrinter, 2, ERROR_WRITE_FAULT);
    ASSERT_TRUE(DrvStartDoc(so, doc.data(), 0));
    EXPECT_TRUE(DrvStartPage(so));
    EXPECT_FALSE(DrvSendPage(so));
    EXPECT_TRUE(DrvStartPage(so));
    EXPECT_FALSE(DrvSendPage(so));
    EXPECT_TRUE(DrvEndDoc(so, 0));
    EXPECT_EQ(Calls(), Expect({kJobHeader}));

    qx::spooler::ClearPrinterOutput(kRenderPrinter);
    ASSERT_TRUE(DrvStartDoc(so, doc.data(), 0));
    Page();
    EXPECT_EQ(Calls(), Expect({kJobHeader, PageHeader("Doc"), Trailer("\x1BQ1\x1B~0000")}));
}

TEST_F(DocFlow, PassThroughBeforeThePageIsSentAsItIs) {
    ASSERT_TRUE(DrvStartDoc(so, doc.data(), 0));
    // Framed by nothing yet (mode 'P'): the bytes leave unread, even when
    // they look like a message packet.
    std::string in = std::string("\x0B\x00", 2) + "\x1BNP004Awxyz";
    EXPECT_EQ(DrvEscape(so, kPassThrough, static_cast<ULONG>(in.size()), in.data(), 0, nullptr), 1u);
    Page();
    const auto calls = Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "\x1BNP004Awxyz");
    EXPECT_EQ(calls[1], kJobHeader);
}

TEST_F(DocFlow, BandWalkEndsThePageOnce) {
    ASSERT_TRUE(DrvStartDoc(so, doc.data(), 0));
    EXPECT_TRUE(DrvStartPage(so));
    POINTL origin{5, 5};
    EXPECT_TRUE(DrvStartBanding(so, &origin));
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
    EXPECT_TRUE(DrvNextBand(so, &origin));
    EXPECT_EQ(origin.x, -1);
    EXPECT_EQ(origin.y, -1);
    EXPECT_EQ(Calls(), Expect({kJobHeader, PageHeader("Doc"), Trailer("\x1BQ1\x1B~0000")}));
    EXPECT_EQ(pdev->PageSent, 1u);
}

TEST_F(DocFlow, ThroughTheEngineHost) {
    auto device = EnableDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_NE(device->EnableSurface(), nullptr);
    qx::spooler::ClearPrinterOutput(kRenderPrinter);
    EXPECT_TRUE(device->StartDoc(u"Host", 0));
    EXPECT_TRUE(device->StartPage());
    EXPECT_TRUE(device->SendPage());
    EXPECT_TRUE(device->EndDoc());
    EXPECT_EQ(Calls(), Expect({kJobHeader, PageHeader("Host"), Trailer("\x1BQ1\x1B~0000")}));
}

TEST_F(DocFlow, ForeignBlockIsRefused) {
    pdev->GuardEnd = 0;
    SetLastError(0);
    EXPECT_FALSE(DrvStartPage(so));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(DrvStartDoc(so, doc.data(), 0));
    EXPECT_FALSE(DrvSendPage(so));
    EXPECT_FALSE(DrvEndDoc(so, 0));
    pdev->GuardEnd = PDEV_GUARD;
    SetLastError(0);
    EXPECT_FALSE(DrvStartPage(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(Calls().empty());
}

}  // namespace
}  // namespace qxtest
