/*
 * Supplies the product's texts and picture id, and a system-information service laid over the
 * interface registry. Registration and most lookups pass straight to the registry, while the
 * host's own id is answered by the object itself. It also holds the active desktop, whose compose
 * window is shown and hidden with it, and the work directory read from the settings.
 */
#include "lumivue/hostsysteminfo.h"

#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/gkey.h"
#include "basecraft/security.h"
#include "lumivue/interfacemgr.h"
#include "lumivue/lumivueres.h"
#include "lumivue/workfolder.h"
#include "paneforge/framework/composejob.h"
#include "widgetry/monitorsystem.h"

#include <memory>

CString CHostProductDescription::GetName() { return L"Lumivue"; }

CString CHostProductDescription::GetSecondText() { return L"Radiology Reading Workstation"; }

CString CHostProductDescription::GetThirdText() { return CString::FromUtf8(LV_PRODUCT_VERSION); }

unsigned int CHostProductDescription::GetBitmapId() { return IDB_PRODUCT; }

CHostSystemInfo* CHostSystemInfo::Instance() {
    static const std::unique_ptr<CHostSystemInfo> s_qtype(new CHostSystemInfo(CInterfaceMgr::Instance()));
    return s_qtype.get();
}

CHostSystemInfo::CHostSystemInfo(CInterfaceMgr* registry) : m_registry(registry) {}

IGUnknown* CHostSystemInfo::QueryInterface(EQueryInterface id) {
    // Answered here, so the registry is not asked for the empty id.
    if (id == QI_NONE) return nullptr;
    if (id == QI_INTERFACE_MGR) return AsHost();
    return m_registry->QueryInterface(id);
}

bool CHostSystemInfo::IsMultiMonitor() { return CCtlMonitorSystem::Instance()->IsMultiMonitor(); }

bool CHostSystemInfo::IsAdministrator() { return CGSecurity::IsAdministrator() != 0; }

bool CHostSystemInfo::RegisterInterface(EQueryInterface id, IGUnknown* service) {
    return m_registry->RegisterInterface(id, service);
}

bool CHostSystemInfo::UnregisterInterface(EQueryInterface id) { return m_registry->UnregisterInterface(id); }

void CHostSystemInfo::SetActiveDeskTop(CUIDeskTop* desktop) {
    // Only a desktop's own job: asked with null, the compose jobs would
    // answer with any open job.
    if (m_desktop)
        if (CUIComposeJob* job = CUIComposeJob::GetComposeJob(m_desktop)) job->ShowWindow(SW_HIDE);
    // Assigned between the two steps: the job of the old desktop is looked up before, that of the
    // new one after. Passing null just hides the old job.
    m_desktop = desktop;
    if (m_desktop)
        if (CUIComposeJob* job = CUIComposeJob::GetComposeJob(m_desktop)) job->ShowWindow(SW_SHOW);
}

ILVSetSystemInfo_01* CHostSystemInfo::SetCOMApp(ICOMApp* app) {
    m_comApp = app;
    // Returns the same object through its setter interface.
    return this;
}

bool CHostSystemInfo::InitWorkDirectory() {
    CGKey app;
    app.OpenApp(CString(), false);
    m_workDirectory =
        NGFileUtils::GetNormalizedPath(app.GetTagCString(L"WorkDirectory", CString(L"%DATADIR%\\WORK"), true));
    // The normalized path stays in m_workDirectory even when the folder cannot be made, so the
    // return value tells whether it is usable.
    if (NLVWorkFolder::Make(m_workDirectory)) return true;
    NGEventLog::LogIf(NGEventLog::Error, 31230, [&] {
        const CString text = L"Failed to create application (base) work directory " + m_workDirectory;
        return NGEventLog::CMessage(L"%1") << text;
    });
    return false;
}
