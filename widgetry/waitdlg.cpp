#include "widgetry/waitdlg.h"

#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"
#include "widgetry/wndutils.h"

#include "basecraft/eventlog.h"
#include "platform/ui/dlgtemplate.h"
#include "platform/ui/input.h"
#include "platform/ui/resources.h"

#include <mutex>

namespace {

// The modal form's template: the panel's own, turned into a pop-up once per process.
std::shared_ptr<const CDialogTemplate> PopupTemplate() {
    static std::once_flag s_once;
    static std::shared_ptr<const CDialogTemplate> s_template;
    std::call_once(s_once, [] {
        const auto found = NUi::FindDialogTemplate(IDD_UI_WAIT);
        if (!found) return;
        auto copy = std::make_shared<CDialogTemplate>(*found);
        copy->style = (copy->style & ~WS_CHILD) | WS_POPUP;
        s_template = copy;
        if (NGEventLog::IsBeingLogged(NGEventLog::Information))
            NGEventLog::Log(NGEventLog::Information, 12847,
                            NGEventLog::CMessage(L"Module:%1, HRSRC:%2, HGLOBAL:%3")
                                << CString(L"resource chain") << static_cast<unsigned int>(IDD_UI_WAIT)
                                << static_cast<const void*>(copy.get()));
    });
    return s_template;
}

struct CPart {
    CWnd* wnd;
    unsigned long bit;
};

} // namespace

CUIWaitDlgEx::CUIWaitDlgEx(unsigned long style) { CtorCommon(style); }

CUIWaitDlgEx::CUIWaitDlgEx(CWnd* parent, unsigned long style, const CGCmdState* state) {
    CtorCommon(style);
    if (state) m_pPendingState = state->Clone();
    m_nIDHelp = IDD_UI_WAIT;
    if (const auto popup = PopupTemplate()) InitModalIndirect(*popup, parent);
    m_pParentWnd = parent;
}

CUIWaitDlgEx::~CUIWaitDlgEx() {
    if (m_hWnd) DestroyWindow();
}

void CUIWaitDlgEx::CtorCommon(unsigned long style) {
    m_nStyle = style;
    m_bCanceled = false;
}

bool CUIWaitDlgEx::Create(CWnd* parent, const CGCmdState* state) {
    m_pPendingState = state ? state->Clone() : nullptr;
    return CDialog::Create(IDD_UI_WAIT, parent) != FALSE;
}

void CUIWaitDlgEx::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, static_cast<int>(IDC_UI_WAIT_REMAINING), m_remaining);
    DDX_Control(dx, static_cast<int>(IDC_UI_WAIT_TEXT), m_text);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, static_cast<int>(IDC_UI_WAIT_PROGRESS), m_progress);
    DDX_Control(dx, static_cast<int>(IDC_UI_WAIT_ANIMATION), m_animation);
}

void CUIWaitDlgEx::SetAnchors() {
    m_animation.InitSizing(0, 0, 100, 0);
    m_text.InitSizing(0, 0, 100, 100);
    m_progress.InitSizing(0, 100, 100, 100);
    m_cancel.InitSizing(100, 100, 100, 100);
    m_remaining.InitSizing(0, 100, 100, 100);
}

BOOL CUIWaitDlgEx::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    CString cancel;
    if (m_cancel.m_hWnd && NUi::LoadStringW(19008, &cancel)) m_cancel.SetWindowText(cancel);
    SetAnchors();
    if (CWnd* parent = GetParent()) {
        CRect client, outer;
        parent->GetClientRect(&client);
        GetWindowRect(&outer);
        if (client.Height() < outer.Height()) m_nStyle &= ~WAITDLG_ANIMATION;
    }
    SetStyle(m_nStyle);
    if (m_pPendingState) {
        const std::unique_ptr<CGCmdState> state = std::move(m_pPendingState);
        SetFromState(state.get(), true);
    }
    PerformRescale();
    CenterWindow();
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CUIWaitDlgEx::SetFromState(const CGCmdState* state, bool withAnimation) {
    if (!m_hWnd) {
        m_pPendingState = state ? state->Clone() : nullptr;
        return;
    }
    if (!state) return;
    SetCaption(state->GetName());
    SetText(state->GetItem());
    SetEstimateRemain(state->GetEstimate());
    SetRange(state->GetTotal() * 100);
    SetPos(static_cast<int>(state->GetCompleted() * 100));
    if (withAnimation) SetAnimation(state->GetAnimation());
}

