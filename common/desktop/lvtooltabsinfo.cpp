/*
 * Shows formatted study information in one edit or in one page per study. OnInitDialog subscribes
 * to the active viewing context and to study selections, then fills the pane from the viewing
 * area's current list. A selection message goes through SetStudies, which picks the layout;
 * m_studies holds entries only in the paged layout, and that is what lets a change of viewport
 * switch pages. The displays belong to m_displays, while the page control is given plain pointers
 * to them, so pages are released before displays are destroyed.
 */
#include "common/desktop/lvtooltabsinfo.h"

#include "common/desktop/lvaccessors.h"
#include "common/desktop/lvtooltabs.h"
#include "modelcore/study.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingmgr.h"
#include "pixelvane/imagecontext.h"
#include "tagwidgets/taghandler.h"

namespace {
constexpr UINT kTooltabsInfoTemplate = 30535;
constexpr int kTooltabsInfoSingle = 1111, kTooltabsInfoPages = 601;
} // namespace

// ---- one display ----

BOOL CLVInfoDisplay::Create(CWnd* parent, const RG<CString>* formatLines) {
    // Kept as a pointer, so the list must outlive the display; in the pane m_formatLines is
    // declared before the displays and so is destroyed after them.
    m_formatLines = formatLines;
    CRect client;
    parent->GetClientRect(&client);
    return CEdit::Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_VSCROLL | ES_READONLY | ES_MULTILINE, client,
                         parent, kPageId);
}

void CLVInfoDisplay::SetStudy(CDStudy* study, bool force) {
    if (study == m_study && !force) return;
    m_study = study;
    Refresh();
}

void CLVInfoDisplay::Refresh() {
    if (!m_hWnd) return;
    CString text;
    // Without a study the text stays empty and the edit is cleared. Only the study's first IOD
    // feeds the formatting.
    if (m_study) {
        NVevavAzo::CTagHandler handler(true);
        if (CDDicomIOD* iod = m_study->GetFirstIOD()) handler.AddIOD(iod);
        if (m_formatLines) text = handler.Format(*m_formatLines, false);
    }
    SetWindowText(text);
}

// ---- the pane ----

CLVTooltabsInfo::CLVTooltabsInfo() = default;

CLVTooltabsInfo::~CLVTooltabsInfo() {
    // The flag is set in OnInitDialog, so a pane whose dialog never came up does not detach an
    // observer it never attached.
    if (m_contextAttached) TMsg<CVMsgActiveViewingContext>::DetachObserver(this);
    DetachSelectStudy();
    ReleasePages();
}

BOOL CLVTooltabsInfo::Create(CLVTooltabs* tooltabs) {
    CGKey sub;
    // Read before the dialog exists, because OnInitDialog already formats the studies with these
    // lines.
    if (sub.OpenIfExists(tooltabs->GetKeyUser(), L"Tooltabs")) sub.GetTagRGCString(&m_formatLines, L"InfoFormat");
    return CDialog::Create(kTooltabsInfoTemplate, tooltabs);
}

void CLVTooltabsInfo::DoDataExchange(CDataExchange* dx) {
    CUIChildWndEx::DoDataExchange(dx);
    DDX_Control(dx, kTooltabsInfoSingle, m_single);
    DDX_Control(dx, kTooltabsInfoPages, m_pages);
}

BOOL CLVTooltabsInfo::OnInitDialog() {
    CUIChildWndEx::OnInitDialog();
    m_single.SetFormatLines(&m_formatLines);
    m_single.InitSizing(0, 0, 100, 100);
    m_pages.InitSizing(0, 0, 100, 100);
    TMsg<CVMsgActiveViewingContext>::AttachObserver(this);
    m_contextAttached = true;
    AttachSelectStudy(NLVAccessors::GetViewingMgr());
    RG<CDStudy*> studies;
    if (CUIViewingArea* area = NLVAccessors::GetViewingArea()) area->GetStudyList(&studies);
    SetStudies(studies);
    return TRUE;
}

