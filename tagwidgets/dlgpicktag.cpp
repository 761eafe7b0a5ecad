#include "tagwidgets/dlgpicktag.h"

#include "tagwidgets/translator.h"

#include "basecraft/rg.h"
#include "platform/ui/input.h"
#include "platform/ui/resources.h"
#include "tagstream/validator.h"

namespace NVevavAzo {

namespace {

constexpr UINT kAllLevelsText = 10950;
constexpr UINT kFirstLevelText = 10951; // patient, study, series, the rest follow
constexpr UINT kTagHeader = 10955;
constexpr UINT kDescriptionHeader = 10979;
constexpr unsigned long kAllLevels = 15;

CString Message(UINT id) {
    CString text;
    NUi::LoadStringW(id, &text);
    return text;
}

} // namespace

CDlgPickTag::CDlgPickTag(NDcm::CTag tag, unsigned long levelMask, CWnd* parent)
    : CUIDialogEx(kTemplate, parent, false), m_tag(tag), m_levelMask(levelMask),
      m_owner(parent ? parent->m_hWnd : nullptr) {}

void CDlgPickTag::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kLevelCombo, m_level);
    DDX_Control(dx, kTagList, m_list);
}

BOOL CDlgPickTag::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    m_list.InitSizing(0, 0, 100, 100);
    m_level.InitSizing(0, 100, 100, 100);

    // Dropped down under the owner, as wide as it.
    if (CWnd* owner = CWnd::FromHandle(m_owner)) {
        CRect below, own;
        owner->GetWindowRect(&below);
        GetWindowRect(&own);
        MoveWindow(below.left, below.bottom, below.Width(), own.Height(), FALSE);
    }

    for (unsigned long mask : {1ul, 2ul, 4ul, 8ul, kAllLevels}) AddLevel(mask, -1);
    if (m_level.GetCurSel() < 0) AddLevel(m_levelMask, 0);
    if (m_level.GetCurSel() < 0) m_level.SetCurSel(0); // (a mask of none of the bits matches itself)

    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(1, Message(kTagHeader).Str().c_str(), LVCFMT_LEFT);
    m_list.InsertColumn(0, Message(kDescriptionHeader).Str().c_str(), LVCFMT_LEFT);

    FillTagList(static_cast<unsigned long>(m_level.GetItemData(m_level.GetCurSel())));
    m_list.SetFocus();
    return FALSE;
}

void CDlgPickTag::AddLevel(unsigned long mask, int index) {
    CString text;
    if (mask == kAllLevels) {
        text = Message(kAllLevelsText);
    } else {
        for (unsigned bit = 0; bit < 4; ++bit) {
            if (!(mask & (1ul << bit))) continue;
            if (!text.IsEmpty()) text += L"/";
            text += Message(kFirstLevelText + bit);
        }
    }
    const int at = m_level.InsertString(index, text.Str().c_str());
    if (at < 0) return;
    m_level.SetItemData(at, static_cast<DWORD_PTR>(mask));
    if (mask == m_levelMask) m_level.SetCurSel(at);
}

void CDlgPickTag::FillTagList(unsigned long mask) {
    m_list.SendMessage(WM_SETREDRAW, FALSE);
    m_list.DeleteAllItems();
    const HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));

    RG<NDcm::CTag> tags;
    NDcmValidator::GetCompositeTagList(&tags, CBitMaskT<NDcmValidator::ELevel>::FromBits(mask));
    int chosen = -1;
    for (int i = 0; i < tags.GetSize(); ++i) {
        const NDcm::CTag tag = tags[i];
        const int row = m_list.InsertItem(m_list.GetItemCount(), GetTagDescription(tag).Str().c_str());
        m_list.SetItemData(row, tag.GetValue());
        m_list.SetItemText(row, 1, tag.ToString().Str().c_str());
        if (tag == m_tag) chosen = row;
    }
    if (chosen >= 0) m_list.SetItemState(chosen, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);

    const int order[2] = {1, 0}; // the tag on the left
    m_list.SetColumnOrderArray(2, order);
    m_list.SetColumnWidth(1, LVSCW_AUTOSIZE);
    m_list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    m_list.SortItems(&CDlgPickTag::CompareTags, 0);

    m_list.SendMessage(WM_SETREDRAW, TRUE);
    m_list.Invalidate(TRUE);
    SetCursor(previous);
}

int CDlgPickTag::CompareTags(LPARAM first, LPARAM second, LPARAM word) {
    const bool reverse = (word & kReverse) != 0;
    int result;
    if ((word & ~kReverse) == 1) {
        // Tag values span 32 bits: compared, not subtracted, so that no difference overflows.
        const auto a = static_cast<unsigned int>(first), b = static_cast<unsigned int>(second);
        result = b < a ? -1 : b > a ? 1 : 0;
    } else {
        result = GetTagDescription(NDcm::CTag(static_cast<unsigned int>(first)))
                     .CompareNoCase(GetTagDescription(NDcm::CTag(static_cast<unsigned int>(second))).Str().c_str());
    }
    return reverse ? -result : result;
}

void CDlgPickTag::OnColumnclickTagList(int column) {
    if (m_list.GetItemCount() < 2) return;
    const bool inOrder = CompareTags(static_cast<LPARAM>(m_list.GetItemData(0)),
                                     static_cast<LPARAM>(m_list.GetItemData(1)), column) < 0;
    m_list.SortItems(&CDlgPickTag::CompareTags, static_cast<DWORD_PTR>(column | (inOrder ? kReverse : 0)));
}

void CDlgPickTag::OnSelchangeLevel() {
    const int selected = m_level.GetCurSel();
    if (selected >= 0) FillTagList(static_cast<unsigned long>(m_level.GetItemData(selected)));
}

void CDlgPickTag::OnOK() {
    // Enter after the user cleared the selection chooses nothing: the picker stays open.
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) return;
    m_tag = NDcm::CTag(static_cast<unsigned int>(m_list.GetItemData(row)));
    m_description = m_list.GetItemText(row, 0);
    CUIDialogEx::OnOK();
}

BOOL CDlgPickTag::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_NOTIFY && lParam && static_cast<int>(wParam) == kTagList) {
        const auto* note = reinterpret_cast<const NMLISTVIEW*>(lParam);
        if (note->hdr.code == NM_DBLCLK) {
            if (m_list.GetNextItem(-1, LVNI_SELECTED) >= 0) PostMessage(WM_COMMAND, IDOK);
            if (result) *result = 0;
            return TRUE;
        }
        if (note->hdr.code == LVN_COLUMNCLICK) {
            OnColumnclickTagList(note->iSubItem);
            if (result) *result = 0;
            return TRUE;
        }
    }
    // Losing activation, as when the user clicks elsewhere, cancels; the default handling follows.
    if (message == WM_NCACTIVATE && !wParam) PostMessage(WM_COMMAND, IDCANCEL);
    return CUIDialogEx::OnWndMsg(message, wParam, lParam, result);
}

BEGIN_MESSAGE_MAP(CDlgPickTag, CUIDialogEx)
ON_CBN_SELCHANGE(kLevelCombo, OnSelchangeLevel)
END_MESSAGE_MAP()

} // namespace NVevavAzo
