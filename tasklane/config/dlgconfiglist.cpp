#include "tasklane/config/dlgconfiglist.h"

#include "basecraft/guid.h"
#include "basecraft/guidgen.h"
#include "tasklane/config/dlgmodifydwl.h"
#include "tasklane/config/dlgmodifylvwl.h"
#include "tasklane/config/dlgmodifypsl.h"
#include "tasklane/lists/metalistdwl.h"
#include "tasklane/lists/metalistlvwl.h"
#include "tasklane/lists/metalistpsl.h"
#include "tasklane/lists/metalistitem.h"
#include "widgetry/messageboxes.h"

#include <mutex>
#include <utility>

namespace {

constexpr unsigned int kNoSelectionBox = 48;

std::mutex& RunnerLock() {
    static std::mutex lock;
    return lock;
}

CDlgConfigList::CEditDialogRunner& Runner() {
    static CDlgConfigList::CEditDialogRunner runner;
    return runner;
}

// The same definitions with the one at index left out, or replaced.
RGR<IRisMetaListItem> Rebuilt(const RGR<IRisMetaListItem>& definitions, int index, IRisMetaListItem* replacement) {
    RGR<IRisMetaListItem> out;
    for (int i = 0; i < definitions.GetSize(); ++i) {
        if (i != index)
            out.Add(definitions[i]);
        else if (replacement)
            out.Add(replacement);
    }
    return out;
}

// The edit dialog of the definition's kind, modal.
INT_PTR RunOwnEditDialog(CWnd* parent, CMetaListItem* definition, const RGR<IRisMetaListItem>* definitions) {
    if (auto* psl = dynamic_cast<CMetaListItemPSL*>(definition))
        return CDlgModifyPSL(parent, ref_ptr<CMetaListItemPSL>(psl), definitions).DoModal();
    if (auto* dwl = dynamic_cast<CMetaListItemDWL*>(definition))
        return CDlgModifyDWL(parent, ref_ptr<CMetaListItemDWL>(dwl), definitions).DoModal();
    if (auto* lvwl = dynamic_cast<CMetaListItemLVWL*>(definition))
        return CDlgModifyLVWL(parent, ref_ptr<CMetaListItemLVWL>(lvwl), definitions).DoModal();
    return IDCANCEL;
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgConfigList, CDlgConfig)
ON_BN_CLICKED(CDlgConfigList::kAddButton, OnAdd)
ON_BN_CLICKED(CDlgConfigList::kDeleteButton, OnDelete)
ON_BN_CLICKED(CDlgConfigList::kModifyButton, OnModify)
ON_BN_CLICKED(CDlgConfigList::kCopyButton, OnCopy)
END_MESSAGE_MAP()

void CDlgConfigList::SetEditDialogRunner(CEditDialogRunner runner) {
    std::lock_guard<std::mutex> lock(RunnerLock());
    Runner() = std::move(runner);
}

CDlgConfigList::CDlgConfigList(CWnd* parent, RGR<IRisMetaListItem>* definitions)
    : CDlgConfig(kTemplate, parent, false), m_definitions(definitions) {
    Create(kTemplate, parent);
}

void CDlgConfigList::DoDataExchange(CDataExchange* dx) {
    CDlgConfig::DoDataExchange(dx);
    DDX_Control(dx, kList, m_list);
    DDX_Control(dx, kAddButton, m_add);
    DDX_Control(dx, kDeleteButton, m_delete);
    DDX_Control(dx, kModifyButton, m_modify);
    DDX_Control(dx, kCopyButton, m_copy);
}

BOOL CDlgConfigList::OnInitDialog() {
    CDlgConfig::OnInitDialog();
    m_list.InitSizing(0, 0, 100, 100);
    for (CUIWndMove* button : std::initializer_list<CUIWndMove*>{&m_add, &m_delete, &m_modify, &m_copy})
        button->InitSizing(100, 100, 100, 100);
    CRect area;
    m_list.GetClientRect(&area);
    m_list.InsertColumn(0, L"Description", LVCFMT_LEFT, area.Width() / 2);
    m_list.InsertColumn(1, L"Source", LVCFMT_LEFT, area.Width() / 2);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    // The rows come when the page's tab is first shown.
    InitPage();
    return TRUE;
}

void CDlgConfigList::RefreshPage() {
    m_list.DeleteAllItems();
    for (int i = 0; i < m_definitions->GetSize(); ++i) {
        IRisMetaListItem* definition = (*m_definitions)[i];
        if (!IsShown(definition)) continue;
        const int row = m_list.InsertItem(m_list.GetItemCount(), definition->GetDescription().GetString());
        auto* own = dynamic_cast<CMetaListItem*>(definition);
        m_list.SetItemText(row, 1, own ? own->GetSourceStr().GetString() : L"");
        m_list.SetItemData(row, static_cast<DWORD_PTR>(i));
    }
}

int CDlgConfigList::SelectedDefinition(const wchar_t* caption) {
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) {
        NUIWndUtils::MessageBoxI18N(L"No selection available", caption, kNoSelectionBox, nullptr);
        return -1;
    }
    const auto index = static_cast<int>(m_list.GetItemData(row));
    return index < m_definitions->GetSize() ? index : -1;
}

