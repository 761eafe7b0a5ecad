/*
 * Draws the profile graph inside the rectangle of the hidden text control, which serves only as
 * layout. Nothing is cached: UpdateInfo forces a paint, and OnPaint computes the statistics anew,
 * maps samples to pixels and draws frame, ticks, labels, steps and the mean line. Distances around
 * the graph are scaled by the monitor group's factor.
 */
#include "common/imagesettings/lvinfomeasprofile.h"

#include "pixelvane/annot.h"
#include "pixelvane/statistics.h"
#include "platform/ui/dc.h"
#include "widgetry/digo.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/msgstr.h"
#include "widgetry/wndutils.h"

#include <algorithm>

namespace {

// A distance given at scale 1.0, in pixels of the rescale factor (percent).
int InfoProfileScaled(unsigned long factor, int pixels) {
    // Rounds down: factor 150 and 7 pixels give 10. Pixels must not be negative, as the product is
    // unsigned.
    return static_cast<int>(factor * static_cast<unsigned long>(pixels) / 100);
}

} // namespace

CLVInfoMeasProfile::CLVInfoMeasProfile(CWnd* viewport, CVAnnot* annot) : CLVDlgInfoMeasurement(viewport, annot) {
    CreateInfoWindow(false, CUIMsgStr(kTitle, 0), 2, 2);
}

void CLVInfoMeasProfile::UpdateInfo() {
    if (!m_hWnd) return;
    Invalidate(TRUE);
    UpdateWindow();
}

void CLVInfoMeasProfile::OnPaint() {
    // Must exist before any return: its BeginPaint validates the window, and without that WM_PAINT
    // would come again and again.
    CPaintDC dc(this);
    if (!m_text.GetSafeHwnd()) return;
    CCtlMonitorGroup* group = NUIWndUtils::GetMonitorGroup(this);
    const unsigned long factor = group ? group->GetRescaleFactor() : RESCALE_CONTROLS_DEFAULT;
    auto d = [factor](int pixels) { return InfoProfileScaled(factor, pixels); };

    CRect area;
    m_text.GetWindowRect(&area);
    ScreenToClient(&area);
    dc.DrawEdge(&area, EDGE_SUNKEN, BF_RECT);
    // Leaves out the 2-pixel sunken edge just drawn.
    area.DeflateRect(2, 2);
    const int width = area.Width();
    const int height = area.Height();

    CVStatistics statistics;
    if (!m_annot || !m_annot->ComputeStatistics(&statistics)) {
        dc.FillSolidRect(&area, GetSysColor(COLOR_BTNFACE));
        return;
    }
    const int samples = statistics.m_profile.GetSize();
    const bool counted = statistics.m_count > 0;
    const double minimum = counted ? statistics.m_min : 0.0;
    const double maximum = counted ? statistics.m_max : 0.0;
    const double mean = counted ? statistics.m_sum / statistics.m_count : 0.0;
    // One less than the sample count, but at least 1, so a single sample causes no division by
    // zero.
    const double xdiv = samples - 1 > 1 ? samples - 1 : 1;
    // Whole numbers, as in the labels; a flat profile gives span 0 and divides by 1.
    const int span = static_cast<int>(maximum) - static_cast<int>(minimum);
    const double ydiv = span > 1 ? span : 1;
    // A sample off the image holds a value far below the others: the line
    // stays inside the area instead of running down through the labels.
    auto yOf = [&](double value) {
        // Larger values lie higher. With minimum 100, maximum 300 and height 200, the value 150
        // lies 50 pixels above the bottom.
        const double y = area.bottom - height * (value - minimum) / ydiv;
        return static_cast<int>(std::clamp(y, static_cast<double>(area.top), static_cast<double>(area.bottom)));
    };
    auto xOf = [&](double position) { return static_cast<int>(area.left + width * position / xdiv); };

    dc.FillSolidRect(&area, NCtlDigo::COLOR_DARKGRAY);
    // Same order as the label values below: maximum, mean, minimum.
    const int levels[] = {area.top, yOf(mean), area.bottom};
    for (int y : levels) {
        CRect tick(area.left - d(7), y, area.left - 2, y + 2);
        dc.DrawEdge(&tick, EDGE_ETCHED, BF_TOP);
    }
    for (int x : {area.left, area.right}) {
        CRect tick(x, area.bottom + 2, x + 2, area.bottom + d(7));
        dc.DrawEdge(&tick, EDGE_ETCHED, BF_LEFT);
    }

    CPen white(PS_SOLID, 1, NCtlDigo::COLOR_WHITE);
    CPen* oldPen = dc.SelectObject(&white);
    CFont* oldFont = group ? dc.SelectObject(group->GetFont(&dc)) : nullptr;
    // Guards profile[0]; without samples only the area and its ticks appear.
    if (samples > 0) {
        dc.SetTextColor(RGB(0, 0, 0));
        dc.SetBkMode(TRANSPARENT);
        const double values[] = {maximum, mean, minimum};
        for (int i = 0; i < 3; ++i) {
            CString text;
            text.Format(L"%d", static_cast<int>(values[i]));
            CRect box(area.left - d(75), levels[i] - d(10), area.left - d(10), levels[i] + d(10));
            dc.DrawText(text, &box, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        }
        const wchar_t* const ends[] = {L"1", L"2"};
        const int endX[] = {area.left, area.right};
        for (int i = 0; i < 2; ++i) {
            CRect box(endX[i] - d(10), area.bottom + d(5), endX[i] + d(10), area.bottom + d(20));
            dc.DrawText(ends[i], &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }

        // Each sample is a step centred on its place along the line.
        const RG<double>& profile = statistics.m_profile;
        dc.MoveTo(area.left, yOf(profile[0]));
        dc.LineTo(xOf(0.5), yOf(profile[0]));
        // For 4 samples over 300 pixels the centres lie at 0, 100, 200 and 300 and the level
        // changes at 50, 150 and 250, so the first and last steps are half as wide.
        for (int i = 1; i < samples; ++i) {
            const int y = yOf(profile[i]);
            dc.LineTo(xOf(i - 0.5), y);
            dc.LineTo(i == samples - 1 ? area.right : xOf(i + 0.5), y);
        }

        // GDI draws dashes only with a pen at most one pixel wide.
        CPen dashed(PS_DASH, 0, NCtlDigo::COLOR_WHITE);
        dc.SelectObject(&dashed);
        dc.MoveTo(area.left, yOf(mean));
        dc.LineTo(area.right, yOf(mean));
        // The dashed pen must leave the context before its block ends and destroys it.
        dc.SelectObject(&white);
    }
    if (oldFont) dc.SelectObject(oldFont);
    dc.SelectObject(oldPen);
}

BEGIN_MESSAGE_MAP(CLVInfoMeasProfile, CLVDlgInfoMeasurement)
ON_WM_PAINT()
END_MESSAGE_MAP()
