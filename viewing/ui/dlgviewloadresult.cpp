#include "viewing/ui/dlgviewloadresult.h"

#include "platform/ui/resources.h"

namespace {

CString DialogText(UINT id) {
    CString text;
    NUi::LoadStringW(id, &text);
    return text;
}

} // namespace

CDlgViewLoadResult::CDlgViewLoadResult(CWnd* parent)
    : CLVDlgLoadResult(parent, DialogText(kTextMessage), DialogText(kTextCaption), true) {}

bool CDlgViewLoadResult::Add(const NDcm::CSet& set, CString resultText, bool success) {
    if (!CLVDlgLoadResult::Add(set, std::move(resultText), success)) return false;
    m_results.Add(success);
    return true;
}

bool CDlgViewLoadResult::AddResult(IRisBase* item, CString resultText) {
    if (!AddSuccess(item, std::move(resultText))) return false;
    SetMessage(DialogText(kTextWarning));
    m_showAnyway = true;
    return true;
}

INT_PTR CDlgViewLoadResult::DoModalWhenErrors() { return CLVDlgLoadResult::DoModalWhenErrors(m_showAnyway); }
