/*
 * Fills a list with one entry for no palette and one for each LUT of the repository, and keeps the
 * user's choice in m_selected. A plain LUT pointer travels as the item data of its entry:
 * AddColorLUTItem stores it, OnDrawItem paints from it and GetCurSelColorLUT reads it back.
 * m_selected starts as the LUT in use, which decides the entry selected at the start, and is
 * replaced only when the dialog is accepted by OK or a double click, so after Cancel it still
 * holds the LUT given to the constructor.
 */
#include "toolsuite/dialogs/dlgselectpalettecolorlut.h"

#include "toolsuite/controls/palettebar.h"

#include "basecraft/rgr.h"
#include "common/imagesettings/palettecolorlutrepository.h"
#include "platform/ui/dc.h"
#include "widgetry/msgstr.h"
#include "widgetry/wndutils.h"

CDlgSelectPaletteColorLUT::CDlgSelectPaletteColorLUT(CWnd* parent, const CDPaletteColorLUT* current)
    : CUIDialogEx(kTemplate, parent), m_selected(current) {}

CDlgSelectPaletteColorLUT::~CDlgSelectPaletteColorLUT() = default;

void CDlgSelectPaletteColorLUT::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, kHelp, m_help);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kLUTList, m_list);
}

BOOL CDlgSelectPaletteColorLUT::OnInitDialog() {
    CUIChildWndEx::OnInitDialog();
    m_list.InitSizing(0, 0, 100, 100);
    m_ok.InitSizing(0, 100, 0, 100);
    m_cancel.InitSizing(0, 100, 0, 100);
    m_help.InitSizing(100, 100, 100, 100);
    // Added before the repository is asked, so there is an entry to choose even when it holds no
    // LUTs.
    AddColorLUTItem(nullptr);
    RGR<const CDPaletteColorLUT> luts;
    CPaletteColorLUTRepository::Instance()->GetAllColorLUTs(&luts);
    for (int i = 0; i < luts.GetSize(); ++i) AddColorLUTItem(luts[i]);
    m_list.SetFocus();
    // FALSE tells the dialog manager that the focus is already set; with TRUE it would move it
    // away from the list.
    return FALSE;
}

// The data and the selection go to the index AddString returns, not to a running count, so they
// stay with the right entry wherever the list box puts it. LUTs are compared by address, and a
// null m_selected matches the entry without a palette.
void CDlgSelectPaletteColorLUT::AddColorLUTItem(const CDPaletteColorLUT* lut) {
    const int index = m_list.AddString(GetColorLUTDisplayName(lut));
    if (index < 0) return;
    m_list.SetItemData(index, reinterpret_cast<DWORD_PTR>(lut));
    if (lut == m_selected.get()) m_list.SetCurSel(index);
}

// Null has two meanings here: nothing is selected, or the entry without a palette is.
const CDPaletteColorLUT* CDlgSelectPaletteColorLUT::GetCurSelColorLUT() const {
    const int index = m_list.GetCurSel();
    if (index < 0) return nullptr;
    return reinterpret_cast<const CDPaletteColorLUT*>(m_list.GetItemData(index));
}

CString CDlgSelectPaletteColorLUT::GetColorLUTDisplayName(const CDPaletteColorLUT* lut) {
    return lut ? lut->GetName() : CUIMsgStr(kNoPaletteName, 0).ToString();
}

void CDlgSelectPaletteColorLUT::OnOK() {
    m_selected = GetCurSelColorLUT();
    CUIDialogEx::OnOK();
}

void CDlgSelectPaletteColorLUT::OnDblClkColorLUT() {
    m_selected = GetCurSelColorLUT();
    EndDialog(IDOK);
}

LRESULT CDlgSelectPaletteColorLUT::OnDrawItem(WPARAM id, LPARAM item) {
    auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(item);
    if (static_cast<int>(id) != kLUTList || !draw || !draw->hDC) return FALSE;
    CDC* dc = draw->hDC;
    const CRect rect(draw->rcItem);
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    dc->FillSolidRect(&rect, NUIWndUtils::GetSkinSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const auto* lut = reinterpret_cast<const CDPaletteColorLUT*>(draw->itemData);
    if (lut) {
        // The strip fills the right half, one pixel inside the entry's top, right and bottom.
        CRect bar = rect;
        // For an entry from 0,0 to 200,20 the strip runs from 100,1 to 199,19.
        bar.left += rect.Width() / 2;
        bar.top += 1;
        bar.right -= 1;
        bar.bottom -= 1;
        CPaletteBar(ref_ptr<const CDPaletteColorLUT>(lut)).Draw(dc, bar, true);
    }
    dc->SetTextColor(NUIWndUtils::GetSkinSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    // The name is drawn after the strip and the fill, so its background must be transparent to
    // leave both visible.
    dc->SetBkMode(TRANSPARENT);
    CRect text = rect;
    dc->DrawText(GetColorLUTDisplayName(lut), &text, DT_SINGLELINE | DT_VCENTER);
    if (draw->itemAction & ODA_FOCUS) dc->DrawFocusRect(&rect);
    return TRUE;
}

BEGIN_MESSAGE_MAP(CDlgSelectPaletteColorLUT, CUIDialogEx)
ON_LBN_DBLCLK(CDlgSelectPaletteColorLUT::kLUTList, OnDblClkColorLUT)
ON_MESSAGE(WM_DRAWITEM, OnDrawItem)
END_MESSAGE_MAP()
