/*
 * Builds a sheet's window around its pages and moves between them, with tabs or as a wizard.
 * DoModal makes a template from the page sizes, OnInitDialog fills the tabs and shows the start
 * page, and from then on tab clicks, Ctrl keys and the Back and Next buttons lead to
 * SetActivePage. A page gets its window there when first shown and is merely hidden when left, so
 * a set m_hWnd marks the pages OnOK and OnCancel must reach. Pages find their sheet through the
 * parent window and pass OK and Cancel up to it.
 */
#include "platform/ui/propsheet.h"

#include "platform/ui/input.h"
#include "platform/ui/resources.h"
#include "platform/ui/textlog.h"

#include <algorithm>

namespace {

// Margins, separator and button row of the sheet, in dialog units.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kTabRow = 14;

// In dialog units. A null page or one without a template counts as 0 by 0, so it does not widen
// the sheet.
CSize PageSize(const CPropertyPage* page) {
    const auto t = page ? NUi::FindDialogTemplate(page->GetTemplateId()) : nullptr;
    return t ? CSize(t->rect.Width(), t->rect.Height()) : CSize(0, 0);
}

} // namespace

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) { Construct(templateId, captionId); }

void CPropertyPage::Construct(UINT templateId, UINT captionId) {
    m_nIDHelp = templateId;
    m_nCaptionId = captionId;
}

// A string that fails to load falls back to the template's caption as well; without a template the
// caption is empty.
CString CPropertyPage::GetCaption() const {
    CString caption;
    if (m_nCaptionId && NUi::LoadStringW(m_nCaptionId, &caption)) return caption;
    const auto t = NUi::FindDialogTemplate(GetTemplateId());
    return t ? t->caption : CString();
}

// Null while the page has no parent or stands in some other window; the methods below then act as
// for a plain dialog or leave the sheet alone.
CPropertySheet* CPropertyPage::GetSheet() const { return dynamic_cast<CPropertySheet*>(GetParent()); }

void CPropertyPage::OnOK() {}

BOOL CPropertyPage::PreTranslateMessage(MSG* msg) {
    // In a sheet, Enter and Escape press the sheet's buttons, not the page's.
    if (GetSheet()) return FALSE;
    return CDialog::PreTranslateMessage(msg);
}

