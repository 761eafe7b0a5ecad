/*
 * Holds the viewer module's process-wide state: the permissions, the settings read from its keys
 * and the list of open viewer desktops. Init reads the permissions first and hands the drawing
 * defaults to the rendering and annotation classes only if studies may be viewed. Each desktop has
 * an entry that owns its record of viewed patients, its current items and perhaps a database
 * client. The order of the entries carries meaning: the last one is the active desktop and the
 * first one the main desktop, and queries without a desktop go to the last.
 */
#include "viewing/core/viewmoduleinfo.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvlistwnd.h"
#include "common/services/lvqueuegridmgr.h"
#include "common/services/lvselectionutils.h"
#include "inkmarks/annotdistance.h"
#include "inkmarks/annotsettings.h"
#include "orderlink/risbase.h"
#include "orderlink/risitems.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/permissiondb.h"
#include "paneforge/framework/uicontrolbar.h"
#include "paneforge/viewing/predeftexts.h"
#include "pixelvane/lut.h"
#include "pixelvane/rendercontext.h"
#include "pixelvane/vlutils.h"
#include "platform/regreadscope.h"
#include "platform/syncobjects.h"
#include "platform/ui/menu.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "viewing/core/viewcommandhandler.h"
#include "viewing/core/viewedpatients.h"
#include "viewing/core/viewingdbclient.h"
#include "viewing/ui/propvwcutlines.h"
#include "viewing/ui/propvwpopup.h"

#include <atomic>

namespace {

// The name that withdraws each permission, by bit; bit 6 has none.
const wchar_t* const kPermissionNames[CViewModuleInfo::PermissionCount] = {
    L"ViewStudies",   L"Configure",        L"ConfigureFilters",     L"SaveChanges",
    L"ExportToClipboard", L"ExportToJPEG", nullptr,                 L"PrintToPaper",
    L"StudyInfo",     L"ManageHangingProtocols", L"CalibrateMonitors", L"ImageMarking",
    L"CineOperation", L"Filtering",        L"AnnotMeas",            L"ViewSetBackStudyStatus",
    L"ConfigStudyStatus", L"ImportStudy",  L"ViewWorklistShowAll"};

// The viewer's worklist pane, whose control becomes active with its desktop.
constexpr UINT kBarWorklistPane = 10972;

// Deleted by the terminate manager, never by the exit of the library: its
// keys must go while the registry still stands.
std::atomic<CViewModuleInfo*> g_instance{nullptr};
// Guards creation and termination of the instance; the quick look in Instance reads the atomic
// pointer without it.
CCriticalSection s_instanceSect;

} // namespace

// ---- CDeskTopEntry ----

CDeskTopEntry::CDeskTopEntry(CUIDeskTop* desktop, std::unique_ptr<CViewedPatients> viewedPatients,
                             ref_ptr<CViewing_DB_Client> client)
    : m_desktop(desktop), m_viewedPatients(std::move(viewedPatients)), m_client(std::move(client)) {
    // Paired with Terminate in the destructor, so a client is connected for as long as its entry
    // lives.
    if (m_client) m_client->Connect(desktop);
}

// The order is spelled out because members would otherwise go in reverse order of declaration. The
// client is terminated while items, studies and record still exist, and the record goes last.
CDeskTopEntry::~CDeskTopEntry() {
    if (m_client) m_client->Terminate();
    m_client = ref_ptr<CViewing_DB_Client>();
    m_items.RemoveAll();
    m_studies.RemoveAll();
    m_viewedPatients.reset();
}

