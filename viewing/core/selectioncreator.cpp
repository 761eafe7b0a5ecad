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

// A new item's data set: what identifies it and an empty Retrieve AE Title.
NDcm::CSet* IdentifyingSet(NDcm::CTag tag, const CGUID& uid) {
    auto* set = new NDcm::CSet;
    set->InsertValue(tag, uid);
    set->InsertEmptyValue(kRetrieveAETitle);
    return set;
}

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
    for (int i = 0; i < ImageGetSize(); ++i) {
        ref_ptr<IRisImage> image = ImageGetAt(i);
        if (image && image->GetDcmSet().GetUID(NDcm::tagSOPInstanceUID) == uid) return image;
    }
    ref_ptr<IRisImage> image(new CRRisImage);
    image->SetDcmSet(IdentifyingSet(NDcm::tagSOPInstanceUID, uid));
    image->SetSeries(ref_ptr<IRisSeries>(this));
    ImageAdd(image);
    return image;
}

void CSelectionCreator::CSeries::MarkComplete() {
    m_complete = true;
    ImageRemoveAll();
}

// ---- CStudy ----

CSelectionCreator::CStudy::CStudy(ref_ptr<CSDB_QR_Client> client, int location)
    : m_client(std::move(client)), m_location(location) {}

CSelectionCreator::CStudy::~CStudy() = default;

ref_ptr<CSDB_QR_Client> CSelectionCreator::CStudy::GetQRClient() { return m_client; }

ref_ptr<CSDB_Local_Client> CSelectionCreator::CStudy::GetLocalDBClient() { return {}; }

ref_ptr<CSelectionCreator::CSeries> CSelectionCreator::CStudy::FindOrAddSeries(const CGUID& uid) {
    for (int i = 0; i < SeriesGetSize(); ++i) {
        ref_ptr<IRisSeries> series = SeriesGetAt(i);
        if (series && series->GetDcmSet().GetUID(NDcm::tagSeriesInstanceUID) == uid)
            return ref_ptr<CSeries>(dynamic_cast<CSeries*>(series.get()));
    }
    ref_ptr<CSeries> series(new CSeries(uid));
    series->SetStudy(ref_ptr<IRisStudy>(this));
    SeriesAdd(ref_ptr<IRisSeries>(series.get()));
    return series;
}

void CSelectionCreator::CStudy::MarkComplete() {
    m_complete = true;
    SeriesRemoveAll();
}

// ---- CSelectionCreator ----

ref_ptr<CSelectionCreator::CStudy> CSelectionCreator::FindStudy(const CGUID& studyUID,
                                                                const CString& privateRef) const {
    for (const ref_ptr<CStudy>& study : m_studies) {
        const NDcm::CSet& set = study->GetDcmSet();
        if (set.GetUID(NDcm::tagStudyInstanceUID) == studyUID && set.GetString(kPrivateStudyRef) == privateRef)
            return study;
    }
    return {};
}

ref_ptr<CSelectionCreator::CStudy> CSelectionCreator::FindOrAddStudy(const CGUID& studyUID, const CString& privateRef,
                                                                     ref_ptr<CSDB_QR_Client> client) {
    if (ref_ptr<CStudy> found = FindStudy(studyUID, privateRef)) return found;
    const int location = LocationOf(privateRef, client.get());
    ref_ptr<CStudy> study(new CStudy(client, location));
    auto* set = new NDcm::CSet;
    bool answered = false;
    if (location == LocationQuerySource) {
        NDcm::CSet query;
        query.InsertValue(NDcm::tagStudyInstanceUID, studyUID);
        query.InsertValue(kQueryRetrieveLevel, CString(L"STUDY"));
        for (const NDcm::CTag tag : kStudyQueryKeys) query.InsertEmptyValue(tag);
        RGQ<NDcm::CSet> answers;
        // Anything but one answer names no study for sure: the UID alone stands.
        if (client->Query(query, &answers, 1) && answers.GetSize() == 1) {
            set->InsertSet(*answers[0]);
            answered = true;
        }
    }
    if (!answered) set->InsertValue(NDcm::tagStudyInstanceUID, studyUID);
    set->InsertValue(kPrivateStudyRef, privateRef);
    set->InsertEmptyValue(kRetrieveAETitle);
    study->SetDcmSet(set);
    m_studies.Add(study.get());
    return study;
}

void CSelectionCreator::Add(const CGUID& studyUID, const CGUID& seriesUID, const CGUID& instanceUID,
                            const CString& privateRef, ref_ptr<CSDB_QR_Client> client) {
    ref_ptr<CStudy> study = FindOrAddStudy(studyUID, privateRef, std::move(client));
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
    if (auto* connection = dynamic_cast<IRConnection*>(worklist))
        client = connection->GetQRClient();
    else if (!worklist)
        client = CLVListFacade::LocalDBClient().get();
    for (const auto& item : items.Items()) {
        const CString& study = item->studyUID;
        if (!study.IsEmpty() && !std::iswdigit(static_cast<wint_t>(study[0])))
            Add(CGUID(), item->seriesUID, item->instanceUID, study, {});
        else
            Add(CGUID(study), item->seriesUID, item->instanceUID, CString(), client);
    }
}

void CSelectionCreator::Collect(RGR<IRisBase>* out) const {
    out->RemoveAll();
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
