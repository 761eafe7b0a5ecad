// The script editor with a short rule on a real display, for the
// screenshot test: the test grabs "Edit Script" and presses Escape, which
// must cancel it (exit code 0). With the argument "print" the print image
// dialog ("Print Image") is shown instead.
#include "basecraft/guserinfo.h"
#include "paneforge/framework/dlgscriptedit.h"
#include "paneforge/viewing/printimage.h"
#include "platform/module.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/resources.h"
#include "platform/ui/winapp.h"
#include "widgetry/resourcemanager.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

int main(int argc, char** argv) {
    CWinApp app(L"Lumivue script editor");
    if (!NUi::InstallQtBackend(&app)) return 2;
    CGUserInfo::Instance()->SetLanguage(L"en-us");
    const std::filesystem::path lib =
        NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIResourceManager::IsLanguageCode)).ToUtf8();
    CString error;
    auto bundle =
        NUi::CResourceBundle::Load(CString::FromUtf8((lib.parent_path() / "PaneForge_en-us.lvlang").string()), &error);
    if (!bundle) {
        std::printf("%s\n", error.ToUtf8().c_str());
        return 2;
    }
    NUi::AddResourceBundle(bundle);
    int code = 1;
    if (argc > 1 && std::strcmp(argv[1], "print") == 0) {
        CPrintImage dialog(nullptr);
        const INT_PTR result = dialog.DoModal();
        std::printf("answer %d\n", static_cast<int>(result));
        code = result == IDCANCEL ? 0 : 1;
    } else {
        CUIDlgScriptEdit dialog(nullptr, L"function Rule_Evaluate()\r\n{\r\n  return dcmsetStudy != null;\r\n}");
        const INT_PTR result = dialog.DoModal();
        std::printf("answer %d\n", static_cast<int>(result));
        code = result == IDCANCEL ? 0 : 1;
    }
    NUi::RemoveResourceBundle(bundle.get());
    NUi::RemoveQtBackend();
    return code;
}
