/*
 * Answers the RIS layer's requests from the settings and list definitions kept below one registry
 * key. The constructor reads the settings at once, while the definitions are read on first demand
 * and then shared under m_listsLock. A query for a list goes to the chosen definition, which
 * creates the list; queries for patients, studies, series and images go to the item itself,
 * provided its class implements the matching query interface. Notifications and transactions are
 * handed to NRisHandlers, and the settings decide which of them are reported as implemented. The
 * configuration dialog changes the held values, and ConfigureDll writes them back after OK.
 */
#include "tasklane/lists/implementation.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkeytransaction.h"
#include "orderlink/internalmetalistitem.h"
#include "orderlink/rislist.h"
#include "tasklane/config/dlgconfigmain.h"
#include "tasklane/lists/metalistdwl.h"
#include "tasklane/lists/metalistlvwl.h"
#include "tasklane/lists/metalistpsl.h"
#include "tasklane/lists/queryinterfaces.h"
#include "tasklane/lists/riscodes.h"
#include "tasklane/lists/rishandlers.h"

#include <atomic>

using NGEventLog::CMessage;
using NGEventLog::LogIf;

namespace {

constexpr const wchar_t* kDefaultPriorState = L"AUTHORIZED";

// The patient prior state is one per process: the patient items read it
// without knowing the implementation object.
std::mutex& PriorStateLock() {
    static std::mutex lock;
    return lock;
}
// Hands out a reference to the shared string, so the caller must hold PriorStateLock for as long
// as it uses it. As a function-local static it is built on first use, which also makes it usable
// from the initialisers of other source files.
CString& PriorState() {
    static CString state = kDefaultPriorState;
    return state;
}
// Atomic, so reading this flag takes no lock, unlike the string above.
std::atomic<bool> g_usePriorState{true};

} // namespace

CImplementation::CImplementation(const CString& keyPath) {
    // An empty path would open HKEY_LOCAL_MACHINE itself (a loader that only
    // asks for the names passes one): the object then keeps no key.
    if (!keyPath.IsEmpty()) m_key.OpenRemote(HKEY_LOCAL_MACHINE, keyPath, false);
    // LoadSettings assigns the members directly instead of through the setters, so the object
    // starts out unmodified. The definitions are left for LoadWorklists.
    m_modified = false;
    LoadSettings();
}

// Closing does not save: changes not yet written by ConfigureDll or an explicit save call end with
// the object.
CImplementation::~CImplementation() { m_key.Close(); }

CString CImplementation::GetShortName() { return L"Lumivue Default"; }
CString CImplementation::GetDescription() { return L"Default HIS/RIS Implementation"; }

// The result tells only whether the dialog was confirmed. A failed save of the definitions still
// returns true and shows in m_modified, which stays set.
bool CImplementation::ConfigureDll(CWnd* parent) {
    CDlgConfigMain dialog(parent, this);
    if (dialog.DoModal() != IDOK) return false;
    // The dialog's OK hands the definitions back, which marks the object.
    if (m_modified) {
        SaveSettings();
        // Definitions that could not be stored stay marked for the next save.
        if (SaveWorklists()) m_modified = false;
    }
    return true;
}

void CImplementation::SetAuditLog(bool on) {
    if (m_auditLog == on) return;
    m_auditLog = on;
    m_modified = true;
}

void CImplementation::SetCheckAccess(bool on) {
    if (m_checkAccess == on) return;
    m_checkAccess = on;
    m_modified = true;
}

void CImplementation::SetTranslate(bool on) {
    if (m_translate == on) return;
    m_translate = on;
    m_modified = true;
}

void CImplementation::SetCheckAccessScript(const CString& script) {
    if (m_checkAccessScript == script) return;
    m_checkAccessScript = script;
    m_modified = true;
}

// The copy for the caller is made while the lock is held, so a concurrent SetPatientPriorState
// cannot change the string halfway through.
CString CImplementation::GetPatientPriorState() {
    std::lock_guard<std::mutex> lock(PriorStateLock());
    return PriorState();
}

void CImplementation::SetPatientPriorState(const CString& state) {
    std::lock_guard<std::mutex> lock(PriorStateLock());
    PriorState() = state;
}

bool CImplementation::GetUsePatientPriorState() { return g_usePriorState.load(); }
void CImplementation::SetUsePatientPriorState(bool use) { g_usePriorState.store(use); }