// The studies are derived from the items, so both are replaced together; changing the items alone
// would leave FindStudy answering from the old selection.
void CDeskTopEntry::SetItems(const RGR<IRisBase>& items) {
    m_items = items;
    m_studies.RemoveAll();
    for (const ref_ptr<IRisBase>& item : m_items) {
        if (!item) continue;
        // Only a worklist entry, by both class and type, has its studies chosen with the study
        // tags and the prior view setting. Other items take the plain look-up.
        if (auto* entry = dynamic_cast<IRisWorkListItem*>(item.get());
            entry && item->GetItemType() == RIS_ITEM_WORKLISTITEM) {
            RG<unsigned long> tags;
            NLVSelectionUtils::GetStudyTags(&tags, nullptr);
            NLVSelectionUtils::GetStudies(&m_studies, entry, tags,
                                          CViewCommandHandler::Instance()->IsPriorViewEnabled());
        } else {
            NLVSelectionUtils::GetStudies(&m_studies, item.get());
        }
    }
}

// Searches only the studies gathered by the last SetItems; empty when none has the UID.
ref_ptr<IRisStudy> CDeskTopEntry::FindStudy(const CGUID& uid) const {
    for (const ref_ptr<IRisStudy>& study : m_studies)
        if (study && CGUID(study->GetDcmSet().GetString(NDcm::tagStudyInstanceUID)) == uid) return study;
    return {};
}

// ---- CViewModuleInfo ----

CViewModuleInfo* CViewModuleInfo::Instance() {
    // The first look avoids the lock once the instance exists. The second look, under the lock, is
    // needed because two threads may both have seen null: the one that waits finds the other's
    // instance and makes none.
    if (CViewModuleInfo* info = g_instance.load()) return info;
    CCritSecLock lock(s_instanceSect);
    if (!g_instance.load()) g_instance.store(new CViewModuleInfo);
    return g_instance.load();
}

CViewModuleInfo::CViewModuleInfo() {
    // Registration leads to Terminate, which deletes the object, so callers of Instance never
    // delete it.
    CGTerminateMgr::Register(this);
    m_permissions.set();
}

// Clears the global pointer only if it still points to this object. After Terminate it is null
// already and the exchange changes nothing.
CViewModuleInfo::~CViewModuleInfo() {
    m_predefTextAnnots.reset();
    m_deskTops.RemoveAll();
    CViewModuleInfo* self = this;
    g_instance.compare_exchange_strong(self, nullptr);
}

// The pointer is cleared before the deletion so that Instance cannot hand out a dying object. The
// lock is on a static section, not a member, and can still be released after the delete; nothing
// else may touch the object from there on.
void CViewModuleInfo::Terminate() {
    CCritSecLock lock(s_instanceSect);
    if (g_instance.load() == this) g_instance.store(nullptr);
    delete this;
}

// False when the base class fails or the user may not view studies; in the second case none of the
// drawing settings below is applied.
bool CViewModuleInfo::Init(int moduleId, IGUnknown* host) {
    // What was read from the keys of an earlier start is read again.
    m_autoCloseWorklistItem = -1;
    if (!CLVModuleInfoView::Init(moduleId, host, L"Viewing", 0)) return false;

    // Without the key Direct View is off, whatever an earlier start read.
    m_directViewEnabled = false;
    m_retrieveAETitle.Empty();
    CGKey directView;
    if (directView.OpenIfExists(GetKeyUser(), L"DirectView")) {
        m_directViewEnabled = directView.GetTagBool(L"Enabled", false);
        m_retrieveAETitle = directView.GetTagCString(L"RetrieveAETitle", CString());
    }

    ReadPermissions();
    if (!HasPermission(ViewStudies)) return false;

    CGKey annotations;
    if (CAnnotSettings* settings = CAnnotSettings::Get()) settings->GetKey(&annotations);
    CVRenderContext::InitViewingDefaults(annotations);
    const bool ticks = annotations.GetTagBool(L"AddTickMarks", false);
    const DWORD tickRate = annotations.GetTagDWORD(L"TickRate", 10);
    // A spacing of 0 stands for tick marks switched off, whatever rate is stored. With
    // "AddTickMarks" on and no "TickRate" the spacing is 10.
    CAnnotDistance::SetMininiumTickSpacing(ticks ? static_cast<int>(tickRate) : 0);

    CGKey cutline;
    cutline.Open(annotations, L"Cutline", true);
    CVRenderContext::InitCutlineDefaults(cutline);
    NVLUtils::InitCutlineDefaults(cutline);
    CPropVWCutlines::ApplySettings(cutline);
    CPropVWCutlines::ApplyShowLabels(cutline);
    CPropVWPopup::ApplySettings(cutline);
    m_pinImage = cutline.GetTagBool(L"PinImage", false, true);

    // Without the value the call is left out, so the 0 set here is not handed on as a maximum.
    DWORD cachedLUTs = 0;
    if (GetKeyModu().GetTagDWORD(&cachedLUTs, L"CachedLUTMax")) CVLUT::SetPreferredMaximumOfLUTs(cachedLUTs);

    m_predefTextAnnots = std::make_unique<CUIPredefTextAnnotsMgr>(GetKeyUser());
    return true;
}