BOOL CPropertyPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (CPropertySheet* sheet = GetSheet(); sheet && (id == IDOK || id == IDCANCEL)) {
        sheet->SendMessage(WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// The flag is kept even when there is no Apply button (a wizard, PSH_NOAPPLYNOW, or no sheet). All
// pages are asked, so clearing one page leaves the button enabled while another is still changed.
void CPropertyPage::SetModified(BOOL changed) {
    m_bModified = changed != FALSE;
    CPropertySheet* sheet = GetSheet();
    CWnd* apply = sheet ? sheet->GetDlgItem(static_cast<int>(ID_APPLY_NOW)) : nullptr;
    if (!apply) return;
    bool any = false;
    for (int i = 0; i < sheet->GetPageCount(); ++i) any = any || sheet->GetPage(i)->IsModified();
    apply->EnableWindow(any ? TRUE : FALSE);
}

void CPropertyPage::OnCancel() {
    if (CWnd* sheet = GetParent()) sheet->SendMessage(WM_COMMAND, IDCANCEL);
}

CPropertySheet::CPropertySheet(const wchar_t* caption, CWnd* parent, UINT selectPage)
    : m_strCaption(caption ? caption : L""), m_nStartPage(selectPage) {
    m_pParentWnd = parent;
}

// Pages belong in the list before DoModal: the sheet's size and its tabs are made from it once, at
// the start.
void CPropertySheet::AddPage(CPropertyPage* page) {
    if (page) m_pages.push_back(page);
}

// Null for an index out of range, which includes the -1 that m_nActive holds until a page is
// shown.
CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

CDialogTemplate CPropertySheet::MakeTemplate() const {
    CSize largest(0, 0);
    for (const CPropertyPage* page : m_pages) {
        const CSize s = PageSize(page);
        largest.cx = std::max(largest.cx, s.cx);
        largest.cy = std::max(largest.cy, s.cy);
    }
    CDialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.caption = m_strCaption;
    // Example with tabs and a largest page of 200 by 100: top 21, pagesRight 215, pagesBottom 129,
    // buttons 136. The width is max(222, 223) = 223 and the height 136 + 14 + 7 = 157.
    const int top = IsWizard() ? kMargin : kMargin + kTabRow;
    const int pagesRight = kMargin + largest.cx + (IsWizard() ? 0 : 8);
    const int pagesBottom = top + largest.cy + (IsWizard() ? 0 : 8);
    const int buttons = pagesBottom + kMargin + (IsWizard() ? kMargin : 0);
    // Never narrower than four button slots, so the buttons fit even under small pages.
    const int width = std::max(pagesRight + kMargin, 4 * (kButtonWidth + 4) + kMargin);
    t.rect = CRect(0, 0, width, buttons + kButtonHeight + kMargin);
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    // Slots count from the right edge, 0 being the rightmost.
    auto button = [&](UINT id, const wchar_t* text, int slot, DWORD style) {
        const int right = width - kMargin - slot * (kButtonWidth + 4);
        t.items.push_back({WC_BUTTON, id, text, style, 0, CRect(right - kButtonWidth, buttons, right, buttons + kButtonHeight)});
    };
    if (IsWizard()) {
        t.items.push_back({WC_STATIC, AFX_IDC_WIZARD_LINE, L"", SS_ETCHEDHORZ | WS_VISIBLE, 0,
                           CRect(0, pagesBottom + kMargin - 1, width, pagesBottom + kMargin + 1)});
        button(ID_WIZBACK, L"< &Back", 2, push);
        button(ID_WIZNEXT, L"&Next >", 1, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE);
        // Shares slot 1 with Next and starts hidden; PSM_SETWIZBUTTONS shows one of the two at a
        // time.
        button(ID_WIZFINISH, L"&Finish", 1, BS_PUSHBUTTON | WS_TABSTOP);
        button(IDCANCEL, L"Cancel", 0, push);
    } else {
        t.items.push_back({WC_TABCONTROL, AFX_IDC_TAB_CONTROL, L"", WS_TABSTOP | WS_VISIBLE, 0,
                           CRect(kMargin, kMargin, pagesRight, pagesBottom)});
        const int apply = (m_psh.dwFlags & PSH_NOAPPLYNOW) ? 0 : 1;
        button(IDOK, L"OK", 1 + apply, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE);
        button(IDCANCEL, L"Cancel", apply, push);
        if (apply) button(ID_APPLY_NOW, L"&Apply", 0, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE | WS_DISABLED);
    }
    return t;
}

INT_PTR CPropertySheet::DoModal() {
    // An empty sheet or one whose window already exists is refused; OnInitDialog relies on there
    // being at least one page.
    if (m_pages.empty() || m_hWnd) return -1;
    InitModalIndirect(MakeTemplate(), m_pParentWnd);
    m_bModalRun = true;
    const INT_PTR result = CDialog::DoModal();
    m_bModalRun = false;
    // Reset so that a later run does not take the old index for a page it has to leave.
    m_nActive = -1;
    return result;
}

BOOL CPropertySheet::OnInitDialog() {
    CDialog::OnInitDialog();
    if (CTabCtrl* tab = GetTabControl())
        for (std::size_t i = 0; i < m_pages.size(); ++i)
            tab->InsertItem(static_cast<int>(i), m_pages[i]->GetCaption().Str().c_str());
    // A start page past the end becomes the last one. The tabs are inserted before this, as
    // SetActivePage selects among them.
    SetActivePage(static_cast<int>(std::min<std::size_t>(m_nStartPage, m_pages.size() - 1)));
    return TRUE;
}

// Both branches give the sheet's client coordinates in pixels, as moving a child window needs. A
// wizard page keeps its own template size, mapped from dialog units.
CRect CPropertySheet::PageRect(const CPropertyPage* page) const {
    if (CTabCtrl* tab = GetTabControl(); tab && !IsWizard()) {
        CRect r;
        tab->GetWindowRect(&r);
        ScreenToClient(&r);
        tab->AdjustRect(FALSE, &r);
        return r;
    }
    const CSize s = PageSize(page);
    CRect r(kMargin, kMargin, kMargin + s.cx, kMargin + s.cy);
    MapDialogRect(&r);
    return r;
}

BOOL CPropertySheet::SetActivePage(int index) {
    CPropertyPage* page = GetPage(index);
    if (!page || !m_hWnd) return FALSE;
    CPropertyPage* previous = GetActivePage();
    // The page shown can refuse to be left. Activating the same page again skips this question but
    // still runs OnSetActive below.
    if (previous && previous != page && previous->m_hWnd) {
        if (!previous->OnKillActive()) return FALSE;
        previous->ShowWindow(SW_HIDE);
    }
    if (!page->m_hWnd) {
        const auto found = NUi::FindDialogTemplate(page->GetTemplateId());
        if (!found) return FALSE;
        CDialogTemplate child = *found;
        // A page template is disabled until its sheet shows it.
        child.style =
            (child.style & ~(WS_POPUP | WS_CAPTION | WS_VISIBLE | WS_DISABLED | WS_THICKFRAME | DS_MODALFRAME)) |
            WS_CHILD | DS_CONTROL;
        if (!page->CreateIndirect(child, this)) return FALSE;
    }
    // Set before OnSetActive, so that a page asking the sheet for its active page there finds
    // itself.
    m_nActive = index;
    // The framework's place first: a page may move itself as it becomes active.
    const CRect place = PageRect(page);
    page->MoveWindow(&place, TRUE);
    if (CTabCtrl* tab = GetTabControl(); tab && tab->GetCurSel() != index) tab->SetCurSel(index);
    page->OnSetActive();
    page->ShowWindow(SW_SHOW);
    page->BringWindowToTop();
    NUi::TextLogWindow("page", page);
    return TRUE;
}

void CPropertySheet::OnOK() {
    CPropertyPage* page = GetActivePage();
    // The active page is asked first; if it refuses, no page has been confirmed yet and the sheet
    // stays open.
    if (page && !page->OnKillActive()) return;
    // Every page that was shown confirms its values.
    for (CPropertyPage* each : m_pages)
        if (each->m_hWnd) {
            each->OnOK();
            each->SetModified(FALSE);
        }
    EndDialog(IDOK);
}

void CPropertySheet::OnCancel() {
    CPropertyPage* page = GetActivePage();
    // Only the active page can veto, and it does so before any page is reset.
    if (page && !page->OnQueryCancel()) return;
    for (CPropertyPage* each : m_pages)
        if (each->m_hWnd) each->OnReset();
    EndDialog(IDCANCEL);
}

bool CPropertySheet::TurnPageByKey(const MSG& msg) {
    // A negative GetKeyState means the key is down, so a result of 0 or more for Ctrl ends the
    // test here.
    if (msg.message != WM_KEYDOWN || !m_hWnd || IsWizard() || GetPageCount() < 2 || GetKeyState(VK_CONTROL) >= 0)
        return false;
    int step = 0;
    if (msg.wParam == VK_TAB)
        step = GetKeyState(VK_SHIFT) < 0 ? -1 : 1;
    else if (msg.wParam == VK_NEXT)
        step = 1;
    else if (msg.wParam == VK_PRIOR)
        step = -1;
    CWnd* target = FromHandle(msg.hwnd);
    if (!step || !target || (target != this && !IsChild(target))) return false;
    const int count = GetPageCount();
    // The added count keeps the remainder from being negative: from page 0 of 3 a step of -1 gives
    // (-1 + 3) % 3 = 2. The key counts as taken even when the page refuses to leave.
    SetActivePage(((m_nActive + step) % count + count) % count); // (refused while the page shown keeps its place)
    return true;
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    CPropertyPage* page = GetActivePage();
    switch (LOWORD(wParam)) {
    case ID_WIZNEXT:
    case ID_WIZBACK: {
        if (!page) return TRUE;
        const bool next = LOWORD(wParam) == ID_WIZNEXT;
        const LRESULT to = next ? page->OnWizardNext() : page->OnWizardBack();
        if (to == -1) return TRUE;
        // Any other answer names the template of the page to go to.
        int target = m_nActive + (next ? 1 : -1);
        // With 0 the neighbour is taken; past either end GetPage gives null and SetActivePage
        // changes nothing. For a template id the whole list is searched, so the last page with
        // that id wins.
        if (to != 0) {
            target = -1;
            for (std::size_t i = 0; i < m_pages.size(); ++i)
                if (m_pages[i]->GetTemplateId() == static_cast<UINT>(to)) target = static_cast<int>(i);
            if (target < 0) return TRUE;
        }
        SetActivePage(target);
        return TRUE;
    }
    case ID_WIZFINISH:
        // The sheet calls neither OnKillActive nor OnOK on this way out, so a page with values to
        // keep has to take them in OnWizardFinish.
        if (page && page->OnWizardFinish()) EndDialog(ID_WIZFINISH);
        return TRUE;
    default: return CDialog::OnCommand(wParam, lParam);
    }
}

LRESULT CPropertySheet::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == PSM_SETWIZBUTTONS) {
        CWnd* back = GetDlgItem(static_cast<int>(ID_WIZBACK));
        CWnd* next = GetDlgItem(static_cast<int>(ID_WIZNEXT));
        CWnd* finish = GetDlgItem(static_cast<int>(ID_WIZFINISH));
        if (back) back->EnableWindow((lParam & PSWIZB_BACK) != 0);
        // Back and Finish together (0x5) enable Back, hide and disable Next, and show Finish as
        // the default button. In a tabbed sheet the three lookups find no such buttons.
        const bool finishing = (lParam & PSWIZB_FINISH) != 0;
        if (next) {
            next->ShowWindow(finishing ? SW_HIDE : SW_SHOW);
            next->EnableWindow((lParam & PSWIZB_NEXT) != 0);
        }
        if (finish) finish->ShowWindow(finishing ? SW_SHOW : SW_HIDE);
        SetDefID(finishing ? ID_WIZFINISH : ID_WIZNEXT);
        return 0;
    }
    if (message == WM_NOTIFY && lParam) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom == AFX_IDC_TAB_CONTROL && header->code == TCN_SELCHANGE) {
            if (CTabCtrl* tab = GetTabControl()) SetActivePage(tab->GetCurSel());
            return 0;
        }
    }
    return CDialog::DefWindowProc(message, wParam, lParam);
}
