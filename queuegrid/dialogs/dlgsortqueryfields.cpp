// The query-field dialog: the query fields in query order on the left, the
// columns that are no query field on the right.
#include "queuegrid/dialogs/dlgsortqueryfields.h"

#include "queuegrid/control/wlview.h"
#include "queuegrid/header/wlheaderctrl.h"

#include "basecraft/eventlog.h"
#include "orderlink/risaccess.h"
#include "orderlink/risfacade.h"
#include "orderlink/rislutils.h"
#include "orderlink/rismetalistitem.h"
#include "orderlink/risresult.h"
#include "widgetry/messageboxes.h"

#include <algorithm>
#include <utility>

namespace {

constexpr unsigned int kQueryFieldsNoSelectionText = 10158;
constexpr unsigned int kQueryFieldsNoSelectionCaption = 10159;
constexpr unsigned int kQueryFieldsExclamationOk = 48;

// The kind of the items of the view's list: from the lists the RIS offers,
// else from the view's root; -1 when the RIS could not tell.
int QueryFieldsListKind(IUIWLView& view) {
    // The access pointer is tested before it is used, so having no RIS access and a failed query
    // end alike: one log entry and -1, which Load turns into false.
    RGR<IRisMetaListItem> lists;
    IRisAccess* access = NRRisFacade::Access();
    if (!access || RIS_FAILED(access->QueryMetaList(&lists))) {
        NGEventLog::LogIf(NGEventLog::Error, 11441, [] { return NGEventLog::CMessage(L"Could not query for META list"); });
        return -1;
    }
    // 0 means that no offered list has the view's UID. The loop does not stop at a match, so with
    // several matches the last one decides.
    int kind = 0;
    for (const auto& item : lists)
        if (item && item->GetUID() == view.GetListUID()) kind = NRLUtils::GetItemType(item->GetType());
    // The cast is needed because the root is asked of CUIWLView, not of the interface. A view of
    // another class leaves kind at 0, which Load accepts, since it rejects negative values only.
    if (kind == 0)
        if (const auto* own = dynamic_cast<const CUIWLView*>(&view))
            kind = own->IsPatientRoot() ? RIS_ITEM_PATIENT : RIS_ITEM_STUDY;
    return kind;
}

} // namespace

BEGIN_MESSAGE_MAP(CUIDlgSortQueryFields, CUIDialogEx)
ON_BN_CLICKED(CUIDlgSortQueryFields::kAddButton, OnAdd)
ON_BN_CLICKED(CUIDlgSortQueryFields::kRemoveButton, OnRemove)
ON_BN_CLICKED(CUIDlgSortQueryFields::kResetButton, OnReset)
ON_BN_CLICKED(CUIDlgSortQueryFields::kUpButton, OnUp)
ON_BN_CLICKED(CUIDlgSortQueryFields::kDownButton, OnDown)
END_MESSAGE_MAP()

CUIDlgSortQueryFields::CUIDlgSortQueryFields(CWnd* parent, IUIWLView* view, CUIWLHeader* header)
    : CUIDialogEx(kTemplate, parent, false), m_view(view), m_header(header) {}

// Defaulted here and not in the header, where IUIWLView, the type m_view refers to, is only
// forward-declared.
CUIDlgSortQueryFields::~CUIDlgSortQueryFields() = default;

// The choice between the two sources rests on m_loaded and not on m_selected being empty. A user
// who removes every field therefore gets an empty list back, not the view's old fields.
RGR<CUIWLTagDescription> CUIDlgSortQueryFields::GetSelectedFields() const {
    RGR<CUIWLTagDescription> copies;
    if (!m_loaded) {
        // Nothing was offered to choose from: the caller keeps the view's fields.
        RGR<CUIWLTagDescription> own;
        if (m_view) m_view->GetQueryFields(&own);
        for (const auto& field : own)
            if (field) copies.Add(new CUIWLTagDescription(*field));
        return copies;
    }
    // No null test is needed here: Load puts only newly made objects into the vectors, and the
    // button handlers just move those between them.
    for (const auto& field : m_selected) copies.Add(new CUIWLTagDescription(*field));
    return copies;
}

// Only controls are bound here, no values. What the lists mean is kept in m_available and
// m_selected, and these can still be read after the windows are gone.
void CUIDlgSortQueryFields::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kSelectedList, m_selectedList);
    DDX_Control(dx, kAvailableList, m_availableList);
    DDX_Control(dx, kAddButton, m_add);
    DDX_Control(dx, kRemoveButton, m_remove);
    DDX_Control(dx, kResetButton, m_reset);
    DDX_Control(dx, kUpButton, m_up);
    DDX_Control(dx, kDownButton, m_down);
    DDX_Control(dx, kSelectedTitle, m_selectedTitle);
    DDX_Control(dx, kAvailableTitle, m_availableTitle);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kHelpButton, m_help);
}

BOOL CUIDlgSortQueryFields::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    // The casts give the list one element type; pointers to different control classes would not
    // deduce to a common one.
    for (CUIWndMove* control :
         {static_cast<CUIWndMove*>(&m_selectedList), static_cast<CUIWndMove*>(&m_availableList),
          static_cast<CUIWndMove*>(&m_add), static_cast<CUIWndMove*>(&m_remove), static_cast<CUIWndMove*>(&m_reset),
          static_cast<CUIWndMove*>(&m_up), static_cast<CUIWndMove*>(&m_down),
          static_cast<CUIWndMove*>(&m_selectedTitle), static_cast<CUIWndMove*>(&m_availableTitle),
          static_cast<CUIWndMove*>(&m_ok), static_cast<CUIWndMove*>(&m_cancel), static_cast<CUIWndMove*>(&m_help)})
        control->InitSizing(0, 0, 0, 0);
    m_up.LoadBitmapW(kUpBitmap);
    m_down.LoadBitmapW(kDownBitmap);
    m_loaded = Load();
    // Taken after Load and before any click, as OnReset returns to this state. The copies share
    // the field objects, which is enough because the handlers reorder references and never change
    // a field.
    m_initialAvailable = m_available;
    m_initialSelected = m_selected;
    Refill();
    return TRUE;
}

