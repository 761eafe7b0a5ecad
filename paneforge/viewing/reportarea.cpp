/*
 * Passes study changes from three message sources on to the virtual handlers of a derived area,
 * and creates the bars that host its reports. New-study and active-context messages are heard for
 * the area's whole life, study selections only from the manager set last. Bars are listed here but
 * not owned.
 */
#include "paneforge/viewing/reportarea.h"

#include "modelcore/image.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewportmsgs.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/viewmessages.h"
#include "widgetry/msgstr.h"

namespace {
constexpr UINT kMsgReportTitle = 10347;
}

CUIReportAreaWnd::CUIReportAreaWnd(SECToolBarManager* manager, CUIReportArea* area)
    : CUIControlBar(manager), m_pArea(area) {
    SetBarType(UIBarCloseOnGroup);
}

CUIReportAreaWnd::~CUIReportAreaWnd() = default;

int CUIReportAreaWnd::Create(const CRect& rect, CWnd* parent, unsigned long id) {
    auto* frame = dynamic_cast<SECFrameWnd*>(parent);
    const CString title = CUIMsgStr(kMsgReportTitle, 0).ToString();
    if (!frame || !SECControlBar::Create(frame, title, WS_CLIPSIBLINGS | 0x4, static_cast<UINT>(id))) return FALSE;
    // Set only once the window exists.
    m_bAutoDelete = TRUE; // goes with its frame
    if (!rect.IsRectEmpty()) MoveWindow(&rect, FALSE);
    return TRUE;
}

CUIReportArea::CUIReportArea() {
    CMsgNewStudy::AttachObserver(this);
    CVMsgActiveViewingContext::AttachObserver(this);
}

CUIReportArea::~CUIReportArea() {
    CMsgNewStudy::DetachObserver(this);
    CVMsgActiveViewingContext::DetachObserver(this);
    // Detaches from the manager through its stored pointer, so a manager that goes first must be
    // replaced by null beforehand.
    SetViewingMgr(nullptr);
}

void CUIReportArea::OnNotify(const CMsgNewStudy& message) {
    OnNewStudy(message.GetViewport(), message.GetStudy(), message.GetPreviousStudy());
}

void CUIReportArea::OnNotify(const CVMsgActiveViewingContext& message) {
    CVImageContext* context = message.GetActiveViewingContext();
    CDImage* image = context ? context->GetImage() : nullptr;
    // A context without an image or study is ignored, so the handler never gets null from here.
    if (CDStudy* study = image ? image->GetStudy() : nullptr) OnActiveStudy(study);
}

void CUIReportArea::SetViewingMgr(CUIViewingMgr* manager) {
    if (m_pViewingMgr) m_pViewingMgr->TSubject<CUIMsgSelectStudy>::DetachObserver(this);
    m_pViewingMgr = manager;
    if (m_pViewingMgr) m_pViewingMgr->TSubject<CUIMsgSelectStudy>::AttachObserver(this);
}

CUIReportAreaWnd* CUIReportArea::AddNewReportAreaWnd(SECToolBarManager* manager, CUIReportArea* area, CWnd* parent) {
    CUIReportAreaWnd* wnd = CreateReportAreaWnd(manager, area);
    if (!wnd) return nullptr;
    if (!wnd->CreateWnd(parent)) {
        wnd->DestroyWindow(); // deletes the bar
        return nullptr;
    }
    m_windows.Add(wnd);
    // The index is the bar's position in m_windows, 0 for the first, and is set before PostCreate
    // so that an override can use it.
    wnd->SetIndex(m_windows.GetSize() - 1);
    wnd->EnableDocking(CBRS_ALIGN_ANY);
    wnd->PostCreate();
    return wnd;
}
