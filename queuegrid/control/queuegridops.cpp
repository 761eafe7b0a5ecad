// The worklist control's operations on its content: querying the list,
// reading and setting the selection, expansion, and the series and images
// of a study for the thumbnail index and the viewer. Most go to the tree;
// the others are here.
#include "queuegrid/control/queuegrid.h"

#include "queuegrid/control/wlview.h"
#include "queuegrid/dialogs/dlgquery.h"
#include "queuegrid/header/wlcaption.h"
#include "queuegrid/header/wlfilter.h"
#include "queuegrid/header/wltagdescription.h"
#include "queuegrid/tree/wltreectrl.h"

#include "orderlink/risaccess.h"
#include "orderlink/risfacade.h"
#include "orderlink/risitems.h"
#include "orderlink/rislutils.h"
#include "paneforge/viewing/thumbnails/risitem.h"
#include "tagstream/set.h"
#include "tagstream/validator.h"

#include <map>
#include <set>

namespace {

// Tags used to read an item's values are CTag objects; those that join a list of return keys are
// packed numbers with the group in the upper 16 bits, so 0x00080070 is (0008,0070).
constexpr NDcm::CTag kModalitiesInStudy(0x0008, 0x0061);
constexpr NDcm::CTag kIconImageSequence(0x0088, 0x0200);
// What the images of an angiography series need to be read correctly.
constexpr unsigned long kManufacturer = 0x00080070;
constexpr unsigned long kManufacturerModelName = 0x00081090;
constexpr unsigned long kAngioPrivate = 0x001911DE;

// Adds each tag as an empty key, which in a DICOM query asks for the value without restricting the
// match. A key already in the query is left alone; otherwise a value the user entered to search by
// would be lost.
void AddMissingKeys(NDcm::CSet* query, const RG<unsigned long>& tags) {
    for (unsigned long tag : tags) {
        const NDcm::CTag key(static_cast<unsigned int>(tag));
        if (query->FindTag(key) == query->end()) query->InsertEmptyValue(key);
    }
}

// Appends the tag unless the list holds it, so the order of the tags already there stays as it
// was. The scan is linear, which suits the short key lists used here.
void AddOnce(RG<unsigned long>* tags, unsigned long tag) {
    for (unsigned long present : *tags)
        if (present == tag) return;
    tags->Add(tag);
}

} // namespace

// ---- the tree's operations ----

bool CUIQueueGrid::IsFirstSelected() { return m_tree->IsFirstSelected(); }
bool CUIQueueGrid::IsLastSelected() { return m_tree->IsLastSelected(); }
bool CUIQueueGrid::IsMultipleSelection() { return m_tree->IsMultipleSelection(); }
bool CUIQueueGrid::GetCurrentSelection(ref_ptr<IRisBase>* item) { return m_tree->GetCurrentSelection(item); }
bool CUIQueueGrid::GetSelection(RGR<IRisBase>* items) { return m_tree->GetSelection(items); }
int CUIQueueGrid::GetSelectionCount() { return m_tree->GetSelectionCount(); }
void CUIQueueGrid::SetSelection(const NDcm::CSet& keys) { m_tree->SetSelection(keys); }
bool CUIQueueGrid::SetActiveItem(IRisBase* item) { return m_tree->SetActiveItem(item); }
bool CUIQueueGrid::GetItem(ref_ptr<IRisBase>* out, IRisBase* item, bool next) { return m_tree->GetItem(out, item, next); }
bool CUIQueueGrid::GetSelectedItem(ref_ptr<IRisBase>* out, IRisBase* item, bool next) {
    return m_tree->GetSelectedItem(out, item, next);
}
bool CUIQueueGrid::Open() { return m_tree->Open(); }
bool CUIQueueGrid::OpenAll() { return m_tree->OpenAll(); }
bool CUIQueueGrid::Close() { return m_tree->Close(); }
bool CUIQueueGrid::CloseAll() { return m_tree->CloseAll(); }
bool CUIQueueGrid::OpenItem(IRisBase* item, bool open) { return m_tree->OpenItem(item, open); }
bool CUIQueueGrid::Select() { return m_tree->Select(); }
bool CUIQueueGrid::Unselect() { return m_tree->Unselect(); }
bool CUIQueueGrid::UnselectAll() { return m_tree->UnselectAll(); }
bool CUIQueueGrid::IsWorking() { return m_tree->IsProcessingCommand(); }

bool CUIQueueGrid::SelectAll() {
    UpdateCaptionStatus();
    return m_tree->SelectAll();
}

void CUIQueueGrid::Sort(RGR<IRisBase>* items) {
    if (!items) return;
    // The vector holds a reference to each item, so the items stay alive when RemoveAll drops the
    // list's own references below. The list is then refilled in the tree's order.
    std::vector<ref_ptr<IRisBase>> sorted(items->begin(), items->end());
    m_tree->Sort(sorted);
    items->RemoveAll();
    for (const ref_ptr<IRisBase>& item : sorted) items->Add(item.get());
}