// Both branches set every setting, so calling this again leaves no old value behind. They also set
// the process-wide prior state, so the object that loaded last determines it for all patient
// items.
void CImplementation::LoadSettings() {
    if (!m_key.IsReadable()) {
        m_auditLog = m_checkAccess = m_translate = false;
        m_checkAccessScript.Empty();
        SetUsePatientPriorState(true);
        SetPatientPriorState(kDefaultPriorState);
        return;
    }
    m_auditLog = m_key.GetTagBool(L"AuditLog", false, true);
    m_checkAccess = m_key.GetTagBool(L"CheckAccess", false, true);
    m_translate = m_key.GetTagBool(L"Translate", false, true);
    m_checkAccessScript = m_key.GetTagCString(L"CheckAccessScript", CString(), false, true);
    SetUsePatientPriorState(m_key.GetTagBool(L"UsePatientPriorState", true, true));
    SetPatientPriorState(m_key.GetTagCString(L"PatientPriorState", kDefaultPriorState, false, true));
}

// Writes all six values whichever of them changed. The modified mark is left alone, because
// ConfigureDll may clear it only once the definitions are stored too.
void CImplementation::SaveSettings() {
    m_key.SetTagBool(L"AuditLog", m_auditLog);
    m_key.SetTagBool(L"CheckAccess", m_checkAccess);
    m_key.SetTagCString(L"CheckAccessScript", m_checkAccessScript);
    m_key.SetTagBool(L"Translate", m_translate);
    m_key.SetTagCString(L"PatientPriorState", GetPatientPriorState());
    m_key.SetTagBool(L"UsePatientPriorState", GetUsePatientPriorState());
}

RGR<IRisMetaListItem>& CImplementation::GetWorklists() {
    LoadWorklists();
    return m_lists;
}

void CImplementation::SetWorklists(const RGR<IRisMetaListItem>& lists) {
    std::lock_guard<std::mutex> lock(m_listsLock);
    // Whatever is stored, the given definitions are what the user confirmed.
    m_loaded = true;
    // The new list is built completely before m_lists is replaced, so a caller may pass the very
    // list that GetWorklists returned; emptying m_lists first would lose its entries.
    RGR<IRisMetaListItem> copy;
    for (const auto& item : lists) copy.Add(item.get());
    m_lists = std::move(copy);
    m_modified = true;
}

void CImplementation::LoadWorklists() {
    std::lock_guard<std::mutex> lock(m_listsLock);
    if (m_loaded) return;
    // Set before the reading starts, so an unreadable key or a failed read counts as loaded: the
    // list stays empty and later calls do not try again.
    m_loaded = true;
    if (!m_key.IsReadable()) return;
    CGKey existing;
    if (!existing.OpenIfExists(m_key, L"Worklists")) {
        // The key appears with its defaults or not at all: a key holding
        // part of them would never be filled.
        CGKey key(m_key);
        CGKeyTransaction txn(key);
        CGKey created;
        if (txn.IsActive() && created.Open(key, L"Worklists", true)) {
            CMetaListItemPSL::CreateDefault(created, true, true);
            CreateDefaultInternalWorklists(created);
            txn.Commit();
        }
    }
    // Opened afresh for both cases, keys that already existed and keys just created. If the
    // defaults could not be created, this open fails and no definitions are held.
    CGKey worklists;
    RG<CString> names;
    if (!worklists.OpenIfExists(m_key, L"Worklists") || !worklists.EnumSubKeys(&names)) return;
    for (const CString& name : names) {
        ref_ptr<IRisMetaListItem> definition = CreateListDefinition(worklists, name);
        // A definition of unknown type or one that fails to load comes back null and is skipped,
        // so the others remain available.
        if (definition) m_lists.Add(definition.get());
    }
}

