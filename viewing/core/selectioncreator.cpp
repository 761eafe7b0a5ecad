/*
 * Builds a tree of study, series and image items out of bare identifiers and hands back its leaves
 * as a selection. Each identifier first finds or makes its study, then AddBelow walks down until
 * an invalid UID marks a whole study or series. A new study of a query source starts with little
 * more than its UID, and AskQuerySources later swaps in the data set the source answers with. The
 * lookup maps hold plain pointers beside the lists that keep the items alive, so a list and its
 * map must change together.
 */
#include "viewing/core/selectioncreator.h"

#include "common/services/comqueryitem.h"
#include "common/services/lvlistfacade.h"
#include "orderlink/rislist.h"
#include "svcbridge/database/localclient.h"
#include "svcbridge/database/qrclient.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tasklane/sources/archive/clientarcheon.h"

#include <cwctype>

namespace {

constexpr NDcm::CTag kPrivateStudyRef{0x3115, 0x1701};
constexpr NDcm::CTag kRetrieveAETitle{0x0008, 0x0054};
constexpr NDcm::CTag kQueryRetrieveLevel{0x0008, 0x0052};

// What a study query of a query source asks for besides the UID, in order.
constexpr NDcm::CTag kStudyQueryKeys[] = {
    {0x0010, 0x0010}, {0x0010, 0x0020}, {0x0010, 0x0030}, {0x0008, 0x0020}, {0x0008, 0x0030},
    {0x0008, 0x0050}, {0x0008, 0x0061}, {0x0020, 0x0010}, {0x0020, 0x1208}, kRetrieveAETitle};

// A study item's data set: the query source's answer, or the UID alone
// without one, its private reference and an empty Retrieve AE Title.
NDcm::CSet* StudySet(const CGUID& uid, const CString& privateRef, const NDcm::CSet* answer) {
    auto* set = new NDcm::CSet;
    if (answer)
        set->InsertSet(*answer);
    else
        set->InsertValue(NDcm::tagStudyInstanceUID, uid);
    // These two come after the answer is copied in, because the answer may carry a Retrieve AE
    // Title of its own: the study query asks for that tag.
    set->InsertValue(kPrivateStudyRef, privateRef);
    set->InsertEmptyValue(kRetrieveAETitle);
    return set;
}

// Values joined by backslashes, as a multi-valued element holds them.
CString JoinValues(const RG<CString>& values) {
    // The values A, B and C give A\B\C; a single value stays as it is, and an empty list gives an
    // empty text.
    CString text;
    for (int i = 0; i < values.GetSize(); ++i) {
        if (i) text += L"\\";
        text += values[i];
    }
    return text;
}

// A new item's data set: what identifies it and an empty Retrieve AE Title.
NDcm::CSet* IdentifyingSet(NDcm::CTag tag, const CGUID& uid) {
    auto* set = new NDcm::CSet;
    set->InsertValue(tag, uid);
    set->InsertEmptyValue(kRetrieveAETitle);
    return set;
}

// The order of the tests decides: a private reference settles the place even when a client is
// given, and a CClientArcheon counts as an archive only once IsDICOMQuery holds. Of these kinds,
// LocationQuerySource alone makes FindOrAddStudy queue a new study for asking.
int LocationOf(const CString& privateRef, CSDB_QR_Client* client) {
    if (!privateRef.IsEmpty()) return CSelectionCreator::LocationPacs;
    if (!client) return CSelectionCreator::LocationNoClient;
    if (!client->IsDICOMQuery()) return CSelectionCreator::LocationStore;
    if (dynamic_cast<CClientArcheon*>(client)) return CSelectionCreator::LocationArchive;
    return CSelectionCreator::LocationQuerySource;
}

} // namespace

// ---- CSeries ----

CSelectionCreator::CSeries::CSeries(const CGUID& uid) { SetDcmSet(IdentifyingSet(NDcm::tagSeriesInstanceUID, uid)); }

ref_ptr<IRisImage> CSelectionCreator::CSeries::FindOrAddImage(const CGUID& uid) {
    // The lookup leaves a null entry for a new UID, and the reference is filled once the image is
    // a child, so one lookup serves both the test and the insertion.
    IRisImage*& known = m_images[uid.ToString()];
    if (known) return ref_ptr<IRisImage>(known);
    ref_ptr<IRisImage> image(new CRRisImage);
    image->SetDcmSet(IdentifyingSet(NDcm::tagSOPInstanceUID, uid));
    image->SetSeries(ref_ptr<IRisSeries>(this));
    ImageAdd(image);
    known = image.get();
    return image;
}

void CSelectionCreator::CSeries::MarkComplete() {
    m_complete = true;
    // The map is emptied along with the children, since its plain pointers do not keep the images
    // alive.
    m_images.clear();
    ImageRemoveAll();
}

