// Worklist views: settings, filters, fonts, query return keys and editing.
#include "queuegrid/control/wlview.h"

#include "queuegrid/dialogs/dlgviewconfig.h"

#include "basecraft/eventlog.h"
#include "orderlink/listctrl/rislistctrlif.h"
#include "orderlink/risaccess.h"
#include "orderlink/risfacade.h"
#include "orderlink/rislist.h"
#include "orderlink/rismetalistitem.h"
#include "orderlink/risresult.h"
#include "platform/ui/dialog.h"
#include "tagstream/value.h"

// The event keeps raw pointers and counts its references by hand, so each constructor must end
// with AddRefs and the destructor must call ReleaseRefs.
CUIWLViewEvent::CUIWLViewEvent(int kind, IUIWLView* view, IRisListCtrl* listCtrl)
    : m_kind(kind), m_view(view), m_listCtrl(listCtrl) {
    AddRefs();
}

// m_viewCounted is not taken from the other event: AddRefs decides anew for each copy whether it
// holds a reference to the view.
CUIWLViewEvent::CUIWLViewEvent(const CUIWLViewEvent& other)
    : m_kind(other.m_kind), m_view(other.m_view), m_listCtrl(other.m_listCtrl) {
    AddRefs();
}

CUIWLViewEvent& CUIWLViewEvent::operator=(const CUIWLViewEvent& other) {
    if (this == &other) return *this;
    // The copy holds its own references while the old ones are released, so an object that both
    // events share can't lose its last counted reference in between. ReleaseRefs must run before
    // the members are overwritten, because it reads the old pointers.
    CUIWLViewEvent copy(other);
    ReleaseRefs();
    m_kind = copy.m_kind;
    m_view = copy.m_view;
    m_listCtrl = copy.m_listCtrl;
    AddRefs();
    return *this;
}

CUIWLViewEvent::~CUIWLViewEvent() { ReleaseRefs(); }

// A view not yet held by anyone (count 0) is carried without a reference:
// releasing it again would destroy it under its sender.
void CUIWLViewEvent::AddRefs() {
    if (m_view && !m_view->TryAddRef()) m_viewCounted = false;
    else m_viewCounted = m_view != nullptr;
    if (m_listCtrl) m_listCtrl->AddRef();
}

void CUIWLViewEvent::ReleaseRefs() {
    // Releases the view just when AddRefs really counted it; the list controller is counted
    // whenever it is not null.
    if (m_view && m_viewCounted) m_view->Release();
    if (m_listCtrl) m_listCtrl->Release();
    m_viewCounted = false;
}

// During construction the virtual calls resolve to CUIWLView's own versions, so a derived class's
// DefaultQuery is not reached from here.
CUIWLView::CUIWLView() { Init(); }

// The derived parts are already gone at this point, so this runs CUIWLView's own Store, not an
// override.
CUIWLView::~CUIWLView() {
    Store();
}

void CUIWLView::Notify(int kind) { NotifyObservers(CUIWLViewEvent(kind, this)); }

// Puts the settings back to their defaults without telling observers. The key, the list controller
// and the patient root flag are not assigned here, so a view that is initialised again stays tied
// to them.
void CUIWLView::Init() {
    m_description.Empty();
    m_uid = CGUID();
    m_listUid = CGUID();
    m_doInitialQuery = false;
    m_pollTime = 0;
    // In milliseconds, so one minute.
    m_reconnectTime = 60000;
    m_updateLock = false;
    m_itemsLocked = false;
    m_queryAllowed = true;
    m_queryEmptyAllowed = true;
    m_initialQuery.RemoveAll();
    m_observeTag = 0;
    m_observeValue.Empty();
    m_observeWarning.Empty();
    DefaultFilters();
    DefaultHeaders();
    DefaultSorting();
    DefaultFonts();
    DefaultQuery();
    DefaultTags();
}

void CUIWLView::SetListCtrl(IRisListCtrl* listCtrl) { m_listCtrl = ref_ptr<IRisListCtrl>(listCtrl); }

ref_ptr<IRisList> CUIWLView::GetList() { return m_listCtrl ? m_listCtrl->GetList() : ref_ptr<IRisList>(); }

bool CUIWLView::GetInitialQuery(NDcm::CSet* out) {
    // On false the caller's set is left unchanged, so it must not be read as an initial query.
    if (!m_doInitialQuery || !out) return false;
    out->Copy(m_initialQuery);
    return true;
}

void CUIWLView::ClearInitialQuery() {
    m_doInitialQuery = false;
    m_initialQuery.RemoveAll();
}

void CUIWLView::SetInitialQuery(const NDcm::CSet& query) {
    m_initialQuery.Copy(query);
    // The flag, not the content, says that there is an initial query: even an empty set makes
    // GetInitialQuery return true.
    m_doInitialQuery = true;
}

bool CUIWLView::GetQueryFields(RGR<CUIWLTagDescription>* out) {
    if (out) *out = m_queryFields;
    return true;
}

void CUIWLView::SetObserveTag(unsigned long tag, const CString& value) {
    m_observeTag = tag;
    m_observeValue = value;
}

