// CDlgMonitorCalibration: one monitor's calibration, a full-screen frame of
// known pixel size whose measured width (or height) gives the monitor's
// pixel spacing; NViewCalibration runs it over every monitor.
#pragma once

#include "platform/ui/ctlcolor.h"
#include "platform/ui/gdi.h"
#include "widgetry/dialogex.h"

class CCtlMonitor;

class CDlgMonitorCalibration : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 15042;
    static constexpr int kWidth = 1007, kHeight = 1008, kInstruction = 1012, kTopLeft = 456, kTopRight = 457,
                         kBottomLeft = 1013, kBottomRight = 458, kWidthCaption = 459, kHeightCaption = 460;
    static constexpr unsigned int kTextMillimetres = 15040, kTextInches = 15041, kTextInstruction = 15042,
                                  kTextNotPositive = 15043, kCaptionNotPositive = 15044;
    static constexpr double kMmPerInch = 25.4;

    CDlgMonitorCalibration(CWnd* parent, CCtlMonitor* monitor);

    // Millimetres per pixel, across and down; read after IDOK.
    double GetSpacingX() const { return m_spacingX; }
    double GetSpacingY() const { return m_spacingY; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnWidthDone();
    void OnHeightDone();
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);

private:
    static double Round2(double value);
    void Layout();
    void ShowLengths();

    CCtlMonitor* m_monitor;
    double m_width = 0;
    double m_height = 0;
    double m_spacingX = 0;
    double m_spacingY = 0;
    int m_refWidth = 0;
    int m_refHeight = 0;
    int m_measure = 0;
    // The face behind the texts that lie on the frame's lines.
    CBrush m_face{GetSysColor(COLOR_BTNFACE)};

    DECLARE_MESSAGE_MAP()
};

namespace NViewCalibration {

// Every monitor of every group, column by column; stores all spacings with
// one calibration time, or nothing when any dialog is cancelled.
bool CalibrateMonitors(CWnd* parent);

} // namespace NViewCalibration
