/*
 * Brings up the shared services in a fixed order and answers 0 at the first one that is
 * indispensable, leaving what was already started in place. The RIS layer and the worklist views
 * only log their failure. Module information comes first because the settings upgrade needs its
 * user key, and the upgrade precedes the readers of views, filters and zoom presets because it
 * moves their settings. The two replaceable services arrive as function objects, which lets a
 * caller substitute them.
 */
#include "common/services/commonentry.h"

#include "basecraft/gkey.h"
#include "basecraft/keyenum.h"
#include "common/imagesettings/lvfiltermgr.h"
#include "common/imagesettings/palettecolorlutrepository.h"
#include "common/services/autoroute.h"
#include "common/services/commonlogtext.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/commonupgrade.h"
#include "common/services/commonutils.h"
#include "common/services/systeminfo.h"
#include "orderlink/risconfig.h"
#include "orderlink/risfacade.h"
#include "paneforge/viewing/zoompresets.h"
#include "pixelvane/displaysettings.h"
#include "queuegrid/control/wlfacade.h"
#include "queuegrid/control/wlviewmgr.h"
#include "tagwidgets/translator.h"

int InitCommon(int moduleId, IGUnknown* host, bool* upgradeResult) {
    return NLVCommonEntry::Start(moduleId, host, upgradeResult, NLVCommonEntry::ProcessServices());
}

namespace NLVCommonEntry {

SStartServices ProcessServices() {
    SStartServices services;
    // The singletons are fetched inside the lambdas, so building this structure touches neither;
    // they are first reached when Start calls them, after the upgrade.
    services.initFilters = [] { return CLVFilterMgr::Instance()->Init(); };
    services.loadZoomPresets = [](const CGKey& appKey) { return CUIZoomPresetMgr::Instance()->Load(appKey); };
    return services;
}

int Start(int moduleId, IGUnknown* host, bool* upgradeResult, const SStartServices& services) {
    CCommonModuleInfo* info = CCommonModuleInfo::Instance();
    if (!info->Init(moduleId, host)) return 0;

    // A failed upgrade is only reported through the pointer; the start goes on.
    if (upgradeResult) *upgradeResult = NLVCommonUpgrade::UpgradeRegistry(info->GetKeyUser());

    // The RIS layer and the worklist views are not needed to start.
    CGKey key;
    if (key.OpenVestral(L"HIS_RIS", true)) {
        IRisConfig* config = NRRisFacade::Config();
        if (!config || !config->Init(key)) NLVCommonLog::LogIf(NGEventLog::Error, 31312);
    } else {
        NLVCommonLog::LogIf(NGEventLog::Error, 31313);
    }

    CGKeyEnumParent views;
    // The key is reopened here, away from HIS_RIS, and stays in use: loadZoomPresets receives this
    // same object further down.
    if (key.OpenUser() && views.SetKey(key, L"Views")) CUIWLFacade::ViewMgr()->Init(views);
    else NLVCommonLog::LogIf(NGEventLog::Error, 31314);

    // The host is dereferenced without a test and must not be null. The cast gives null for an
    // object of another type, which ends the start.
    g_pEventDispatcher = dynamic_cast<ILVEventDispatcher_01*>(host->QueryInterface(QI_EVENT_DISPATCHER));
    if (!g_pEventDispatcher) return 0;
    if (!CSystemInfo::Init(host)) return 0;
    // An empty function object counts as a failed service; calling it would throw.
    if (!services.initFilters || !services.initFilters()) return 0;
    if (!services.loadZoomPresets || !services.loadZoomPresets(key)) return 0;

    if (NLVCommonUtils::IsFirstTimeUser()) CUIWLFacade::ViewMgr()->CreateDefaultViews();

    InitPersonNameRepresentation();

    CGKey display;
    display.OpenUser(L"Modules\\Common", false);
    CVDisplaySettingsMgr::Instance()->Init(display, CLVFilterMgr::Instance(), CPaletteColorLUTRepository::Instance());

    // Images received in the input folder are reported for auto-routing;
    // the registration never stops the start.
    NLVAutoRoute::Register(eForwardiaInputFolder);

    return 1;
}

int PersonNameRepIndex(const CString& text) {
    // The position found is cast to EPersonNameRep by the caller below, so the order of these
    // names must follow that enumeration.
    static const wchar_t* const kNames[] = {L"Single-byte", L"Ideographic", L"Phonetic"};
    for (int i = 0; i < 3; ++i)
        if (text == kNames[i]) return i;
    return 0;
}

void InitPersonNameRepresentation() {
    CGKey library;
    library.OpenVestral(CString(), true);
    const CString preferred = library.GetTagCString(L"PnRepPreferred", CString(L"Single-byte"), true, false);
    const CString alternative = library.GetTagCString(L"PnRepAlternative", CString(L"Single-byte"), true, false);
    NVevavAzo::SetPNTranslation(static_cast<NVevavAzo::EPersonNameRep>(PersonNameRepIndex(preferred)),
                                static_cast<NVevavAzo::EPersonNameRep>(PersonNameRepIndex(alternative)));
}

} // namespace NLVCommonEntry
