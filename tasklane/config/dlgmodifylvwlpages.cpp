#include "tasklane/config/dlgmodifylvwlpages.h"

#include "tagstream/dictionary.h"
#include "tagstream/set.h"
#include "tagwidgets/displayconv.h"
#include "tasklane/config/dlgmodifyfield.h"
#include "tasklane/config/editfields.h"
#include "tasklane/lists/metalistlvwl.h"
#include "tasklane/sources/source.h"
#include "widgetry/messageboxes.h"

namespace {

constexpr const wchar_t* kWorklistCaption = L"Worklist";
// No internal worklist kind matches.
constexpr int kNoKind = -1;

const struct {
    const wchar_t* text;
    ERisListType type;
} kKinds[] = {
    {L"Modality Worklist", RIS_LIST_WORKLIST_MODALITY},
    {L"Unread Worklist", RIS_LIST_WORKLIST_UNREAD},
    {L"Unverified Worklist", RIS_LIST_WORKLIST_UNVERIFIED},
    {L"Review Worklist", RIS_LIST_WORKLIST_REVIEW},
};

bool Warn(const wchar_t* message, CWnd* owner) {
    NUIWndUtils::MessageBoxI18N(message, kWorklistCaption, NEditFields::kExclamationBox, owner);
    return false;
}

// The tag of the first selected row, or undefined after "No selection
// available" under the caption.
NDcm::CTag SelectedField(CListCtrl& list, const wchar_t* caption, CWnd* owner) {
    const int row = list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) {
        NUIWndUtils::MessageBoxI18N(L"No selection available", caption, NEditFields::kExclamationBox, owner);
        return NDcm::CTag();
    }
    return NDcm::CTag(static_cast<unsigned int>(list.GetItemData(row)));
}

CString ValueText(const NDcm::CSet& set, NDcm::CTag tag) {
    const NDcm::CValue* value = set.FindValue(tag);
    return NVevavAzo::GetDisplayString(tag, value ? value->GetUnformattedString() : CString());
}

bool IsDoubleClickOn(UINT message, WPARAM wParam, LPARAM lParam, int id) {
    return message == WM_NOTIFY && lParam && static_cast<int>(wParam) == id &&
           reinterpret_cast<const NMHDR*>(lParam)->code == NM_DBLCLK;
}

} // namespace

// General page.

CDlgModifyLVWLGeneral::CDlgModifyLVWLGeneral(CWnd* parent, ref_ptr<CMetaListItemLVWL> copy)
    : CDlgConfigSimple(kTemplate, parent, std::move(copy)) {
    Create(kTemplate, parent);
}

void CDlgModifyLVWLGeneral::DoDataExchange(CDataExchange* dx) {
    CDlgConfigSimple::DoDataExchange(dx);
    DDX_Control(dx, kTypeCombo, m_type);
    DDX_Check(dx, kAllowAsPriorCheck, m_allowAsPrior);
    DDX_Text(dx, kDescriptionEdit, m_description);
    NEditFields::ExchangeNumber(dx, kMaxPriorsEdit, m_maxPriors);
}

void CDlgModifyLVWLGeneral::LoadValues() {
    m_allowAsPrior = m_copy->GetAllowAsPrior() ? 1 : 0;
    m_description = m_copy->GetDescription();
    m_maxPriors = static_cast<DWORD>(std::max(0, m_copy->GetMaxNumberOfPriors()));
    m_type.ResetContent();
    for (const auto& kind : kKinds) {
        const int entry = m_type.AddString(kind.text);
        m_type.SetItemData(entry, static_cast<DWORD_PTR>(kind.type));
        if (kind.type == m_copy->GetType()) m_type.SetCurSel(entry);
    }
    UpdateData(FALSE);
}

bool CDlgModifyLVWLGeneral::SaveValues() {
    UpdateData(TRUE);
    m_copy->SetAllowAsPrior(m_allowAsPrior != 0);
    m_copy->SetDescription(m_description);
    // A count beyond what an int holds is as good as no limit.
    m_copy->SetMaxNumberOfPriors(static_cast<int>(std::min<DWORD>(m_maxPriors, 0x7FFFFFFF)));
    const int entry = m_type.GetCurSel();
    m_copy->SetType(entry < 0 ? static_cast<ERisListType>(kNoKind)
                              : static_cast<ERisListType>(static_cast<int>(m_type.GetItemData(entry))));
    if (!m_description.IsEmpty()) return true;
    Warn(L"No description", this);
    GetDlgItem(kDescriptionEdit)->SetFocus();
    return false;
}

// Source and query lists.