// Appends without clearing, so it is meant to run once per dialog object. Every return of false
// comes before the first append and leaves both vectors empty.
bool CUIDlgSortQueryFields::Load() {
    if (!m_view) return false;
    const int listKind = QueryFieldsListKind(*m_view);
    if (listKind < 0) return false;
    // A header's kind wins over the list's, yet the list's kind is still looked up first, so a
    // failed RIS query ends the load even when a header was given.
    const ERisItem kind = m_header ? m_header->GetKind() : static_cast<ERisItem>(listKind);
    const ref_ptr<CUIWLHeaderData> data = m_view->GetHeader(kind);
    if (!data) return false;

    for (const auto& column : data->GetColumns())
        if (column) m_available.emplace_back(new CUIWLTagDescription(column->GetTag(), column->GetCaption()));
    RGR<CUIWLTagDescription> own;
    m_view->GetQueryFields(&own);
    // Columns A, B, C with query fields C, A give C, A as selected and B as available. A query
    // field that matches no column is still selected, and every column sharing a field's tag is
    // dropped.
    for (const auto& field : own) {
        if (!field) continue;
        m_selected.emplace_back(new CUIWLTagDescription(field->GetTag(), field->GetDescription()));
        const unsigned long tag = field->GetTag();
        std::erase_if(m_available, [tag](const ref_ptr<CUIWLTagDescription>& a) { return a->GetTag() == tag; });
    }
    return true;
}

// The handlers use a row number as index into the vectors, so row n must show element n. That
// needs list boxes without LBS_SORT, as AddString would otherwise place the texts alphabetically.
void CUIDlgSortQueryFields::Refill() {
    m_availableList.ResetContent();
    m_selectedList.ResetContent();
    for (const auto& field : m_available) m_availableList.AddString(field->GetDescription().GetString());
    for (const auto& field : m_selected) m_selectedList.AddString(field->GetDescription().GetString());
    // Both lists restart at their first row, so a handler that wants another row selected has to
    // set it after this call. In an empty list there is still no selection.
    m_availableList.SetCurSel(0);
    m_selectedList.SetCurSel(0);
}

void CUIDlgSortQueryFields::ShowNoSelection() {
    NUIWndUtils::MessageBoxW(kQueryFieldsNoSelectionText, kQueryFieldsNoSelectionCaption, kQueryFieldsExclamationOk, this, false);
}

void CUIDlgSortQueryFields::OnAdd() {
    const int from = m_availableList.GetCurSel();
    if (from < 0 || from >= static_cast<int>(m_available.size())) {
        ShowNoSelection();
        return;
    }
    // The new field goes in above the selected one: adding X to A, B, C with B selected gives A,
    // X, B, C. Without a selection the -1 is clamped to 0 and X goes to the top.
    const int before = m_selectedList.GetCurSel();
    const int at = std::clamp(before, 0, static_cast<int>(m_selected.size()));
    m_selected.insert(m_selected.begin() + at, m_available[static_cast<std::size_t>(from)]);
    m_available.erase(m_available.begin() + from);
    Refill();
    // The same row stays selected, so repeated clicks add one field after another. After the last
    // of three rows was taken, from is 2 and the count is 2, so the selection is cleared.
    m_availableList.SetCurSel(from < m_availableList.GetCount() ? from : -1);
    const int count = m_selectedList.GetCount();
    // Row "before" now holds the added field. If nothing was selected, the last row is taken,
    // which in a formerly empty list is the new field itself.
    m_selectedList.SetCurSel(before < 0 || before >= count ? count - 1 : before);
}

void CUIDlgSortQueryFields::OnRemove() {
    const int from = m_selectedList.GetCurSel();
    if (from < 0 || from >= static_cast<int>(m_selected.size())) {
        ShowNoSelection();
        return;
    }
    // Read before Refill resets the selection. The field returns to the selected place among the
    // available ones, not to its old column position; only OnReset restores that order.
    const int at = std::clamp(m_availableList.GetCurSel(), 0, static_cast<int>(m_available.size()));
    m_available.insert(m_available.begin() + at, m_selected[static_cast<std::size_t>(from)]);
    m_selected.erase(m_selected.begin() + from);
    Refill();
    m_selectedList.SetCurSel(from < m_selectedList.GetCount() ? from : -1);
    m_availableList.SetCurSel(at);
}

void CUIDlgSortQueryFields::Move(int by) {
    const int count = static_cast<int>(m_selected.size());
    const int from = m_selectedList.GetCurSel();
    const int to = from + by;
    // from needs its own test: without a selection it is -1, and a step of 1 would make to a valid
    // 0. At either end the click does nothing.
    if (count < 2 || from < 0 || from >= count || to < 0 || to >= count) return;
    std::swap(m_selected[static_cast<std::size_t>(from)], m_selected[static_cast<std::size_t>(to)]);
    Refill();
    // The selection follows the moved field, so further clicks carry it on.
    m_selectedList.SetCurSel(to);
}

void CUIDlgSortQueryFields::OnUp() { Move(-1); }

void CUIDlgSortQueryFields::OnDown() { Move(1); }

// Goes back to the state at opening, not to any default. The initial vectors are copied and stay
// intact, so this works any number of times.
void CUIDlgSortQueryFields::OnReset() {
    m_available = m_initialAvailable;
    m_selected = m_initialSelected;
    Refill();
}
