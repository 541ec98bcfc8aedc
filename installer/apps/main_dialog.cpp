#include "installer/apps/main_dialog.h"

#include "installer/apps/app.h"
#include "installer/apps/resource.h"
#include "installer/common/fileutility.h"
#include "installer/common/gprofile.h"
#include "installer/common/models.h"

using namespace qx::installer;

namespace {

// The description files of each model row: install and uninstall; 0 where
// the row names none. Row 9 is this product.
struct AppDescriptionIds {
    int install;
    int uninstall;
};
constexpr ModelColumn<AppDescriptionIds> kAppDescription = detail::MakeColumn<AppDescriptionIds>([](int i) {
    if (i == 11 || i == 18 || i == 19) return AppDescriptionIds{0, 0};
    int first = IDS_APP_DESCRIPTION + 2 * (i - 9);
    return AppDescriptionIds{first, first + 1};
});
static_assert(kAppDescription[9].install == 1342 && kAppDescription[9].uninstall == 1343);

CString ProgramFolder() {
    char folder[257] = {};
    FileUtility files;
    files.GetModuleFolder(AfxGetApp(), folder);
    return CString(folder);
}

}  // namespace

WendariDlg::WendariDlg(CWnd* parent) : CDialog(IDD_WENDARI, parent) {}

int WendariDlg::ReadInstallDescription() {
    for (int i = 0; i < 20; ++i) {
        m_strDriverName[i].Empty();
        m_strDriverSection[i].Empty();
    }
    m_nDriverCount = 0;
    CDenvikApp* app = WendariApp();
    if (!IsModelIndex(app->m_nModelIndex)) return 0;
    const AppDescriptionIds ids = kAppDescription[static_cast<size_t>(app->m_nModelIndex)];
    if (ids.install == 0) return 0;
    m_strDescriptionPath.LoadString(static_cast<UINT>(app->m_nMode == kModeUninstall ? ids.uninstall : ids.install));
    // The program's folder without its drive, as the driver installer reads it.
    GProfile description(m_strDescriptionPath, ProgramFolder());
    ReadDriverNames(description, m_strDriverName, m_strDriverSection, m_nDriverCount);
    m_strSourceFolder = ProgramFolder() + "\\" + description.GetSectionString("SourceFilePath", "");
    m_strProvider = description.GetSectionString("Provider", "");
    m_strOriginalInf = description.GetSectionString("OriginalInf", "");

    AppFileEntry entries[10];
    ReadApplicationSection(description, m_strAppInsDir, entries);
    for (int n = 1; n <= 10; ++n) {
        const AppFileEntry& e = entries[n - 1];
        m_nAppKind[n] = e.kind;
        m_nAppFlag[n] = e.flag;
        m_strAppFile[n - 1] = e.file;
        m_strAppSection[n - 1] = e.section;
        m_strAppGroup[n - 1] = e.group;
        m_strAppName[n - 1] = e.name;
        m_nAppStartUp[n - 1] = e.startUp;
    }
    // CopySysFiles of the section the entries left current.
    for (CString& item : m_strCopySysFiles) item.Empty();
    SplitCommaList(description.GetSectionString("CopySysFiles", ""), m_strCopySysFiles, 30);
    return 1;
}
