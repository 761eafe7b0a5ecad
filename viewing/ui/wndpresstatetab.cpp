/*
 * Fills the combo box with a viewport's context loaders, supplies the tooltip of the selected
 * entry and passes commands the card does not handle to its parent. UpdateFromViewport stores each
 * loader's raw pointer as item data and keeps the loaders themselves in m_loaders; the tooltip
 * code trusts an item's pointer only after finding it in that list. A tooltip request enters
 * through WindowProc, goes on to OnToolTipText and ends in the combo's UpdateTooltip.
 */
#include "viewing/ui/wndpresstatetab.h"

#include "common/desktop/lvaccessors.h"
#include "common/desktop/lvtabctrl.h"
#include "pixelvane/psgroup.h"
#include "platform/ui/tooltipctrl.h"
#include "tagwidgets/displayconv.h"

namespace {
constexpr NDcm::CTag kCreatorTag{0x0070, 0x0084}, kDescriptionTag{0x0070, 0x0081};
}

// The cast decides how much is shown: a loader that is no presentation-state group and has the
// label A gives just "Label: A".
CString NPresstateTab::MakePresentationStateTooltip(const IVContextLoader* loader) {
    if (!loader) return CString();
    CString text = L"Label: " + loader->GetLabel();
    if (const auto* group = dynamic_cast<const CVPresentationStateGroup*>(loader)) {
        text += L"\r\nCreator: " + NVevavAzo::GetDisplayString(kCreatorTag, group->GetCreatorName());
        text += L"\r\nCreation Date/Time: " + NVevavAzo::GetDisplayString(group->GetCreationDateTime());
        text += L"\r\nDescription: " + NVevavAzo::GetDisplayString(kDescriptionTag, group->GetDescription());
    }
    return text;
}

CString CWndPresstateTab::CLVTabPRComboBox::GetSelectedTooltip() const {
    const int selection = GetCurSel();
    if (selection < 0 || !m_card) return CString();
    const auto* loader = reinterpret_cast<const IVContextLoader*>(GetItemData(selection));
    // Only a loader listed at the last refresh: the card holds those.
    const RGR<IVContextLoader>& listed = m_card->GetListedLoaders();
    // Compares addresses only; nothing is called through the item's pointer until it has matched a
    // held loader.
    for (int i = 0; i < listed.GetSize(); ++i)
        if (listed[i] == loader) return NPresstateTab::MakePresentationStateTooltip(loader);
    return CString();
}

void CWndPresstateTab::CLVTabPRComboBox::UpdateTooltip(NMTTDISPINFOW* info) {
    // Set at each request, before the base class answers it, so the tip follows the selection
    // without tracking its changes.
    SetTooltipText(GetSelectedTooltip());
    CLVTabTTComboBox::UpdateTooltip(info);
}

CWndPresstateTab::CWndPresstateTab() { m_combo.SetCard(this); }

CWndPresstateTab::~CWndPresstateTab() = default;

bool CWndPresstateTab::Create(CLVTabCtrl* tabCtrl, CWnd* parent) {
    const CLVTabCtrl::CCardParentScope inParent(tabCtrl, parent);
    if (!CreateImpl(tabCtrl, kTemplate, kDefaultBitmap)) return false;
    // With a null parent, or the tab control itself as parent, the card stays where CreateImpl put
    // it.
    if (parent && parent != reinterpret_cast<CWnd*>(tabCtrl)) {
        if (GetParent() != parent)
            SetParent(parent);
        else
            StackDescendantsAsReparented();
    }
    return true;
}

void CWndPresstateTab::DoDataExchange(CDataExchange* dx) {
    CLVTabCard::DoDataExchange(dx);
    DDX_Control(dx, kCaption, m_caption);
    DDX_Control(dx, kCombo, m_combo);
    DDX_Control(dx, kSave, m_save);
    DDX_Control(dx, kEdit, m_edit);
    DDX_Control(dx, kDelete, m_delete);
}

BOOL CWndPresstateTab::OnInitDialog() {
    CLVTabCard::OnInitDialog();
    m_caption.InitSizing(0, 0, 100, 0);
    m_combo.InitSizing(0, 0, 100, 0);
    m_save.InitSizing(0, 0, 50, 0);
    m_delete.InitSizing(50, 0, 100, 0);
    m_edit.InitSizing(0, 0, 100, 0);
    return TRUE;
}

void CWndPresstateTab::UpdateFromViewport(CUIViewport* viewport) {
    // Control states are asked for through OnCmdMsg, so the parent's update handlers take part;
    // FALSE leaves controls without a handler as they are.
    UpdateDialogControls(this, FALSE);
    // An open list is left alone, since ResetContent would empty it while the user is choosing.
    if (!m_combo.GetSafeHwnd() || m_combo.GetDroppedState()) return;
    m_combo.ResetContent();
    RGR<IVContextLoader> loaders;
    const bool usable = viewport && NLVAccessors::GetContextLoaders(&loaders, viewport) && loaders.GetSize() > 0;
    m_caption.EnableWindow(usable);
    m_combo.EnableWindow(usable);
    // Replaced only after ResetContent, so no entry is left naming a loader that the old list
    // alone kept alive.
    m_loaders = loaders;
    if (!usable) return;
    const ref_ptr<IVContextLoader> current = NLVAccessors::GetContextLoader(viewport);
    // The first entry stays selected when the current loader is not listed. With three loaders in
    // an unsorted box and the second one current, this ends as 1.
    int selection = 0;
    for (int i = 0; i < m_loaders.GetSize(); ++i) {
        IVContextLoader* loader = m_loaders[i];
        const int at = m_combo.CComboBox::AddString(loader->GetLabel().GetString());
        m_combo.SetItemData(at, reinterpret_cast<DWORD_PTR>(loader));
        if (loader == current.get()) selection = at;
    }
    m_combo.SetCurSel(selection);
}

BOOL CWndPresstateTab::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
    if (CLVTabCard::OnCmdMsg(id, code, extra, info)) return TRUE;
    CWnd* parent = GetParent();
    return parent && parent->OnCmdMsg(id, code, extra, info);
}

BOOL CWndPresstateTab::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
    // With TTF_IDISHWND set, idFrom is a window handle, so comparing it with a control ID would
    // mean nothing.
    if (!info || (info->uFlags & TTF_IDISHWND) || info->hdr.idFrom != static_cast<UINT_PTR>(kCombo)) return FALSE;
    m_combo.FillTooltip(info);
    if (result) *result = 0;
    return TRUE;
}

LRESULT CWndPresstateTab::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && lParam && reinterpret_cast<NMHDR*>(lParam)->code == TTN_NEEDTEXTW) {
        LRESULT result = 0;
        if (OnToolTipText(static_cast<UINT>(wParam), reinterpret_cast<NMHDR*>(lParam), &result)) return result;
    }
    return CLVTabCard::WindowProc(message, wParam, lParam);
}