// ---- CStudy ----

CSelectionCreator::CStudy::CStudy(ref_ptr<CSDB_QR_Client> client, int location)
    : m_client(std::move(client)), m_location(location) {}

CSelectionCreator::CStudy::~CStudy() = default;

ref_ptr<CSDB_QR_Client> CSelectionCreator::CStudy::GetQRClient() { return m_client; }

ref_ptr<CSDB_Local_Client> CSelectionCreator::CStudy::GetLocalDBClient() { return {}; }

ref_ptr<CSelectionCreator::CSeries> CSelectionCreator::CStudy::FindOrAddSeries(const CGUID& uid) {
    CSeries*& known = m_series[uid.ToString()];
    if (known) return ref_ptr<CSeries>(known);
    ref_ptr<CSeries> series(new CSeries(uid));
    series->SetStudy(ref_ptr<IRisStudy>(this));
    SeriesAdd(ref_ptr<IRisSeries>(series.get()));
    known = series.get();
    return series;
}

void CSelectionCreator::CStudy::MarkComplete() {
    // Nothing sets the flag back, so AddBelow turns away whatever comes for this study later.
    m_complete = true;
    m_series.clear();
    SeriesRemoveAll();
}

// ---- CSelectionCreator ----

ref_ptr<CSelectionCreator::CStudy> CSelectionCreator::FindStudy(const CGUID& studyUID,
                                                                const CString& privateRef) const {
    // Both parts of the key must match: a study entered by its UID alone is not found by the same
    // UID with a private reference.
    const auto it = m_index.find(SStudyKey{studyUID.ToString(), privateRef});
    return it == m_index.end() ? ref_ptr<CStudy>() : ref_ptr<CStudy>(it->second);
}

ref_ptr<CSelectionCreator::CStudy> CSelectionCreator::FindOrAddStudy(const CGUID& studyUID, const CString& privateRef,
                                                                     ref_ptr<CSDB_QR_Client> client,
                                                                     std::vector<CStudy*>* unasked) {
    CStudy*& known = m_index[SStudyKey{studyUID.ToString(), privateRef}];
    if (known) return ref_ptr<CStudy>(known);
    const int location = LocationOf(privateRef, client.get());
    ref_ptr<CStudy> study(new CStudy(client, location));
    study->SetDcmSet(StudySet(studyUID, privateRef, nullptr));
    // m_studies holds the reference and the order Collect follows; m_index and the unasked list
    // only point to the item.
    m_studies.Add(study.get());
    known = study.get();
    if (location == LocationQuerySource && unasked) unasked->push_back(study.get());
    return study;
}

ref_ptr<CSelectionCreator::CStudy> CSelectionCreator::FindOrAddStudy(const CGUID& studyUID, const CString& privateRef,
                                                                     ref_ptr<CSDB_QR_Client> client) {
    // Holds one study at most. It stays empty for a study that was known before or lies elsewhere
    // than at a query source, and then nothing is asked.
    std::vector<CStudy*> unasked;
    ref_ptr<CStudy> study = FindOrAddStudy(studyUID, privateRef, std::move(client), &unasked);
    AskQuerySources(unasked);
    return study;
}

void CSelectionCreator::AskQuerySources(const std::vector<CStudy*>& studies) {
    for (std::size_t from = 0; from < studies.size();) {
        // A batch: studies of one client, kQueryBatch at most.
        CSDB_QR_Client* client = studies[from]->GetClient();
        std::vector<CStudy*> batch;
        std::size_t next = from;
        // The study at from always fits, so each round moves on. With one client, 1200 studies go
        // out as 500, 500 and 200; a change of client ends a batch early, and only neighbours in
        // the list share a query.
        for (; next < studies.size() && batch.size() < static_cast<std::size_t>(kQueryBatch); ++next) {
            if (studies[next]->GetClient() != client) break;
            batch.push_back(studies[next]);
        }
        from = next;
        RG<CString> uids;
        for (CStudy* study : batch) uids.Add(study->GetDcmSet().GetString(NDcm::tagStudyInstanceUID));
        NDcm::CSet query;
        query.InsertValue(NDcm::tagStudyInstanceUID, JoinValues(uids));
        query.InsertValue(kQueryRetrieveLevel, CString(L"STUDY"));
        for (const NDcm::CTag tag : kStudyQueryKeys) query.InsertEmptyValue(tag);
        // A batch of 3 allows 6 answers, a single study just 1. When the query fails, the batch
        // keeps the data sets it has and the next batch is still asked.
        RGQ<NDcm::CSet> answers;
        // One answer per study is wanted; two tell it is ambiguous.
        if (!client->Query(query, &answers, batch.size() == 1 ? 1 : static_cast<int>(2 * batch.size()))) continue;
        // The map points into answers, so StudySet has to copy an answer before this round ends.
        std::unordered_map<CString, std::vector<const NDcm::CSet*>> byUid;
        for (const auto& answer : answers.Items())
            byUid[answer->GetUID(NDcm::tagStudyInstanceUID).ToString()].push_back(answer.get());
        for (CStudy* study : batch) {
            const NDcm::CSet& set = study->GetDcmSet();
            const CString uid = set.GetString(NDcm::tagStudyInstanceUID);
            const auto found = byUid.find(uid);
            // A single study asked alone takes its one answer whatever UID it
            // names; else anything but one answer names no study for sure:
            // the UID alone stands.
            const NDcm::CSet* answer = nullptr;
            if (batch.size() == 1 && answers.GetSize() == 1)
                answer = answers[0];
            else if (found != byUid.end() && found->second.size() == 1)
                answer = found->second.front();
            // The new set is built from the old one before it takes its place. The study stays in
            // m_index under the UID it was asked by, even if a lone answer names another.
            if (answer) study->SetDcmSet(StudySet(CGUID(uid), set.GetString(kPrivateStudyRef), answer));
        }
    }
}

