#include "paneforge/framework/dlgcalibration.h"

#include "basecraft/guserinfo.h"
#include "platform/ui/resources.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

#include <cmath>

namespace {

constexpr UINT kCalibrationTemplate = 10533;
constexpr int kCalLabel = 1085, kCalLengthEdit = 1086, kCalHelpButton = 0xE146;
constexpr UINT kRangeText = 10092, kRangeCaption = 10093, kLabelMillimetres = 10094, kLabelInches = 10095;
constexpr UINT kCalExclamation = 0x30;
constexpr double kCalMmPerInch = 25.4;

} // namespace

CUIDlgCalibration::CUIDlgCalibration(double lengthMm, CWnd* parent)
    : CUIDialogEx(kCalibrationTemplate, parent),
      m_inches(CGUserInfo::Instance()->GetMeasurementSystem(true) == IMEASURE_US) {
    const double shown = m_inches ? lengthMm / kCalMmPerInch : lengthMm;
    // Cut, not rounded: the user never sees more than was measured.
    m_length = std::floor(shown * 100.0) / 100.0;
}

double CUIDlgCalibration::GetLength() const { return m_inches ? m_length * kCalMmPerInch : m_length; }

void CUIDlgCalibration::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kCalLabel, m_label);
    DDX_Control(dx, kCalLengthEdit, m_edit);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kCalHelpButton, m_help);
    DDX_Text(dx, kCalLengthEdit, m_length);
}

BOOL CUIDlgCalibration::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    m_label.InitSizing(0, 0, 0, 0);
    m_edit.InitSizing(0, 0, 100, 0);
    m_ok.InitSizing(0, 100, 0, 100);
    m_cancel.InitSizing(50, 100, 50, 100);
    m_help.InitSizing(100, 100, 100, 100);
    m_label.SetWindowText(CUIMsgStr(m_inches ? kLabelInches : kLabelMillimetres, 0).ToString());
    return TRUE;
}

void CUIDlgCalibration::OnOK() {
    // A malformed number has been reported by the exchange itself.
    if (!UpdateData(TRUE)) return;
    if (m_length >= kMinimum && m_length <= kMaximum) {
        EndDialog(IDOK);
        return;
    }
    CString text;
    NUi::LoadStringW(kRangeText, &text);
    text += FormatString(L" [%.f, %.f]", kMinimum, kMaximum);
    NUIWndUtils::MessageBoxW(text, kRangeCaption, kCalExclamation, this);
    m_edit.SetFocus();
    m_edit.SetSel(0, -1);
}
