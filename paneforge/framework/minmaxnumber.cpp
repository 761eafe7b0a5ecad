#include "paneforge/framework/minmaxnumber.h"

#include <algorithm>
#include <cwchar>

namespace {

constexpr UINT kTemplate = 10002;
constexpr int kMinEditId = 120;
constexpr int kMinSpinId = 124;
constexpr int kMaxEditId = 126;
constexpr int kMaxSpinId = 128;

} // namespace

BOOL CMinMaxNumber::Create(DWORD, const RECT& rect, CWnd* parent, UINT id, int editWidth) {
    if (!CDialog::Create(kTemplate, parent)) return FALSE;
    SetDlgCtrlID(static_cast<int>(id));
    auto* host = dynamic_cast<CDialog*>(parent);
    CRect whole = rect;
    CRect edit(0, 0, editWidth, rect.bottom - rect.top);
    if (host) {
        host->MapDialogRect(&whole);
        host->MapDialogRect(&edit);
    }
    MoveWindow(&whole);
    m_minEdit.MoveWindow(&edit);
    m_minSpin.SetBuddy(&m_minEdit);
    m_maxEdit.MoveWindow(whole.Width() - edit.Width(), 0, edit.Width(), edit.Height());
    m_maxSpin.SetBuddy(&m_maxEdit);
    SetRange(0, 32767);
    ShowWindow(SW_SHOWNOACTIVATE);
    return TRUE;
}

void CMinMaxNumber::DoDataExchange(CDataExchange* dx) {
    CSetGetDialog::DoDataExchange(dx);
    DDX_Control(dx, kMinEditId, m_minEdit);
    DDX_Control(dx, kMinSpinId, m_minSpin);
    DDX_Control(dx, kMaxEditId, m_maxEdit);
    DDX_Control(dx, kMaxSpinId, m_maxSpin);
}

void CMinMaxNumber::SetRange(int low, int high) {
    m_minSpin.SetRange32(low, high);
    m_maxSpin.SetRange32(low, high);
}

void CMinMaxNumber::SetPos(int minimum, int maximum) {
    m_minSpin.SetPos32(minimum);
    m_maxSpin.SetPos32(maximum);
}

void CMinMaxNumber::GetWindowTextW(CString& text) const {
    const int maximum = m_maxSpin.GetPos32();
    text.Format(L"%d %d", std::min(m_minSpin.GetPos32(), maximum), maximum);
}

void CMinMaxNumber::SetWindowTextW(const wchar_t* text) {
    if (!text) return;
    int minimum = 0, maximum = 0;
    wchar_t rest = 0;
    const int read = std::swscanf(text, L"%d %d %lc", &minimum, &maximum, &rest);
    if (read >= 2) {
        SetPos(minimum, maximum);
    } else if (read <= 0 && *text) {
        SetPos(0, 0);
        m_minEdit.SetWindowText(L"");
        m_maxEdit.SetWindowText(L"");
    }
}

void CMinMaxNumber::OnMinSpin(NMUPDOWN* step) {
    const int maximum = m_maxSpin.GetPos32();
    if (step->iPos + step->iDelta > maximum) step->iDelta = maximum - step->iPos;
}

void CMinMaxNumber::OnMaxSpin(NMUPDOWN* step) {
    const int minimum = m_minSpin.GetPos32();
    if (step->iPos + step->iDelta < minimum) step->iDelta = minimum - step->iPos;
}

LRESULT CMinMaxNumber::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header && header->code == UDN_DELTAPOS && (header->idFrom == kMinSpinId || header->idFrom == kMaxSpinId)) {
            auto* step = reinterpret_cast<NMUPDOWN*>(lParam);
            if (header->idFrom == kMinSpinId)
                OnMinSpin(step);
            else
                OnMaxSpin(step);
            return 0;
        }
    }
    return CSetGetDialog::WindowProc(message, wParam, lParam);
}

BEGIN_MESSAGE_MAP(CMinMaxNumber, CSetGetDialog)
ON_EN_CHANGE(kMinEditId, OnEditChange)
ON_EN_CHANGE(kMaxEditId, OnEditChange)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()