BEGIN_MESSAGE_MAP(CDlgModifyLVWLLists, CDlgConfigSimple)
ON_BN_CLICKED(CDlgModifyLVWLLists::kAddSource, OnAddSource)
ON_BN_CLICKED(CDlgModifyLVWLLists::kDeleteSource, OnDeleteSource)
ON_BN_CLICKED(CDlgModifyLVWLLists::kModifySource, OnModifySource)
ON_LBN_DBLCLK(CDlgModifyLVWLLists::kSourceList, OnModifySource)
ON_BN_CLICKED(CDlgModifyLVWLLists::kAddQuery, OnAddQuery)
ON_BN_CLICKED(CDlgModifyLVWLLists::kDeleteQuery, OnDeleteQuery)
ON_BN_CLICKED(CDlgModifyLVWLLists::kModifyQuery, OnModifyQuery)
END_MESSAGE_MAP()

void CDlgModifyLVWLLists::DoDataExchange(CDataExchange* dx) {
    CDlgConfigSimple::DoDataExchange(dx);
    DDX_Control(dx, kSourceList, m_sources);
    DDX_Control(dx, kQueryList, m_query);
}

BOOL CDlgModifyLVWLLists::OnInitDialog() {
    // The columns before the rows that LoadValues adds.
    CUIDialogEx::OnInitDialog();
    SetColumns(m_query, {L"Field", L"Description", L"Value"});
    LoadValues();
    return TRUE;
}

void CDlgModifyLVWLLists::SetColumns(CListCtrl& list, std::initializer_list<const wchar_t*> names) {
    CRect area;
    list.GetClientRect(&area);
    int column = 0;
    for (const wchar_t* name : names)
        list.InsertColumn(column++, name, LVCFMT_LEFT, area.Width() / static_cast<int>(names.size()));
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
}

void CDlgModifyLVWLLists::LoadValues() {
    FillSources();
    FillFields(m_query, Query());
}

void CDlgModifyLVWLLists::FillSources() { NEditFields::FillSources(m_sources, Sources(), false); }

void CDlgModifyLVWLLists::FillFields(CListCtrl& list, const NDcm::CSet& set) {
    list.DeleteAllItems();
    for (const NDcm::CElement& element : set) {
        const NDcm::CTag tag = element.GetTag();
        // Private creators and private data elements are no query fields.
        if ((tag.GetGroup() & 1) && tag.GetElem() >= 0x10) continue;
        const int row = list.InsertItem(list.GetItemCount(), tag.ToString().GetString());
        const CString description = NDcm::GetDescription(tag, static_cast<const NDcm::CSet*>(nullptr));
        if (!description.IsEmpty()) list.SetItemText(row, 1, description.GetString());
        list.SetItemText(row, 2,
                         NVevavAzo::GetDisplayString(tag, element.GetValue().GetUnformattedString()).GetString());
        list.SetItemData(row, static_cast<DWORD_PTR>(tag.GetValue()));
    }
}

void CDlgModifyLVWLLists::OnAddSource() {
    RGQ<CSource> sources;
    NEditFields::CopySources(Sources(), &sources);
    if (!NEditFields::EditSource(this, &sources, -1, -1)) return;
    SetSources(sources);
    FillSources();
}

void CDlgModifyLVWLLists::OnDeleteSource() {
    const int line = NEditFields::SelectedLine(m_sources, L"Delete", this);
    if (line < 0) return;
    RGQ<CSource> sources;
    NEditFields::CopySources(Sources(), &sources);
    sources.Items().erase(sources.Items().begin() + line);
    SetSources(sources);
    FillSources();
}

void CDlgModifyLVWLLists::OnModifySource() {
    const int line = NEditFields::SelectedLine(m_sources, L"Modify", this);
    if (line < 0) return;
    RGQ<CSource> sources;
    NEditFields::CopySources(Sources(), &sources);
    if (!NEditFields::EditSource(this, &sources, line, -1)) return;
    SetSources(sources);
    FillSources();
}

bool CDlgModifyLVWLLists::PutField(NDcm::CSet& set, NDcm::CTag tag, const CString& value, NDcm::CTag replaced) {
    // The new element first: when the value does not suit the tag, the
    // field it was to replace stays.
    if (!set.InsertValue(tag, value)) {
        NUIWndUtils::MessageBoxI18N(L"Invalid value", L"Field", NEditFields::kExclamationBox, this);
        return false;
    }
    if (!replaced.IsUndefined() && replaced != tag) set.RemoveValue(replaced);
    return true;
}

void CDlgModifyLVWLLists::AddField(NDcm::CSet& set, CListCtrl& list, bool editable) {
    CDlgModifyField field(this, NDcm::CTag(), CString(), editable);
    if (field.DoModal() != IDOK) return;
    if (PutField(set, field.GetTag(), field.GetValue(), NDcm::CTag())) FillFields(list, set);
}

