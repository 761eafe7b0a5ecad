// The extended sort dialog: the sort keys on the left, the columns still
// free to sort by on the right.
#include "queuegrid/dialogs/dlgsortextended.h"

#include "queuegrid/control/wlview.h"
#include "queuegrid/header/wlheaderctrl.h"

#include "basecraft/datetime.h"
#include "basecraft/eventlog.h"
#include "orderlink/risaccess.h"
#include "orderlink/risfacade.h"
#include "orderlink/rislutils.h"
#include "orderlink/rismetalistitem.h"
#include "orderlink/risresult.h"

#include <algorithm>

namespace {

// The kind of the items of the view's list as the RIS offers it: 0 when the
// list is not offered, -1 when the RIS could not tell.
int SortDlgListKind(const IUIWLView& view) {
    RGR<IRisMetaListItem> lists;
    IRisAccess* access = NRRisFacade::Access();
    // Missing access and a failed query both end as -1, which Load treats as failure; 0 for a list
    // that is not offered still lets it go on.
    if (!access || RIS_FAILED(access->QueryMetaList(&lists))) {
        NGEventLog::LogIf(NGEventLog::Error, 11439, [] { return NGEventLog::CMessage(L"Could not query for META list"); });
        return -1;
    }
    int kind = 0;
    for (const auto& item : lists)
        if (item && item->GetUID() == view.GetListUID()) kind = NRLUtils::GetItemType(item->GetType());
    return kind;
}

bool SortDlgHasKey(const RG<CWLSortInfo>& order, unsigned long tag) {
    return std::any_of(order.begin(), order.end(), [tag](const CWLSortInfo& key) { return key.tag == tag; });
}

} // namespace

BEGIN_MESSAGE_MAP(CUIDlgSortExtended, CUIDialogEx)
ON_BN_CLICKED(CUIDlgSortExtended::kAddButton, OnAdd)
ON_BN_CLICKED(CUIDlgSortExtended::kRemoveButton, OnRemove)
ON_BN_CLICKED(CUIDlgSortExtended::kAscendingCheck, OnAscending)
ON_BN_CLICKED(CUIDlgSortExtended::kLockCheck, OnLock)
ON_LBN_SELCHANGE(CUIDlgSortExtended::kKeyList, OnSelChangeKeys)
END_MESSAGE_MAP()

CUIDlgSortExtended::CUIDlgSortExtended(CWnd* parent, IUIWLView* view, CUIWLHeader* header)
    : CUIDialogEx(kTemplate, parent, false), m_view(view), m_header(header),
      // The view's own setting until the user changes it: a dialog that cannot
      // read the order must not unlock the items on OK.
      m_itemsLocked(view && view->IsItemsLocked()) {}

CUIDlgSortExtended::~CUIDlgSortExtended() = default;

void CUIDlgSortExtended::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kKeyList, m_keyList);
    DDX_Control(dx, kColumnList, m_columnList);
    DDX_Control(dx, kAscendingCheck, m_ascending);
    DDX_Control(dx, kLockCheck, m_lock);
    DDX_Control(dx, kAddButton, m_add);
    DDX_Control(dx, kRemoveButton, m_remove);
    DDX_Control(dx, kKeysTitle, m_keysTitle);
    DDX_Control(dx, kColumnsTitle, m_columnsTitle);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kHelpButton, m_help);
}

BOOL CUIDlgSortExtended::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    for (CUIWndMove* control :
         {static_cast<CUIWndMove*>(&m_keyList), static_cast<CUIWndMove*>(&m_columnList),
          static_cast<CUIWndMove*>(&m_ascending), static_cast<CUIWndMove*>(&m_lock), static_cast<CUIWndMove*>(&m_add),
          static_cast<CUIWndMove*>(&m_remove), static_cast<CUIWndMove*>(&m_keysTitle),
          static_cast<CUIWndMove*>(&m_columnsTitle), static_cast<CUIWndMove*>(&m_ok),
          static_cast<CUIWndMove*>(&m_cancel), static_cast<CUIWndMove*>(&m_help)})
        control->InitSizing(0, 0, 0, 0);
    // Set before Load, so that the box shows the view's lock setting even when the order cannot be
    // read.
    m_lock.SetCheck(m_itemsLocked ? BST_CHECKED : BST_UNCHECKED);
    m_loaded = Load();
    // Runs after a failed Load too. Load fills m_columns and m_order only past its last failure
    // exit, so both lists then come up empty and the direction box indeterminate.
    Refill();
    return TRUE;
}

bool CUIDlgSortExtended::Load() {
    if (!m_view) return false;
    const int listKind = SortDlgListKind(*m_view);
    if (listKind < 0) return false;
    // The header's kind takes precedence over the list's, but the list query above must succeed
    // even when a header is given.
    m_kind = m_header ? m_header->GetKind() : static_cast<ERisItem>(listKind);
    const ref_ptr<CUIWLHeaderData> data = m_view->GetHeader(m_kind);
    if (!data) return false;
    m_columns = data->GetColumns();
    // The source chosen here has to match the target in OnOK: a header's sort keys go back to its
    // kind's data, the initial order back to the view.
    m_order = m_header ? data->GetSortKeys() : m_view->GetSortInitial();
    return true;
}