// The tree sorts IRisBase references, so the studies are passed through a vector of that type. The
// static_cast back is valid because each element came from an IRisStudy; it relies on the tree's
// Sort merely reordering the vector.
void CUIQueueGrid::Sort(RGR<IRisStudy>* items) {
    if (!items) return;
    std::vector<ref_ptr<IRisBase>> sorted;
    for (const ref_ptr<IRisStudy>& study : *items) sorted.emplace_back(study.get());
    m_tree->Sort(sorted);
    items->RemoveAll();
    for (const ref_ptr<IRisBase>& item : sorted) items->Add(static_cast<IRisStudy*>(item.get()));
}

void CUIQueueGrid::EnterViewing() { SendEvent(CUIWLEvent::enterViewing); }

// ---- querying the list ----

int CUIQueueGrid::RunQueryDialog(IRisList& list, NDcm::CSet* query) {
    CUIWLDlgQuery dialog(this, m_view->GetQueryEmptyAllowed(), false, CUIWLDlgQuery::KeepQueryStored);
    RGR<CUIWLTagDescription> fields;
    m_view->GetQueryFields(&fields);
    dialog.Set(list.GetQueryDefinition(), fields);
    const int result = static_cast<int>(dialog.DoModal());
    if (result == IDOK) dialog.Get(query);
    return result;
}

// Builds the query in steps: matching values from the dialog or the view, then the character set,
// then empty return keys for the columns and filters. The keys come last so that they fill gaps
// and never replace a matching value.
CUIQueueGrid::EQueryError CUIQueueGrid::QueryWorklist() {
    if (!m_listCtrl) return queryNoList;
    // A new query is refused while the tree is still working on a command; the caller gets
    // queryBusy and can try again.
    if (m_tree->IsProcessingCommand()) return queryBusy;
    const ref_ptr<IRisList> list = GetList();
    if (!list || !m_view) return queryNoList;

    NDcm::CSet query;
    if (m_view->GetQueryAllowed()) {
        // Leaving the dialog without OK also returns queryStarted, so a caller can't conclude from
        // that value that a query was sent.
        if (RunQueryDialog(*list, &query) != IDOK) return queryStarted;
    } else {
        // Without a stored initial query this leaves the set empty, and the list is queried with
        // return keys alone.
        m_view->GetInitialQuery(&query);
    }

    NDcm::CCharsetInfo charset;
    // The character set is worked out from the values entered so far and must be valid before the
    // query goes out; if it is not, nothing is sent and the filters keep their values.
    if (!NDcmValidator::ValidateCharsetInfo(&charset, query)) return queryCharset;
    query.SetCharsetInfo(charset);

    const ERisItem kind = NRLUtils::GetItemType(list->GetListType());
    RG<unsigned long> tags;
    m_view->GetTagItemType(&tags, kind);
    AddMissingKeys(&query, tags);
    if (kind == RIS_ITEM_WORKLISTITEM) {
        // A work-list item shows its study's values too.
        tags.RemoveAll();
        // GetTagItemType appends to the list, hence the RemoveAll before it. The work-list item's
        // own keys are already in the query by now.
        m_view->GetTagItemType(&tags, RIS_ITEM_STUDY);
        AddMissingKeys(&query, tags);
    }

    // The user filters what a query brought; a new query starts unfiltered
    // but must still return the values the filters look at.
    RG<unsigned long> filterTags;
    // Two filters can look at the same tag, and a tag can also be a column; AddOnce and
    // AddMissingKeys together keep each key single.
    for (const ref_ptr<CUIWLFilter>& filter : m_view->GetAllFilters())
        if (filter) AddOnce(&filterTags, filter->GetTag());
    m_view->ResetAllFilters();
    AddMissingKeys(&query, filterTags);

    m_listCtrl->DoQuery(query, true);
    return queryStarted;
}

// ---- the thumbnail index's and the viewer's provider ----

bool CUIQueueGrid::IsRemoteData() const {
    const ref_ptr<IRisList> list = GetList();
    if (!list) return false;
    const ERisListType type = list->GetListType();
    return type == RIS_LIST_PATIENTS_OTHER || type == RIS_LIST_STUDIES_OTHER;
}

const NDcm::CSequence* CUIQueueGrid::GetIconImageSequence(const CRisItem& image) {
    return image.GetSequence(kIconImageSequence);
}

bool CUIQueueGrid::GetStudySelection(RG<CRisItem>* studies) const {
    studies->RemoveAll();
    // The tree still shows the previous view's items until the new query ends.
    if (m_viewSwitchPending) return true;
    RGR<IRisBase> selected;
    m_tree->GetStudySelection(&selected);
    // Selected items that are not studies are skipped, so the result can be shorter than the
    // tree's selection.
    for (const ref_ptr<IRisBase>& item : selected)
        if (auto* study = dynamic_cast<IRisStudy*>(item.get())) studies->Add(CRisItem(study));
    return true;
}

