// The load-result dialog: one audit-trail entry per result as it comes in,
// and the list of all results when the caller's work is done.
#include "common/imagesettings/lvdlgloadresult.h"

#include "common/services/commonutils.h"
#include "orderlink/risbase.h"
#include "platform/ui/dc.h"
#include "tagstream/set.h"
#include "tagstream/tag.h"
#include "tagwidgets/displayconv.h"
#include "widgetry/msgstr.h"

#include <array>

namespace {

constexpr unsigned kLoadResultProceedText = 30685;
constexpr unsigned kLoadResultAbortText = 30686;
constexpr unsigned kLoadResultCloseText = 30687;
constexpr unsigned kLoadResultResultHeader = 30688;

struct SLoadResultColumn {
    unsigned int tag;
    unsigned int header;
};

// The data columns after the result text, in the order shown; the same for
// every dialog of the process.
constexpr std::array<SLoadResultColumn, 3> kLoadResultColumns = {{
    {0x00100010, 30798}, // Patient's Name
    {0x00080020, 30799}, // Study Date
    {0x00081030, 30800}, // Study Description
}};

CString LoadResultDisplayText(const NDcm::CSet& set, unsigned int tag) {
    const NDcm::CTag key(tag);
    const NDcm::CValue* value = set.FindValue(key);
    return NVevavAzo::GetDisplayString(key, value ? value->GetUnformattedString() : CString());
}

} // namespace

CLVDlgLoadResult::CLVDlgLoadResult(CWnd* parent, CString message, CString caption, bool proceedAbortAllowed)
    : CUIDialogEx(kTemplate, parent, false), m_sMessage(std::move(message)), m_sCaption(std::move(caption)),
      m_bProceedAbortAllowed(proceedAbortAllowed) {}

CLVDlgLoadResult::~CLVDlgLoadResult() = default;

bool CLVDlgLoadResult::Add(const NDcm::CSet& set, CString resultText, bool success) {
    NLVCommonUtils::LogAuditTrail(m_sCaption, set, success);
    if (success)
        ++m_nSuccess;
    else
        ++m_nFailure;
    return AddItem(set, std::move(resultText));
}

bool CLVDlgLoadResult::AddSuccess(IRisBase* item, CString resultText) {
    if (!item) return false;
    return Add(item->GetDcmSet(), std::move(resultText), true);
}

bool CLVDlgLoadResult::AddFailure(IRisBase* item, CString resultText) {
    if (!item) return false;
    return Add(item->GetDcmSet(), std::move(resultText), false);
}

bool CLVDlgLoadResult::AddItem(const NDcm::CSet& set, CString resultText) {
    auto row = std::make_unique<CRow>();
    row->result = std::move(resultText);
    for (const SLoadResultColumn& column : kLoadResultColumns) row->columns.Add(LoadResultDisplayText(set, column.tag));
    m_rows.Add(std::move(row));
    return true;
}

bool CLVDlgLoadResult::IsCompleteSuccess() const { return m_rows.GetSize() == m_nSuccess; }

bool CLVDlgLoadResult::HasAnySuccess() const { return m_nSuccess > 0; }

bool CLVDlgLoadResult::IsModeProceedAbort() const {
    if (m_bForced) return true;
    return m_bProceedAbortAllowed && m_nSuccess > 0 && m_nFailure > 0;
}

INT_PTR CLVDlgLoadResult::DoModalWhenErrors(bool force) {
    m_bForced = force;
    if (IsCompleteSuccess() && !force) return IDOK;
    return DoModal();
}

void CLVDlgLoadResult::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kMessageText, m_text);
    DDX_Control(dx, kResultList, m_list);
    DDX_Control(dx, IDC_UI_SKIP_DIALOG, m_skip);
    DDX_Text(dx, kMessageText, m_sShown);
}

BOOL CLVDlgLoadResult::OnInitDialog() {
    CUIChildWndEx::OnInitDialog();
    m_ok.InitSizing(100, 100, 100, 100);
    m_cancel.InitSizing(100, 100, 100, 100);
    m_text.InitSizing(0, 0, 100, 0);
    m_list.InitSizing(0, 0, 100, 100);
    if (m_skip.GetSafeHwnd()) m_skip.InitSizing(0, 100, 0, 100);

    if (IsModeProceedAbort()) {
        m_ok.SetWindowText(CString(CUIMsgStr(kLoadResultProceedText, 0)));
        m_cancel.SetWindowText(CString(CUIMsgStr(kLoadResultAbortText, 0)));
    } else {
        // Closing is the only way out.
        m_ok.ShowWindow(SW_HIDE);
        m_cancel.SetWindowText(CString(CUIMsgStr(kLoadResultCloseText, 0)));
        SetDefID(IDCANCEL);
        m_ok.SetButtonStyle(BS_PUSHBUTTON);
        m_cancel.SetButtonStyle(BS_DEFPUSHBUTTON);
        m_cancel.SetFocus();
    }

    m_sShown = m_sMessage;
    SetWindowText(m_sCaption);

    // The list takes its monitor group's font now, so that the columns are
    // measured in the font they show.
    PerformRescale();
    m_list.InsertColumn(0, CString(CUIMsgStr(kLoadResultResultHeader, 0)), LVCFMT_LEFT);
    for (std::size_t i = 0; i < kLoadResultColumns.size(); ++i) {
        const int column = static_cast<int>(i) + 1;
        const CString header = CUIMsgStr(kLoadResultColumns[i].header, 0);
        m_list.InsertColumn(column, header, LVCFMT_LEFT);
        WidenColumn(column, header);
    }
    // The list's window hears of the rows once, when they are all in: a
    // result of many thousand rows would otherwise be shown anew for each.
    m_list.SendMessage(WM_SETREDRAW, FALSE, 0);
    for (const auto& row : m_rows.Items()) {
        const int item = m_list.InsertItem(m_list.GetItemCount(), row->result);
        if (item < 0) continue;
        WidenColumn(0, row->result);
        for (int c = 0; c < row->columns.GetSize(); ++c) {
            m_list.SetItemText(item, c + 1, row->columns[c]);
            WidenColumn(c + 1, row->columns[c]);
        }
    }
    m_list.SendMessage(WM_SETREDRAW, TRUE, 0);
    UpdateData(FALSE);
    // In the close-only mode the Cancel button holds the focus already.
    return IsModeProceedAbort() ? TRUE : FALSE;
}

void CLVDlgLoadResult::WidenColumn(int column, const CString& text) {
    int width = 0;
    {
        CClientDC dc(&m_list);
        width = static_cast<int>(dc.GetTextExtent(text).cx) + kColumnMargin;
    }
    if (m_list.GetColumnWidth(column) < width) m_list.SetColumnWidth(column, width);
}
