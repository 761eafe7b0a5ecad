/*
 * Builds a tree of patients, studies, series and images, where a query on one level creates the
 * items of the next. A new child is given its database client and parent link first, then its data
 * set, and is added last, because adding reads the key from that data. Studies delivered by
 * several clients merge by client rank, series with one UID stay side by side, and a repeated
 * image collapses into the first. Patient results come in through AddResult, while studies and
 * series read theirs from a queue.
 */
#include "tasklane/lists/items.h"

#include "basecraft/eventlog.h"
#include "modelcore/patientcomparer.h"
#include "modelcore/studystate.h"
#include "orderlink/rislistitems.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/dump.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tasklane/lists/implementation.h"
#include "tasklane/lists/listtags.h"
#include "tasklane/lists/riscodes.h"
#include "tasklane/lists/studylist.h"
#include "tasklane/sources/mgrdbclient.h"

using NGEventLog::CMessage;
using NGEventLog::LogIf;
namespace {

// The list takes this key once, when the study is added, so later changes to the data set do not
// move the entry.
CString StudyItemKey(IRisStudy* study) { return NListTags::GetStudyKey(study->GetDcmSet()); }

CString SeriesKey(IRisSeries* series) {
    return series->GetDcmSet().GetUID(NDcm::tagSeriesInstanceUID).ToString();
}

CString ImageKey(IRisImage* image) { return image->GetDcmSet().GetUID(NDcm::tagSOPInstanceUID).ToString(); }

// Series with one UID are kept side by side.
bool RefuseSeries(const ref_ptr<IRisSeries>&, const ref_ptr<IRisSeries>&, int) { return false; }

// A second delivery of an image only brings its thumbnail.
bool MergeImage(const ref_ptr<IRisImage>& existing, const ref_ptr<IRisImage>& added, int) {
    const NDcm::CSet& from = added->GetDcmSet();
    if (from.FindTag(NListTags::kIconImageSequence) != from.end()) {
        RG<NDcm::CTag> tags;
        tags.Add(NListTags::kIconImageSequence);
        existing->GetDcmSet().InsertValues(from, tags);
    }
    // True whatever the rank, even without a thumbnail: the list then drops the added image and
    // the first delivery keeps its place.
    return true;
}

// Empty values for the tags asked for that the keys do not hold yet.
void AddReturnKeys(NDcm::CSet* keys, const RG<unsigned long>& tags) {
    for (unsigned long tag : tags) {
        const NDcm::CTag t(static_cast<unsigned int>(tag));
        // A tag that already holds a value is a matching key, which an empty value would widen to
        // match anything.
        if (keys->FindTag(t) == keys->end()) keys->InsertEmptyValue(t);
    }
}

bool IsValidUid(const CGUID& uid) { return uid.IsValid() && CGUID::IsValidDicomUID(uid); }

bool HasWorkListItem(const ref_ptr<IRisPatient>& patient) {
    return patient && static_cast<bool>(patient->GetWorkListItem());
}

} // namespace

namespace NItems {

ref_ptr<CSDB_QR_Client> QRClientOf(const ref_ptr<CDBClient>& client) {
    return client ? client->GetQRClient() : ref_ptr<CSDB_QR_Client>();
}

ref_ptr<CSDB_Local_Client> LocalClientOf(const ref_ptr<CDBClient>& client) {
    return client ? client->GetLocalClient() : ref_ptr<CSDB_Local_Client>();
}

} // namespace NItems

// ---- CPatient

CPatient::CPatient(ref_ptr<IRisWorkListItem> item) : m_studies(10, &StudyItemKey, &CPatient::MergeStudy) {
    SetWorkListItem(std::move(item));
}

CPatient::CPatient(ref_ptr<IRisPatientListItem> item, ref_ptr<CDBClient> client)
    : m_studies(10, &StudyItemKey, &CPatient::MergeStudy) {
    SetPatientListItem(std::move(item));
    if (client) m_clients.push_back(std::move(client));
    if (CImplementation::GetUsePatientPriorState()) LoadPriorStates();
}

CPatient::CPatient(ref_ptr<IRisStudyListItem> item) : m_studies(10, &StudyItemKey, &CPatient::MergeStudy) {
    if (auto* own = dynamic_cast<CStudyListItem*>(item.get()))
        if (ref_ptr<CDBClient> client = own->GetDBClient()) m_clients.push_back(std::move(client));
    SetStudyListItem(std::move(item));
}

CPatient::~CPatient() = default;