void CDlgModifyLVWLLists::DeleteField(NDcm::CSet& set, CListCtrl& list) {
    const NDcm::CTag tag = SelectedField(list, L"Delete", this);
    if (tag.IsUndefined()) return;
    set.RemoveValue(tag);
    FillFields(list, set);
}

void CDlgModifyLVWLLists::ModifyField(NDcm::CSet& set, CListCtrl& list, bool editable) {
    // Users know the box of Modify under the caption of Delete.
    const NDcm::CTag tag = SelectedField(list, L"Delete", this);
    if (tag.IsUndefined()) return;
    CDlgModifyField field(this, tag, ValueText(set, tag), editable);
    if (field.DoModal() != IDOK) return;
    if (PutField(set, field.GetTag(), field.GetValue(), tag)) FillFields(list, set);
}

BOOL CDlgModifyLVWLLists::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (IsDoubleClickOn(message, wParam, lParam, kQueryList)) {
        OnModifyQuery();
        if (result) *result = 0;
        return TRUE;
    }
    return CDlgConfigSimple::OnWndMsg(message, wParam, lParam, result);
}

// Active page.

BEGIN_MESSAGE_MAP(CDlgModifyLVWLActive, CDlgModifyLVWLLists)
ON_BN_CLICKED(CDlgModifyLVWLActive::kAddCollapse, OnAddCollapse)
ON_BN_CLICKED(CDlgModifyLVWLActive::kDeleteCollapse, OnDeleteCollapse)
ON_BN_CLICKED(CDlgModifyLVWLActive::kModifyCollapse, OnModifyCollapse)
END_MESSAGE_MAP()

CDlgModifyLVWLActive::CDlgModifyLVWLActive(CWnd* parent, ref_ptr<CMetaListItemLVWL> copy)
    : CDlgModifyLVWLLists(kTemplate, parent, std::move(copy)) {
    Create(kTemplate, parent);
}

const RGQ<CSource>& CDlgModifyLVWLActive::Sources() const { return m_copy->GetSourceActive(); }
void CDlgModifyLVWLActive::SetSources(const RGQ<CSource>& sources) { m_copy->SetSourceActive(sources); }
NDcm::CSet& CDlgModifyLVWLActive::Query() { return m_copy->QueryActive(); }

void CDlgModifyLVWLActive::DoDataExchange(CDataExchange* dx) {
    CDlgModifyLVWLLists::DoDataExchange(dx);
    DDX_Control(dx, kCollapseList, m_collapse);
}

BOOL CDlgModifyLVWLActive::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    SetColumns(m_query, {L"Field", L"Description", L"Value"});
    SetColumns(m_collapse, {L"Field", L"Description"});
    LoadValues();
    return TRUE;
}

void CDlgModifyLVWLActive::LoadValues() {
    CDlgModifyLVWLLists::LoadValues();
    FillFields(m_collapse, m_copy->Collapse());
}

bool CDlgModifyLVWLActive::SaveValues() {
    UpdateData(TRUE);
    if (m_copy->GetSourceActive().IsEmpty()) return Warn(L"No active sources defined", this);
    if (m_copy->QueryActive().IsEmpty()) return Warn(L"No active query defined", this);
    return true;
}

void CDlgModifyLVWLActive::OnAddCollapse() { AddField(m_copy->Collapse(), m_collapse, false); }
void CDlgModifyLVWLActive::OnDeleteCollapse() { DeleteField(m_copy->Collapse(), m_collapse); }
void CDlgModifyLVWLActive::OnModifyCollapse() { ModifyField(m_copy->Collapse(), m_collapse, false); }

BOOL CDlgModifyLVWLActive::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (IsDoubleClickOn(message, wParam, lParam, kCollapseList)) {
        OnModifyCollapse();
        if (result) *result = 0;
        return TRUE;
    }
    return CDlgModifyLVWLLists::OnWndMsg(message, wParam, lParam, result);
}

// Prior page.

CDlgModifyLVWLPrior::CDlgModifyLVWLPrior(CWnd* parent, ref_ptr<CMetaListItemLVWL> copy)
    : CDlgModifyLVWLLists(kTemplate, parent, std::move(copy)) {
    Create(kTemplate, parent);
}

const RGQ<CSource>& CDlgModifyLVWLPrior::Sources() const { return m_copy->GetSourcePrior(); }
void CDlgModifyLVWLPrior::SetSources(const RGQ<CSource>& sources) { m_copy->SetSourcePrior(sources); }
NDcm::CSet& CDlgModifyLVWLPrior::Query() { return m_copy->QueryPrior(); }

bool CDlgModifyLVWLPrior::SaveValues() {
    UpdateData(TRUE);
    if (m_copy->GetSourcePrior().IsEmpty()) return Warn(L"No prior source defined", this);
    if (m_copy->QueryPrior().IsEmpty()) return Warn(L"No prior query defined", this);
    return true;
}