BOOL CLVTooltabsInfo::PreTranslateMessage(MSG* msg) {
    if (TryAccelerator(this, msg)) return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

void CLVTooltabsInfo::AttachSelectStudy(CUIViewingMgr* manager) {
    DetachSelectStudy();
    if (!manager) return;
    // The cast chooses one of the pane's three observer bases; DetachSelectStudy must pass the
    // same one.
    manager->AttachObserver(static_cast<TIObserver<CUIMsgSelectStudy>*>(this));
    m_selectSubject = manager;
}

void CLVTooltabsInfo::DetachSelectStudy() {
    if (m_selectSubject) m_selectSubject->DetachObserver(static_cast<TIObserver<CUIMsgSelectStudy>*>(this));
    m_selectSubject = nullptr;
}

void CLVTooltabsInfo::OnNotify(const CUIMsgSelectStudy& message) { SetStudies(message.m_studies); }

void CLVTooltabsInfo::OnNotify(const CVMsgActiveViewingContext& message) {
    if (m_studies.IsEmpty()) return;
    CVImageContext* context = message.GetActiveViewingContext();
    CDStudy* study = context && context->GetImage() ? context->GetStudy() : nullptr;
    if (study && study != m_current) SelectTab(context);
}

void CLVTooltabsInfo::OnNotify(const CUIMsgStudyChanged& message) {
    // Not attached to the message: the pane refreshes on the next selection.
    (void)message;
}

void CLVTooltabsInfo::SetStudies(const RG<CDStudy*>& studies) {
    // Two studies or more get pages. One study or none uses the single display, where none means a
    // null study and an empty text.
    if (studies.GetSize() >= 2) {
        SwitchToMultiReport();
        SetStudyList(studies);
        return;
    }
    SwitchToSingleReport();
    m_single.SetStudy(studies.IsEmpty() ? nullptr : studies[0], false);
}

void CLVTooltabsInfo::SwitchToMultiReport() {
    if (m_single.m_hWnd) m_single.ShowWindow(SW_HIDE);
    if (m_pages.m_hWnd) m_pages.ShowWindow(SW_SHOWNOACTIVATE);
}

void CLVTooltabsInfo::SwitchToSingleReport() {
    m_single.SetFormatLines(&m_formatLines);
    if (m_pages.m_hWnd) m_pages.ShowWindow(SW_HIDE);
    ReleasePages();
    // The empty list also makes OnNotify ignore viewport changes while the single display is in
    // use.
    m_studies.RemoveAll();
    if (m_single.m_hWnd) m_single.ShowWindow(SW_SHOWNOACTIVATE);
}

void CLVTooltabsInfo::ReleasePages() {
    // Running from the last page down keeps the indices still to be visited valid.
    if (m_pages.m_hWnd)
        for (int i = m_pages.GetItemCount() - 1; i >= 0; --i) m_pages.ReleaseAt(i);
    for (auto& display : m_displays)
        if (display->m_hWnd) display->DestroyWindow();
    m_displays.clear();
}

void CLVTooltabsInfo::SetStudyList(const RG<CDStudy*>& studies) {
    if (!m_studies.IsEmpty()) ReleasePages();
    m_studies.RemoveAll();
    for (int i = 0; i < studies.GetSize(); ++i) m_studies.Add(studies[i]);
    for (int i = 0; i < m_studies.GetSize(); ++i) {
        auto display = std::make_unique<CLVInfoDisplay>();
        if (!display->Create(this, &m_formatLines)) continue;
        display->SetStudy(m_studies[i], true);
        display->PerformRescale();
        m_pages.InsertAt(CString(), display.get(), -1, false, false);
        // Moving the unique_ptr, even when the vector grows, leaves the display at the address the
        // page control was given.
        m_displays.push_back(std::move(display));
    }
}

void CLVTooltabsInfo::SelectTab(CVImageContext* context) {
    CDStudy* study = context && context->GetImage() ? context->GetStudy() : nullptr;
    if (!study) return;
    m_current = study;
    for (int i = 0; i < m_studies.GetSize(); ++i)
        if (m_studies[i] == study && m_pages.m_hWnd) m_pages.ActivateAt(i, false);
}
