// The source dialog on a real display, for the screenshot test: a DICOM
// node's source, so that three fields and the port show; the test grabs
// it and presses Escape, which must cancel it (exit code 0). The store is
// a fresh one of its own.
#include "basecraft/gkey.h"
#include "basecraft/guserinfo.h"
#include "platform/module.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/resources.h"
#include "platform/ui/winapp.h"
#include "tasklane/config/dlgmodifysource.h"
#include "tasklane/sources/sourceutils.h"
#include "widgetry/resourcemanager.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::shared_ptr<const NUi::CResourceBundle> Bundle(const std::filesystem::path& file) {
    CString error;
    auto bundle = NUi::CResourceBundle::Load(CString::FromUtf8(file.string()), &error);
    if (!bundle) std::printf("%s\n", error.ToUtf8().c_str());
    return bundle;
}

std::filesystem::path FolderOf(const void* address) {
    return std::filesystem::path(NPlat::GetModuleFileNameOfAddress(address).ToUtf8()).parent_path();
}

} // namespace

int main() {
    std::string root = (std::filesystem::temp_directory_path() / "tasklane_source_shot_XXXXXX").string();
    if (!::mkdtemp(root.data())) return 2;
    ::setenv("LUMIVUE_ROOT", root.c_str(), 1);
    CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
    CWinApp app(L"Lumivue source dialog");
    if (!NUi::InstallQtBackend(&app)) return 2;
    CGUserInfo::Instance()->SetLanguage(L"en-us");
    auto widgetry =
        Bundle(FolderOf(reinterpret_cast<const void*>(&CUIResourceManager::IsLanguageCode)) / "Widgetry_en-us.lvlang");
    auto taskLane =
        Bundle(FolderOf(reinterpret_cast<const void*>(&NSource::GetTypeIndex)) / "TaskLane_en-us.lvlang");
    if (!widgetry || !taskLane) return 2;
    NUi::AddResourceBundle(widgetry);
    NUi::AddResourceBundle(taskLane);
    int code = 1;
    {
        CDlgModifySource dialog(nullptr, CSource(L"QRSCP", L"pacs.example.org", 11112), CDlgModifySource::kStudyList);
        const INT_PTR result = dialog.DoModal();
        std::printf("answer %d\n", static_cast<int>(result));
        code = result == IDCANCEL ? 0 : 1;
    }
    NUi::RemoveResourceBundle(taskLane.get());
    NUi::RemoveResourceBundle(widgetry.get());
    NUi::RemoveQtBackend();
    std::filesystem::remove_all(root);
    return code;
}
