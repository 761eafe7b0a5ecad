/*
 * Turns a length measured on the screen into a monitor's pixel spacing. The dialog covers the
 * monitor with four quadrants, OnInitDialog proposes lengths from the known spacing, and leaving
 * either field recomputes the other from the monitor's proportions. OnOK divides the lengths by
 * the frame's pixels. CalibrateMonitors shows one dialog after another and writes to the monitors
 * only when the last one was accepted.
 */
#include "viewing/ui/dlgcalibration.h"

#include "basecraft/guserinfo.h"
#include "platform/ui/controls.h"
#include "platform/ui/dc.h"
#include "widgetry/messageboxes.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/msgstr.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr unsigned int kMcExclamation = 0x30; // MB_ICONEXCLAMATION

} // namespace

CDlgMonitorCalibration::CDlgMonitorCalibration(CWnd* parent, CCtlMonitor* monitor)
    : CUIDialogEx(kTemplate, parent), m_monitor(monitor) {
    // Without a monitor or a known spacing both values stay 0, so the fields start at 0.00 and OK
    // is refused until a length is entered.
    double x = 0, y = 0;
    if (m_monitor && m_monitor->GetPixelSpacing(&x, &y)) {
        m_spacingX = x;
        m_spacingY = y;
    }
    // 1 stands for inches, 0 for millimetres. The same value picks the unit's text, the divisor
    // for showing lengths and the factor for reading them, so these agree.
    m_measure = CGUserInfo::Instance()->GetMeasurementSystem(true) == IMEASURE_US ? 1 : 0;
}

// Rounds to two decimals, halves upwards: 10.236 becomes 1023.6, then 1024.1, is cut to 1024 and
// gives 10.24.
double CDlgMonitorCalibration::Round2(double value) { return std::floor(value * 100 + 0.5) / 100; }

void CDlgMonitorCalibration::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Text(dx, kWidth, m_width);
    DDX_Text(dx, kHeight, m_height);
}

BOOL CDlgMonitorCalibration::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    const CString unit = CString(CUIMsgStr(m_measure == 0 ? kTextMillimetres : kTextInches, 0));
    CString instruction = CString(CUIMsgStr(kTextInstruction, 0));
    instruction.Replace(L"%1", unit);
    SetDlgItemText(kInstruction, instruction);
    // The order matters: the window takes the monitor's rectangle, Layout divides the client area
    // it then has, and only after that does a quadrant have the size to measure.
    if (m_monitor) MoveWindow(&m_monitor->GetRect());
    Layout();
    CRect quadrant;
    GetDlgItem(kTopLeft)->GetWindowRect(&quadrant);
    m_refWidth = quadrant.Width();
    m_refHeight = quadrant.Height();
    // The frame is the four quadrants: twice the reference each way.
    const double divisor = m_measure == 0 ? 1.0 : kMmPerInch;
    // A quadrant 960 pixels wide at 0.25 mm gives 960 * 0.25 * 2 = 480 mm, or 18.9 after dividing
    // by 25.4 for inches.
    m_width = Round2(m_refWidth * m_spacingX * 2 / divisor);
    m_height = Round2(m_refHeight * m_spacingY * 2 / divisor);
    ShowLengths();
    // Reads the fields back, so ShowLengths must have filled them. The height proposed from the
    // vertical spacing is replaced here by the one that follows from the width.
    OnWidthDone();
    if (CWnd* width = GetDlgItem(kWidth)) width->SetFocus();
    // FALSE keeps the focus on the width, where it was just set.
    return FALSE;
}

// Each quadrant takes a quarter of the window, their borders the frame and
// its middle lines. The width sits on the middle line across (left half),
// the height on the middle line down (top half), and the instruction with
// the buttons below it stays centred in the bottom half, clear of both.
void CDlgMonitorCalibration::Layout() {
    CRect client;
    GetClientRect(&client);
    // The halves are whole pixels; an odd one goes to the right or bottom quadrants, so a width of
    // 1921 splits into 960 and 961.
    const int w = client.Width(), h = client.Height(), cx = w / 2, cy = h / 2;
    const std::pair<int, CRect> quadrants[] = {{kTopLeft, CRect(0, 0, cx, cy)},
                                               {kTopRight, CRect(cx, 0, w, cy)},
                                               {kBottomLeft, CRect(0, cy, cx, h)},
                                               {kBottomRight, CRect(cx, cy, w, h)}};
    for (const auto& [id, rect] : quadrants)
        if (CWnd* item = GetDlgItem(id)) item->MoveWindow(&rect);
    // Puts a control's middle at (x, y) and keeps its size: the far edge is the near edge plus the
    // full width, so 75 pixels stay 75 although half is cut to 37. Raising it keeps it above the
    // quadrants it overlaps.
    const auto centre = [this](int id, int x, int y) {
        CWnd* item = GetDlgItem(id);
        if (!item) return;
        CRect r;
        item->GetWindowRect(&r);
        const CRect placed(x - r.Width() / 2, y - r.Height() / 2, x - r.Width() / 2 + r.Width(),
                           y - r.Height() / 2 + r.Height());
        item->MoveWindow(&placed);
        item->BringWindowToTop();
    };
    centre(kWidthCaption, cx / 2, cy - 20);
    centre(kWidth, cx / 2, cy);
    centre(kHeightCaption, cx, cy / 2 - 20);
    centre(kHeight, cx, cy / 2);
    // cy + cy / 2 is the middle of the bottom half; the instruction goes 30 pixels above it and
    // the buttons 10 below, 50 to either side of the centre line.
    centre(kInstruction, cx, cy + cy / 2 - 30);
    centre(IDOK, cx - 50, cy + cy / 2 + 10);
    centre(IDCANCEL, cx + 50, cy + cy / 2 + 10);
}