void CPatient::AddDBClient(const ref_ptr<CDBClient>& client) {
    if (!client) return;
    for (const auto& held : m_clients)
        if (held.get() == client.get()) return;
    m_clients.push_back(client);
}

// Keeps the configured state and those that follow it in the provider's order. With states A, B,
// C, D and C configured, m_priorStates becomes C, D. A configured state the provider does not list
// leaves it empty, and MarkPrior then marks nothing.
void CPatient::LoadPriorStates() {
    const CString configured = CImplementation::GetPatientPriorState();
    RG<CString> states;
    CDStudyStateProvider(-1).GetAllStates(&states);
    bool found = false;
    for (const CString& state : states) {
        found = found || state == configured;
        if (found) m_priorStates.push_back(state);
    }
}

void CPatient::MarkPrior(IRisStudy* study) const {
    if (m_priorStates.empty() || !study) return;
    const CString status = study->GetDcmSet().GetString(NDcm::tagStudyStatusID);
    for (const CString& state : m_priorStates)
        if (status == state) {
            // The mark goes into the study's own data set, where NListTags::IsPriorStudy looks for
            // it.
            NListTags::PutPrivate(&study->GetDcmSet(), NListTags::kPrior, L"PRIOR");
            return;
        }
}

CString CPatient::StudyKey(IRisStudy* study) { return StudyItemKey(study); }

// A study of another class counts like one without a client: its -1 goes ahead of ranks from zero
// up in MergeStudy.
int CPatient::RankOf(IRisStudy* study) {
    auto* own = dynamic_cast<CStudy*>(study);
    const ref_ptr<CDBClient> client = own ? own->GetDBClient() : ref_ptr<CDBClient>();
    return client ? client->GetRank() : -1;
}

// Compares with the held study's current client, since TakeOver swaps the client while the list
// entry keeps its first rank. Deliveries of rank 3, 1 and 2 go like this: 3 is held, 3 <= 1 fails
// and the study takes over the data of 1, then 1 <= 2 holds and 2 is dropped. Equal ranks keep the
// first.
bool CPatient::MergeStudy(const ref_ptr<IRisStudy>& existing, const ref_ptr<IRisStudy>& added, int rank) {
    if (RankOf(existing.get()) <= rank) return true;
    auto* target = dynamic_cast<CStudy*>(existing.get());
    auto* source = dynamic_cast<CStudy*>(added.get());
    if (target && source) target->TakeOver(*source);
    return true;
}

void CPatient::StudyRemoveAll() { m_studies.RemoveAll(); }
void CPatient::StudyRemoveAt(int index) { m_studies.RemoveAt(index); }

int CPatient::StudyAdd(ref_ptr<IRisStudy> study) {
    if (!study) return StudyGetSize();
    const int rank = RankOf(study.get());
    // Marked before the add, because a merge copies the added study's data set into the held one
    // and the mark has to travel with it.
    MarkPrior(study.get());
    m_studies.Add(study, rank);
    return StudyGetSize();
}

int CPatient::StudyGetSize() const { return m_studies.IsEmpty() ? -1 : m_studies.GetSize(); }
ref_ptr<IRisStudy> CPatient::StudyGetAt(int index) const { return m_studies.GetAt(index); }

// While no study is held, the clients answer for the patient. With no clients either, the loop
// does not run and the result equals the flag: true when asked about all, false when asked about
// some.
bool CPatient::IsLocation(int kind, bool all) {
    if (StudyGetSize() == -1) {
        for (const auto& client : m_clients) {
            const bool is = client->IsSourceType(kind);
            if (all && !is) return false;
            if (!all && is) return true;
        }
        return all;
    }
    return StudiesAt(m_studies, kind, all);
}

bool CPatient::StudiesAt(const TStudyItems& studies, int kind, bool all) {
    for (int i = 0; i < studies.GetSize(); ++i) {
        auto* study = dynamic_cast<CStudy*>(studies.GetAt(i).get());
        const bool is = study && study->IsLocation(kind, false);
        if (all && !is) return false;
        if (!all && is) return true;
    }
    return all;
}

