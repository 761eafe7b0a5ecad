// The configuration dialog on a real display, for the screenshot test: the
// test grabs it with its "General" page and presses Escape, which must
// cancel it (exit code 0). The store is a fresh one of its own. With the
// argument "dwl", "psl" or "lvwl" the edit dialog of a definition of that
// kind shows instead, filled with sample values; with "source", the source
// dialog over a DICOM node's source.
#include "basecraft/gkey.h"
#include "basecraft/guserinfo.h"
#include "platform/module.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/resources.h"
#include "platform/ui/winapp.h"
#include "tasklane/config/dlgconfigmain.h"
#include "tasklane/config/dlgmodifydwl.h"
#include "tasklane/config/dlgmodifylvwl.h"
#include "tasklane/config/dlgmodifypsl.h"
#include "tasklane/config/dlgmodifysource.h"
#include "tasklane/lists/implementation.h"
#include "tasklane/lists/metalistdwl.h"
#include "tasklane/lists/metalistlvwl.h"
#include "tasklane/lists/metalistpsl.h"
#include "tasklane/sources/source.h"
#include "tagstream/set.h"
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

// The edit dialog of the kind named, over a sample definition.
INT_PTR ShowEditDialog(const std::string& kind) {
    RGR<IRisMetaListItem> none;
    if (kind == "source")
        return CDlgModifySource(nullptr, CSource(L"QRSCP", L"pacs.example.org", 11112), CDlgModifySource::kStudyList)
            .DoModal();
    if (kind == "dwl") {
        ref_ptr<CMetaListItemDWL> item(new CMetaListItemDWL());
        item->SetDescription(L"RIS worklist");
        item->SetSource(CSource(L"WLMSCP", L"ris.example", 2005u));
        return CDlgModifyDWL(nullptr, item, &none).DoModal();
    }
    if (kind == "psl") {
        ref_ptr<CMetaListItemPSL> item(new CMetaListItemPSL());
        item->SetDescription(L"Remote studies");
        RGQ<CSource> sources;
        sources.Add(std::make_unique<CSource>(L"QRSCP", L"pacs.example", 104u));
        sources.Add(std::make_unique<CSource>(L"ARCHIVE", L"archive.example", 11112u));
        item->SetSource(sources);
        return CDlgModifyPSL(nullptr, item, &none).DoModal();
    }
    ref_ptr<CMetaListItemLVWL> item(new CMetaListItemLVWL());
    item->SetDescription(L"Unread MR");
    return CDlgModifyLVWL(nullptr, item, &none).DoModal();
}

} // namespace

int main(int argc, char** argv) {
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
        INT_PTR result = IDOK;
        if (argc > 1) {
            result = ShowEditDialog(argv[1]);
        } else {
            CImplementation implementation(CGKey::GetKeyVestralPrefix() + L"\\HIS_RIS\\Implementation\\Lumivue Default");
            CDlgConfigMain dialog(nullptr, &implementation);
            result = dialog.DoModal();
        }
        std::printf("answer %d\n", static_cast<int>(result));
        code = result == IDCANCEL ? 0 : 1;
    }
    NUi::RemoveResourceBundle(taskLane.get());
    NUi::RemoveResourceBundle(widgetry.get());
    NUi::RemoveQtBackend();
    std::filesystem::remove_all(root);
    return code;
}
