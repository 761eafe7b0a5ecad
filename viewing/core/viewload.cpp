/*
 * Expands each selected worklist entry, patient, study, series or image to its studies and groups
 * these into load items keyed by the study identifier, so that picks from one study end in one
 * load item. BuildLoadItems does the expansion, and AddLoadItem then refuses a study, joins it to
 * an existing load item or appends a new one. Refusals and entries without studies go to the
 * result object, and the run continues with the next item. CollectReferences stands apart from
 * this path: for a study without series it enters what the study's notes or non-image objects
 * refer to into a selection creator.
 */
#include "viewing/core/viewload.h"

#include "basecraft/eventlog.h"
#include "common/services/commonutils.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "common/services/lvselectionutils.h"
#include "modelcore/nonimageiod.h"
#include "modelcore/study.h"
#include "modelcore/treevisitor.h"
#include "orderlink/risitems.h"
#include "orderlink/rislist.h"
#include "orderlink/rislutils.h"
#include "orderlink/risseries.h"
#include "orderlink/risstudy.h"
#include "platform/ui/resources.h"
#include "platform/ui/wnd.h"
#include "queuegrid/control/queuegrid.h"
#include "svcbridge/database/localclient.h"
#include "tasklane/lists/worklist.h"
#include "tasklane/sources/mgrdbclient.h"
#include "tasklane/sources/source.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "viewing/core/selectioncreator.h"
#include "viewing/core/loaditem.h"
#include "viewing/core/storefolders.h"
#include "viewing/core/viewres.h"
#include "viewing/ui/dlgviewloadresult.h"

#include <memory>

namespace NViewLoad {

namespace {

constexpr int kLogLocalCopy = 32213;

CString LoadText(UINT id) {
    CString text;
    NUi::LoadStringW(id, &text);
    return text;
}

// Null without a grid manager or an active grid, so callers test the answer before use.
CUIQueueGrid* ActiveGrid() {
    ILVQueueGridMgr* grids = CLVListFacade::Config();
    return grids ? grids->GetActive() : nullptr;
}

// Sorts the caller's array in place by the active grid, so new load items are appended in the
// order the grid gives; without a grid the order stays as it came. The answer of AddLoadItem is
// not looked at, so one refused study does not stop those after it.
void AddStudies(RGR<IRisStudy>& studies, RGQ<CLoadItem>* items, CDlgViewLoadResult* result, bool withoutLocalCopy,
                bool archivePriors, LoadItemIndex* index) {
    if (CUIQueueGrid* grid = ActiveGrid()) grid->Sort(&studies);
    for (const ref_ptr<IRisStudy>& study : studies)
        AddLoadItem(study.get(), items, result, withoutLocalCopy, archivePriors, index);
}

// The worklist entry that lists the study: its patient's entry.
IRisWorkListItem* EntryOf(IRisStudy* study, ref_ptr<IRisWorkListItem>* held) {
    // The caller's reference in held keeps the entry alive while the returned raw pointer is in
    // use. It must therefore outlive that use; a study without a patient leaves both empty.
    const ref_ptr<IRisPatient> patient = study ? study->GetPatient() : ref_ptr<IRisPatient>();
    *held = patient ? patient->GetWorkListItem() : ref_ptr<IRisWorkListItem>();
    return held->get();
}

constexpr NDcm::CTag kReferencedSeries{0x0008, 0x1115}, kReferencedImages{0x0008, 0x1140},
    kReferencedSOPInstance{0x0008, 0x1155}, kEvidence{0x0040, 0xA375}, kIdenticalDocuments{0x0040, 0xA525};

// The series a sequence names, entered below the study; a series without
// images named stands whole.
void AddSeries(CSelectionCreator::CStudy* study, const NDcm::CSequence& series) {
    // A complete study already stands for everything below it, so single series would add nothing.
    if (study->IsComplete()) return;
    for (int i = 0; i < series.GetSize(); ++i) {
        const NDcm::CSet& item = series.GetAt(i);
        const CGUID uid = item.GetUID(NDcm::tagSeriesInstanceUID);
        if (!uid.IsValid()) continue;
        const ref_ptr<CSelectionCreator::CSeries> entry = study->FindOrAddSeries(uid);
        if (!entry || entry->IsComplete()) continue;
        const NDcm::CSequence* images = item.GetSequence(kReferencedImages);
        if (!images) {
            entry->MarkComplete();
            continue;
        }
        // An image without a valid UID is passed over, and the series keeps the others that were
        // named.
        for (int j = 0; j < images->GetSize(); ++j)
            if (const CGUID image = images->GetAt(j).GetUID(kReferencedSOPInstance); image.IsValid())
                entry->FindOrAddImage(image);
    }
}

// The references of a study's non-image objects.
class CFindRefs : public CDTreeVisitor {
public:
    CFindRefs(CSelectionCreator* creator, const CGUID& ownStudy, ref_ptr<CSDB_QR_Client> client)
        : m_creator(creator), m_ownStudy(ownStudy), m_client(std::move(client)) {}