unsigned long CUIWLView::GetObserveTag(CString* value) {
    if (value) *value = m_observeValue;
    return m_observeTag;
}

// Filters.

bool CUIWLView::IsFilterApplied() const {
    for (const auto& filter : m_filters)
        if (filter->IsFilterApplied()) return true;
    return false;
}

// Searches from the end, so the filter added last wins if two have the same tag. With create set
// the result is never empty, which the Filter methods below rely on when they use it unchecked.
ref_ptr<CUIWLFilter> CUIWLView::GetFilter(unsigned long tag, bool create) {
    for (int i = m_filters.GetSize() - 1; i >= 0; --i)
        if (m_filters[i]->GetTag() == tag) return ref_ptr<CUIWLFilter>(m_filters[i]);
    if (!create) return {};
    ref_ptr<CUIWLFilter> filter(new CUIWLFilter(tag, false));
    m_filters.Add(filter.get());
    // Sent after the filter is in the list, so an observer that looks for it finds it.
    Notify(CUIWLViewEvent::FiltersAdded);
    return filter;
}

// Replaces the checked values. Each step sends its own event: three values can cause four
// FiltersChecked events, one for the clearing and one per value. An empty list leaves everything
// cleared.
void CUIWLView::FilterSet(unsigned long tag, const RG<CString>& values) {
    FilterClearAll(tag);
    for (const CString& value : values) FilterSet(tag, value);
}

void CUIWLView::FilterSet(unsigned long tag, const CString& value) {
    const ref_ptr<CUIWLFilter> filter = GetFilter(tag, true);
    // Both tests are needed: a value can read as set without being in the filter's list, and it
    // must then still go through Set. The early return also spares observers an event without a
    // change.
    if (filter->IsSet(value) && filter->Exists(value)) return;
    filter->Set(value);
    Notify(CUIWLViewEvent::FiltersChecked);
}

void CUIWLView::FilterClear(unsigned long tag, const CString& value) {
    const ref_ptr<CUIWLFilter> filter = GetFilter(tag, true);
    if (!filter->IsSet(value)) return;
    filter->Clear(value);
    Notify(CUIWLViewEvent::FiltersChecked);
}

// Asking about a tag that has no filter creates one, and so can send FiltersAdded.
bool CUIWLView::FilterIsSet(unsigned long tag, const CString& value) { return GetFilter(tag, true)->IsSet(value); }

void CUIWLView::FilterSetAll(unsigned long tag) {
    GetFilter(tag, true)->SetAll();
    Notify(CUIWLViewEvent::FiltersChecked);
}

void CUIWLView::FilterClearAll(unsigned long tag) {
    GetFilter(tag, true)->ClearAll();
    Notify(CUIWLViewEvent::FiltersChecked);
}

// Offers the item's values to all filters and sends at most one event, however many of them grew.
void CUIWLView::FilterUpdateItem(ref_ptr<IRisBase> item) {
    if (!item) return;
    const NDcm::CSet& set = item->GetDcmSet();
    bool added = false;
    for (const auto& filter : m_filters)
        if (filter->Add(set.FindValue(NDcm::CTag(static_cast<unsigned int>(filter->GetTag()))))) added = true;
    if (added) Notify(CUIWLViewEvent::FiltersAdded);
}

// Empties the filters but keeps them in the list, so their tags remain known for the next query.
// No event is sent; a caller that needs the display refreshed must see to it.
void CUIWLView::ResetAllFilters() {
    for (const auto& filter : m_filters) filter->RemoveAll();
}

// Columns, fonts and return keys.

ref_ptr<CUIWLHeaderData> CUIWLView::GetHeader(ERisItem kind) {
    for (const auto& header : m_headers)
        if (header->GetKind() == kind) return header;
    return {};
}

// Goes through the fonts in list order and takes the first of the item's kind that has no
// condition or whose condition value equals the item's. A font without condition therefore hides
// those of its kind behind it. If nothing fits, the last font of that kind that was tried is used,
// or the list's first font if the kind has none.
ref_ptr<CUIWLFont> CUIWLView::GetFont(ref_ptr<IRisBase> item) {
    if (!item || m_fonts.IsEmpty()) return {};
    const int kind = item->GetItemType();
    CUIWLFont* candidate = m_fonts[0];
    for (const auto& font : m_fonts) {
        if (font->m_kind != kind) continue;
        if (font->m_conditionTag == 0 || font->m_conditionTag == CUIWLFont::kNoTag) return font;
        const CString value =
            item->GetDcmSet().GetString(NDcm::CTag(static_cast<unsigned int>(font->m_conditionTag)));
        if (value == font->m_conditionValue) return font;
        candidate = font.get();
    }
    return ref_ptr<CUIWLFont>(candidate);
}

namespace {

void AddTagOnce(RG<unsigned long>* tags, unsigned long tag) {
    for (unsigned long t : *tags)
        if (t == tag) return;
    tags->Add(tag);
}

} // namespace

