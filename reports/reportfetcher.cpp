/*
 * Queries the results and interpretations of studies from the RIS on a worker thread, entry by
 * entry in the order of adding. AddStudy turns a study into a RIS patient with one RIS study; Main
 * passes each entry to Fetch and posts a message with its index, under which GetFetched hands out
 * the outcome. The entries and m_current are shared under m_mutex, which is not held during the
 * queries.
 */
#include "reports/reportfetcher.h"

#include "basecraft/eventlog.h"
#include "basecraft/locks.h"
#include "basecraft/userinfo.h"
#include "modelcore/dicomiod.h"
#include "modelcore/patient.h"
#include "modelcore/study.h"
#include "orderlink/risaccess.h"
#include "orderlink/risenums.h"
#include "orderlink/risfacade.h"
#include "orderlink/rispatient.h"
#include "orderlink/risresults.h"
#include "orderlink/risstudy.h"
#include "platform/oledatetime.h"
#include "platform/syncobjects.h"
#include "platform/wintime.h"
#include "tagstream/set.h"
#include "tagstream/validator.h"

namespace {

constexpr COstrelTick kLockTimeout{2000};
// The one answer of RetrieveResult that Fetch takes as success.
constexpr RISRESULT kRetrieved = RisCode(0x00040010u);

void CopyLevel(const CDDicomIOD* iod, NDcmValidator::ELevel level, NDcm::CSet* target) {
    if (!iod) return;
    RG<NDcm::CTag> tags;
    NDcmValidator::GetCompositeTagList(&tags, CBitMaskT<NDcmValidator::ELevel>(level));
    iod->CopyValuesTo(target, tags);
}

COleDateTime LocalNow() {
    SYSTEMTIME now;
    NPlat::GetLocalTime(&now);
    return COleDateTime(now);
}

bool OfferedOnce(IRisAccess* access, ERisFunction function) {
    return access->IsFunctionImplemented(function) == RIS_S_IMPLEMENTED_ONCE;
}

} // namespace

struct CReportFetcher::SEntry {
    ref_ptr<IRisPatient> patient;
    ref_ptr<IRisSafeResult> result;
    bool fetched = false;
};

CReportFetcher::CReportFetcher()
    : CGThrob(L"ReportFetcher", L"RF", COINIT_MULTITHREADED), m_mutex(std::make_unique<CMutex>()) {}

// Defined here, where SEntry is complete, because deleting the entries needs the full type.
CReportFetcher::~CReportFetcher() = default;

int CReportFetcher::AddStudy(const CDStudy* study, const NDcm::CSet* set) {
    CGVestralSingleLock lock(m_mutex.get(), false);
    if (!lock.Lock(kLockTimeout)) return -1;
    ref_ptr<CRRisStudy> risStudy(new CRRisStudy);
    NDcm::CSet& studySet = risStudy->GetDcmSet();
    CopyLevel(study ? study->GetFirstIOD() : nullptr, NDcmValidator::levelStudy, &studySet);
    if (set) {
        for (auto it = set->begin(); it != set->end(); ++it) {
            const NDcm::CTag tag = it->GetTag();
            if (tag.IsPrivateCreator() || studySet.FindTag(tag, set) != studySet.end()) continue;
            studySet.InsertValueFromSet(it, *set);
        }
    }
    studySet.InsertValue(NDcm::CTag(0x3109, 0x1012), NGUserInfo::GetUserNameW());
    // One reading of the clock fills both elements, so they hold the same time.
    const COleDateTime now = LocalNow();
    studySet.InsertValue(NDcm::CTag(0x3109, 0x1013), now);
    studySet.InsertValue(NDcm::CTag(0x3109, 0x1014), now);

    ref_ptr<CRRisPatient> patient(new CRRisPatient);
    // A study loaded on its own has no patient object; its first object carries the patient's values too.
    const CDPatient* owner = study ? study->GetPatient() : nullptr;
    CopyLevel(owner ? owner->GetFirstIOD() : study ? study->GetFirstIOD() : nullptr, NDcmValidator::levelPatient,
              &patient->GetDcmSet());
    // Linked both ways: the entry keeps only the patient, and Fetch and GetFetched reach the study
    // as its element 0.
    risStudy->SetPatient(patient.get());
    patient->StudyAdd(risStudy.get());

    auto entry = std::make_unique<SEntry>();
    entry->patient = patient.get();
    m_entries.push_back(std::move(entry));
    return static_cast<int>(m_entries.size()) - 1;
}