bool CViewModuleInfo::IsAutoCloseWorklistItem() {
    // Three states: -1 is not read yet, 0 is off and 1 is on. The key is read at the first
    // question after Init, and a missing value counts as on; later questions answer from the
    // member.
    if (m_autoCloseWorklistItem < 0)
        m_autoCloseWorklistItem = GetKeyModu().GetTagBool(L"AutoCloseWorklistItem", true, true) ? 1 : 0;
    return m_autoCloseWorklistItem == 1;
}

// Starts with every bit set and lets each key that opens overwrite its own group. A key that does
// not exist therefore leaves its group granted: without the viewer's "Permissions" key, Configure
// stays held.
void CViewModuleInfo::ReadPermissions() {
    // Permission by permission: in one read transaction of each layer, each
    // read is a look-up and not a transaction of its own.
    NPlat::CRegReadScope userLayer(HKEY_CURRENT_USER), machineLayer(HKEY_LOCAL_MACHINE);
    m_permissions.set();
    // The bit is also the index into the name table, so bit 6, whose name is null, must not appear
    // in these lists.
    const auto read = [this](const CGKey& key, std::initializer_list<int> bits) {
        for (const int bit : bits) m_permissions[static_cast<std::size_t>(bit)] = key.HasPermission(kPermissionNames[bit]);
    };
    const auto log = [this](std::initializer_list<int> bits) {
        for (const int bit : bits) NGEventLog::LogPermissionInfo(kPermissionNames[bit], HasPermission(bit));
    };

    CGKey viewer;
    if (viewer.OpenIfExists(GetKeyUser(), L"Permissions"))
        read(viewer, {ViewStudies, Configure, ConfigureFilters, Filtering, ManageHangingProtocols, CalibrateMonitors,
                      ViewSetBackStudyStatus, ViewWorklistShowAll});
    log({ViewStudies, Configure, ConfigureFilters, ManageHangingProtocols, CalibrateMonitors, ViewSetBackStudyStatus,
         ViewWorklistShowAll});

    CGKey app;
    CGKey appPermissions;
    if (app.OpenUser(CString(), false) && appPermissions.OpenIfExists(app, L"Permissions"))
        read(appPermissions, {PrintToPaper, ImageMarking, CineOperation, AnnotMeas, SaveChanges, ExportToClipboard,
                              ExportToJPEG, StudyInfo, ConfigStudyStatus});
    // Bit 6 names no permission: it is never held, whatever the keys say.
    m_permissions.reset(6);
    log({PrintToPaper, ImageMarking, CineOperation, Filtering, AnnotMeas, SaveChanges, ExportToClipboard, ExportToJPEG,
         StudyInfo, ConfigStudyStatus});

    // ImportStudy comes from the keys of another module; it stays granted unless both keys open
    // and the permission is withheld there.
    CGKey selector;
    CGKey selectorPermissions;
    if (selector.OpenApp(L"Modules\\Selector", false, false) &&
        selectorPermissions.OpenUser(selector, L"Permissions", false))
        read(selectorPermissions, {ImportStudy});
}

