/*
 * Lists the filters of one CLVFilterSet and passes additions, changes and deletions straight on to
 * that set. Rows show display strings while the set is addressed by internal names, so the way
 * from a row to its filter leads through RowName. Change, New and Copy share Edit, which runs
 * CDlgFilter; Edit and OnDelete both end in FillList, which rebuilds the rows from the set. The
 * dialog holds only a plain pointer to the set, which must therefore stay alive as long as the
 * dialog does.
 */
#include "viewing/ui/dlgfilterlist.h"

#include "common/imagesettings/lvfilterset.h"
#include "viewing/ui/dlgfilter.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"
#include "widgetry/txttranslator.h"

namespace {

constexpr int kFlHelp = 57670, kFlLabel = 486;
constexpr unsigned int kFlColumnHeading = 15015, kFlNoneSelected = 15016, kFlSeveralSelected = 15017;
constexpr unsigned int kFlChangeCaption = 15018, kFlNewCaption = 15019, kFlDeleteCaption = 15020, kFlCopyCaption = 15021;
constexpr unsigned int kFlExclamation = 0x30; // MB_ICONEXCLAMATION
// Used for both directions of the translation, so that a shown name is looked up in the context it
// came from.
constexpr const wchar_t* kFlFilterContext = L"Filter";

} // namespace

CDlgFilterList::CDlgFilterList(CWnd* parent, CLVFilterSet* filterSet)
    : CUIDialogEx(kTemplate, parent), m_set(filterSet) {}

void CDlgFilterList::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kList, m_list);
    DDX_Control(dx, kFlHelp, m_help);
    DDX_Control(dx, kFlLabel, m_label);
    DDX_Control(dx, kChange, m_change);
    DDX_Control(dx, kNew, m_new);
    DDX_Control(dx, kDelete, m_delete);
    DDX_Control(dx, kCopy, m_copy);
}

BOOL CDlgFilterList::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    m_help.InitSizing(100, 0, 100, 0);
    m_label.InitSizing(0, 0, 0, 0);
    m_list.InitSizing(0, 0, 100, 100);
    m_change.InitSizing(100, 0, 100, 0);
    m_new.InitSizing(100, 0, 100, 0);
    m_delete.InitSizing(100, 0, 100, 0);
    m_copy.InitSizing(100, 0, 100, 0);
    m_list.InsertColumn(0, CString(CUIMsgStr(kFlColumnHeading, 0)), LVCFMT_LEFT, 120);
    FillList();
    // The first fill finds no earlier selection to restore, so the first row is selected here; an
    // empty set leaves nothing selected.
    if (m_list.GetItemCount() > 0) m_list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    return TRUE;
}

// A row stores neither index nor pointer, so its text, translated back, is the only link to the
// filter.
CString CDlgFilterList::RowName(int row) const {
    return CTxtTranslator::Instance()->GetInternalString(m_list.GetItemText(row, 0), kFlFilterContext);
}

RG<CString> CDlgFilterList::SelectedNames() const {
    RG<CString> names;
    // Starting at -1 includes row 0, and -1 also ends the search: with rows 1 and 3 selected the
    // calls give 1, 3, -1.
    for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED))
        names.Add(RowName(row));
    return names;
}

// Keeps the selection by name, because row numbers shift when filters come and go. A name no
// longer in the set, after a deletion or a renaming, drops out of the selection.
void CDlgFilterList::FillList() {
    RG<CString> selected = SelectedNames();
    m_list.DeleteAllItems();
    RG<int> rows;
    for (int i = 0; i < m_set->GetCount(); ++i) {
        const CVFilter* filter = m_set->GetFilter(i);
        const CString name = filter ? filter->GetFilterName() : CString();
        const int row = m_list.InsertItem(i, CTxtTranslator::Instance()->GetDisplayString(name, kFlFilterContext));
        for (int k = 0; k < selected.GetSize(); ++k) {
            if (selected[k] != name) continue;
            // A name selects one row only.
            rows.Add(row);
            // The break has to follow the removal; going on would skip the name that moved into
            // position k.
            selected.RemoveAt(k);
            break;
        }
    }
    // Selected once all rows are in: inserting a row takes the list's selection.
    for (int i = 0; i < rows.GetSize(); ++i) m_list.SetItemState(rows[i], LVIS_SELECTED, LVIS_SELECTED);
}

// Change and Copy need exactly one selected row; New ignores the selection and opens the dialog
// without a filter.
void CDlgFilterList::Edit(EEdit operation) {
    const unsigned int caption =
        operation == EEdit::Change ? kFlChangeCaption : (operation == EEdit::New ? kFlNewCaption : kFlCopyCaption);
    CString name;
    int selectedRow = -1;
    if (operation != EEdit::New) {
        const RG<CString> selected = SelectedNames();
        if (selected.GetSize() != 1) {
            NUIWndUtils::MessageBoxW(selected.GetSize() == 0 ? kFlNoneSelected : kFlSeveralSelected, caption, kFlExclamation,
                                     this);
            return;
        }
        name = selected[0];
        selectedRow = m_list.GetNextItem(-1, LVNI_SELECTED);
    }
    // A changed filter may keep its own name; any other name in the set is taken.
    RG<CString> namesInUse;
    // With rows A, B, C and B selected, Change passes on A and C, while Copy and New pass on all
    // three. A copy therefore opens with an empty name.
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        if (operation != EEdit::Change || row != selectedRow) namesInUse.Add(RowName(row));
    const CVFilter* filter = name.IsEmpty() ? nullptr : m_set->FindFilter(name);
    CDlgFilter dialog(this, filter, &namesInUse);
    if (dialog.DoModal() != IDOK) return;
    // The set is asked for the old name, since the confirmed filter may carry a new one.
    if (operation == EEdit::Change)
        m_set->ModifyFilter(name, dialog.GetFilter());
    else
        m_set->AddFilter(dialog.GetFilter());
    FillList();
}

void CDlgFilterList::OnChange() { Edit(EEdit::Change); }
void CDlgFilterList::OnNew() { Edit(EEdit::New); }
void CDlgFilterList::OnCopy() { Edit(EEdit::Copy); }

void CDlgFilterList::OnDelete() {
    const RG<CString> selected = SelectedNames();
    if (selected.GetSize() == 0) {
        NUIWndUtils::MessageBoxW(kFlNoneSelected, kFlDeleteCaption, kFlExclamation, this);
        return;
    }
    // Deleting by name keeps the targets right while the set shrinks; indexes would shift after
    // the first deletion.
    for (int i = 0; i < selected.GetSize(); ++i) m_set->DeleteFilter(selected[i]);
    FillList();
}

BOOL CDlgFilterList::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // For WM_NOTIFY, wParam is the control's id and lParam points to the NMHDR. A double click
    // acts as Change, and if it leaves no row selected, Edit shows its message.
    if (message == WM_NOTIFY && lParam && static_cast<int>(wParam) == kList) {
        const auto* note = reinterpret_cast<const NMHDR*>(lParam);
        if (note->code == NM_DBLCLK) {
            OnChange();
            if (result) *result = 0;
            return TRUE;
        }
    }
    return CUIDialogEx::OnWndMsg(message, wParam, lParam, result);
}

BEGIN_MESSAGE_MAP(CDlgFilterList, CUIDialogEx)
ON_BN_CLICKED(CDlgFilterList::kChange, OnChange)
ON_BN_CLICKED(CDlgFilterList::kNew, OnNew)
ON_BN_CLICKED(CDlgFilterList::kCopy, OnCopy)
ON_BN_CLICKED(CDlgFilterList::kDelete, OnDelete)
END_MESSAGE_MAP()