RISRESULT CPatient::QueryStudy(const RG<unsigned long>& tags) {
    // Emptied before the checks, so a query that fails leaves no studies of an earlier one.
    StudyRemoveAll();
    CPatientComparer comparer;
    comparer.ReadFromRegistry();
    const NDcm::CSet& own = GetDcmSet();
    NDcm::CSet keys;
    keys.InsertValue(NListTags::kLevel, L"STUDY");
    const CString nodeRef = own.GetString(NListTags::kNodeRef);
    if (!nodeRef.IsEmpty()) keys.InsertValue(NListTags::kNodeRef, nodeRef);
    if (comparer.ComparesId()) {
        const CString id = own.GetString(NDcm::tagPatientID);
        // A node ref can stand in for a missing ID, but not for a missing name further down. With
        // a node ref, the empty ID still goes into the keys.
        if (id.IsEmpty() && nodeRef.IsEmpty()) {
            LogIf(NGEventLog::Error, 12757, [] { return CMessage(L"No PatientID specified for study"); });
            return RIS_E_FAILED;
        }
        keys.InsertValue(NDcm::tagPatientID, id);
    }
    if (comparer.ComparesName()) {
        const CString name = own.GetString(NDcm::tagPatientName);
        if (name.IsEmpty()) {
            LogIf(NGEventLog::Error, 12758, [] { return CMessage(L"No PatientName specified for study"); });
            return RIS_E_FAILED;
        }
        keys.InsertValue(NDcm::tagPatientName, name);
    }
    // Comes after the matching keys, so that a tag already set above is skipped.
    AddReturnKeys(&keys, tags);
    RGR<CDBClient> clients;
    for (const auto& client : m_clients) clients.Add(client.get());
    CMgrDBClient manager(clients);
    // This patient is passed as the receiver and gets its studies through AddResult. The size read
    // below relies on them being in the list when Query returns.
    if (!manager.Query(keys, this)) return RIS_E_NOT_SUPPORTED;
    return StudyGetSize() > 0 ? RIS_S_FOUND : RIS_S_EMPTY;
}

bool CPatient::AddResult(std::unique_ptr<NDcm::CSet>& result, CDBClient* client) {
    ref_ptr<CStudy> study(new CStudy(ref_ptr<IRisPatient>(this), ref_ptr<CDBClient>(client)));
    // StudyAdd reads the key and the study status from the data set, so the set must be in place
    // first.
    study->SetDcmSet(result.release());
    StudyAdd(ref_ptr<IRisStudy>(study.get()));
    return true;
}

// ---- CStudy

CStudy::CStudy(ref_ptr<IRisPatient> patient, ref_ptr<CDBClient> client)
    : m_series(10, &SeriesKey, &RefuseSeries) {
    if (!patient) return;
    m_client = std::move(client);
    // With two or more clients the choice stays open: m_client remains empty and QuerySeries
    // answers RIS_E_NOT_SUPPORTED.
    if (!m_client)
        if (auto* own = dynamic_cast<CPatient*>(patient.get()); own && own->GetDBClients().size() == 1)
            m_client = own->GetDBClients().front();
    SetPatient(std::move(patient));
}

CStudy::~CStudy() {
    // The series list clears the links of its children itself, but m_results is a plain vector, so
    // it is done here. ResultAdd accepts an empty reference, hence the null check.
    for (const auto& result : m_results)
        if (result) result->SetStudy(ref_ptr<IRisStudy>());
}

void CStudy::Update(NDcm::CSet* set, ref_ptr<CDBClient> client) {
    SetDcmSet(set);
    m_client = std::move(client);
    // The held series copied the old client when they were built and would go on querying it, so
    // the next QuerySeries has to create new ones.
    SeriesRemoveAll();
    ResultRemoveAll();
}

// Changes the content and keeps the object, so references to the held study stay valid and its
// list entry stands. Series and results are left alone, unlike in Update.
void CStudy::TakeOver(const CStudy& other) {
    m_client = other.m_client;
    GetDcmSet().Copy(other.GetDcmSet());
    SetPatient(other.GetPatient());
}

void CStudy::SeriesRemoveAll() { m_series.RemoveAll(); }
void CStudy::SeriesRemoveAt(int index) { m_series.RemoveAt(index); }

int CStudy::SeriesAdd(ref_ptr<IRisSeries> series) {
    if (!series) return SeriesGetSize();
    auto* own = dynamic_cast<CSeries*>(series.get());
    const ref_ptr<CDBClient> client = own ? own->GetDBClient() : ref_ptr<CDBClient>();
    // The rank is stored with the entry, but RefuseSeries ignores it: a UID already held gives a
    // further entry at any rank.
    m_series.Add(series, client ? client->GetRank() : -1);
    return SeriesGetSize();
}

int CStudy::SeriesGetSize() const { return m_series.IsEmpty() ? -1 : m_series.GetSize(); }
ref_ptr<IRisSeries> CStudy::SeriesGetAt(int index) const { return m_series.GetAt(index); }

void CStudy::ResultRemoveAll() { m_results.clear(); }
void CStudy::ResultRemoveAt(int index) {
    m_results.at(static_cast<std::size_t>(index)); // out of range throws
    m_results.erase(m_results.begin() + index);
}