// Appends to the caller's list: first the column tags, then fixed tags that are needed whether or
// not a column shows them. A patient gets 3 fixed tags, a study 6, a series 7 and an image 10,
// fewer where a column already has them. Without a header for the kind the list stays untouched.
bool CUIWLView::GetTagItemType(RG<unsigned long>* tags, ERisItem kind) {
    const ref_ptr<CUIWLHeaderData> header = GetHeader(kind);
    if (!header || !tags) return false;
    // Column tags are added without a check, so a tag shown in two columns appears twice.
    for (const auto& column : header->GetColumns()) tags->Add(column->GetTag());
    AddTagOnce(tags, 0x00080054);
    if (kind == RIS_ITEM_PATIENT) {
        AddTagOnce(tags, 0x00100020);
        AddTagOnce(tags, 0x00100010);
    }
    if (kind == RIS_ITEM_IMAGE) {
        AddTagOnce(tags, 0x00080018);
        AddTagOnce(tags, 0x00080016);
        AddTagOnce(tags, 0x00080008);
    }
    if (kind == RIS_ITEM_IMAGE || kind == RIS_ITEM_SERIES) AddTagOnce(tags, 0x0020000E);
    if (kind == RIS_ITEM_IMAGE || kind == RIS_ITEM_SERIES || kind == RIS_ITEM_STUDY) {
        for (unsigned long tag : {0x31091001ul, 0x0020000Dul, 0x0032000Aul, 0x31091003ul, 0x3109102Cul})
            AddTagOnce(tags, tag);
    }
    return true;
}

// Copies.

bool CUIWLView::Copy(IUIWLView* other) {
    auto* view = dynamic_cast<CUIWLView*>(other);
    if (!view) return false;
    // Without this test a view copied onto itself would empty its own filters, headers and fonts
    // before reading them.
    if (view == this) return true;
    m_patientRoot = view->m_patientRoot;
    m_description = view->m_description;
    m_uid = view->m_uid;
    m_listUid = view->m_listUid;
    m_listCtrl = view->m_listCtrl;
    m_pollTime = view->m_pollTime;
    m_reconnectTime = view->m_reconnectTime;
    m_updateLock = view->m_updateLock;
    m_filters.RemoveAll();
    // Filters, headers and fonts are cloned, so a value checked later in one view doesn't change
    // the other.
    for (const auto& filter : view->m_filters) m_filters.Add(new CUIWLFilter(*filter));
    m_sortType = view->m_sortType;
    m_sortAllowed = view->m_sortAllowed;
    m_sortInitial = view->m_sortInitial;
    m_headers.RemoveAll();
    for (const auto& header : view->m_headers) m_headers.Add(new CUIWLHeaderData(*header));
    CopyFont(view);
    m_doInitialQuery = view->m_doInitialQuery;
    m_initialQuery.Copy(view->m_initialQuery);
    m_queryAllowed = view->m_queryAllowed;
    m_queryEmptyAllowed = view->m_queryEmptyAllowed;
    m_queryFields = view->m_queryFields;
    return true;
}

bool CUIWLView::CopyFont(IUIWLView* other) {
    auto* view = dynamic_cast<CUIWLView*>(other);
    if (!view) return false;
    if (view == this) return true;
    m_fonts.RemoveAll();
    for (const auto& font : view->m_fonts) m_fonts.Add(new CUIWLFont(*font));
    return true;
}

// Editing.

bool CUIWLView::Config(CWnd* parent) {
    RGR<IRisMetaListItem> lists;
    IRisAccess* access = NRRisFacade::Access();
    // The lists are fetched before the dialog opens; if that fails, the error is logged and the
    // view stays unchanged.
    if (!access || RIS_FAILED(access->QueryMetaList(&lists))) {
        NGEventLog::LogIf(NGEventLog::Error, 11461, [] { return NGEventLog::CMessage(L"Could not query for META list"); });
        return false;
    }
    CUIDlgViewConfig dialog(parent, this, m_description);
    if (dialog.DoModal() != IDOK) return false;
    if (m_listCtrl) m_listCtrl->InitializeList(false);
    for (const auto& filter : m_filters) {
        // Sets each filter back to its initial values. With initial values A and B and
        // IsInitialSet false, everything is cleared and then A and B are checked; without initial
        // values everything is checked. The filters are changed directly, so no FiltersChecked
        // events go out, just the Changed at the end.
        if (filter->GetInitial().IsEmpty() || filter->IsInitialSet())
            filter->SetAll();
        else
            filter->ClearAll();
        for (const CString& value : filter->GetInitial()) filter->Set(value);
    }
    m_description = dialog.GetDescription();
    if (dialog.GetListKey().IsValid()) {
        for (const auto& item : lists) {
            if (item && item->GetDescription() == dialog.GetListKey().ToString()) {
                m_listUid = item->GetUID();
                break;
            }
        }
    }
    m_doInitialQuery = dialog.GetDoInitialQuery();
    m_queryAllowed = dialog.GetQueryAllowed();
    m_queryEmptyAllowed = dialog.GetQueryEmptyAllowed();
    // Stored before the event, so that an observer reacting to it comes after the write.
    Store();
    Notify(CUIWLViewEvent::Changed);
    return true;
}
