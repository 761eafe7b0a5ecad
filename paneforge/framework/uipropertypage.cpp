#include "paneforge/framework/uipropertypage.h"

#include "paneforge/framework/configpath.h"
#include "paneforge/framework/uipropertysheet.h"
#include "platform/ui/controls.h"
#include "widgetry/monitorsystem.h"

#include <cwchar>

namespace {

constexpr BYTE kFamilyMask = 0xF0;
constexpr BYTE kFamilyRoman = 0x10;
constexpr BYTE kFamilySwiss = 0x20;

} // namespace

CUIPropertyPage::CUIPropertyPage(bool helpAdmin) : m_helpAdmin(helpAdmin) {}

CUIPropertyPage::~CUIPropertyPage() {
    // The controls go before the items that may have subclassed them.
    if (m_hWnd) DestroyWindow();
}

void CUIPropertyPage::Construct(unsigned int templateId, CUIConfigItem::LEVEL userLevel) {
    CPropertyPage::Construct(templateId, 0);
    SetUserLevel(userLevel);
}

void CUIPropertyPage::Construct(unsigned int templateId, int userLevel) {
    Construct(templateId, static_cast<CUIConfigItem::LEVEL>(userLevel));
}

HKEY CUIPropertyPage::GetRemoteKey() const { return m_pSheet ? m_pSheet->GetRemoteKey() : HKEY_LOCAL_MACHINE; }

CString CUIPropertyPage::GetRoot() const { return m_pSheet ? m_pSheet->GetRoot() : CString(); }

void CUIPropertyPage::SetRoot(const CString& root) {
    if (m_pSheet) m_pSheet->SetRoot(root);
}

void CUIPropertyPage::RegisterBrowser(CUIConfigItemWithButton* item, unsigned int buttonId) {
    m_browsers[buttonId] = item;
}

void CUIPropertyPage::EnableControl(unsigned int id, int enable) {
    if (CWnd* control = m_hWnd ? GetDlgItem(static_cast<int>(id)) : nullptr) control->EnableWindow(enable ? TRUE : FALSE);
}

void CUIPropertyPage::ShowControl(unsigned int id, int show) {
    CWnd* control = m_hWnd ? GetDlgItem(static_cast<int>(id)) : nullptr;
    if (!control) return;
    control->EnableWindow(show ? TRUE : FALSE);
    control->ModifyStyle(show ? 0 : WS_VISIBLE, show ? WS_VISIBLE : 0);
}

void CUIPropertyPage::MakePageFont(CFont* font, const LOGFONTW& from) {
    LOGFONTW lf = from;
    const wchar_t* face = L"Arial";
    LOGFONTW group{};
    CCtlMonitorSystem* system = CCtlMonitorSystem::Instance();
    CFont* groupFont = system && system->GetMonitorGroupCount() > 0 ? system->GetMonitorGroup(0).GetFont(nullptr) : nullptr;
    if (groupFont && groupFont->GetLogFont(&group)) {
        const BYTE family = group.lfPitchAndFamily & kFamilyMask;
        if (family == kFamilyRoman || family == kFamilySwiss) face = group.lfFaceName;
    }
    std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    lf.lfFaceName[LF_FACESIZE - 1] = L'\0';
    font->DeleteObject();
    font->CreateFontIndirect(&lf);
}

void CUIPropertyPage::OnInitPropertyPage() {
    LOGFONTW lf{};
    if (CFont* current = GetFont(); current && current->GetLogFont(&lf)) {
        MakePageFont(&m_pageFont, lf);
        SendMessageToDescendants(WM_SETFONT, reinterpret_cast<WPARAM>(m_pageFont.GetSafeHandle()), FALSE);
    }
    FromRegistry();
    InitDisplay();
}

void CUIPropertyPage::DoDataExchange(CDataExchange* dx) {
    if (m_bFirstExchange) OnInitPropertyPage();
    CUIConfigItemArray::DoDataExchange(dx);
    m_bFirstExchange = false;
}

LRESULT CUIPropertyPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CPropertyPage::WindowProc(message, wParam, lParam);
    if (message == WM_SETFONT && m_hWnd) m_pDialogFont = GetFont();
    return result;
}

BOOL CUIPropertyPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const HWND self = m_hWnd;
    CPropertyPage::OnCommand(wParam, lParam);
    if (!self || !IsWindow(self)) return FALSE;
    const UINT id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (code == 0) {
        if (auto found = m_browsers.find(id); found != m_browsers.end() && found->second) {
            found->second->Browse(TRUE);
            return TRUE;
        }
        SetModified(TRUE);
        return FALSE;
    }
    if ((code == EN_CHANGE && !m_bFirstExchange) || code == CBN_SELCHANGE) SetModified(TRUE);
    return FALSE;
}

void CUIPropertyPage::OnOK() {
    CPropertyPage::OnOK();
    ToRegistry();
}
