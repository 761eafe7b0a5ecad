/*
 * Shows the filter manager's sets in a two-column list and lets the user edit, add, copy and
 * delete them. The list is rebuilt from the manager by FillList after a change, and a row's index
 * doubles as the set's position in the manager. Dialogs work on a private set that the manager
 * receives only once they are confirmed. From then on the change is live in the shared manager,
 * while the stored settings follow on OK or are loaded again on cancel.
 */
#include "viewing/ui/propfiltersetlist.h"

#include "common/imagesettings/lvfiltermgr.h"
#include "common/imagesettings/lvfilterset.h"
#include "viewing/ui/dlgfilterlist.h"
#include "viewing/ui/dlgsmall.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"
#include "widgetry/txttranslator.h"

#include <memory>

namespace {

constexpr int kFsHelp = 57670, kFsLabel = 428;
constexpr unsigned int kFsNameHeading = 15024, kFsFiltersHeading = 15045;
constexpr unsigned int kFsNoneSelected = 15046, kFsEditCaption = 15047, kFsSeveralToEdit = 15048;
constexpr unsigned int kFsNeverDeleted = 15049, kFsDeleteQuestion = 15050, kFsSeveralToCopy = 15051, kFsCopyCaption = 15052;
constexpr unsigned int kFsDeleteCaption = 15020, kFsUnnamedSet = 30656;
constexpr unsigned int kFsExclamation = 0x30;       // MB_ICONEXCLAMATION
constexpr unsigned int kFsYesNoQuestion = 0x4 | 0x20; // MB_YESNO | MB_ICONQUESTION
constexpr const wchar_t* kFsFilterContext = L"Filter";

CString FsUnnamedSetText() { return CString(CUIMsgStr(kFsUnnamedSet, 0)); }

} // namespace

CPropVWFilterSetList::CPropVWFilterSetList() = default;

void CPropVWFilterSetList::Construct(int level) { CUIPropertyPage::Construct(kTemplate, level); }

CString CPropVWFilterSetList::DisplayName(const CString& name) { return name.IsEmpty() ? FsUnnamedSetText() : name; }

CString CPropVWFilterSetList::NameOf(const CString& display) {
    // The list holds display texts while the manager looks sets up by their real names, so text
    // read from a row has to pass through here before it is used as a name.
    return display == FsUnnamedSetText() ? CString() : display;
}

CString CPropVWFilterSetList::FiltersText(int position) {
    const CTxtTranslator* translator = CTxtTranslator::Instance();
    CString text = translator->GetDisplayString(L"Reset", kFsFilterContext);
    const CLVFilterSet* set = CLVFilterMgr::Instance()->GetFilterSet(position);
    // "Reset" leads the text even for a set without filters. Positions that yield no filter are
    // skipped, so a set with two filters gives three parts joined by ", ".
    for (int i = 0; i < set->GetCount(); ++i)
        if (const CVFilter* filter = set->GetFilter(i))
            text += L", " + translator->GetDisplayString(filter->GetFilterName(), kFsFilterContext);
    return text;
}

void CPropVWFilterSetList::DoDataExchange(CDataExchange* dx) {
    CUIPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, kList, m_list);
    DDX_Control(dx, kFsHelp, m_help);
    DDX_Control(dx, kFsLabel, m_label);
    DDX_Control(dx, kEdit, m_edit);
    DDX_Control(dx, kNew, m_new);
    DDX_Control(dx, kDelete, m_delete);
    DDX_Control(dx, kCopy, m_copy);
}

BOOL CPropVWFilterSetList::OnInitDialog() {
    CUIPropertyPage::OnInitDialog();
    m_list.InitSizing(0, 0, 100, 100);
    for (CUIControl<CButton>* button : {&m_help, &m_edit, &m_new, &m_delete, &m_copy}) button->InitSizing(100, 0, 100, 0);
    m_label.InitSizing(0, 0, 0, 0);
    m_list.InsertColumn(0, CString(CUIMsgStr(kFsNameHeading, 0)), LVCFMT_LEFT, 200);
    m_list.InsertColumn(1, CString(CUIMsgStr(kFsFiltersHeading, 0)), LVCFMT_LEFT, 800);
    FillList();
    // Selecting the first row gives Edit, Copy and Delete something to act on as soon as the page
    // opens.
    if (m_list.GetItemCount() > 0) m_list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    return TRUE;
}