// The texts hide the lines they lie on, as the edits and buttons do.
HBRUSH CDlgMonitorCalibration::OnCtlColor(CDC* dc, CWnd* control, UINT) {
    const int id = control ? control->GetDlgCtrlID() : 0;
    if (id != kInstruction && id != kWidthCaption && id != kHeightCaption) return nullptr;
    // The colour fills behind the letters and the brush fills the rest of the control, so both use
    // the same face colour.
    if (dc) dc->SetBkColor(GetSysColor(COLOR_BTNFACE));
    return &m_face;
}

// Sets the texts itself instead of through the data exchange, so two decimals are shown even for
// whole numbers: 480 appears as 480.00.
void CDlgMonitorCalibration::ShowLengths() {
    CString text;
    text.Format(L"%.2f", m_width);
    SetDlgItemText(kWidth, text);
    text.Format(L"%.2f", m_height);
    SetDlgItemText(kHeight, text);
}

// The monitor's pixels are taken as square: one length gives the other.
void CDlgMonitorCalibration::OnWidthDone() {
    if (!m_monitor || !UpdateData(TRUE)) return;
    const CRect& r = m_monitor->GetRect();
    // On a monitor of 1920 by 1080 pixels a width of 480 gives a height of 1080 * 480 / 1920 =
    // 270.
    if (r.Width() > 0) m_height = Round2(r.Height() * m_width / r.Width());
    ShowLengths();
}

void CDlgMonitorCalibration::OnHeightDone() {
    if (!m_monitor || !UpdateData(TRUE)) return;
    const CRect& r = m_monitor->GetRect();
    if (r.Height() > 0) m_width = Round2(r.Width() * m_height / r.Height());
    ShowLengths();
}

void CDlgMonitorCalibration::OnOK() {
    if (!UpdateData(TRUE)) return;
    const CWnd* focus = CWnd::GetFocus();
    const int focused = focus ? focus->GetDlgCtrlID() : 0;
    // Enter presses OK without taking the focus from the edit, so no EN_KILLFOCUS has come and the
    // other length is still the old one. It is brought up to date here before the spacings are
    // computed.
    if (focused == kWidth) OnWidthDone();
    if (focused == kHeight) OnHeightDone();
    const double factor = m_measure == 1 ? kMmPerInch : 1.0;
    // The inverse of OnInitDialog: 480 mm over a 960 pixel quadrant is 480 / 960 / 2 = 0.25 mm per
    // pixel. An empty quadrant gives 0, which the check below refuses.
    m_spacingX = m_refWidth > 0 ? m_width * factor / m_refWidth / 2 : 0;
    m_spacingY = m_refHeight > 0 ? factor * m_height / m_refHeight / 2 : 0;
    if (m_spacingX > 0 && m_spacingY > 0) {
        EndDialog(IDOK);
        return;
    }
    NUIWndUtils::MessageBoxW(kTextNotPositive, kCaptionNotPositive, kMcExclamation, this);
}

BEGIN_MESSAGE_MAP(CDlgMonitorCalibration, CUIDialogEx)
ON_CONTROL(EN_KILLFOCUS, CDlgMonitorCalibration::kWidth, OnWidthDone)
ON_CONTROL(EN_KILLFOCUS, CDlgMonitorCalibration::kHeight, OnHeightDone)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace NViewCalibration {

bool CalibrateMonitors(CWnd* parent) {
    struct SDone {
        CCtlMonitor* monitor;
        double x, y;
    };
    // Results wait here until every dialog was accepted, so a cancel at a later monitor leaves the
    // earlier ones untouched.
    std::vector<SDone> done;
    CCtlMonitorSystem* system = nullptr;
    try {
        system = CCtlMonitorSystem::Instance();
    } catch (const CCtlMonitorException&) {
        return false;
    }
    for (int g = 0; g < system->GetMonitorGroupCount(); ++g) {
        const CCtlMonitorGroup& group = system->GetMonitorGroup(g);
        for (int column = 0; column < group.GetColCount(); ++column)
            for (int row = 0; row < group.GetRowCount(); ++row) {
                CCtlMonitor* monitor = group.GetMonitor(row, column);
                if (!monitor) continue;
                CDlgMonitorCalibration dialog(parent, monitor);
                if (dialog.DoModal() != IDOK) return false;
                // Written as "not greater than 0" so that a NaN is refused too.
                if (!(dialog.GetSpacingX() > 0) || !(dialog.GetSpacingY() > 0)) return false;
                done.push_back({monitor, dialog.GetSpacingX(), dialog.GetSpacingY()});
            }
    }
    // One time for all: the monitors were calibrated together.
    const COleDateTime now = CCtlMonitorSystem::Now();
    bool all = true;
    // A failed spacing skips that monitor's calibration time. As all stands last in the condition,
    // an earlier failure doesn't keep later monitors from being stored. With no monitors the
    // result is true.
    for (const SDone& d : done) all = d.monitor->SetPixelSpacing(d.x, d.y) && d.monitor->SetCalibrationTime(now) && all;
    return all;
}

} // namespace NViewCalibration