// Rebuilds both list boxes from m_order and m_columns after each change. Row i of the key list
// stands for m_order[i], and the other methods index by the selected row, so the key list must
// show its rows in insertion order.
void CUIDlgSortExtended::Refill() {
    m_keyList.ResetContent();
    // The index advances only for a key that has a column. With keys A, X, B and no column for X,
    // index 1 is removed, B moves into its place and is looked at next, leaving rows A and B.
    for (int i = 0; i < m_order.GetSize();) {
        const unsigned long tag = m_order[i].tag;
        const auto column = std::find_if(m_columns.begin(), m_columns.end(),
                                         [tag](const ref_ptr<CUIWLColumn>& c) { return c && c->GetTag() == tag; });
        if (column != m_columns.end()) {
            m_keyList.AddString((*column)->GetCaption().GetString());
            ++i;
            continue;
        }
        NGEventLog::LogIf(NGEventLog::Warning, 11440, [tag] {
            return NGEventLog::CMessage(L"Could not find tag (%1) in columns. Item is removed from sorting")
                   << Hexify(tag, 8);
        });
        // Removing the key keeps rows and m_order aligned; it also means that OK writes the order
        // back without it.
        m_order.RemoveAt(i);
    }
    // Selecting from code sends no LBN_SELCHANGE, so the direction box is updated by hand. On an
    // empty list nothing gets selected and the box turns indeterminate.
    m_keyList.SetCurSel(0);
    ShowDirection();

    m_columnList.ResetContent();
    for (int i = 0; i < m_columns.GetSize(); ++i) {
        const CUIWLColumn* column = m_columns[i];
        // A column whose tag is already a key is not offered, so the user cannot add the same tag
        // twice.
        if (!column || SortDlgHasKey(m_order, column->GetTag())) continue;
        const int at = m_columnList.AddString(column->GetCaption().GetString());
        // The entry knows its column: two columns may carry one title.
        if (at >= 0) m_columnList.SetItemData(at, static_cast<DWORD_PTR>(i));
    }
    m_columnList.SetCurSel(0);
}

void CUIDlgSortExtended::ShowDirection() {
    // GetCurSel gives a negative value when no row is selected, which the range check catches
    // together with an empty order.
    const int selected = m_keyList.GetCurSel();
    if (selected < 0 || selected >= m_order.GetSize())
        m_ascending.SetCheck(BST_INDETERMINATE);
    else
        m_ascending.SetCheck(m_order[selected].ascending ? BST_CHECKED : BST_UNCHECKED);
}

void CUIDlgSortExtended::OnSelChangeKeys() { ShowDirection(); }

void CUIDlgSortExtended::OnAscending() {
    const int selected = m_keyList.GetCurSel();
    if (selected >= 0 && selected < m_order.GetSize()) m_order[selected].ascending = !m_order[selected].ascending;
    // The box is no automatic one: it shows the key's direction, or nothing without a key.
    ShowDirection();
}

// The choice is only remembered here; OnOK does not pass it to the view.
void CUIDlgSortExtended::OnLock() { m_itemsLocked = m_lock.GetCheck() == BST_CHECKED; }

void CUIDlgSortExtended::OnAdd() {
    const int selected = m_columnList.GetCurSel();
    if (selected >= 0) {
        // The item data is an index into m_columns, which stays valid because only Load fills that
        // array. The row number would not do, since columns already used as keys are left out of
        // the list.
        const int index = static_cast<int>(m_columnList.GetItemData(selected));
        if (index >= 0 && index < m_columns.GetSize() && m_columns[index]) {
            CWLSortInfo key;
            key.tag = m_columns[index]->GetTag();
            key.ascending = true;
            // The new key goes last and starts ascending: adding B to an order of A gives A, B.
            // Refill then takes B off the column list.
            m_order.Add(key);
        }
    }
    Refill();
}

void CUIDlgSortExtended::OnRemove() {
    const int selected = m_keyList.GetCurSel();
    if (selected < 0 || selected >= m_order.GetSize()) return;
    // Later keys move up by one, and Refill offers the removed key's column again and selects the
    // first remaining key.
    m_order.RemoveAt(selected);
    Refill();
}

void CUIDlgSortExtended::OnOK() {
    // After a failed Load m_order is empty, and writing it would wipe the view's sort order.
    if (m_view && m_loaded) {
        if (m_header) {
            if (const ref_ptr<CUIWLHeaderData> data = m_view->GetHeader(m_header->GetKind())) data->SetSortKeys(m_order);
        } else {
            m_view->SetSortInitial(m_order);
        }
    }
    // The dialog ends with IDOK even when no order was written, so the caller can still take the
    // lock setting from IsItemsLocked.
    EndDialog(IDOK);
}
