#include "common/services/commonmoduleinfo.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "paneforge/framework/uiwinapp.h"
#include "pixelvane/annot.h"
#include "platform/registry.h"

ILVEventDispatcher_01* g_pEventDispatcher = nullptr;

namespace {

constexpr int kPermissionCount = 4;

// The value under "Permissions" that denies each permission, by index.
const wchar_t* const kPermissionNames[kPermissionCount] = {L"CustomizeUI", L"AnnotMeas", L"ConfigStudyStatus",
                                                           L"AddModifyWindowLevel"};

// Settings older versions kept elsewhere come below the module user key,
// once: the viewport annotations from the library layer, the image
// annotations from the viewing module's machine key.
void UpgradeAnnotationKeys(const CGKey& userKey) {
    CGKey probe;
    if (!probe.OpenIfExists(userKey, L"ViewportAnnotations")) {
        CGKey target;
        if (target.OpenRemote(HKEY_LOCAL_MACHINE, CGKey::StrKeyConcat(userKey.GetName(), L"ViewportAnnotations"),
                              true)) {
            CGKey library;
            CGKey old;
            if (library.OpenVestral(CString(), false, false) && old.OpenIfExists(library, L"Annotations")) {
                old.CopyTo(&target, true);
                old.Close();
                library.DeleteSubKey(L"Annotations", true);
            }
        }
    }
    if (!probe.OpenIfExists(userKey, L"ImageAnnotations")) {
        CGKey target;
        CGKey product;
        CGKey viewing;
        CGKey old;
        if (target.Open(userKey, L"ImageAnnotations", true) && product.OpenOstrelTBR(L"Lumivue", false) &&
            viewing.Open(product, L"Modules\\Viewing", true) && old.OpenIfExists(viewing, L"ImageAnnotations"))
            old.CopyTo(&target, true);
    }
}

} // namespace

CCommonModuleInfo::CCommonModuleInfo() {
    for (int i = 0; i < kPermissionCount; ++i) m_permissions.Add(1);
}

CCommonModuleInfo::~CCommonModuleInfo() = default;

CCommonModuleInfo* CCommonModuleInfo::Instance() {
    static std::unique_ptr<CCommonModuleInfo> s_instance(new CCommonModuleInfo());
    return s_instance.get();
}

int CCommonModuleInfo::Init(int moduleId, IGUnknown* host) {
    const int result = CLVModuleInfo::Init(moduleId, host);
    InitPermission();
    // Without a module record there is no module user key to move into.
    if (result) UpgradeAnnotationKeys(CGKey(GetKeyUser()));
    return result;
}

int CCommonModuleInfo::HasPermission(EPermission permission) const {
    const int index = static_cast<int>(permission);
    if (index < 0 || index >= m_permissions.GetSize()) return 0;
    return m_permissions[index];
}

void CCommonModuleInfo::InitPermission() {
    m_permissions.RemoveAll();
    for (int i = 0; i < kPermissionCount; ++i) m_permissions.Add(1);

    CGKey app;
    CGKey permissions;
    if (app.OpenUser(CString(), false) && permissions.OpenIfExists(app, L"Permissions"))
        for (int i = 0; i < kPermissionCount; ++i) m_permissions[i] = permissions.HasPermission(kPermissionNames[i]) ? 1 : 0;

    for (const EPermission p : {CustomizeUI, ConfigStudyStatus, AnnotMeas, AddModifyWindowLevel})
        NGEventLog::LogPermissionInfo(kPermissionNames[p], m_permissions[p] != 0);

    if (!m_permissions[AnnotMeas]) CVAnnot::SetPermissionEditText(false);
    if (!m_permissions[CustomizeUI]) CUIWinApp::SetPermissionCustomizeUI(false);
}