int CStudy::ResultAdd(ref_ptr<IRisResult> result) {
    m_results.push_back(std::move(result));
    return static_cast<int>(m_results.size());
}

int CStudy::ResultGetSize() const { return m_results.empty() ? -1 : static_cast<int>(m_results.size()); }
ref_ptr<IRisResult> CStudy::ResultGetAt(int index) const { return m_results.at(static_cast<std::size_t>(index)); }

bool CStudy::IsLocation(int kind, bool) { return m_client && m_client->IsSourceType(kind); }

RISRESULT CStudy::QuerySeries(const RG<unsigned long>& tags) {
    SeriesRemoveAll();
    if (!m_client) return RIS_E_NOT_SUPPORTED;
    if (!m_client->IsOpen()) {
        LogIf(NGEventLog::Error, 12767, [] { return CMessage(L"Connection with database service is not open"); });
        return RIS_E_NOT_CONNECTED;
    }
    NDcm::CSet keys;
    keys.InsertValue(NListTags::kLevel, L"SERIES");
    // Requested whatever the caller's tags are, because SeriesKey reads it from each result.
    keys.InsertEmptyValue(NDcm::tagSeriesInstanceUID);
    const NDcm::CSet& own = GetDcmSet();
    const CGUID study = own.GetUID(NDcm::tagStudyInstanceUID);
    // Without a valid study UID the node ref identifies the study, with the availability sent
    // along. If that is empty too, no query is sent.
    if (IsValidUid(study)) {
        keys.InsertValue(NDcm::tagStudyInstanceUID, study);
    } else {
        const CString nodeRef = own.GetString(NListTags::kNodeRef);
        if (nodeRef.IsEmpty()) {
            LogIf(NGEventLog::Error, 12768, [] { return CMessage(L"No Study Instance UID specified for study"); });
            return RIS_E_FAILED;
        }
        keys.InsertValue(NListTags::kNodeRef, nodeRef);
        keys.InsertValue(NListTags::kAvailability, own.GetString(NListTags::kAvailability));
    }
    AddReturnKeys(&keys, tags);
    if (HasWorkListItem(GetPatient())) keys.InsertValue(NListTags::kAction, L"EVENTS_ALL");
    RGQ<NDcm::CSet> results;
    if (!m_client->Query(keys, &results)) {
        LogIf(NGEventLog::Error, 12769, [] { return CMessage(L"Could not query database service"); });
        // A failed query on a connection that is still open counts as an empty result; only a
        // closed connection is reported as an error.
        return m_client->IsOpen() ? RIS_S_EMPTY : RIS_E_NOT_CONNECTED;
    }
    for (auto& result : results.Items()) {
        ref_ptr<CSeries> series(new CSeries(ref_ptr<IRisStudy>(this)));
        series->SetDcmSet(result.release());
        SeriesAdd(ref_ptr<IRisSeries>(series.get()));
    }
    return SeriesGetSize() > 0 ? RIS_S_FOUND : RIS_S_EMPTY;
}

ref_ptr<CSDB_QR_Client> CStudy::GetQRClient() { return NItems::QRClientOf(m_client); }
ref_ptr<CSDB_Local_Client> CStudy::GetLocalDBClient() { return NItems::LocalClientOf(m_client); }

// ---- CSeries

CSeries::CSeries(ref_ptr<IRisStudy> study) : m_images(256, &ImageKey, &MergeImage) {
    if (auto* own = dynamic_cast<CStudy*>(study.get())) m_client = own->GetDBClient();
    SetStudy(std::move(study));
}

CSeries::~CSeries() = default;

void CSeries::ImageRemoveAll() { m_images.RemoveAll(); }
void CSeries::ImageRemoveAt(int index) { m_images.RemoveAt(index); }

int CSeries::ImageAdd(ref_ptr<IRisImage> image) {
    // Images without a UID would share the empty key, and MergeImage would fold them all into one.
    if (!image || ImageKey(image.get()).IsEmpty()) return ImageGetSize();
    auto* own = dynamic_cast<CImage*>(image.get());
    const ref_ptr<CDBClient> client = own ? own->GetDBClient() : ref_ptr<CDBClient>();
    m_images.Add(image, client ? client->GetRank() : -1);
    return ImageGetSize();
}

int CSeries::ImageGetSize() const { return m_images.IsEmpty() ? -1 : m_images.GetSize(); }
ref_ptr<IRisImage> CSeries::ImageGetAt(int index) const { return m_images.GetAt(index); }