void CSelectionCreator::Add(const CGUID& studyUID, const CGUID& seriesUID, const CGUID& instanceUID,
                            const CString& privateRef, ref_ptr<CSDB_QR_Client> client) {
    ref_ptr<CStudy> study = FindOrAddStudy(studyUID, privateRef, std::move(client));
    AddBelow(study.get(), seriesUID, instanceUID);
}

void CSelectionCreator::AddBelow(CStudy* study, const CGUID& seriesUID, const CGUID& instanceUID) {
    // Study S without a series UID becomes whole, and a later S with series 1 changes nothing. The
    // other way round, series 1 is dropped when S comes alone.
    if (study->IsComplete()) return;
    if (!seriesUID.IsValid()) {
        study->MarkComplete();
        return;
    }
    ref_ptr<CSeries> series = study->FindOrAddSeries(seriesUID);
    if (!series || series->IsComplete()) return;
    if (!instanceUID.IsValid()) {
        series->MarkComplete();
        return;
    }
    series->FindOrAddImage(instanceUID);
}

void CSelectionCreator::AddItems(const RGQ<CComQueryItem>& items, IRisList* worklist) {
    ref_ptr<CSDB_QR_Client> client;
    // The cast gives null for a null worklist too, which the second branch then picks up. A
    // worklist that is no IRConnection leaves the client empty, so its new studies named by UID
    // get LocationNoClient.
    if (auto* connection = dynamic_cast<IRConnection*>(worklist))
        client = connection->GetQRClient();
    else if (!worklist)
        client = CLVListFacade::LocalDBClient().get();
    AddItems(items, std::move(client));
}

void CSelectionCreator::AddItems(const RGQ<CComQueryItem>& items, ref_ptr<CSDB_QR_Client> client) {
    // New studies are gathered over all items and asked once after the loop. The tree can be built
    // before the answers come, because AddBelow works from the UIDs alone.
    std::vector<CStudy*> unasked;
    for (const auto& item : items.Items()) {
        const CString& study = item->studyUID;
        // Only the first character is tested: 1.2.3 is a study UID for the given client, while X12
        // is a private reference with an empty UID and no client. An empty text takes the UID way.
        ref_ptr<CStudy> node = !study.IsEmpty() && !std::iswdigit(static_cast<wint_t>(study[0]))
                                   ? FindOrAddStudy(CGUID(), study, {}, &unasked)
                                   : FindOrAddStudy(CGUID(study), CString(), client, &unasked);
        AddBelow(node.get(), item->seriesUID, item->instanceUID);
    }
    AskQuerySources(unasked);
}

void CSelectionCreator::Collect(RGR<IRisBase>* out) const {
    out->RemoveAll();
    // The order is that of the first mention of each study: A with series 1, then B whole, then A
    // with series 2 gives A1, A2, B.
    for (const ref_ptr<CStudy>& study : m_studies) {
        if (study->IsComplete()) {
            out->Add(study.get());
            continue;
        }
        for (int i = 0; i < study->SeriesGetSize(); ++i) {
            ref_ptr<IRisSeries> child = study->SeriesGetAt(i);
            auto* series = dynamic_cast<CSeries*>(child.get());
            if (!series) continue;
            if (series->IsComplete()) {
                out->Add(series);
                continue;
            }
            for (int j = 0; j < series->ImageGetSize(); ++j) out->Add(series->ImageGetAt(j).get());
        }
    }
}
