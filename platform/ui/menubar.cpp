/*
 * Shows a menu's top-level items as toolbar buttons. SetMenu turns item positions into button ids
 * counted up from kFirstItemId, CreateButton turns an id back into the item to take its text, and
 * OnLButtonDown does the same to find the popup to open. All three go through m_hMenu, which is
 * borrowed and must outlive its use here.
 */
#include "platform/ui/menubar.h"

#include "platform/ui/dc.h"
#include "platform/ui/menu.h"

namespace {

// A button showing a menu item's text.
class CMenuItemBtn : public SECStdBtn {
public:
    explicit CMenuItemBtn(CString text) : m_text(std::move(text)) {}
    CSize GetSize() const override {
        const CSize base = SECStdBtn::GetSize();
        CString shown = m_text;
        // The ampersand marks the mnemonic and takes no width of its own: "&File" counts four
        // characters, so the button is 12 + 7 * 4 = 40 wide.
        shown.Remove(L'&');
        return CSize(12 + 7 * shown.GetLength(), base.cy);
    }
    void Render(CDC& dc) override {
        const CRect rect = GetRect();
        DrawFace(dc, rect, (m_nStyle & SEC_TBBS_PRESSED) != 0);
        CRect text = rect;
        dc.SetBkMode(TRANSPARENT);
        dc.DrawText(m_text, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }

private:
    CString m_text;
};

} // namespace

BEGIN_MESSAGE_MAP(SECMenuBar, SECCustomToolBar)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

SECMenuBar::~SECMenuBar() = default;

void SECMenuBar::SetMenu(HMENU menu) {
    m_hMenu = menu;
    std::vector<UINT> ids;
    if (menu)
        for (std::size_t i = 0; i < menu->items.size(); ++i) ids.push_back(kFirstItemId + static_cast<UINT>(i));
    SetButtons(ids.data(), static_cast<int>(ids.size()));
}

SECStdBtn* SECMenuBar::CreateButton(UINT id, SECCustomToolBar* toolbar) {
    const std::size_t position = id - kFirstItemId;
    // For an id below kFirstItemId the unsigned subtraction has wrapped, so the id itself is
    // tested too.
    if (id < kFirstItemId || !m_hMenu || position >= m_hMenu->items.size())
        return SECCustomToolBar::CreateButton(id, toolbar);
    auto* btn = new CMenuItemBtn(m_hMenu->items[position].text);
    btn->m_nID = id;
    btn->Init(toolbar ? toolbar : this, nullptr);
    return btn;
}

void SECMenuBar::OnLButtonDown(UINT flags, CPoint pt) {
    const int index = HitTest(pt);
    SECStdBtn* btn = GetBtn(index);
    if (!btn || !m_hMenu || btn->m_nID < kFirstItemId) {
        SECCustomToolBar::OnLButtonDown(flags, pt);
        return;
    }
    const std::size_t position = btn->m_nID - kFirstItemId;
    // An item without a popup swallows the press.
    if (position >= m_hMenu->items.size() || !m_hMenu->items[position].popup) return;
    CRect r = btn->GetRect();
    ClientToScreen(&r);
    CMenu::FromHandle(m_hMenu->items[position].popup.get())
        ->TrackPopupMenu(TPM_LEFTALIGN, r.left, r.bottom, GetOwner() ? GetOwner() : this);
}
