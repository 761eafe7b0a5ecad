// CUIDlgCalibration: the dialog in which the user types the true length of
// a calibration line, in millimetres or inches as the user measures; values
// outside 1 to 500 are refused.
#pragma once

#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

class CUIDlgCalibration : public CUIDialogEx {
public:
    // The accepted range, in the unit shown.
    static constexpr double kMinimum = 1.0, kMaximum = 500.0;

    // The measured length in millimetres (0 without a pixel spacing).
    CUIDlgCalibration(double lengthMm, CWnd* parent);

    // The entered length in millimetres.
    double GetLength() const;
    // The length in the unit shown, as the edit shows it.
    double GetShownLength() const { return m_length; }
    bool IsInches() const { return m_inches; }

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    double m_length;
    bool m_inches;
    CUIControl<CStatic> m_label;
    CUIControl<CEdit> m_edit;
    CUIControl<CButton> m_ok, m_cancel, m_help;
};
