// The configuration dialog on a real display, for the screenshot test: the
// test grabs it with its "General" page and presses Escape, which must
// cancel it (exit code 0). The store is a fresh one of its own. With the
// argument "source", the source dialog over a DICOM node's source instead.
#include "basecraft/gkey.h"
#include "basecraft/guserinfo.h"
#include "platform/module.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/resources.h"
#include "platform/ui/winapp.h"
#include "tasklane/config/dlgconfigmain.h"
#include "tasklane/config/dlgmodifysource.h"
#include "tasklane/lists/implementation.h"
#include "widgetry/resourcemanager.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::shared_ptr<const NUi::CResourceBundle> Bundle(const std::filesystem::path& folder, const char* name) {
    CString error;
    auto bundle = NUi::CResourceBundle::Load(CString::FromUtf8((folder / name).string()), &error);
    if (!bundle) std::printf("%s\n", error.ToUtf8().c_str());
    return bundle;
}

} // namespace

int main(int argc, char** argv) {
    const bool sourceDialog = argc > 1 && std::string(argv[1]) == "source";
    std::string root = (std::filesystem::temp_directory_path() / "tasklane_shot_XXXXXX").string();
    if (!::mkdtemp(root.data())) return 2;
    ::setenv("LUMIVUE_ROOT", root.c_str(), 1);
    CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
    CWinApp app(L"Lumivue TaskLane configuration");
    if (!NUi::InstallQtBackend(&app)) return 2;
    CGUserInfo::Instance()->SetLanguage(L"en-us");
    const std::filesystem::path lib =
        std::filesystem::path(
            NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIResourceManager::IsLanguageCode))
                .ToUtf8())
            .parent_path();
    auto widgetry = Bundle(lib, "Widgetry_en-us.lvlang");
    auto taskLane = Bundle(lib, "TaskLane_en-us.lvlang");
    if (!widgetry || !taskLane) return 2;
    NUi::AddResourceBundle(widgetry);
    NUi::AddResourceBundle(taskLane);
    int code = 1;
    {
        CImplementation implementation(CGKey::GetKeyVestralPrefix() + L"\\HIS_RIS\\Implementation\\Lumivue Default");
        CDlgConfigMain dialog(nullptr, &implementation);
        CDlgModifySource source(nullptr, CSource(L"QRSCP", L"pacs.example.org", 11112), CDlgModifySource::kStudyList);
        const INT_PTR result = sourceDialog ? source.DoModal() : dialog.DoModal();
        std::printf("answer %d\n", static_cast<int>(result));
        code = result == IDCANCEL ? 0 : 1;
    }
    NUi::RemoveResourceBundle(taskLane.get());
    NUi::RemoveResourceBundle(widgetry.get());
    NUi::RemoveQtBackend();
    std::filesystem::remove_all(root);
    return code;
}
