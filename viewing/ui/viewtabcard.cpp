/*
 * Fits a scrollable strip of layout buttons into the card's dialog and turns a press on one of
 * them into a view of the current selection. Dialog initialisation makes the scroll window, then
 * the buttons inside it, and only then starts observing; each notification runs
 * CreateLayoutButtons again. The scroll window owns the buttons, while m_layoutButtons is a
 * borrowed pointer used to find the pressed button's layout.
 */
#include "viewing/ui/viewtabcard.h"

#include "layoutrules/layout.h"
#include "viewing/core/viewcommandhandler.h"
#include "viewing/core/viewmoduleinfo.h"

BEGIN_MESSAGE_MAP(CViewTabCard, CLVTabCard)
ON_COMMAND_RANGE(CLVLayoutButtonsWnd::kFirstDefaultId, CLVLayoutButtonsWnd::kLastId, OnLayoutButton)
END_MESSAGE_MAP()

CViewTabCard::CViewTabCard() = default;

CViewTabCard::~CViewTabCard() {
    // The flag is set only at the end of OnInitDialog, so a card whose dialog was never
    // initialised does not detach.
    if (m_observing) CMsgHPDefaultChanged::DetachObserver(this);
    // The scroll window deletes the layout buttons it owns.
    m_scroll.reset();
    m_layoutButtons = nullptr;
}

bool CViewTabCard::Create(CLVTabCtrl* tabCtrl) { return CreateImpl(tabCtrl, kTemplate, kBitmap); }

void CViewTabCard::DoDataExchange(CDataExchange* dx) {
    CLVTabCard::DoDataExchange(dx);
    DDX_Control(dx, kFrame, m_frame);
    DDX_Control(dx, kView, m_view);
    DDX_Control(dx, kPlaceholder, m_placeholder);
}

BOOL CViewTabCard::OnInitDialog() {
    CLVTabCard::OnInitDialog();
    // The placeholder only reserves the rectangle that the scroll window then takes over.
    const CRect place = CUIWndMove::RemoveControl(&m_placeholder);
    m_scroll = std::make_unique<CUIScrollWndEx>();
    if (m_scroll->Create(WS_CHILD | WS_VISIBLE, place, this)) m_scroll->InitSizing(0, 0, 100, 100);
    CreateLayoutButtons();
    m_frame.InitSizing(0, 0, 100, 100);
    m_view.InitSizing(0, 0, 100, 0);
    CMsgHPDefaultChanged::AttachObserver(this);
    m_observing = true;
    return TRUE;
}

bool CViewTabCard::CreateLayoutButtons() {
    if (!m_scroll || !m_scroll->GetSafeHwnd()) return false;
    // Held by the unique_ptr until Create succeeds, so a failure frees the new window and leaves
    // m_layoutButtons untouched.
    auto buttons = std::make_unique<CLVLayoutButtonsWnd>(CViewModuleInfo::Instance()->GetHPMgr(), false, true);
    if (!buttons->Create(m_scroll.get(), this)) return false;
    m_layoutButtons = buttons.release();
    // The scroll window owns it now and destroys the previous one.
    m_scroll->SetChild(m_layoutButtons, true);
    if (m_frame.GetSafeHwnd()) m_frame.SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return true;
}

void CViewTabCard::OnNotify(const CMsgHPDefaultChanged&) { CreateLayoutButtons(); }

void CViewTabCard::OnLayoutButton(UINT id) {
    if (!m_layoutButtons) return;
    const ref_ptr<CVLayout> layout = m_layoutButtons->GetLayout(static_cast<int>(id));
    if (layout) CViewCommandHandler::Instance()->ViewSelection(layout.get(), false);
}