RG<CString> CPropVWFilterSetList::SelectedDisplayNames() const {
    RG<CString> names;
    for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED))
        names.Add(m_list.GetItemText(row, 0));
    return names;
}

void CPropVWFilterSetList::FillList(const CString& select) {
    // The selection is remembered as texts, not row numbers, because sets may move when one is
    // added or deleted. It has to be read before DeleteAllItems, which clears it.
    RG<CString> toSelect;
    if (select.IsEmpty())
        toSelect = SelectedDisplayNames();
    else
        toSelect.Add(select);
    m_list.DeleteAllItems();
    const CLVFilterMgr* manager = CLVFilterMgr::Instance();
    RG<int> rows;
    // Set i goes into row i. OnEditSet and OnCopySet pass the selected row straight to
    // GetFilterSet, so a list that sorted its own rows would make them open the wrong set.
    for (int i = 0; i < manager->GetFilterSetCount(); ++i) {
        const CString display = DisplayName(manager->GetFilterSet(i)->GetName());
        const int row = m_list.InsertItem(i, display);
        m_list.SetItemText(row, 1, FiltersText(i));
        for (int k = 0; k < toSelect.GetSize(); ++k) {
            if (toSelect[k] != display) continue;
            rows.Add(row);
            // Each remembered text is used up by its first match, so it selects one row at most. A
            // text that matches no set, such as that of a deleted one, is simply dropped.
            toSelect.RemoveAt(k);
            break;
        }
    }
    // Selected once all rows are in: inserting a row takes the list's selection.
    for (int i = 0; i < rows.GetSize(); ++i) m_list.SetItemState(rows[i], LVIS_SELECTED, LVIS_SELECTED);
}

void CPropVWFilterSetList::OnEditSet() {
    const int count = SelectedDisplayNames().GetSize();
    if (count != 1) {
        NUIWndUtils::MessageBoxW(count == 0 ? kFsNoneSelected : kFsSeveralToEdit, kFsEditCaption, kFsExclamation, this);
        return;
    }
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    // The dialog changes this copy, never the manager's own set. On cancel the unique_ptr discards
    // it and the manager is untouched; on OK ownership passes to ModifyFilterSet.
    auto copy = std::make_unique<CLVFilterSet>(*CLVFilterMgr::Instance()->GetFilterSet(row));
    CDlgFilterList dialog(this, copy.get());
    if (dialog.DoModal() != IDOK) return;
    CLVFilterMgr::Instance()->ModifyFilterSet(std::move(copy));
    FillList();
    SetModified(TRUE);
}

// Two dialogs run in turn, first for modality and body part, then for the filters. Cancelling
// either one ends the method before the manager has been given anything.
void CPropVWFilterSetList::OnNewSet() {
    CDlgFilterSetName name(this, CString());
    if (name.DoModal() != IDOK) return;
    auto set = std::make_unique<CLVFilterSet>(name.GetModality(), name.GetBodyPart());
    CDlgFilterList dialog(this, set.get());
    if (dialog.DoModal() != IDOK) return;
    CLVFilterMgr::Instance()->AddSortedFilterSet(std::move(set));
    // The name goes through DisplayName because FillList compares display texts, and because an
    // empty argument would tell it to keep the old selection instead of selecting the new set.
    FillList(DisplayName(name.GetName()));
    SetModified(TRUE);
}

