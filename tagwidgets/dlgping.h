// NVevavAzo::CDlgPing: tests whether a DICOM node answers. It requests
// associations with the presentation contexts of the service areas asked
// for, releases them at once, and shows which contexts the node accepted
// and which it rejected, or why no association came about.
#pragma once

#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "platform/ui/controls.h"

namespace NDcm {
class CPresCtxt;
}

namespace NVevavAzo {

// Service areas whose presentation contexts are proposed (value 1 is not used).
enum EPingArea : int {
    PA_VERIFICATION = 0x0002,
    PA_STORAGE = 0x0004,
    PA_QUERY = 0x0008,
    PA_RETRIEVE = 0x0010,
    PA_MPPS = 0x0020,
    PA_WORKLIST = 0x0040,
    PA_PRINT = 0x0080,
    PA_STORAGE_COMMITMENT = 0x0100,
    PA_DETACHED_MANAGEMENT = 0x0200,
    PA_STUDY_MANAGEMENT = 0x0400,
};

class CDlgPing : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 10954;
    static constexpr int kResultEdit = 1004;
    static constexpr int kHelpButton = 57670;

    // Its place is kept under the sub-key "DicomTestDialog" of key.
    CDlgPing(CWnd* parent, const CGKey& key, CString host, int port, CString calledAETitle, CString callingAETitle);
    ~CDlgPing() override;

    void AddPingArea(EPingArea area);
    // Proposed for the storage classes; when not compressed, for every other context too.
    void AddPreferredTransferSyntax(CGUID transferSyntax);
    // Runs the test behind a cancellable wait dialog, then shows the result
    // until the user closes it. A cancelled test shows nothing.
    void Ping();
    // The own AE title of the library's DICOM settings; empty when they
    // cannot be opened (the next call tries again).
    static CString GetAETitleFromRegistry();

    BOOL OnInitDialog() override;

protected:
    // The result text; empty when the user cancelled the test.
    CString PingImpl();
    // One new context per table entry of every area asked for, in the table's order.
    void TranslatePingAreas(RG<NDcm::CPresCtxt>* contexts) const;
    void OnBnClickedClose();
    void DoDataExchange(CDataExchange* dx) override;

    CUIControl<CEdit> m_result;
    CUIControl<CButton> m_close;
    CUIControl<CButton> m_help;
    CWnd* m_parentWnd;
    CString m_resultText;
    CString m_host;
    int m_port;
    CString m_calledAETitle;
    CString m_callingAETitle;
    int m_areas = PA_VERIFICATION;
    RG<CGUID> m_uncompressedTS;
    RG<CGUID> m_allTS;

    DECLARE_MESSAGE_MAP()
};

} // namespace NVevavAzo