bool CImplementation::SaveWorklists() {
    std::lock_guard<std::mutex> lock(m_listsLock);
    // Without this return, an empty list would go on to delete every stored definition and write
    // none in their place.
    if (m_lists.IsEmpty()) return true;
    CGKey worklists;
    if (!worklists.Open(m_key, L"Worklists", true)) {
        LogIf(NGEventLog::Error, 12742, [] { return CMessage(L"Could not save new worklist settings"); });
        return false;
    }
    // The stored definitions are replaced whole or not at all: a crash or a
    // definition that cannot be written keeps the ones stored before.
    CGKeyTransaction txn(worklists);
    // From here ok carries the outcome: after the first failure no further key is deleted or
    // written, and End receives the result for the whole replacement.
    bool ok = txn.IsActive();
    RG<CString> names;
    ok = ok && worklists.EnumSubKeys(&names);
    // The names were collected beforehand, so deleting sub-keys does not disturb an enumeration in
    // progress.
    for (int i = 0; ok && i < names.GetSize(); ++i) ok = worklists.DeleteSubKey(names[i], true);
    for (const auto& item : m_lists) {
        if (!ok) break;
        auto* definition = dynamic_cast<CMetaListItem*>(item.get());
        CGKey key;
        // The UID names the sub-key, so held definitions need distinct UIDs. An item that is not a
        // CMetaListItem cannot be saved and makes the whole save fail.
        ok = definition && key.Open(worklists, item->GetUID().ToString(), true) && definition->Save(&key);
        if (!ok)
            LogIf(NGEventLog::Error, 12743,
                  [&] { return CMessage(L"Could not save worklist settings %1") << item->GetDescription(); });
    }
    return txn.End(ok);
}

ref_ptr<IRisMetaListItem> CImplementation::CreateListDefinition(const CGKey& worklists, const CString& name) {
    CGKey key;
    if (!key.OpenIfExists(worklists, name)) return ref_ptr<IRisMetaListItem>();
    // A missing value reads as 0xFFFFFFFF, which the casts turn into -1; that is the number the
    // error message shows if no branch accepts it. A stored 12 is the DICOM worklist.
    const DWORD type = key.GetTagDWORD(L"Type", 0xFFFFFFFFu, false);
    const auto listType = static_cast<ERisListType>(static_cast<int>(type));
    ref_ptr<CMetaListItem> definition;
    // Tested first, so a type accepted here never reaches the branches below.
    if (CMetaListItemPSL::IsValidType(listType))
        definition = ref_ptr<CMetaListItem>(new CMetaListItemPSL());
    else if (listType == RIS_LIST_DICOM_WORKLIST)
        definition = ref_ptr<CMetaListItem>(new CMetaListItemDWL());
    else if (listType >= RIS_LIST_WORKLIST_MODALITY && listType <= RIS_LIST_WORKLIST_REVIEW)
        definition = ref_ptr<CMetaListItem>(new CMetaListItemLVWL());
    else {
        LogIf(NGEventLog::Error, 12741,
              [&] { return CMessage(L"Unsupported worklist type: %1") << static_cast<int>(listType); });
        return ref_ptr<IRisMetaListItem>();
    }
    if (!definition->Load(key)) return ref_ptr<IRisMetaListItem>();
    return ref_ptr<IRisMetaListItem>(definition.get());
}

// The answer for notifications and transactions follows the current settings. With only
// m_translate on, for example, RIS_FUNC_TRANSACTION is implemented, and IsTransactionImplemented
// then narrows that to RIS_T_PROCESS_DCMSET.
RISRESULT CImplementation::IsFunctionImplemented(ERisFunction function) {
    const int id = static_cast<int>(function);
    if ((id >= 1 && id <= 9) || function == RIS_FUNC_IMAGEEX) return RIS_S_IMPLEMENTED;
    if (function == RIS_FUNC_NOTIFICATION && m_auditLog) return RIS_S_IMPLEMENTED;
    if (function == RIS_FUNC_TRANSACTION && (m_checkAccess || m_translate)) return RIS_S_IMPLEMENTED;
    return RIS_E_NOT_IMPLEMENTED;
}

CString CImplementation::GetErrorText(RISRESULT) { return CString(); }

RISRESULT CImplementation::QueryMetaList(RGR<IRisMetaListItem>* lists) {
    // Must come before the lock: LoadWorklists takes m_listsLock itself, and a std::mutex cannot
    // be locked twice by one thread.
    LoadWorklists();
    std::lock_guard<std::mutex> lock(m_listsLock);
    // Appends to what the caller's list already holds. A null pointer is accepted, and the result
    // is RIS_S_FOUND even when there are no definitions.
    if (lists)
        for (const auto& item : m_lists) lists->Add(item.get());
    return RIS_S_FOUND;
}

RISRESULT CImplementation::QueryList(ref_ptr<IRisMetaListItem> which, ref_ptr<IRisList>* list) {
    if (auto* own = dynamic_cast<CMetaListItem*>(which.get())) return own->CreateList(list);
    if (auto* internal = dynamic_cast<CRInternalRisMetaListItem*>(which.get())) {
        // An internal definition cannot create a list through CMetaListItem, so it is wrapped in a
        // CMetaListItemPSL held here only for this call.
        ref_ptr<CMetaListItemPSL> definition(new CMetaListItemPSL(*internal));
        return definition->CreateList(list);
    }
    return RIS_E_NOT_SUPPORTED;
}

