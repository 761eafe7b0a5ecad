#include "lumivue/moduleinfo.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/rg.h"
#include "lumivue/dlgsplash.h"
#include "lumivue/hostsysteminfo.h"
#include "lumivue/interfacemgr.h"
#include "lumivue/lumivueres.h"
#include "lumivue/modulerecord.h"
#include "widgetry/msgstr.h"

#include <mutex>

namespace {

std::mutex s_sect;
std::unique_ptr<CModuleInfo> s_qtype;

} // namespace

CModuleInfo* CModuleInfo::Instance() {
    std::lock_guard lock(s_sect);
    if (!s_qtype) s_qtype = std::make_unique<CModuleInfo>(CInterfaceMgr::Instance(), CHostSystemInfo::Instance());
    return s_qtype.get();
}

CModuleInfo::CModuleInfo(CInterfaceMgr* registry, CHostSystemInfo* host) : m_registry(registry), m_host(host) {
    CGTerminateMgr::Register(this);
}

CModuleInfo::~CModuleInfo() = default;

IGUnknown* CModuleInfo::QueryInterface(EQueryInterface id) { return m_registry->QueryInterface(id); }

CGKey& CModuleInfo::GetKeyModu(int moduleId) { return Record(moduleId).GetKeyModu(); }

CGKey& CModuleInfo::GetKeyUser(int moduleId) { return Record(moduleId).GetKeyUser(); }

CString CModuleInfo::GetDirWork(int moduleId) { return Record(moduleId).GetDirWork(m_host->GetWorkDirectory()); }

void CModuleInfo::Terminate() {
    std::unique_ptr<CModuleInfo> self;
    {
        std::lock_guard lock(s_sect);
        if (s_qtype.get() == this) self = std::move(s_qtype);
    }
    // The process's manager goes here with its records; their libraries stay loaded.
    if (!self) m_modules.clear();
}

void CModuleInfo::AddStaticModule(const CString& name, PFN_InitLVModule entry) {
    InsertModule(std::make_unique<CModuleRecord>(name, entry, m_host->GetWorkDirectory()));
}

bool CModuleInfo::LoadModules(CDlgSplash* splash) {
    RG<CString> names;
    ReadModuleNames(&names);
    for (int i = 0; i < names.GetSize(); ++i)
        if (FindModule(names[i]) < 0)
            InsertModule(std::make_unique<CModuleRecord>(names[i], nullptr, m_host->GetWorkDirectory()));

    for (std::size_t i = 0; i < m_modules.size();) {
        CModuleRecord& record = *m_modules[i];
        if (splash) splash->SetText(CUIMsgStr(IDS_SPLASH_LOADING_MODULE, 1) << record.GetName());
        if (record.Init(static_cast<int>(i), m_host->AsHost())) {
            ++i;
            continue;
        }
        if (record.IsStatic()) return false;
        // What the module registered before it failed stays, and so does
        // its library; the next module takes its id.
        m_modules.erase(m_modules.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return true;
}

int CModuleInfo::FindModule(const CString& name) const {
    for (std::size_t i = 0; i < m_modules.size(); ++i)
        if (m_modules[i]->GetName().CompareNoCase(name) == 0) return static_cast<int>(i);
    return -1;
}

void CModuleInfo::InsertModule(std::unique_ptr<CModuleRecord> record) {
    auto at = m_modules.begin();
    while (at != m_modules.end() && (*at)->GetPriority() >= record->GetPriority()) ++at;
    m_modules.insert(at, std::move(record));
}

void CModuleInfo::ReadModuleNames(RG<CString>* names) {
    names->RemoveAll();
    CGKey modules;
    if (modules.OpenApp(L"Modules", false, false) && modules.EnumSubKeys(names)) return;
    names->RemoveAll();
    NGEventLog::LogIf(NGEventLog::Error, 31202, [] { return NGEventLog::CMessage(L"Could not load any module name"); });
}