// Passes on the selected images alone; a selected study or series adds nothing, and the result is
// then empty.
void CUIQueueGrid::GetSelection(RG<CRisItem>* items) const {
    items->RemoveAll();
    RGR<IRisBase> selected;
    m_tree->GetSelection(&selected);
    for (const ref_ptr<IRisBase>& item : selected)
        if (item && item->GetItemType() == RIS_ITEM_IMAGE)
            if (auto* image = dynamic_cast<IRisImage*>(item.get())) items->Add(CRisItem(image));
}

// Climbs from the item to its study and collects a UID at each level. An image yields all three; a
// series yields study and series and leaves imageUid as constructed; a study yields just its own.
// An invalid UID on the way returns early and leaves the tree's selection as it is.
void CUIQueueGrid::SetSelection(const CRisItem& item, int, bool) {
    CGUID studyUid, seriesUid, imageUid;
    CRisItem current(item);
    if (current.GetType() == CRisItem::typeRisImage) {
        imageUid = current.GetInstanceUID();
        if (!imageUid.IsValid()) return;
        current = current.GetParent();
    }
    if (current.GetType() == CRisItem::typeRisSeries) {
        seriesUid = current.GetInstanceUID();
        if (!seriesUid.IsValid()) return;
        current = current.GetParent();
    }
    if (current.GetType() == CRisItem::typeRisStudy) {
        studyUid = current.GetInstanceUID();
        if (!studyUid.IsValid()) return;
    }
    m_tree->SetSelection(studyUid, seriesUid, imageUid);
}

void CUIQueueGrid::GetOrderedSeries(RG<CRisItem>* series, const CRisItem& study) const {
    GetOrderedChildren(series, study);
}

void CUIQueueGrid::GetOrderedImages(RG<CRisItem>* images, const CRisItem& series) const {
    GetOrderedChildren(images, series);
}

// Joins two sources: the parent supplies the child items, the tree supplies their order as UIDs.
// With children A, B, C and the tree's order C, A, X the result is C, A: B is left out because the
// tree doesn't list it, X because the parent has no such child.
void CUIQueueGrid::GetOrderedChildren(RG<CRisItem>* out, const CRisItem& parent) const {
    out->RemoveAll();
    std::map<CGUID, CRisItem> children;
    for (int i = 0, n = parent.GetChildCount(); i < n; ++i) {
        const CRisItem child = parent.GetChild(i);
        // emplace keeps the first child if two have the same UID.
        children.emplace(child.GetInstanceUID(), child);
    }
    RG<CGUID> order;
    // Anything that is not a study is taken for a series, whose images the tree finds by study UID
    // and series UID together.
    if (parent.GetType() == CRisItem::typeRisStudy)
        m_tree->GetOrderedSeries(&order, parent.GetInstanceUID());
    else
        m_tree->GetOrderedImages(&order, parent.GetParent().GetInstanceUID(), parent.GetInstanceUID());
    for (const CGUID& uid : order) {
        const auto found = children.find(uid);
        if (found != children.end()) out->Add(found->second);
    }
}

void CUIQueueGrid::QueryForSeries(CRisItem* study) {
    if (!m_view || !study) return;
    IRisStudy* ris = study->AsRisStudy();
    IRisAccess* access = NRRisFacade::Access();
    // A size of -1 marks series that have not been queried yet. A size of 0 is a known, empty
    // result and causes no second query.
    if (!ris || ris->SeriesGetSize() != -1 || !access) return;
    RG<unsigned long> tags;
    m_view->GetTagItemType(&tags, RIS_ITEM_SERIES);
    access->QuerySeries(ref_ptr<IRisStudy>(ris), tags);
}

void CUIQueueGrid::QueryForImages(CRisItem* series) {
    if (!m_view || !series) return;
    IRisSeries* ris = series->AsRisSeries();
    if (!ris) return;
    RG<unsigned long> tags;
    m_view->GetTagItemType(&tags, RIS_ITEM_IMAGE);
    const CRisItem study = series->GetParent();
    // Find returns the position of the text or -1, so "XA" gives 0 and "CT\XA" gives 3; both
    // count. The study's modalities decide, so each series of such a study gets the extra keys,
    // whatever its own modality.
    if (study.IsValid() && study.GetString(kModalitiesInStudy).Find(L"XA") >= 0)
        for (unsigned long tag : {kManufacturer, kManufacturerModelName, kAngioPrivate}) AddOnce(&tags, tag);
    IRisAccess* access = NRRisFacade::Access();
    // As with series, images are queried just once, while their number is still -1.
    if (ris->ImageGetSize() == -1 && access) access->QueryImage(ref_ptr<IRisSeries>(ris), tags);
}

// Unlike QueryForImages, this queries with the caller's keys even when the series already has its
// images. A null series is passed on as an empty reference.
void CUIQueueGrid::QueryImageEx(CRisItem* series, const NDcm::CSet& keys) {
    IRisAccess* access = NRRisFacade::Access();
    if (!access) return;
    access->QueryImageEx(ref_ptr<IRisSeries>(series ? series->AsRisSeries() : nullptr), keys);
}