void CUIWaitDlgEx::SetStyle(unsigned long style) {
    m_nStyle = style;
    if (!m_hWnd) return;
    const CPart parts[] = {{&m_animation, WAITDLG_ANIMATION},
                           {&m_text, WAITDLG_TEXT},
                           {&m_progress, WAITDLG_PROGRESS},
                           {&m_cancel, WAITDLG_CANCEL},
                           {&m_remaining, WAITDLG_REMAINING}};
    struct CNoted {
        CRect rect;
        bool show = false;
        bool changes = false;
    } noted[5];
    int offset = 0;
    bool anyChange = false;
    for (int i = 0; i < 5; ++i) {
        if (!parts[i].wnd->m_hWnd) continue;
        CNoted& n = noted[i];
        n.rect = NUIWndUtils::GetCoords(parts[i].wnd);
        n.show = (style & parts[i].bit) != 0;
        n.changes = n.show != (parts[i].wnd->IsWindowVisible() != FALSE);
        n.rect.OffsetRect(0, offset);
        // The Cancel button stands beside the progress bar and takes no height of its own.
        if (n.changes && parts[i].bit != WAITDLG_CANCEL) offset += n.show ? n.rect.Height() : -n.rect.Height();
        anyChange = anyChange || n.changes;
    }
    if (!anyChange) return;
    CRect outer;
    GetWindowRect(&outer);
    NUIWndUtils::SizeWindow(this, CSize(outer.Width(), outer.Height() + offset));
    for (int i = 0; i < 5; ++i) {
        if (!parts[i].wnd->m_hWnd) continue;
        parts[i].wnd->ShowWindow(noted[i].show ? SW_SHOWNOACTIVATE : SW_HIDE);
        parts[i].wnd->MoveWindow(&noted[i].rect, TRUE);
    }
    SetAnchors();
}

void CUIWaitDlgEx::SetAnimation(unsigned long id) {
    if (id != 0 && m_animation.m_hWnd && m_animation.Open(static_cast<UINT>(id))) return;
    SetStyle(m_nStyle & ~WAITDLG_ANIMATION);
}

void CUIWaitDlgEx::SetCaption(const CString& text) {
    if (m_hWnd) SetWindowText(text);
}

void CUIWaitDlgEx::SetText(const CString& text) {
    if (m_text.m_hWnd) m_text.SetWindowText(text);
}

CString CUIWaitDlgEx::RemainingText(COstrelTick remaining) {
    if (remaining == INFINITE_TICK) return CString();
    const unsigned int seconds = (static_cast<unsigned int>(remaining.GetValue()) + 999u) / 1000u;
    if (seconds == 0) return CString();
    if (seconds == 1) return CUIMsgStr(19013, 0);
    if (seconds == 61) return CUIMsgStr(19014, 0);
    if (seconds < 60) return CUIMsgStr(19015, 1) << seconds;
    if (seconds < 120) return CUIMsgStr(19016, 1) << seconds - 60;
    return CUIMsgStr(19017, 2) << seconds / 60 << (seconds % 60) / 10 * 10;
}

void CUIWaitDlgEx::SetEstimateRemain(COstrelTick remaining) {
    if (m_remaining.m_hWnd) m_remaining.SetWindowText(RemainingText(remaining));
}

void CUIWaitDlgEx::SetRange(int maximum) {
    if (m_progress.m_hWnd) m_progress.SetRange32(0, maximum);
}

void CUIWaitDlgEx::SetPos(int position) {
    if (m_progress.m_hWnd) m_progress.SetPos(position);
}

void CUIWaitDlgEx::OnCancel() {
    if (m_bCanceled) return;
    m_bCanceled = true;
    if (m_cancel.m_hWnd) m_cancel.EnableWindow(FALSE);
}

BOOL CUIWaitDlgEx::OnSetCursor(CWnd*, UINT, UINT) {
    ::SetCursor(LoadCursor(nullptr, m_bCanceled ? IDC_WAIT : IDC_ARROW));
    return TRUE;
}

BEGIN_MESSAGE_MAP(CUIWaitDlgEx, CUIDialogEx)
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CLocalDlgWait::CLocalDlgWait(CWnd* parent, const CGCmdState* state) : CUIWaitDlgEx(parent, WAITDLG_ALL, state) {}

void CLocalDlgWait::OnCancel() {
    CUIWaitDlgEx::OnCancel();
    EndDialog(IDCANCEL);
}

void CLocalDlgWait::OnNotify(const CGMsgCmdUpdate& update) {
    const CGCmdState* state = update.GetState();
    SetFromState(state, false);
    switch (state->GetState()) {
    case CMD_FINISHED:
        if (state->GetSuccess()) {
            EndDialog(IDOK);
        } else {
            NUIWndUtils::MessageBoxI18N(state->GetError(), CString(), 0, nullptr, false);
            EndDialog(IDNO);
        }
        break;
    case CMD_CANCELED: EndDialog(IDCANCEL); break;
    default: break;
    }
}