void CPropVWFilterSetList::OnCopySet() {
    const int count = SelectedDisplayNames().GetSize();
    if (count != 1) {
        if (count == 0)
            NUIWndUtils::MessageBoxW(kFsNoneSelected, kFsEditCaption, kFsExclamation, this);
        else
            NUIWndUtils::MessageBoxW(kFsSeveralToCopy, kFsCopyCaption, kFsExclamation, this);
        return;
    }
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    CDlgFilterSetName name(this, NameOf(m_list.GetItemText(row, 0)));
    if (name.DoModal() != IDOK) return;
    auto copy = std::make_unique<CLVFilterSet>(*CLVFilterMgr::Instance()->GetFilterSet(row));
    // The copy still carries the modality and body part of its source. They must be replaced
    // before AddSortedFilterSet, or the new set would be added under the source's identity.
    copy->SetModalityBodyPart(name.GetModality(), name.GetBodyPart());
    CDlgFilterList dialog(this, copy.get());
    if (dialog.DoModal() != IDOK) return;
    CLVFilterMgr::Instance()->AddSortedFilterSet(std::move(copy));
    FillList(DisplayName(name.GetName()));
    SetModified(TRUE);
}

void CPropVWFilterSetList::OnDeleteSet() {
    // The names are collected before anything is deleted. Rows and manager positions drift apart
    // during the loop, which does no harm because sets are deleted by name and the list is
    // refilled at the end.
    const RG<CString> selected = SelectedDisplayNames();
    if (selected.GetSize() == 0) {
        NUIWndUtils::MessageBoxW(kFsNoneSelected, kFsDeleteCaption, kFsExclamation, this);
        return;
    }
    const CString unnamed = FsUnnamedSetText();
    for (int i = 0; i < selected.GetSize(); ++i) {
        if (selected[i] == unnamed) {
            // The set without a name is what every image falls back to.
            NUIWndUtils::MessageBoxW(CUIMsgStr(kFsNeverDeleted, 1) << unnamed, kFsDeleteCaption, kFsExclamation, this);
            continue;
        }
        // Answering No spares only this set; the loop goes on to ask about the next one.
        if (NUIWndUtils::MessageBoxW(CUIMsgStr(kFsDeleteQuestion, 1) << selected[i], kFsDeleteCaption, kFsYesNoQuestion,
                                     this) == IDNO)
            continue;
        CLVFilterMgr::Instance()->DeleteFilterSet(NameOf(selected[i]));
        SetModified(TRUE);
    }
    FillList();
}

void CPropVWFilterSetList::OnOK() {
    CLVFilterMgr::Instance()->SaveToRegistry();
    CUIPropertyPage::OnOK();
}

void CPropVWFilterSetList::OnReset() {
    // Confirmed edits are already in the shared manager, so leaving the page without saving must
    // load the stored sets again or the edits would stay in effect in memory.
    CLVFilterMgr::Instance()->LoadFromRegistry();
    CUIPropertyPage::OnReset();
}

BOOL CPropVWFilterSetList::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // For WM_NOTIFY, wParam is the control's id and lParam points to an NMHDR, so lParam is
    // checked before it is read. A double-click on the list acts like the Edit button, including
    // its message when no row or several rows are selected.
    if (message == WM_NOTIFY && lParam && static_cast<int>(wParam) == kList) {
        if (reinterpret_cast<const NMHDR*>(lParam)->code == NM_DBLCLK) {
            OnEditSet();
            if (result) *result = 0;
            return TRUE;
        }
    }
    return CUIPropertyPage::OnWndMsg(message, wParam, lParam, result);
}

BEGIN_MESSAGE_MAP(CPropVWFilterSetList, CUIPropertyPage)
ON_BN_CLICKED(CPropVWFilterSetList::kEdit, OnEditSet)
ON_BN_CLICKED(CPropVWFilterSetList::kNew, OnNewSet)
ON_BN_CLICKED(CPropVWFilterSetList::kCopy, OnCopySet)
ON_BN_CLICKED(CPropVWFilterSetList::kDelete, OnDeleteSet)
END_MESSAGE_MAP()
