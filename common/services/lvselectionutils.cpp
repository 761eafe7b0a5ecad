/*
 * Answers questions about the RIS items of a worklist selection and flattens a selection into the
 * studies, series and images a command can work on. The public collectors differ in the mask of
 * sources they accept and the deepest level they allow. They share one recursive walk, which
 * replaces worklist items and patients by their studies and then appends an item or lists it with
 * a refusal message. Location tests ask the item itself, or else its study. GetClient and
 * GetClientQR prefer a connection of the item or its study and fall back to the list facade's
 * shared local client.
 */
#include "common/services/lvselectionutils.h"

#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "orderlink/listctrl/riscmd.h"
#include "orderlink/rconnection.h"
#include "orderlink/risaccess.h"
#include "orderlink/risfacade.h"
#include "orderlink/risitems.h"
#include "orderlink/rlocation.h"
#include "queuegrid/control/queuegrid.h"
#include "queuegrid/control/wlview.h"
#include "svcbridge/connection/cnclient.h"
#include "svcbridge/database/localclient.h"
#include "svcbridge/protocolutils.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "widgetry/msgstr.h"

#include <functional>

namespace NLVSelectionUtils {

namespace {

// Retrieve AE Title may hold several values, so GetDICOMClient reads it as a list.
constexpr NDcm::CTag kSelRetrieveAETitle{0x0008, 0x0054};
// The group number is odd, which DICOM reserves for private elements; IsPrior compares the text
// stored here.
constexpr NDcm::CTag kSelStudyRelation{0x3109, 0x100C};

// Location kinds that IRLocation answers.
enum ESelLocation : int {
    selLocLocal = 0,
    selLocOstrel = 1,
    selLocNetworkQR = 2,
    selLocDicomNode = 3,
    selLocDICOMVolume = 4,
    selLocPACS = 5,
    selLocArcheon = 6,
};

// Recurses at most once: GetStudy gives a study or nothing, and the checks below settle both. A
// worklist item or patient without IRLocation has no study by GetStudy, so it lies nowhere.
bool SelIsAt(IRisBase* item, int kind) {
    if (!item) return false;
    if (auto* location = dynamic_cast<IRLocation*>(item)) return location->IsLocation(kind, false);
    // A study that cannot tell lies nowhere; anything else is judged by its study.
    if (item->GetItemType() == RIS_ITEM_STUDY) return false;
    const ref_ptr<IRisStudy> study = GetStudy(item);
    return SelIsAt(study.get(), kind);
}

bool SelIsLevelOf(IRisBase* item, std::initializer_list<ERisItem> levels) {
    const ERisItem level = item->GetItemType();
    for (ERisItem l : levels)
        if (l == level) return true;
    return false;
}

void SelRefuse(CRCmdStateItems* items, IRisBase* item, unsigned int id) {
    items->Add(item->GetDcmSet(), CUIMsgStr(id, 0).ToString(), false);
}

// The message of a refused item: where it lies, first match wins.
unsigned int SelRefusalId(IRisBase* item) {
    // The order matters only for an item that several tests accept: one both local and remote gets
    // 30771. 30767 is left for an item that no test places, such as a study without IRLocation.
    if (IsLocalItem(item)) return 30771;
    if (IsOstrelItem(item)) return 30772;
    if (IsRemoteItem(item)) return 30766;
    if (IsDICOMVolumeItem(item)) return 30925;
    if (IsPACSItem(item)) return 30924;
    if (IsArcheonItem(item)) return 30926;
    return 30767;
}

bool SelAccepted(IRisBase* item, unsigned int sources) {
    // Any enabled source takes the item, asked in the sources' order: were
    // only the first enabled one asked, the collectors of several sources
    // would take no more than that of the first.
    const struct {
        unsigned int bit;
        bool (*test)(IRisBase*);
    } tests[] = {{sourceLocal, IsLocalItem},   {sourceOstrel, IsOstrelItem},
                 {sourceRemote, IsRemoteItem}, {sourceDICOMVolume, IsDICOMVolumeItem},
                 {sourcePACS, IsPACSItem},     {sourceArcheon, IsArcheonItem}};
    // The mask is checked before the location, so a source that is not enabled is not asked. With
    // sources 3 (local and Ostrel), a study lying only at Ostrel fails the first test, passes the
    // second and is taken; one lying only in PACS falls through to false.
    for (const auto& t : tests)
        if ((sources & t.bit) && t.test(item)) return true;
    return false;
}

using FSelAppend = std::function<void(IRisBase*)>;

// Keeps the selection's order, with a parent's studies standing where the parent stood. Duplicates
// are not filtered here: a study selected together with its patient reaches append twice.
void SelWalk(const FSelAppend& append, CRCmdStateItems* items, const std::vector<IRisBase*>& selection,
             const RG<unsigned long>& tags, bool includePriors, unsigned int sources, ERisItem highest) {
    for (IRisBase* item : selection) {
        if (!item) continue;
        const ERisItem level = item->GetItemType();
        if (level == RIS_ITEM_WORKLISTITEM || level == RIS_ITEM_PATIENT) {
            RGR<IRisStudy> studies;
            const bool found = level == RIS_ITEM_PATIENT
                                   ? GetStudies(&studies, dynamic_cast<IRisPatient*>(item), tags, includePriors)
                                   : GetStudies(&studies, dynamic_cast<IRisWorkListItem*>(item), tags, includePriors);
            // found is false when the parent has no studies or its cast gave null. A parent whose
            // studies are all priors that were left out still counts as found, so it adds neither
            // a study nor a refusal.
            if (!found) {
                SelRefuse(items, item, 30768);
                continue;
            }
            // children holds raw pointers, so studies, which holds the references, must outlive
            // the recursive call. The children then pass the same level and source checks as
            // directly selected studies.
            std::vector<IRisBase*> children;
            for (const ref_ptr<IRisStudy>& study : studies) children.push_back(study.get());
            SelWalk(append, items, children, tags, includePriors, sources, highest);
        } else if (level == RIS_ITEM_STUDY || level == RIS_ITEM_SERIES || level == RIS_ITEM_IMAGE) {
            // Relies on ERisItem rising from study through series to image. With highest at study,
            // a series is refused with 30769 before its location is asked; with highest at image,
            // nothing is refused for its level.
            if (level > highest)
                SelRefuse(items, item, 30769);
            else if (SelAccepted(item, sources))
                append(item);
            else
                SelRefuse(items, item, SelRefusalId(item));
        } else {
            SelRefuse(items, item, 30770);
        }
    }
}

// The result is always true; a caller learns of refusals only from items.
bool SelCollect(const FSelAppend& append, CRCmdStateItems* items, const RGR<IRisBase>& selection,
                const RG<unsigned long>& tags, bool includePriors, unsigned int sources, ERisItem highest) {
    // The caller must share its items; without them the refusals go nowhere.
    ref_ptr<CRCmdStateItems> own;
    if (!items) {
        own = new CRCmdStateItems;
        items = own.get();
    }
    std::vector<IRisBase*> list;
    // Raw pointers are enough here, because selection keeps its references during the whole walk.
    for (const ref_ptr<IRisBase>& item : selection) list.push_back(item.get());
    SelWalk(append, items, list, tags, includePriors, sources, highest);
    return true;
}

// A null out is allowed: the walk still runs, so a caller can gather the refusals alone.
bool SelCollectStudies(RGR<IRisStudy>* out, CRCmdStateItems* items, const RGR<IRisBase>& selection,
                       const RG<unsigned long>& tags, bool includePriors, unsigned int sources) {
    return SelCollect(
        [out](IRisBase* item) {
            // Only studies pass a walk whose highest level is the study.
            if (auto* study = dynamic_cast<IRisStudy*>(item); study && out) out->Add(study);
        },
        items, selection, tags, includePriors, sources, RIS_ITEM_STUDY);
}

bool SelCollectOrLower(RGR<IRisBase>* out, CRCmdStateItems* items, const RGR<IRisBase>& selection,
                       const RG<unsigned long>& tags, bool includePriors, unsigned int sources) {
    return SelCollect(
        [out](IRisBase* item) {
            if (out) out->Add(item);
        },
        items, selection, tags, includePriors, sources, RIS_ITEM_IMAGE);
}

// One body for worklist items and patients: Parent only needs StudyGetSize, StudyGetAt and a
// conversion to IRisBase.
template <class Parent>
bool SelStudiesOf(RGR<IRisStudy>* out, Parent* parent, const RG<unsigned long>& tags, bool includePriors) {
    if (!parent) return false;
    // Only -1, never queried, starts a query; a known size is not refreshed. If tags is empty,
    // there is no access object or the query brings nothing, the size stays below 1 and the result
    // is false.
    if (parent->StudyGetSize() == -1 && !tags.IsEmpty()) {
        if (IRisAccess* access = NRRisFacade::Access()) access->QueryStudy(ref_ptr<IRisBase>(parent), tags);
    }
    if (parent->StudyGetSize() < 1) return false;
    for (int i = 0; i < parent->StudyGetSize(); ++i) {
        ref_ptr<IRisStudy> study = parent->StudyGetAt(i);
        if (!study) continue;
        if (includePriors || !IsPrior(study.get())) out->Add(study.get());
    }
    // True says that the parent has studies, not that out grew: two priors with includePriors
    // false give true and add nothing.
    return true;
}

CUIQueueGrid* SelActiveControl() { return CLVListFacade::Config()->GetActive(); }

} // namespace

void GetNextViewItem(ref_ptr<IRisBase>* next, bool forward) {
    if (!next) return;
    *next = ref_ptr<IRisBase>();
    CUIQueueGrid* ctrl = SelActiveControl();
    if (!ctrl) return;
    ref_ptr<IRisBase> current;
    ctrl->GetCurrentSelection(&current);
    // With two or more items selected, the neighbour is looked up among the selected ones; with
    // one or none, GetItem steps from the current item without that limit.
    if (ctrl->GetSelectionCount() > 1)
        ctrl->GetSelectedItem(next, current.get(), forward);
    else
        ctrl->GetItem(next, current.get(), forward);
}

// Climbs from image to series to study, and a missing link gives an empty result. Worklist items
// and patients give empty too, as they can stand for several studies; GetStudies expands those.
ref_ptr<IRisStudy> GetStudy(IRisBase* item) {
    if (!item) return {};
    switch (item->GetItemType()) {
    case RIS_ITEM_STUDY: return ref_ptr<IRisStudy>(dynamic_cast<IRisStudy*>(item));
    case RIS_ITEM_SERIES:
        if (auto* series = dynamic_cast<IRisSeries*>(item)) return series->GetStudy();
        return {};
    case RIS_ITEM_IMAGE:
        if (auto* image = dynamic_cast<IRisImage*>(item)) {
            const ref_ptr<IRisSeries> series = image->GetSeries();
            if (series) return series->GetStudy();
        }
        return {};
    default: return {};
    }
}

// For a patient, the two tags allow a first query if its studies were never loaded, and priors are
// left out. Any other item goes through GetStudy and adds at most one study, so a worklist item
// yields false here and needs its own overload.
bool GetStudies(RGR<IRisStudy>* out, IRisBase* item) {
    if (!out || !item) return false;
    if (item->GetItemType() == RIS_ITEM_PATIENT) {
        const RG<unsigned long> tags{NDcm::tagStudyInstanceUID, NDcm::tagStudyDescription};
        return GetStudies(out, dynamic_cast<IRisPatient*>(item), tags, false);
    }
    const ref_ptr<IRisStudy> study = GetStudy(item);
    if (!study) return false;
    out->Add(study.get());
    return true;
}

// The walk passes the result of a dynamic_cast straight in; a null item gives false.
bool GetStudies(RGR<IRisStudy>* out, IRisWorkListItem* item, const RG<unsigned long>& tags, bool includePriors) {
    return out && SelStudiesOf(out, item, tags, includePriors);
}

bool GetStudies(RGR<IRisStudy>* out, IRisPatient* item, const RG<unsigned long>& tags, bool includePriors) {
    return out && SelStudiesOf(out, item, tags, includePriors);
}

// A null item is fine: both casts give null and the shared client answers. Each later choice is
// tried only when the one before gave no client.
ref_ptr<CSDB_Local_Client> GetClient(IRisBase* item) {
    if (auto* connection = dynamic_cast<IRConnection*>(item)) {
        ref_ptr<CSDB_Local_Client> client = connection->GetLocalDBClient();
        if (client) return client;
    }
    const ref_ptr<IRisStudy> study = GetStudy(item);
    if (auto* connection = dynamic_cast<IRConnection*>(study.get())) {
        ref_ptr<CSDB_Local_Client> client = connection->GetLocalDBClient();
        if (client) return client;
    }
    return CLVListFacade::LocalDBClient();
}

// Only the first study decides, even for a patient whose studies have different connections. Its
// local client goes before its QR client. A worklist item gets the shared client, because
// GetStudies is false for it.
ref_ptr<CSDB_QR_Client> GetClientQR(IRisBase* item) {
    RGR<IRisStudy> studies;
    if (GetStudies(&studies, item) && !studies.IsEmpty()) {
        if (auto* connection = dynamic_cast<IRConnection*>(studies[0])) {
            if (ref_ptr<CSDB_Local_Client> local = connection->GetLocalDBClient())
                return ref_ptr<CSDB_QR_Client>(local.get());
            if (ref_ptr<CSDB_QR_Client> qr = connection->GetQRClient()) return qr;
        }
    }
    return ref_ptr<CSDB_QR_Client>(CLVListFacade::LocalDBClient().get());
}

ref_ptr<CSDB_QR_Client> GetDICOMClient(IRisBase* item, CSCN_CIClient* connection) {
    if (!item) return {};
    ref_ptr<CSDB_QR_Client> qr = GetClientQR(item);
    RG<CString> titles;
    item->GetDcmSet().GetValue(kSelRetrieveAETitle, &titles);
    // Without a client of its own only the connection service can say where
    // the item comes from.
    const CString ownTitle = qr ? qr->GetAETitle() : CString();
    // No new connection is needed when the item names no title or names its own client first.
    // Without titles, qr is returned even if it is empty.
    if (titles.IsEmpty() || (qr && titles[0].CompareNoCase(ownTitle) == 0)) return qr;

    RG<CGUID> uids;
    RG<CString> texts1, texts2, texts3, aeTitles;
    if (connection && connection->GetOriginList(&uids, &texts1, &texts2, &texts3, &aeTitles)) {
        // Titles are tried in stored order and the first that connects wins; a title without an
        // origin, or whose origin cannot be read or opened, gives way to the next. With titles A
        // and B and origins B and C, A finds nothing, then B matches index 0 and is opened.
        for (int t = 0; t < titles.GetSize(); ++t) {
            int found = -1;
            // uids and aeTitles are parallel lists, so the index must be within both. Of several
            // origins with the same title, ignoring case, the first is taken.
            for (int o = 0; o < aeTitles.GetSize() && o < uids.GetSize(); ++o) {
                if (aeTitles[o].CompareNoCase(titles[t]) == 0) {
                    found = o;
                    break;
                }
            }
            if (found < 0) continue;
            CSCNOrigin origin;
            if (!connection->GetOrigin(uids[found], &origin)) continue;
            ref_ptr<CSDB_QR_Client> client(new CSDB_QR_Client(CString(), nullptr));
            if (client->OpenDICOMConnection(origin.m_aeTitle, origin.m_hostName, origin.m_port,
                                            NSProtocolUtils::GetOwnAETitle()))
                return client;
        }
        // An origin list that could be read has the last word. The search below runs only without
        // a connection or when the list could not be fetched.
        return {};
    }
    // The first title was already compared above, so this finds the own title further back: titles
    // A and B with own title B return qr at t = 1.
    if (qr)
        for (int t = 0; t < titles.GetSize(); ++t)
            if (titles[t].CompareNoCase(ownTitle) == 0) return qr;
    return {};
}

bool GetStudyTags(RG<unsigned long>* tags, CUIQueueGrid* ctrl) {
    if (!ctrl) ctrl = SelActiveControl();
    if (!ctrl || !tags) return false;
    // The reference keeps the view alive while it is asked. Without a control, a list or a view,
    // tags is left as it was.
    const ref_ptr<IUIWLView> view = ctrl->GetView();
    if (!view) return false;
    return view->GetTagItemType(tags, RIS_ITEM_STUDY);
}

ERisItem GetItemLevel(const RGR<IRisBase>& selection) {
    // The first item sets the level that the others must match, and a null entry anywhere gives 0.
    // Two studies give the study level; a study and a series give 0.
    if (selection.IsEmpty() || !selection[0]) return ERisItem{0};
    const ERisItem level = selection[0]->GetItemType();
    for (const ref_ptr<IRisBase>& item : selection)
        if (!item || item->GetItemType() != level) return ERisItem{0};
    return level;
}

void GetSelectionTypes(bool* localStudy, bool* ostrelStudy, bool* ostrel, bool* remote, bool* dicomVolume, bool* pacs,
                       bool* archeon, const RGR<IRisBase>& selection) {
    bool* flags[] = {localStudy, ostrelStudy, ostrel, remote, dicomVolume, pacs, archeon};
    // Ends the loop once every requested flag is set, which spares the location tests on the rest
    // of a long selection. Null flags do not hold it up.
    const auto allSet = [&] {
        for (bool* f : flags)
            if (f && !*f) return false;
        return true;
    };
    for (const ref_ptr<IRisBase>& held : selection) {
        IRisBase* item = held.get();
        if (!item) continue;
        // The two study flags need a worklist item, patient or study; the others take any level.
        // An Ostrel series sets ostrel but not ostrelStudy, and no flag reports a local series as
        // local.
        const bool studyLevel = SelIsLevelOf(item, {RIS_ITEM_WORKLISTITEM, RIS_ITEM_PATIENT, RIS_ITEM_STUDY});
        // A flag that is already true is not tested again, so results can add up over several
        // calls; for a fresh answer the caller must start with false.
        if (localStudy && !*localStudy && studyLevel && IsLocalItem(item)) *localStudy = true;
        if (ostrelStudy && !*ostrelStudy && studyLevel && IsOstrelItem(item)) *ostrelStudy = true;
        if (ostrel && !*ostrel && IsOstrelItem(item)) *ostrel = true;
        if (remote && !*remote && IsRemoteItem(item)) *remote = true;
        if (dicomVolume && !*dicomVolume && IsDICOMVolumeItem(item)) *dicomVolume = true;
        if (pacs && !*pacs && IsPACSItem(item)) *pacs = true;
        if (archeon && !*archeon && IsArcheonItem(item)) *archeon = true;
        if (allSet()) break;
    }
}

bool IsLocalItem(IRisBase* item) { return SelIsAt(item, selLocLocal); }
bool IsOstrelItem(IRisBase* item) { return SelIsAt(item, selLocOstrel); }
// Two location kinds count as remote, so sourceRemote accepts either.
bool IsRemoteItem(IRisBase* item) { return SelIsAt(item, selLocDicomNode) || SelIsAt(item, selLocNetworkQR); }
bool IsDICOMVolumeItem(IRisBase* item) { return SelIsAt(item, selLocDICOMVolume); }
bool IsPACSItem(IRisBase* item) { return SelIsAt(item, selLocPACS); }
bool IsArcheonItem(IRisBase* item) { return SelIsAt(item, selLocArcheon); }

// A null study, or any text other than PRIOR, counts as not prior.
bool IsPrior(IRisStudy* study) { return study && study->GetDcmSet().GetString(kSelStudyRelation) == L"PRIOR"; }

// Goes by the study's UID in the shared local database, not by where the given object lies: a
// study listed from elsewhere counts if a file name is recorded here. The file itself is not
// opened.
bool IsStudyLocalAvailable(const IRisStudy& study) {
    const CGUID uid = study.GetDcmSet().GetUID(NDcm::tagStudyInstanceUID);
    if (!uid.IsValid()) return false;
    const ref_ptr<CSDB_Local_Client> client = CLVListFacade::LocalDBClient();
    if (!client) return false;
    CString name;
    return client->GetFilename(uid, &name) && !name.IsEmpty();
}

bool GetLocalStudies(RGR<IRisStudy>* out, ref_ptr<CRCmdStateItems> items, const RGR<IRisBase>& selection,
                     const RG<unsigned long>& tags, bool includePriors) {
    return SelCollectStudies(out, items.get(), selection, tags, includePriors, sourceLocal);
}

bool GetOstrelStudies(RGR<IRisStudy>* out, ref_ptr<CRCmdStateItems> items, const RGR<IRisBase>& selection,
                      const RG<unsigned long>& tags, bool includePriors) {
    // Local studies are taken as well: the mask is 1 + 2 = 3.
    return SelCollectStudies(out, items.get(), selection, tags, includePriors, sourceLocal | sourceOstrel);
}

bool GetOstrelPacsArcheonStudies(RGR<IRisStudy>* out, ref_ptr<CRCmdStateItems> items, const RGR<IRisBase>& selection,
                                 const RG<unsigned long>& tags, bool includePriors) {
    // The mask is 0x33, which leaves out remote (4) and DICOM volume (8). A study lying only at a
    // remote node is refused with 30766, one only on a DICOM volume with 30925.
    return SelCollectStudies(out, items.get(), selection, tags, includePriors,
                             sourceLocal | sourceOstrel | sourcePACS | sourceArcheon);
}

bool GetAllStudies(RGR<IRisStudy>* out, ref_ptr<CRCmdStateItems> items, const RGR<IRisBase>& selection,
                   const RG<unsigned long>& tags, bool includePriors) {
    // 0x3F is the sum of the six ESource bits, so only a study that no location test places is
    // refused. A new source needs its bit here, in the other 0x3F masks and in SelAccepted's
    // table.
    return SelCollectStudies(out, items.get(), selection, tags, includePriors, 0x3F);
}

bool GetLocalStudiesOrLower(RGR<IRisBase>* out, ref_ptr<CRCmdStateItems> items, const RGR<IRisBase>& selection,
                            const RG<unsigned long>& tags, bool includePriors) {
    return SelCollectOrLower(out, items.get(), selection, tags, includePriors, sourceLocal);
}

bool GetPacsStudiesOrLower(RGR<IRisBase>* out, ref_ptr<CRCmdStateItems> items, const RGR<IRisBase>& selection,
                           const RG<unsigned long>& tags, bool includePriors) {
    // Local items are not included, unlike in the Ostrel collectors: a series that is only local
    // is refused with 30771.
    return SelCollectOrLower(out, items.get(), selection, tags, includePriors, sourcePACS);
}

bool GetOstrelStudiesOrLower(RGR<IRisBase>* out, ref_ptr<CRCmdStateItems> items, const RGR<IRisBase>& selection,
                             const RG<unsigned long>& tags, bool includePriors) {
    return SelCollectOrLower(out, items.get(), selection, tags, includePriors, sourceLocal | sourceOstrel);
}

bool GetAllStudiesOrLower(RGR<IRisBase>* out, ref_ptr<CRCmdStateItems> items, const RGR<IRisBase>& selection,
                          const RG<unsigned long>& tags, bool includePriors) {
    return SelCollectOrLower(out, items.get(), selection, tags, includePriors, 0x3F);
}

bool GetStudiesOrLower(RGR<IRisBase>* out, ref_ptr<CRCmdStateItems> items, const RGR<IRisBase>& selection,
                       const RG<unsigned long>& tags, bool includePriors, unsigned int sources) {
    // Bits beyond the six sources are dropped, so 0x41 acts as 0x01. With 0 left, each study,
    // series and image is refused.
    return SelCollectOrLower(out, items.get(), selection, tags, includePriors, sources & 0x3F);
}

} // namespace NLVSelectionUtils
