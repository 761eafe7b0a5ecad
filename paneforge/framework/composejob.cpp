#include "paneforge/framework/composejob.h"

#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/viewing/viewportmsgs.h"
#include "pixelvane/imagecontext.h"
#include "widgetry/messageboxes.h"
#include "widgetry/monitorsystem.h"

#include <algorithm>

namespace {

constexpr UINT kJobOpenText = 10004, kJobOpenCaption = 10006;
constexpr UINT kDiscardText = 10007, kDiscardCaption = 10008;
constexpr UINT kComposeExclamation = 0x30, kComposeYesNo = 0x04;
const wchar_t kModifiedMark[] = L" *";

// The open jobs, in the order they were created.
std::vector<CUIComposeJob*>& OpenJobs() {
    static std::vector<CUIComposeJob*> s_jobs;
    return s_jobs;
}

bool IsJobMultiMonitor() {
    try {
        return CCtlMonitorSystem::Instance()->IsMultiMonitor();
    } catch (...) {
        // Without a monitor there is nothing to stay on top of.
        return false;
    }
}

} // namespace

CUIComposeJob::CUIComposeJob() = default;

CUIComposeJob::~CUIComposeJob() {
    if (m_observing) CMsgDblClick::DetachObserver(this);
    auto& jobs = OpenJobs();
    jobs.erase(std::remove(jobs.begin(), jobs.end(), this), jobs.end());
}

bool CUIComposeJob::Create(unsigned int templateId, CUIDeskTopWnd* wnd) {
    m_desktop = wnd ? wnd->GetDeskTop() : nullptr;
    if (GetComposeJob(m_desktop)) {
        NUIWndUtils::MessageBoxW(kJobOpenText, kJobOpenCaption, kComposeExclamation, wnd);
        return false;
    }
    CWnd* parent = m_desktop ? static_cast<CWnd*>(m_desktop->GetDeskTopWnd(0)) : static_cast<CWnd*>(wnd);
    CPoint position;
    if (wnd && wnd->GetSafeHwnd()) {
        CRect client;
        wnd->GetClientRect(&client);
        wnd->ClientToScreen(&client);
        position = client.TopLeft();
    }
    if (!CUIDialogEx::Create(templateId, parent)) return false;
    if (m_desktop) {
        SetWindowPos(nullptr, position.x, position.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (IsJobMultiMonitor()) ModifyStyleEx(0, WS_EX_TOPMOST);
    }
    ShowWindow(SW_SHOW);
    OpenJobs().push_back(this);
    return true;
}

CUIComposeJob* CUIComposeJob::GetComposeJob(CUIDeskTop* desktop) {
    for (CUIComposeJob* job : OpenJobs())
        if (!desktop || !job->m_desktop || job->m_desktop == desktop) return job;
    return nullptr;
}

void CUIComposeJob::DoDataExchange(CDataExchange* dx) { CUIDialogEx::DoDataExchange(dx); }

BOOL CUIComposeJob::OnInitDialog() {
    const BOOL result = CUIDialogEx::OnInitDialog();
    if (!m_observing) {
        CMsgDblClick::AttachObserver(this);
        m_observing = true;
    }
    return result;
}

void CUIComposeJob::OnNotify(const CMsgDblClick& message) {
    // Every open job hears every double click: one of another desktop's
    // viewports belongs to that desktop's job, not to this one.
    if (m_desktop && message.GetDeskTop() != m_desktop) return;
    if (CVImageContext* context = message.GetImageContext()) AddImageContext(context);
}

void CUIComposeJob::SetModified(bool modified) {
    if (modified == m_modified) return;
    CString title;
    GetWindowText(title);
    if (modified)
        title += kModifiedMark;
    else if (title.GetLength() >= 2)
        title = title.Left(title.GetLength() - 2);
    SetWindowText(title);
    m_modified = modified;
}

void CUIComposeJob::InsertSeries(CDSeries* series, CVImageContext* templateContext) {
    if (!series || !templateContext) return;
    for (int i = 0; i < series->GetImageCount(); ++i) {
        ref_ptr<CVImageContext> context(
            new CVImageContext(series->GetImage(i), 0, templateContext->GetRenderContext()));
        AddImageContext(context.get());
    }
}

bool CUIComposeJob::RemoveImage(CDImage* image) {
    if (!image) return false;
    CDPatient* patient = image->GetPatient();
    const bool ours = std::any_of(m_patients.begin(), m_patients.end(),
                                  [&](const std::unique_ptr<CDPatient>& p) { return p.get() == patient; });
    if (!ours) return false;
    SetModified(true);
    CDSeries* series = image->GetSeries();
    return series && series->RemoveImage(image->GetInstanceUID()) != nullptr;
}

bool CUIComposeJob::FinishJob() {
    if (m_modified && NUIWndUtils::MessageBoxW(kDiscardText, kDiscardCaption, kComposeYesNo | kComposeExclamation,
                                               this) != IDYES)
        return false;
    // The object goes with its window.
    DestroyWindow();
    return true;
}

void CUIComposeJob::PostNcDestroy() {
    if (m_observing) {
        CMsgDblClick::DetachObserver(this);
        m_observing = false;
    }
    auto& jobs = OpenJobs();
    jobs.erase(std::remove(jobs.begin(), jobs.end(), this), jobs.end());
    delete this;
}
