// CPrintReportDlg: lets the user pick which of the shown reports to print
// and on which printer.
#pragma once

#include "basecraft/rg.h"
#include "platform/printing.h"
#include "platform/ui/controls.h"
#include "widgetry/checklistboxex.h"
#include "widgetry/dialogex.h"

#include <vector>

class CDStudy;
class CReportMonitorWnd;

class CPrintReportDlg : public CUIDialogEx {
public:
    // The reports of the windows are offered; those of the given studies start checked.
    CPrintReportDlg(CWnd* parent, std::vector<CReportMonitorWnd*> windows, const RG<CDStudy*>& selected);
    ~CPrintReportDlg() override;

    // The chosen printer, else the default one; null when there is none.
    HDC GetPrinterDC();
    CString GetPrinterName();
    // After OK: the study of every checked item, in list order.
    const RG<CDStudy*>& GetSelected() const { return m_selected; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnPrinterSetup();

private:
    void ReleasePrinter();

    CUIControl<CButton> m_btnHelp;
    CUIControl<CButton> m_btnOK;
    CUIControl<CButton> m_btnCancel;
    CUIControl<CButton> m_btnPrinter;
    CUIControl<CStatic> m_placeholder;
    CUICheckListBoxEx m_list;
    std::vector<CReportMonitorWnd*> m_windows;
    RG<CDStudy*> m_selected;
    HDC m_printerDC = nullptr;
    CString m_printerName;

    DECLARE_MESSAGE_MAP()
};