// The range is tested first because indexing a bitset out of range is undefined. Both -1 and
// PermissionCount simply give false.
bool CViewModuleInfo::HasPermission(int permission) const {
    return permission >= 0 && permission < PermissionCount && m_permissions[static_cast<std::size_t>(permission)];
}

// Two separate rules. Without ConfigStudyStatus the answer is the reverse of
// "ViewSetBackStudyStatus". With it that permission is not looked at, and a record and a nonzero
// "AllowSetBack" are both required; a missing key or value means no.
bool CViewModuleInfo::CanSetBackStudyStatus() const {
    // A held "ViewSetBackStudyStatus" forbids setting back: its sense is the opposite of the others'.
    if (!HasPermission(ConfigStudyStatus)) return !HasPermission(ViewSetBackStudyStatus);
    CGKey statuses;
    if (!HasRecord() || !statuses.OpenIfExists(GetKeyUser(), L"StudyStatuses")) return false;
    int allow = 0;
    return statuses.ExistsTag(L"AllowSetBack") && statuses.GetBOOL(L"AllowSetBack", &allow) && allow != 0;
}

// With revokeAll every bit is cleared and no key is read. Otherwise the revoked permissions must
// be removed after the reading, because ReadPermissions begins by setting all bits and would grant
// them again.
void CViewModuleInfo::RefreshPermissions(bool revokeAll) {
    if (revokeAll) {
        m_permissions.reset();
        return;
    }
    ReadPermissions();
    for (const ENormalizedPermission revoked : CPermissionDatabase::Instance()->GetRevokedPermissions(MODULE_ORIGIN_VIEWER))
        if (static_cast<int>(revoked) >= 0 && static_cast<int>(revoked) < PermissionCount)
            m_permissions.reset(static_cast<std::size_t>(revoked));
}

// ---- desktops ----

void CViewModuleInfo::AddDeskTop(CUIDeskTop* desktop, std::unique_ptr<CViewedPatients> viewedPatients) {
    // Only a desktop added to an empty list gets a client, and only with Direct View on. With
    // desktops A and then B, A has the client and B has none.
    ref_ptr<CViewing_DB_Client> client;
    if (m_deskTops.IsEmpty() && m_directViewEnabled) client = new CViewing_DB_Client;
    m_deskTops.Add(std::make_unique<CDeskTopEntry>(desktop, std::move(viewedPatients), client));
}

// Also hands the worklist back to the desktop that is last afterwards. From A, B, C, removing C
// makes B active, while removing A leaves C active. An unknown desktop removes nothing, but the
// worklist is still handed to the last one.
void CViewModuleInfo::RemoveDeskTop(CUIDeskTop* desktop) {
    auto& entries = m_deskTops.Items();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if ((*it)->GetDeskTop() != desktop) continue;
        // Taken out of the list before it is destroyed, so code that runs while the entry is torn
        // down no longer finds it there.
        std::unique_ptr<CDeskTopEntry> gone = std::move(*it);
        entries.erase(it);
        gone.reset();
        break;
    }
    CDeskTopEntry* last = LastEntry();
    if (!last || !last->GetDeskTop()) return;
    // The worklist pane of the desktop that is active again leads the worklist.
    auto* pane = dynamic_cast<CLVListWnd*>(last->GetDeskTop()->GetAnyVisibleControlBar(kBarWorklistPane, nullptr));
    // A hidden pane is passed over, since its control exists only while the pane shows.
    if (pane && pane->IsWindowVisible())
        if (ILVQueueGridMgr* grids = CLVListFacade::Config()) grids->SetActive(pane->GetQueueGrid());
}

