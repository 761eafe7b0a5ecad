#include "widgetry/messagebox.h"

#include "widgetry/msgstr.h"
#include "widgetry/wndutils.h"

#include "basecraft/guserinfo.h"
#include "platform/ui/dc.h"
#include "platform/ui/winapp.h"

#include <algorithm>

namespace {

constexpr unsigned int kPlainTemplate = 19001;
constexpr unsigned int kShiftTemplate = 19003;
constexpr int kIcon = 1000;
constexpr int kText = 1001;
constexpr int kFirstPlace = 1002; // 1002 to 1006

struct CButtonText {
    UINT stringId;
    const wchar_t* builtIn;
};
// By code 1 to 7.
const CButtonText kButtonTexts[] = {{19007, L"OK"},      {19008, L"Cancel"}, {19004, L"&Abort"}, {19005, L"&Retry"},
                                    {19006, L"&Ignore"}, {19009, L"&Yes"},   {19010, L"&No"}};

struct CButtonPlace {
    unsigned int code;
    int place;
};
// The buttons of each set, left to right, with the placeholder they take.
std::vector<CButtonPlace> ButtonsOf(unsigned int set) {
    switch (set) {
    case 1: return {{IDOK, 1005}, {IDCANCEL, 1006}};
    case 2: return {{IDABORT, 1002}, {IDRETRY, 1003}, {IDIGNORE, 1004}};
    case 3: return {{IDYES, 1002}, {IDNO, 1003}, {IDCANCEL, 1004}};
    case 4: return {{IDYES, 1005}, {IDNO, 1006}};
    case 5: return {{IDRETRY, 1005}, {IDCANCEL, 1006}};
    default: return {{IDOK, 1003}};
    }
}

UINT IconOf(unsigned int icon) {
    switch (icon) {
    case 0x10: return IDI_HAND;
    case 0x20: return IDI_QUESTION;
    case 0x30: return IDI_EXCLAMATION;
    case 0x40: return IDI_ASTERISK;
    default: return 0;
    }
}

CString DefaultCaption(const CString& caption) {
    if (!caption.IsEmpty()) return caption;
    const CWinApp* app = AfxGetApp();
    return app ? app->GetAppName() : CString();
}

} // namespace

CUIMessageBox::CUIMessageBox(CWnd* parent, const CString& text, const CString& caption, unsigned int type, bool beep,
                             unsigned int templateId)
    : CUIDialogEx(templateId ? templateId : kPlainTemplate, parent), m_text(text), m_caption(DefaultCaption(caption)),
      m_nButtonSet(type & 0x7u), m_nIcon(type & 0x70u), m_nDefaultButton(type & 0x300u), m_bBeep(beep) {}

CUIMessageBox::~CUIMessageBox() = default;

void CUIMessageBox::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kIcon, m_icon);
    DDX_Control(dx, kText, m_message);
    for (int i = 0; i < 5; ++i) DDX_Control(dx, kFirstPlace + i, m_placeholders[i]);
}

BOOL CUIMessageBox::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    SetWindowText(m_caption.Str().c_str());

    const CRect iconRect = NUIWndUtils::GetCoords(&m_icon);
    CRect textRect = NUIWndUtils::GetCoords(&m_message);
    if (const UINT icon = IconOf(m_nIcon)) {
        m_icon.SetIcon(LoadIcon(nullptr, icon));
    } else {
        // Without a picture the text starts where the icon would be.
        textRect.left = iconRect.left;
        m_message.MoveWindow(&textRect, TRUE);
    }
    m_icon.ShowWindow(m_nIcon ? SW_SHOWNOACTIVATE : SW_HIDE);
    m_icon.InitSizing(0, 0, 0, 0);
    m_message.SetWindowText(m_text.Str().c_str());
    m_message.ShowWindow(m_text.IsEmpty() ? SW_HIDE : SW_SHOWNOACTIVATE);
    m_message.InitSizing(0, 0, 100, 100);
    for (CUIControl<CButton>& place : m_placeholders) place.InitSizing(50, 100, 50, 100);

    for (const CButtonPlace& b : ButtonsOf(m_nButtonSet))
        CreateButton(b.code, CUIWndMove::RemoveControl(&m_placeholders[b.place - kFirstPlace]));

    if (!m_buttons.empty()) {
        // Never narrower than the button row with the icon's margin on both sides (at scale 1).
        CRect first = NUIWndUtils::GetCoords(m_buttons.front().get());
        CRect last = NUIWndUtils::GetCoords(m_buttons.back().get());
        m_nTemplateWidth = static_cast<int>((2 * iconRect.left + last.right - first.left) / GetScaleFactor());

        std::size_t index = 0;
        if (m_nDefaultButton == 0x200 && m_buttons.size() >= 3)
            index = 2;
        else if (m_nDefaultButton == 0x100 && m_buttons.size() >= 2)
            index = 1;
        CButton* button = m_buttons[index].get();
        SendMessage(DM_SETDEFID, static_cast<WPARAM>(button->GetDlgCtrlID()));
        button->SetButtonStyle(BS_DEFPUSHBUTTON);
        button->SetFocus();
    }
    if (m_bBeep) MessageBeep(m_nIcon);
    return FALSE;
}