INT_PTR CDlgConfigList::RunEditDialog(CMetaListItem* definition) {
    CEditDialogRunner runner;
    {
        std::lock_guard<std::mutex> lock(RunnerLock());
        runner = Runner();
    }
    return runner ? runner(this, definition, *m_definitions) : RunOwnEditDialog(this, definition, m_definitions);
}

void CDlgConfigList::OnAdd() {
    ref_ptr<CMetaListItem> definition = CreateNew();
    if (RunEditDialog(definition.get()) != IDOK) return;
    m_definitions->Add(definition.get());
    RefreshPage();
}

void CDlgConfigList::OnDelete() {
    const int index = SelectedDefinition(L"Delete");
    if (index < 0) return;
    *m_definitions = Rebuilt(*m_definitions, index, nullptr);
    RefreshPage();
}

ref_ptr<CMetaListItem> CDlgConfigList::CopyOfSelected(const wchar_t* caption, int* index) {
    *index = SelectedDefinition(caption);
    if (*index < 0) return ref_ptr<CMetaListItem>();
    auto* original = dynamic_cast<CMetaListItem*>((*m_definitions)[*index]);
    return original ? CreateCopy(*original) : ref_ptr<CMetaListItem>();
}

void CDlgConfigList::OnModify() {
    // The definition objects are shared with the implementation and its
    // lists: the dialog edits a copy under the same UID, which replaces the
    // original in the working copy only when confirmed, so that Cancel here
    // or in the configuration dialog leaves every definition as it was.
    int index = -1;
    ref_ptr<CMetaListItem> edited = CopyOfSelected(L"Modify", &index);
    if (!edited) return;
    edited->SetUID((*m_definitions)[index]->GetUID());
    if (RunEditDialog(edited.get()) != IDOK) return;
    *m_definitions = Rebuilt(*m_definitions, index, edited.get());
    RefreshPage();
}

void CDlgConfigList::OnCopy() {
    // The caption is that of Modify, as users know it.
    int index = -1;
    ref_ptr<CMetaListItem> copy = CopyOfSelected(L"Modify", &index);
    if (!copy) return;
    copy->SetUID(CGUID::GenerateUID(OSTREL_UID_DATA_WORKLIST));
    copy->SetDescription((*m_definitions)[index]->GetDescription() + L" Copy");
    m_definitions->Add(copy.get());
    RefreshPage();
}

BOOL CDlgConfigList::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_NOTIFY && lParam && static_cast<int>(wParam) == kList &&
        reinterpret_cast<const NMHDR*>(lParam)->code == NM_DBLCLK) {
        OnModify();
        if (result) *result = 0;
        return TRUE;
    }
    return CDlgConfig::OnWndMsg(message, wParam, lParam, result);
}