RISRESULT CSeries::QueryImage(const RG<unsigned long>& tags) {
    NDcm::CSet keys;
    AddReturnKeys(&keys, tags);
    // ImageAdd drops an image without this UID, so it is requested even when the caller's tags
    // omit it.
    if (keys.FindTag(NDcm::tagSOPInstanceUID) == keys.end()) keys.InsertEmptyValue(NDcm::tagSOPInstanceUID);
    ImageRemoveAll();
    return QueryImage(keys);
}

// Does not empty the list: a direct call adds to the images already held, and repeated ones go
// through MergeImage. The overload that takes tags clears the list first.
RISRESULT CSeries::QueryImage(const NDcm::CSet& given) {
    if (!m_client) return RIS_E_NOT_SUPPORTED;
    if (!m_client->IsOpen()) {
        LogIf(NGEventLog::Error, 12761, [] { return CMessage(L"Connection with database service is not open"); });
        return RIS_E_NOT_CONNECTED;
    }
    NDcm::CSet keys;
    keys.Copy(given);
    const ref_ptr<IRisStudy> study = GetStudy();
    if (!study) return RIS_E_NOT_SUPPORTED;
    const CGUID studyUid = study->GetDcmSet().GetUID(NDcm::tagStudyInstanceUID);
    if (!IsValidUid(studyUid)) {
        const CString nodeRef = GetDcmSet().GetString(NListTags::kNodeRef);
        if (nodeRef.IsEmpty()) {
            LogIf(NGEventLog::Error, 12762,
                  [] { return CMessage(L"No Study Instance UID or Noderef specified for study"); });
            // Both sets are dumped because both were consulted: the study's for the UID, the
            // series' for the node ref.
            LogIf(NGEventLog::Error, 13506, [] { return CMessage(L"Dumping study item"); });
            NDcm::CDump::LogDcmSet(NGEventLog::Error, study->GetDcmSet());
            LogIf(NGEventLog::Error, 13507, [] { return CMessage(L"Dumping series item"); });
            NDcm::CDump::LogDcmSet(NGEventLog::Error, GetDcmSet());
            return RIS_E_FAILED;
        }
        keys.InsertValue(NListTags::kNodeRef, nodeRef);
    }
    const CGUID seriesUid = GetDcmSet().GetUID(NDcm::tagSeriesInstanceUID);
    if (!IsValidUid(seriesUid)) {
        LogIf(NGEventLog::Error, 12763, [] { return CMessage(L"No Series Instance UID specified for series"); });
        return RIS_E_FAILED;
    }
    keys.InsertValue(NListTags::kLevel, L"IMAGE");
    keys.InsertValue(NDcm::tagStudyInstanceUID, studyUid.ToString());
    keys.InsertValue(NDcm::tagSeriesInstanceUID, seriesUid);
    if (HasWorkListItem(study->GetPatient())) keys.InsertValue(NListTags::kAction, L"EVENTS_ALL");
    RGQ<NDcm::CSet> results;
    if (!m_client->Query(keys, &results)) {
        LogIf(NGEventLog::Error, 12764, [] { return CMessage(L"Could not query database service"); });
        return m_client->IsOpen() ? RIS_S_EMPTY : RIS_E_NOT_CONNECTED;
    }
    for (auto& result : results.Items()) {
        ref_ptr<CImage> image(new CImage(ref_ptr<IRisSeries>(this)));
        // The data set has to come before ImageAdd, which would otherwise find no UID and drop the
        // image.
        image->SetDcmSet(result.release());
        ImageAdd(ref_ptr<IRisImage>(image.get()));
    }
    return ImageGetSize() > 0 ? RIS_S_FOUND : RIS_S_EMPTY;
}

ref_ptr<CSDB_QR_Client> CSeries::GetQRClient() { return NItems::QRClientOf(m_client); }
ref_ptr<CSDB_Local_Client> CSeries::GetLocalDBClient() { return NItems::LocalClientOf(m_client); }

// ---- CImage

CImage::CImage(ref_ptr<IRisSeries> series) {
    // The client is taken before the series is moved away below. A series of another class leaves
    // m_client empty.
    if (auto* own = dynamic_cast<CSeries*>(series.get())) m_client = own->GetDBClient();
    SetSeries(std::move(series));
}

CImage::~CImage() = default;

ref_ptr<CSDB_QR_Client> CImage::GetQRClient() { return NItems::QRClientOf(m_client); }
ref_ptr<CSDB_Local_Client> CImage::GetLocalDBClient() { return NItems::LocalClientOf(m_client); }
