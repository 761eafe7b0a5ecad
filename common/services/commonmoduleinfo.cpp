#include "common/services/commonmoduleinfo.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/gkeytransaction.h"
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
// annotations from the viewing module's machine key. Each copy appears
// whole or not at all: a copy cut short would be taken for done.
void UpgradeAnnotationKeys(const CGKey& userKey) {
    CGKey probe;
    CGKey machineUser;
    if (!probe.OpenIfExists(userKey, L"ViewportAnnotations") &&
        machineUser.OpenRemote(HKEY_LOCAL_MACHINE, userKey.GetName(), true)) {
        // The old key goes in the same step.
        CGKeyTransaction txn(machineUser);
        CGKey target;
        bool ok = txn.IsActive() && target.Open(machineUser, L"ViewportAnnotations", true);
        CGKey library;
        CGKey old;
        if (ok && library.OpenVestral(CString(), false, false) && old.OpenIfExists(library, L"Annotations")) {
            ok = old.CopyTo(&target, true);
            old.Close();
            ok = ok && library.DeleteSubKey(L"Annotations", true);
        }
        txn.End(ok);
    }
    if (!probe.OpenIfExists(userKey, L"ImageAnnotations")) {
        CGKey user(userKey);
        CGKeyTransaction txn(user);
        CGKey target;
        CGKey product;
        CGKey viewing;
        CGKey old;
        bool ok = txn.IsActive() && target.Open(user, L"ImageAnnotations", true);
        if (ok && product.OpenOstrelTBR(L"Lumivue", false) && viewing.Open(product, L"Modules\\Viewing", true) &&
            old.OpenIfExists(viewing, L"ImageAnnotations"))
            ok = old.CopyTo(&target, true);
        txn.End(ok);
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