// The entry stays owned by the list, so the pointer holds only until that desktop is removed.
CDeskTopEntry* CViewModuleInfo::FindEntry(CUIDeskTop* desktop) const {
    for (const auto& entry : m_deskTops.Items())
        if (entry->GetDeskTop() == desktop) return entry.get();
    return nullptr;
}

// New entries are appended and none is reordered, so the last is the most recently added of those
// still open.
CDeskTopEntry* CViewModuleInfo::LastEntry() const {
    return m_deskTops.IsEmpty() ? nullptr : m_deskTops[m_deskTops.GetSize() - 1];
}

CUIDeskTop* CViewModuleInfo::GetActiveDeskTop() const {
    CDeskTopEntry* last = LastEntry();
    return last ? last->GetDeskTop() : nullptr;
}

// Null asks for the active desktop; a desktop that is not listed gives null and does not fall back
// to the active one.
CViewedPatients* CViewModuleInfo::GetViewedPatients(CUIDeskTop* desktop) const {
    CDeskTopEntry* entry = desktop ? FindEntry(desktop) : LastEntry();
    return entry ? entry->GetViewedPatients() : nullptr;
}

// Null asks whether exactly one desktop is open. With A and B open, A gives true, while B and null
// give false.
bool CViewModuleInfo::IsMainDeskTop(CUIDeskTop* desktop) const {
    if (!desktop) return m_deskTops.GetSize() == 1;
    return !m_deskTops.IsEmpty() && m_deskTops[0]->GetDeskTop() == desktop;
}

// Busy means that the desktop's record holds an origin lock.
bool CViewModuleInfo::IsDeskTopBusy(CUIDeskTop* desktop) const {
    CDeskTopEntry* entry = desktop ? FindEntry(desktop) : LastEntry();
    return entry && entry->GetViewedPatients() && entry->GetViewedPatients()->GetOriginLock() != nullptr;
}

// The flag is passed on as readiness, so true means ready. Null is not taken for the active
// desktop here, and a desktop without a client is left alone.
void CViewModuleInfo::SetDeskTopBusy(CUIDeskTop* desktop, bool ready) {
    CDeskTopEntry* entry = FindEntry(desktop);
    if (entry && entry->GetDBClient()) entry->GetDBClient()->SetDeskTopReady(ready);
}

// Empty while a desktop without a client of its own is active, even if an earlier one has a
// client.
ref_ptr<CViewing_DB_Client> CViewModuleInfo::GetDBClient() const {
    CDeskTopEntry* last = LastEntry();
    return last ? last->GetDBClient() : ref_ptr<CViewing_DB_Client>();
}

void CViewModuleInfo::SetActiveItems(const RGR<IRisBase>& items) {
    if (CDeskTopEntry* last = LastEntry()) last->SetItems(items);
}

// Refers to the active entry's own array, valid until that desktop is removed. Changes made
// through it do not rebuild the studies; SetActiveItems does.
RGR<IRisBase>& CViewModuleInfo::GetActiveItems() {
    static RGR<IRisBase> s_none;
    CDeskTopEntry* last = LastEntry();
    return last ? last->GetItems() : s_none;
}

ref_ptr<IRisStudy> CViewModuleInfo::FindActiveStudy(const CGUID& studyUID) const {
    CDeskTopEntry* last = LastEntry();
    return last ? last->FindStudy(studyUID) : ref_ptr<IRisStudy>();
}

// ---- predefined text annotations ----

std::unique_ptr<CMenu> CViewModuleInfo::CreatePredefTextAnnotsMenu() const {
    // The manager is created at the end of a successful Init; before that there is no menu, and
    // GetPredefTextAnnot gives an empty text.
    return m_predefTextAnnots ? m_predefTextAnnots->CreateMenu() : nullptr;
}

CString CViewModuleInfo::GetPredefTextAnnot(int commandId) const {
    return m_predefTextAnnots ? m_predefTextAnnots->GetText(commandId) : CString();
}
