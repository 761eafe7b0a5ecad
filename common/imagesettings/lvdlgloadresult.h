// CLVDlgLoadResult: collects how each study of a load or import ended,
// writes an audit-trail entry per result, and at the end lists the results
// (text, patient, study date, description) when something failed or the
// caller asks for it; with mixed results it can ask to proceed or abort.
#pragma once

#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "platform/cstring.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

#include <utility>

class IRisBase;
class CWnd;

namespace NDcm {
class CSet;
}

class CLVDlgLoadResult : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 30539;
    static constexpr int kMessageText = 155;
    static constexpr int kResultList = 30533;
    // What a column gains beyond the text that widens it.
    static constexpr int kColumnMargin = 12;

    // caption: the window title and the text of every audit-trail entry.
    CLVDlgLoadResult(CWnd* parent, CString message, CString caption, bool proceedAbortAllowed);
    ~CLVDlgLoadResult() override;

    // Writes the audit-trail entry, counts the result and appends its row.
    virtual bool Add(const NDcm::CSet& set, CString resultText, bool success);
    // The same for a worklist item's data set; a null item adds nothing.
    virtual bool AddSuccess(IRisBase* item, CString resultText);
    virtual bool AddFailure(IRisBase* item, CString resultText);
    // IDOK without showing anything when every result succeeded and force
    // is false; otherwise the button that ended the dialog.
    virtual INT_PTR DoModalWhenErrors(bool force);
    // Forced, or proceed-abort allowed with both successes and failures.
    virtual bool IsModeProceedAbort() const;

    // True also when nothing was added.
    bool IsCompleteSuccess() const;
    bool HasAnySuccess() const;
    int GetSuccessCount() const { return m_nSuccess; }
    int GetFailureCount() const { return m_nFailure; }

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void SetMessage(CString message) { m_sMessage = std::move(message); }
    void SetCaption(CString caption) { m_sCaption = std::move(caption); }

    CUIControl<CButton> m_ok;
    CUIControl<CButton> m_cancel;
    CUIControl<CStatic> m_text;
    CUIControl<CListCtrl> m_list;
    CUIControl<CButton> m_skip;

private:
    struct CRow {
        CString result;
        RG<CString> columns;
    };
    bool AddItem(const NDcm::CSet& set, CString resultText);
    // Widens the column to the text's width and the margin; never narrows it.
    void WidenColumn(int column, const CString& text);

    CString m_sShown;
    CString m_sMessage;
    CString m_sCaption;
    bool m_bProceedAbortAllowed;
    bool m_bForced = false;
    int m_nSuccess = 0;
    int m_nFailure = 0;
    RGQ<CRow> m_rows;
};
