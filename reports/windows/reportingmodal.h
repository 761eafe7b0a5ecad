// CReportingModal: the modal dialog in which the reporter shows the reports
// of a worklist item, with close, previous and next item, print and view
// images (the reports wait in a report store while the viewer shows the
// study). Changed reports are saved or knowingly dropped before it ends.
#pragma once

#include "basecraft/messages.h"
#include "platform/ui/controls.h"
#include "reports/editors/framereference.h"
#include "reports/reporter.h"
#include "widgetry/dialogex.h"

class CReportMonitorWnd;

class CReportingModal : public CUIDialogEx, public TIObserver<CMsgNotifyClick> {
public:
    // navigation: bit 0 a previous item exists, bit 1 a next one. withStore:
    // the reports may wait in the reporter's store.
    CReportingModal(CWnd* parent, CReporter* reporter, const CString& caption, bool severalReports,
                    CReportMonitorWnd* window, int navigation, bool withStore);
    ~CReportingModal() override;

    // Ends 1 (closed), 1032 (next), 1033 (previous) or 1077 (view images).
    using CUIDialogEx::DoModal;
    // Whether the dialog may end: every report may be left and every changed
    // one was saved or knowingly dropped.
    bool MayLeave();
    const SImageReference& GetImageReference() const { return m_image; }

    void OnNotify(const CMsgNotifyClick& message) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnCancel() override;
    void OnOK() override {}
    void OnClose();
    void OnNext();
    void OnPrevious();
    void OnPrint();
    void OnViewImages();

private:
    // Every report of the window into a new store of the reporter.
    void ParkReports();
    // The report's study loaded again with its data set and client, before the next question.
    void ReloadReport(int index);

    CUIControl<CStatic> m_placeholder;
    CUIControl<CButton> m_next;
    CUIControl<CButton> m_previous;
    CUIControl<CButton> m_close;
    CUIControl<CButton> m_print;
    CUIControl<CButton> m_viewImages;
    CString m_caption;
    CReporter* m_reporter;
    bool m_severalReports;
    CReportMonitorWnd* m_window;
    int m_navigation;
    bool m_withStore;
    SImageReference m_image;
    bool m_observing = false;

    DECLARE_MESSAGE_MAP()
};