bool CReportFetcher::GetFetched(int index, ref_ptr<IRisStudy>* study, ref_ptr<IRisSafeResult>* result) {
    CGVestralSingleLock lock(m_mutex.get(), false);
    if (!lock.Lock(kLockTimeout)) return false;
    // m_current starts at -1, so nothing is handed out before Main has finished an entry. With
    // m_current at 1, indexes 0 and 1 pass and 2 is refused.
    if (index < 0 || index >= static_cast<int>(m_entries.size()) || m_current < index) return false;
    const SEntry& entry = *m_entries[static_cast<std::size_t>(index)];
    // A finished entry stays unfetched when there was no RIS access or the result query failed.
    if (!entry.fetched) return false;
    *study = entry.patient->StudyGetAt(0);
    *result = entry.result;
    return true;
}

void CReportFetcher::Fetch(SEntry* entry) {
    IRisAccess* access = NRRisFacade::Access();
    if (!access) {
        NGEventLog::Log(NGEventLog::Error, 31751, NGEventLog::CMessage(L"Query Result Failed"));
        return;
    }
    const ref_ptr<IRisStudy> study = entry->patient->StudyGetAt(0);
    const RG<unsigned long> none;
    if (access->QueryResult(study, none) != RIS_S_FOUND) {
        NGEventLog::Log(NGEventLog::Error, 31751, NGEventLog::CMessage(L"Query Result Failed"));
        return;
    }
    // A failed interpretation is only logged, counted from 1 (i = 0 is "Result 1"); the loop goes
    // on and the entry still counts as fetched.
    for (int i = 0, n = study->ResultGetSize(); i < n; ++i) {
        if (access->QueryInterpretation(study->ResultGetAt(i), none) != RIS_S_FOUND)
            NGEventLog::Log(NGEventLog::Error, 31752,
                            NGEventLog::CMessage(L"Query Interpretation Failed for Result %1") << i + 1);
    }
    ref_ptr<IRisSafeResult> safe;
    // Without exactly one implementation for both retrieving and storing, the safe result stays
    // empty, which is no failure of the entry.
    if (OfferedOnce(access, RIS_FUNC_RESULT_RETRIEVE) && OfferedOnce(access, RIS_FUNC_RESULT_STORE)) {
        if (access->RetrieveResult(study, 0, &safe) != kRetrieved) {
            NGEventLog::Log(NGEventLog::Error, 31753, NGEventLog::CMessage(L"Retrieve Result Failed"));
            safe = ref_ptr<IRisSafeResult>();
        }
    }
    // Published together under the lock: GetFetched reads both.
    CGVestralSingleLock lock(m_mutex.get(), false);
    // Waits without the 2 s limit used elsewhere, so a finished query is not lost to a busy lock.
    lock.Lock(INFINITE_TICK);
    entry->fetched = true;
    entry->result = safe;
}

int CReportFetcher::Main() {
    for (int index = 0;; ++index) {
        SEntry* entry = nullptr;
        {
            CGVestralSingleLock lock(m_mutex.get(), false);
            if (!lock.Lock(kLockTimeout)) {
                NGEventLog::Log(NGEventLog::Error, 31750,
                                NGEventLog::CMessage(L"Report Fetcher main: Could not lock mutex"));
                return 0;
            }
            if (index >= static_cast<int>(m_entries.size())) return 1;
            // The pointer outlives the lock: the vector owns the entries through unique_ptr, so
            // even its growth would not move them.
            entry = m_entries[static_cast<std::size_t>(index)].get();
        }
        Fetch(entry);
        CGVestralSingleLock lock(m_mutex.get(), false);
        if (!lock.Lock(kLockTimeout)) {
            NGEventLog::Log(NGEventLog::Error, 31750, NGEventLog::CMessage(L"Report Fetcher main: Could not lock mutex"));
            return 0;
        }
        // Set before the message is posted, so that its receiver finds the index already passed in
        // GetFetched.
        m_current = index;
        (new CMsgReportFetchedEvent(index, this))->Post();
        // Checked only between entries: a running Fetch is completed and announced before the
        // thread ends.
        if (IsTerminateEventSignaled()) return 1;
    }
}

template class TMsg<CMsgReportFetchedEvent>;