    // Identical documents and evidence are both read, each naming studies that hold series; a
    // study named without a series sequence is entered whole. The object's own referenced series
    // count only when it has no evidence sequence. For example, an object with evidence for
    // studies A and B and a referenced series of its own enters A and B alone.
    bool OnNonImageIOD(CDNonImageIOD* object) override {
        for (const NDcm::CTag tag : {kIdenticalDocuments, kEvidence})
            if (const NDcm::CSequence* studies = object->GetSequence(tag))
                for (int i = 0; i < studies->GetSize(); ++i) {
                    const NDcm::CSet& item = studies->GetAt(i);
                    CGUID uid = item.GetUID(NDcm::tagStudyInstanceUID);
                    // An item that names no valid study is taken to speak of the study the object
                    // lies in.
                    if (!uid.IsValid()) uid = m_ownStudy;
                    const ref_ptr<CSelectionCreator::CStudy> study = Study(uid);
                    if (const NDcm::CSequence* series = item.GetSequence(kReferencedSeries))
                        AddSeries(study.get(), *series);
                    else
                        study->MarkComplete();
                }
        if (!object->GetSequence(kEvidence))
            if (const NDcm::CSequence* series = object->GetSequence(kReferencedSeries))
                AddSeries(Study(m_ownStudy).get(), *series);
        return true;
    }

private:
    // Finding before adding lets several objects that name the same study fill one entry.
    ref_ptr<CSelectionCreator::CStudy> Study(const CGUID& uid) {
        return m_creator->FindOrAddStudy(uid, CString(), m_client);
    }

