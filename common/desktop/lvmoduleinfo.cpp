#include "common/desktop/lvmoduleinfo.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "layoutrules/hpmgr.h"
#include "widgetry/monitorsystem.h"

#include <algorithm>
#include <cwctype>
#include <vector>

int CLVModuleInfo::Init(int moduleId, IGUnknown* host) {
    m_moduleId = moduleId;
    m_moduleInfo = nullptr;
    m_systemInfo = nullptr;
    if (!host) return 0;
    m_moduleInfo = dynamic_cast<ILVModuleInfo_01*>(host->QueryInterface(QI_MODULE_INFO));
    m_systemInfo = dynamic_cast<ILVSystemInfo_01*>(host->QueryInterface(QI_SYSTEM_INFO));
    return m_moduleInfo ? 1 : 0;
}

CLVModuleInfoView::CLVModuleInfoView() = default;
CLVModuleInfoView::~CLVModuleInfoView() = default;

namespace {

// The numbers of a text such as "1,2": every run of digits, and a final 0
// when the text ends in anything but a digit (or holds none).
std::vector<long long> LvModuleInfoNumbers(const CString& text) {
    std::vector<long long> numbers;
    const std::wstring s = text.GetString();
    std::size_t at = 0;
    while (at < s.size()) {
        while (at < s.size() && !std::iswdigit(s[at])) ++at;
        long long n = 0;
        for (; at < s.size() && std::iswdigit(s[at]); ++at) n = std::min(n * 10 + (s[at] - L'0'), 1000000000LL);
        numbers.push_back(n);
    }
    return numbers;
}

} // namespace

bool CLVModuleInfoView::Init(int moduleId, IGUnknown* host, const CString& moduleName, unsigned long hpOptions) {
    if (!CLVModuleInfo::Init(moduleId, host)) return false;
    CCtlMonitorSystem* system = nullptr;
    try {
        system = CCtlMonitorSystem::Instance();
    } catch (const CCtlMonitorException&) {
        return false; // no monitor, so no configuration to show on
    }
    const int groupCount = system->GetMonitorGroupCount();

    const CString text = GetKeyModu().GetTagCString(MONITOR_GROUPS_TAG, CString(MONITOR_GROUPS_DEFAULT), true, false);
    std::vector<int> groups;
    bool bad = false;
    for (const long long n : LvModuleInfoNumbers(text)) {
        const long long index = n - 1;
        if (std::find(groups.begin(), groups.end(), index) != groups.end()) {
            NGEventLog::LogIf(NGEventLog::Warning, 31354,
                              [&] { return NGEventLog::CMessage(L"Monitor group %1 is defined more than once") << n; });
            bad = true;
        } else if (index < 0 || index >= groupCount) {
            NGEventLog::LogIf(NGEventLog::Warning, 31355,
                              [&] { return NGEventLog::CMessage(L"Monitor group %1 is invalid") << n; });
            bad = true;
        } else {
            groups.push_back(static_cast<int>(index));
        }
    }
    if (text.IsEmpty() || bad) {
        groups.clear();
        for (int g = 0; g < groupCount; ++g) groups.push_back(g);
    }
    // Made anew on each Init, and kept only when valid: another Init (a new
    // log-on, a restarted module) replaces the groups instead of adding to them.
    CCtlMonitorConfigEx monitorConfig;
    for (const int g : groups) {
        CCtlMonitorConfig config;
        config.m_rows = system->GetMonitorGroup(g).GetRowCount();
        config.m_columns = system->GetMonitorGroup(g).GetColCount();
        monitorConfig.AddMonitorGroup(config);
    }
    if (!monitorConfig.IsValid()) return false;
    m_monitorConfig = monitorConfig;
    m_systemGroups.assign(groups.begin(), groups.end());

    const long long hp = static_cast<long long>(GetKeyModu().GetTagDWORD(L"MonitorGroupHP", 1)) - 1;
    const int hpIndex = hp < 0 || hp > m_monitorConfig.GetMonitorGroupCount() - 1 ? 0 : static_cast<int>(hp);

    CGKey hpKey;
    hpKey.Open(GetKeyUser(), L"HangingProtocols", true);
    // The monitor group that configuration entry was taken from, so that the
    // protocols are made for the group whose rows and columns they get.
    const CCtlMonitorGroup* group = &system->GetMonitorGroup(m_systemGroups[static_cast<std::size_t>(hpIndex)]);
    const CUIHPMgrInfo info(hpKey, m_monitorConfig.GetMonitorGroup(hpIndex), group, moduleName, hpOptions);
    m_hpMgr = std::make_unique<CUIHPMgr>(info);
    return true;
}
