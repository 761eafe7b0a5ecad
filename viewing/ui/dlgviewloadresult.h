// CDlgViewLoadResult: the viewer's load-result dialog. It keeps, beside the
// common dialog's rows, one flag per entry saying whether that item loaded,
// and shows itself also when everything loaded but one item carried a
// warning.
#pragma once

#include "basecraft/rg.h"
#include "common/imagesettings/lvdlgloadresult.h"

class CDlgViewLoadResult : public CLVDlgLoadResult {
public:
    // Message and caption ids of the dialog, and the message that replaces the
    // first once an item loaded with a warning.
    static constexpr unsigned kTextMessage = 15031, kTextCaption = 15032, kTextWarning = 15033;

    explicit CDlgViewLoadResult(CWnd* parent);

    // AddSuccess and AddFailure of the base come here too.
    bool Add(const NDcm::CSet& set, CString resultText, bool success) override;
    // An item that loaded, but with a warning the user should read: the
    // dialog shows even when nothing failed.
    bool AddResult(IRisBase* item, CString resultText);
    // IDOK without showing anything when every item loaded without warning.
    INT_PTR DoModalWhenErrors();
    using CLVDlgLoadResult::DoModalWhenErrors;
    // Whether each entry loaded, in the order they were added.
    RG<bool> GetResult() const { return m_results; }

private:
    bool m_showAnyway = false;
    RG<bool> m_results;
};