    // Not owned: the visitor lives only for the one call of CollectReferences, whose caller keeps
    // the creator.
    CSelectionCreator* m_creator;
    CGUID m_ownStudy;
    ref_ptr<CSDB_QR_Client> m_client;
};

} // namespace

// Only the first source counts: an archive in second place gives false. A missing entry, a list of
// another class and an empty source list give false as well, and the studies then go through the
// usual check for a local copy.
bool IsFirstPriorSourceArchive(IRisWorkListItem* entry) {
    const ref_ptr<IRisWorkList> list = entry ? entry->GetWorkList() : ref_ptr<IRisWorkList>();
    auto* worklist = dynamic_cast<CWorklist*>(list.get());
    CMgrDBClient* priors = worklist ? worklist->GetPriorMgrDBClient() : nullptr;
    if (!priors || priors->GetSources().IsEmpty() || priors->GetSources()[0]->GetType() != L"Archeon") return false;
    NGEventLog::LogIf(NGEventLog::Information, -1, [] {
        return NGEventLog::CMessage(L"First prior source is Archeon Server, studies are loaded from Archeon Server");
    });
    return true;
}

// Does nothing for a study that has a series. Key-image notes are looked at first: they mark the
// whole study complete, so its non-image objects need not be visited.
void CollectReferences(CSelectionCreator* creator, CDStudy* study) {
    if (!creator || !study || study->GetSeriesCount() > 0) return;
    // Referenced studies are looked for in the store.
    const ref_ptr<CSDB_QR_Client> store(CLVListFacade::LocalDBClient().get());
    if (study->GetKeyNoteCount() > 0) {
        creator->FindOrAddStudy(study->GetInstanceUID(), CString(), store)->MarkComplete();
        return;
    }
    CFindRefs refs(creator, study->GetInstanceUID(), store);
    refs.VisitStudy(study);
}

// True means that the item now belongs to a load item, whether new or found. The local copy is
// checked before the list is touched, so a refused item leaves list and index unchanged.
bool AddLoadItem(IRisBase* item, RGQ<CLoadItem>* items, CDlgViewLoadResult* result, bool loadWithoutLocalCopy,
                 bool archivePriors, LoadItemIndex* index) {
    const ref_ptr<IRisStudy> study = NLVSelectionUtils::GetStudy(item);
    if (!loadWithoutLocalCopy && !archivePriors && !NLVSelectionUtils::IsOstrelItem(item) &&
        !NLVSelectionUtils::IsArcheonItem(item)) {
        // A study of another source is viewed from its copy in the store.
        const CGUID uid = study ? CGUID(study->GetDcmSet().GetString(NDcm::tagStudyInstanceUID)) : CGUID();
        const ref_ptr<CSDB_Local_Client> store = CLVListFacade::LocalDBClient();
        CString folder;
        // Only the answer matters here; the folder itself is not used further.
        if (!NViewLoad::GetStoreFolder(store.get(), uid, &folder)) {
            result->AddFailure(item, LoadText(NViewRes::kTextNoLocalCopy));
            return false;
        }
        NGEventLog::LogIf(NGEventLog::Information, kLogLocalCopy,
                          [] { return NGEventLog::CMessage(L"Using locally available study"); });
    }
    // The identifier decides what shares a load item. An item without a study gets the empty one.
    const CString identifier = study ? NRLUtils::GetIdentifier(study->GetDcmSet()) : CString();
    CLoadItem* existing = nullptr;
    if (index) {
        const auto found = index->find(identifier);
        if (found != index->end()) existing = found->second;
    } else {
        // Stops at the first match, the same item that the index keeps for a repeated identifier.
        for (const auto& candidate : items->Items())
            if (candidate->m_identifier == identifier) {
                existing = candidate.get();
                break;
            }
    }
    if (existing) {
        // The load item keeps the archivePriors value it was created with; the value of this later
        // call has no effect on it.
        existing->AddItem(item);
        return true;
    }
    auto added = std::make_unique<CLoadItem>(study, archivePriors);
    added->m_identifier = identifier;
    added->AddItem(item);
    // The raw pointer must be taken before the move, which empties added. It stays valid
    // afterwards because the move hands over ownership without moving the object itself.
    if (index) index->emplace(identifier, added.get());
    items->Add(std::move(added));
    return true;
}

void BuildLoadItems(const RGR<IRisBase>& selection, RGQ<CLoadItem>* items, CDlgViewLoadResult* result,
                    bool loadWithoutLocalCopy, bool priorView) {
    LoadItemIndex index;
    // Load items already in the list are indexed first, so a new selection joins them instead of
    // duplicating them. try_emplace keeps the first of equal identifiers.
    for (const auto& existing : items->Items()) index.try_emplace(existing->m_identifier, existing.get());
    for (const ref_ptr<IRisBase>& item : selection) {
        if (!item) continue;
        PaintWaitingWindows();
        switch (item->GetItemType()) {
        case RIS_ITEM_WORKLISTITEM: {
            auto* entry = dynamic_cast<IRisWorkListItem*>(item.get());
            if (!entry) break;
            RG<unsigned long> tags;
            NLVSelectionUtils::GetStudyTags(&tags, nullptr);
            RGR<IRisStudy> studies;
            NLVSelectionUtils::GetStudies(&studies, entry, tags, priorView);
            // Reported without ending the run: the remaining selected items are still handled.
            if (studies.IsEmpty()) {
                result->Add(item->GetDcmSet(), LoadText(NViewRes::kTextEntryWithoutStudies), false);
                break;
            }
            AddStudies(studies, items, result, loadWithoutLocalCopy, IsFirstPriorSourceArchive(entry), &index);
            break;
        }
        // A patient's studies are split by storage before any is added. With two online and one on
        // long-term storage, the one is handed to the active grid's list and the two go to
        // AddStudies.
        case RIS_ITEM_PATIENT: {
            auto* patient = dynamic_cast<IRisPatient*>(item.get());
            if (!patient) break;
            RG<unsigned long> tags;
            NLVSelectionUtils::GetStudyTags(&tags, nullptr);
            RGR<IRisStudy> all;
            NLVSelectionUtils::GetStudies(&all, patient, tags, priorView);
            RGR<IRisStudy> online, longTerm;
            for (const ref_ptr<IRisStudy>& study : all)
                (NLVCommonUtils::IsOnLongTermStorage(study->GetDcmSet()) ? longTerm : online).Add(study.get());
            // Studies on long-term storage are fetched by their list, not loaded now.
            if (CUIQueueGrid* grid = ActiveGrid(); grid && !longTerm.IsEmpty())
                if (const ref_ptr<IRisList> list = grid->GetList()) list->FetchStudy(longTerm);
            if (online.IsEmpty()) {
                RGR<IRisStudy> priors;
                // Looked up again with the prior flag set, only to choose the message. When
                // priorView was already set, a second look could tell nothing new, so the array
                // stays empty.
                if (!priorView) NLVSelectionUtils::GetStudies(&priors, patient, tags, true);
                result->Add(item->GetDcmSet(),
                            LoadText(priors.IsEmpty() ? NViewRes::kTextPatientWithoutStudies : NViewRes::kTextOnlyPriors),
                            false);
                break;
            }
            // No worklist entry is consulted for a patient, so the archive exemption from the
            // local copy check is not given.
            AddStudies(online, items, result, loadWithoutLocalCopy, false, &index);
            break;
        }
        case RIS_ITEM_STUDY:
            if (auto* study = dynamic_cast<CRRisStudy*>(item.get())) {
                // Holds the entry found by EntryOf until the whole call is done.
                ref_ptr<IRisWorkListItem> entry;
                AddLoadItem(study, items, result, loadWithoutLocalCopy,
                            IsFirstPriorSourceArchive(EntryOf(study, &entry)), &index);
            }
            break;
        case RIS_ITEM_SERIES:
        case RIS_ITEM_IMAGE: {
            // The whole study is loaded for a series or an image of it.
            ref_ptr<IRisStudy> study;
            if (auto* series = dynamic_cast<CRRisSeries*>(item.get()))
                study = series->GetStudy();
            else if (auto* image = dynamic_cast<CRRisImage*>(item.get()))
                if (const ref_ptr<IRisSeries> parent = image->GetSeries()) study = parent->GetStudy();
            // The study is passed on, not the selected series or image. Three images of one study
            // thus make three calls with one identifier and leave one load item. An image or
            // series whose study cannot be reached is skipped without a message.
            if (study) {
                ref_ptr<IRisWorkListItem> entry;
                AddLoadItem(study.get(), items, result, loadWithoutLocalCopy,
                            IsFirstPriorSourceArchive(EntryOf(study.get(), &entry)), &index);
            }
            break;
        }
        // Other kinds are passed on as they are, and AddLoadItem looks for their study itself.
        default:
            AddLoadItem(item.get(), items, result, loadWithoutLocalCopy, false, &index);
            break;
        }
    }
}

} // namespace NViewLoad
