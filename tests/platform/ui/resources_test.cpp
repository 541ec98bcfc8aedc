// Resources a module makes when first asked for them: each kind is made
// once, on the first lookup of that kind, and a module given its maker anew
// (loaded again) or none (unloaded) keeps nothing of before.
#include "tests/platform/ui/ui_fixture.h"

#include "platform/ui/gdi.h"

namespace {

using uitest::UiTest;

HINSTANCE Lazy() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7740)); }

// How often each kind was made, by kind.
int g_made[3];

// Registers one resource of the kind asked for under `id`, a string holding `text`.
void MakeOne(HINSTANCE module, qx::ui::ResourceKind kind, int id, const char16_t* text) {
    ++g_made[static_cast<int>(kind)];
    switch (kind) {
    case qx::ui::ResourceKind::Dialogs: {
        qx::ui::DialogTemplate t;
        t.id = id;
        t.title = text;
        t.style = WS_POPUP | WS_CAPTION;
        t.rect = RECT{0, 0, 100, 50};
        qx::ui::RegisterDialogTemplate(module, std::move(t));
        break;
    }
    case qx::ui::ResourceKind::Strings: qx::ui::RegisterString(module, static_cast<UINT>(id), text); break;
    case qx::ui::ResourceKind::Bitmaps: qx::ui::RegisterBitmap(module, id, 1, 1, {RGB(1, 2, 3)}); break;
    }
}
void MakeFirst(HINSTANCE module, qx::ui::ResourceKind kind) { MakeOne(module, kind, 1, u"first"); }
void MakeSecond(HINSTANCE module, qx::ui::ResourceKind kind) { MakeOne(module, kind, 2, u"second"); }

std::u16string String(UINT id) {
    WCHAR text[32] = {u'?'};
    return LoadStringW(Lazy(), id, text, 32) ? text : u"(none)";
}

bool HasBitmap(int id) {
    HBITMAP b = LoadBitmapW(Lazy(), MAKEINTRESOURCEW(id));
    if (b) DeleteObject(b);
    return b != nullptr;
}

std::vector<int> Made() { return {g_made[0], g_made[1], g_made[2]}; }

class LazyResourcesTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        std::fill(std::begin(g_made), std::end(g_made), 0);
    }
    void TearDown() override {
        qx::ui::SetResourceMaker(Lazy(), nullptr);
        UiTest::TearDown();
    }
};

TEST_F(LazyResourcesTest, EachKindIsMadeOnceWhenOneOfItIsFirstAskedFor) {
    qx::ui::SetResourceMaker(Lazy(), MakeFirst);
    EXPECT_EQ(Made(), (std::vector<int>{0, 0, 0}));

    EXPECT_EQ(String(1), u"first");
    EXPECT_EQ(String(7), u"(none)");  // a string the module lacks makes nothing again
    char ansi[16] = {};
    EXPECT_EQ(LoadStringA(Lazy(), 1, ansi, 16), 5);
    EXPECT_EQ(Made(), (std::vector<int>{0, 1, 0}));

    HWND dialog = CreateDialogParamW(Lazy(), MAKEINTRESOURCEW(1), nullptr, uitest::RecordingProc, 0);
    ASSERT_NE(dialog, nullptr);
    WCHAR title[16] = {};
    GetWindowTextW(dialog, title, 16);
    EXPECT_EQ(std::u16string(title), u"first");
    DestroyWindow(dialog);
    ASSERT_NE(qx::ui::FindDialogTemplate(Lazy(), 1), nullptr);
    EXPECT_EQ(Made(), (std::vector<int>{1, 1, 0}));

    EXPECT_TRUE(HasBitmap(1));
    EXPECT_TRUE(HasBitmap(1));
    EXPECT_EQ(Made(), (std::vector<int>{1, 1, 1}));
}

TEST_F(LazyResourcesTest, AModuleGivenItsMakerAgainOrNoneKeepsNothingOfBefore) {
    qx::ui::RegisterString(Lazy(), 5, u"registered before");
    qx::ui::SetResourceMaker(Lazy(), MakeFirst);
    EXPECT_EQ(String(5), u"(none)");
    EXPECT_EQ(String(1), u"first");
    ASSERT_NE(qx::ui::FindDialogTemplate(Lazy(), 1), nullptr);
    EXPECT_TRUE(HasBitmap(1));

    // Loaded again, as a module whose resources are others now.
    qx::ui::SetResourceMaker(Lazy(), MakeSecond);
    EXPECT_EQ(String(1), u"(none)");
    EXPECT_EQ(String(2), u"second");
    EXPECT_EQ(qx::ui::FindDialogTemplate(Lazy(), 1), nullptr);
    ASSERT_NE(qx::ui::FindDialogTemplate(Lazy(), 2), nullptr);
    EXPECT_FALSE(HasBitmap(1));
    EXPECT_TRUE(HasBitmap(2));
    EXPECT_EQ(Made(), (std::vector<int>{2, 2, 2}));

    // Unloaded: nothing is found and nothing is made.
    qx::ui::SetResourceMaker(Lazy(), nullptr);
    EXPECT_EQ(String(2), u"(none)");
    EXPECT_EQ(qx::ui::FindDialogTemplate(Lazy(), 2), nullptr);
    EXPECT_FALSE(HasBitmap(2));
    EXPECT_EQ(Made(), (std::vector<int>{2, 2, 2}));
}

// A test or a program that registers a resource of the module after its
// maker was set keeps it: the later registration wins, made or not.
TEST_F(LazyResourcesTest, RegistrationsSinceTheMakerWasSetStayOverWhatItMakes) {
    qx::ui::SetResourceMaker(Lazy(), MakeFirst);
    qx::ui::RegisterString(Lazy(), 1, u"mine");
    qx::ui::DialogTemplate mine;
    mine.id = 1;
    mine.title = u"mine";
    qx::ui::RegisterDialogTemplate(Lazy(), mine);
    qx::ui::RegisterBitmap(Lazy(), 1, 2, 3, {});

    EXPECT_EQ(String(1), u"mine");
    const qx::ui::DialogTemplate* found = qx::ui::FindDialogTemplate(Lazy(), 1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->title, u"mine");
    HBITMAP picture = LoadBitmapW(Lazy(), MAKEINTRESOURCEW(1));
    BITMAP size{};
    ASSERT_EQ(GetObjectW(picture, sizeof size, &size), int(sizeof size));
    EXPECT_EQ(std::make_pair(size.bmWidth, size.bmHeight), std::make_pair(2, 3));
    DeleteObject(picture);
    EXPECT_EQ(Made(), (std::vector<int>{1, 1, 1}));
}

}  // namespace