RISRESULT CImplementation::QueryPatient(ref_ptr<IRisBase> item, const RG<unsigned long>& tags) {
    // A cast across to an interface that the item's class may also implement. CDcmWorkListItem,
    // for instance, implements IQueryPatient and IQueryStudy, so both queries reach it; an item
    // without the interface, or a null one, yields RIS_E_NOT_SUPPORTED. The study, series and
    // image queries work the same way.
    auto* query = dynamic_cast<IQueryPatient*>(item.get());
    return query ? query->QueryPatient(tags) : RIS_E_NOT_SUPPORTED;
}

RISRESULT CImplementation::QueryStudy(ref_ptr<IRisBase> item, const RG<unsigned long>& tags) {
    auto* query = dynamic_cast<IQueryStudy*>(item.get());
    return query ? query->QueryStudy(tags) : RIS_E_NOT_SUPPORTED;
}

RISRESULT CImplementation::QuerySeries(ref_ptr<IRisStudy> study, const RG<unsigned long>& tags) {
    auto* query = dynamic_cast<IQuerySeries*>(study.get());
    return query ? query->QuerySeries(tags) : RIS_E_NOT_SUPPORTED;
}

RISRESULT CImplementation::QueryImage(ref_ptr<IRisSeries> series, const RG<unsigned long>& tags) {
    auto* query = dynamic_cast<IQueryImage*>(series.get());
    return query ? query->QueryImage(tags) : RIS_E_NOT_SUPPORTED;
}

RISRESULT CImplementation::QueryResult(ref_ptr<IRisStudy>, const RG<unsigned long>&) {
    return RIS_E_NOT_IMPLEMENTED;
}

RISRESULT CImplementation::QueryInterpretation(ref_ptr<IRisResult>, const RG<unsigned long>&) {
    return RIS_E_NOT_IMPLEMENTED;
}

RISRESULT CImplementation::QueryImageEx(ref_ptr<IRisSeries> series, const NDcm::CSet& keys) {
    // Uses the same interface as QueryImage, but its overload that takes a set of keys instead of
    // a tag list.
    auto* query = dynamic_cast<IQueryImage*>(series.get());
    return query ? query->QueryImage(keys) : RIS_E_NOT_SUPPORTED;
}

RISRESULT CImplementation::IsNotificationImplemented(ERisNotification kind) const {
    return kind == RIS_N_AUDIT_LOG && m_auditLog ? RIS_S_NOTIFICATION_IMPLEMENTED : RIS_S_NOTIFICATION_NOT_IMPLEMENTED;
}

RISRESULT CImplementation::Notification(ERisNotification kind, const NDcm::CSet& data) {
    if (kind != RIS_N_AUDIT_LOG) return RIS_E_NOT_IMPLEMENTED;
    // m_auditLog is not consulted here; it governs only what IsFunctionImplemented and
    // IsNotificationImplemented report.
    return NRisHandlers::HandleAuditLog(data) ? RIS_S_OK : RIS_E_NOTIFICATION_FAILED;
}

RISRESULT CImplementation::IsTransactionImplemented(ERisTransaction kind) const {
    if ((kind == RIS_T_PROCESS_DCMSET && m_translate) || (kind == RIS_T_CHECK_ACCESS && m_checkAccess))
        return RIS_S_TRANSACTION_IMPLEMENTED;
    return RIS_S_TRANSACTION_NOT_IMPLEMENTED;
}

RISRESULT CImplementation::Transaction(ERisTransaction kind, const NDcm::CSet& in, NDcm::CSet* out) {
    bool done = false;
    // The handler receives m_translate along with the data, so the setting reaches it even if the
    // caller did not ask IsTransactionImplemented first.
    if (kind == RIS_T_PROCESS_DCMSET)
        done = NRisHandlers::ProcessDcmSet(m_translate, in, out);
    else if (kind == RIS_T_CHECK_ACCESS)
        done = NRisHandlers::CheckAccessByScript(m_checkAccessScript, in, out);
    else
        return RIS_E_NOT_IMPLEMENTED;
    // An unknown kind has already returned as not implemented, so a failure here means that a
    // handler ran and reported false.
    return done ? RIS_S_TRANSACTION_DONE : RIS_E_TRANSACTION_FAILED;
}
