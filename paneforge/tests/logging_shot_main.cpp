// The logging page in its sheet on a real display, for the screenshot test:
// the test grabs the sheet and presses Escape, which must cancel it (exit
// code 0); a sheet that shows an Apply button fails (exit code 1). The
// settings live in a private folder that goes afterwards.
#include "basecraft/gkey.h"
#include "basecraft/guserinfo.h"
#include "paneforge/framework/proplogging.h"
#include "paneforge/framework/uipropertysheet.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/winapp.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class CShotSheet : public CUIPropertySheetWithDefault {
public:
    using CUIPropertySheetWithDefault::CUIPropertySheetWithDefault;
    bool applyShown = true;
    BOOL OnInitDialog() override {
        const BOOL result = CUIPropertySheetWithDefault::OnInitDialog();
        applyShown = GetDlgItem(static_cast<int>(ID_APPLY_NOW)) != nullptr;
        return result;
    }
};

} // namespace

int main() {
    std::string folder = (std::filesystem::temp_directory_path() / "lvlogshotXXXXXX").string();
    if (!::mkdtemp(folder.data())) return 2;
    ::setenv("LUMIVUE_ROOT", folder.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder + "/xdg").c_str(), 1);
    int code = 2;
    {
        CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
        CWinApp app(L"Lumivue logging page");
        if (!NUi::InstallQtBackend(&app)) return 2;
        CGUserInfo::Instance()->SetLanguage(L"en-us");
        CGKey parent;
        parent.OpenApp(L"Viewer", true);
        CUIPropLogging page;
        page.Construct(CUIConfigItem::LEVEL_ADMIN, parent, L"%ROOT%/logs/viewer.log", CString());
        CShotSheet sheet(L"Logging settings");
        sheet.AddPage(&page);
        const INT_PTR result = sheet.DoModal();
        std::printf("answer %d, apply %d\n", static_cast<int>(result), sheet.applyShown ? 1 : 0);
        code = result == IDCANCEL && !sheet.applyShown ? 0 : 1;
        NUi::RemoveQtBackend();
    }
    std::filesystem::remove_all(folder);
    return code;
}