bool CUIMessageBox::CreateButton(unsigned int code, const CRect& rect) {
    if (code < 1 || code > 7) return false;
    const CButtonText& t = kButtonTexts[code - 1];
    CString text;
    if (!CGUserInfo::Instance()->GetLanguage().IsEmpty()) text = CUIMsgStr(t.stringId, 0).ToString();
    if (text.IsEmpty()) text = t.builtIn;
    auto button = std::make_unique<CUIControl<CButton>>();
    if (!button->Create(text.Str().c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | BS_PUSHBUTTON, rect,
                        this, code))
        return false;
    button->SetFont(GetFont(), FALSE);
    button->InitSizing(50, 100, 50, 100);
    m_buttons.push_back(std::move(button));
    return true;
}

void CUIMessageBox::DoButton(int code) {
    UpdateData(TRUE);
    ReleaseCapture();
    EndDialog(code);
}

CSize CUIMessageBox::GetSizeDifference() const {
    CRect control;
    m_message.GetClientRect(&control);
    // Measured on a scratch bitmap, so that the toolkit's text layout answers.
    CBitmap scratch;
    scratch.CreateBitmap(1, 1);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&scratch);
    dc.SelectObject(m_message.GetFont());
    CRect measured = control;
    dc.DrawText(m_text, &measured, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    return CSize(measured.Width() - control.Width(), measured.Height() - control.Height());
}

LRESULT CUIMessageBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CUIDialogEx::WindowProc(message, wParam, lParam);
    if (message == WM_INITDIALOG && m_hWnd) {
        // Fit the text, after the dialog base has rescaled the box.
        CRect r;
        GetWindowRect(&r);
        MINMAXINFO limits{};
        NUIWndUtils::GetMinMaxInfo(this, &limits);
        const CSize diff = GetSizeDifference();
        const int width = std::max<int>(r.Width() + diff.cx, limits.ptMinTrackSize.x);
        const int height = std::max<int>(r.Height() + diff.cy, limits.ptMinTrackSize.y);
        NUIWndUtils::SizeWindow(this, CSize(width, height));
        // At its final size, over its owner (the screen without one).
        CenterWindow();
    }
    return result;
}

BEGIN_MESSAGE_MAP(CUIMessageBox, CUIDialogEx)
ON_COMMAND(IDOK, OnButOk)
ON_COMMAND(IDCANCEL, OnButCancel)
ON_COMMAND(IDABORT, OnButAbort)
ON_COMMAND(IDRETRY, OnButRetry)
ON_COMMAND(IDIGNORE, OnButIgnore)
ON_COMMAND(IDYES, OnButYes)
ON_COMMAND(IDNO, OnButNo)
END_MESSAGE_MAP()

// The Shift variant.

CUIMessageBoxShift::CUIMessageBoxShift(CWnd* parent, const CString& text, const CString& caption, unsigned int type,
                                       bool beep, const CGKey* key, const CString& name)
    : CUIMessageBox(parent, text, caption, type, beep, kShiftTemplate) {
    if (key && !name.IsEmpty()) InitDialog(*key, name, false);
}

void CUIMessageBoxShift::DoDataExchange(CDataExchange* dx) {
    CUIMessageBox::DoDataExchange(dx);
    DDX_Control(dx, static_cast<int>(IDC_UI_SKIP_DIALOG), m_skip);
}

BOOL CUIMessageBoxShift::OnInitDialog() {
    const BOOL result = CUIMessageBox::OnInitDialog();
    m_skip.InitSizing(0, 100, 0, 100);
    return result;
}

void CUIMessageBoxShift::ReadFromRegistry() {
    CUIMessageBox::ReadFromRegistry();
    if (!IsKeyOpen()) return;
    DWORD bits = 0;
    if (m_key.GetTagDWORD(&bits, L"IndexDefaultButton")) SetIndexDefaultButton(static_cast<int>(bits));
}

void CUIMessageBoxShift::WriteToRegistry() {
    CUIMessageBox::WriteToRegistry();
    if (IsKeyOpen()) m_key.SetTagDWORD(L"IndexDefaultButton", static_cast<DWORD>(GetIndexDefaultButton()));
}

void CUIMessageBoxShift::DoButton(int code) {
    SetDefaultButton(static_cast<unsigned int>(code));
    const bool shownBefore = m_bShowDialog;
    CUIMessageBox::DoButton(code);
    // A Cancel never stops the question.
    if (shownBefore && code == IDCANCEL) m_bShowDialog = true;
}

CSize CUIMessageBoxShift::GetSizeDifference() const {
    CSize diff = CUIMessageBox::GetSizeDifference();
    if (diff.cx < 0 && m_skip.m_hWnd) {
        // Keep the check box whole.
        const CRect box = NUIWndUtils::GetCoords(const_cast<CUIControl<CButton>*>(&m_skip));
        CRect window;
        GetWindowRect(&window);
        diff.cx = std::max<LONG>(diff.cx, box.left + box.right - window.Width());
    }
    return diff;
}

void CUIMessageBox::SetDefaultButton(unsigned int code) {
    switch (m_nButtonSet) {
    case 1:
        if (code == IDOK) m_nDefaultButton = 0;
        break;
    case 2: m_nDefaultButton = code == IDABORT ? 0 : code == IDRETRY ? 0x100 : 0x200; break;
    case 3:
        if (code == IDYES) m_nDefaultButton = 0;
        if (code == IDNO) m_nDefaultButton = 0x100;
        break;
    case 4: m_nDefaultButton = code == IDYES ? 0 : 0x100; break;
    case 5:
        if (code == IDRETRY) m_nDefaultButton = 0;
        break;
    default: break;
    }
}
