// CDicomReportDlg: the report window of one study for every profile but
// the browser one: an information pane beside the report pane (or the
// report pane alone), the HIS/RIS panes fed by the report fetcher, or the
// panes of local structured reports.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "platform/ui/controls.h"
#include "reports/reportfetcher.h"
#include "reports/windows/studyreportdlg.h"
#include "tagstream/set.h"
#include "widgetry/scrollwndex.h"

#include <memory>

class CDPatient;
class CDicomInfoPane;
class CDicomReportPane;
class CUISplitterEx;

class CDicomReportDlg : public CStudyReportDlg, public TIObserver<CMsgReportFetchedEvent> {
public:
    // moduleOrigin: 3 in the worklist, 2 in the viewer; the fetcher may be null.
    CDicomReportDlg(CReportSettingProfile* profile, bool worklistContext, ref_ptr<CReportFetcher> fetcher,
                    int moduleOrigin);
    ~CDicomReportDlg() override;

    bool Create(CWnd* parent) override;
    // Without a study the panes get an empty study of a patient of the dialog's own.
    bool SetStudy(CDStudy* study, const NDcm::CSet& set, CSDB_Local_Client* client) override;
    void UseFetcher(const ref_ptr<CReportFetcher>& fetcher) override { m_fetcher = fetcher; }
    bool SelectReport(const CDDicomIOD* report) override;
    NDcm::CSet* GetSet() override { return &m_set; }
    const CDStudy* GetStudy() const override;
    CDStudy* GetStudy() override;
    CSDB_Local_Client* GetLocalClient() override;
    bool LoadReport() override;
    bool SaveReport() override;
    bool SaveToDatabase() override;
    // Read-only (3) where HIS/RIS reports cannot be stored.
    int GetEditStatus() override;
    bool IsReadyToLeave() override;
    bool Print(CDC* printer, const CString& printerName) override;
    bool WasPrintCancelled() const override;
    UINT GetTemplateID() const override;

    // The fetched results of the dialog's request, from its own fetcher only.
    void OnNotify(const CMsgReportFetchedEvent& message) override;

    CDicomReportPane* GetReportPane() const { return m_reportPane.get(); }
    CDicomInfoPane* GetInfoPane() const { return m_infoPane.get(); }
    CUISplitterEx* GetSplitter() const { return m_splitter.get(); }
    int GetFetchIndex() const { return m_fetchIndex; }
    CReportFetcher* GetFetcher() const { return m_fetcher.get(); }

protected:
    BOOL OnInitDialog() override;
    void OnPaint();

private:
    void CreateSplitter(const CRect& rect);
    bool TakeFetchedResults();
    // HIS/RIS reports that no single RIS implementation stores.
    bool CannotStore() const;

    CUIControl<CStatic> m_frame;
    std::unique_ptr<CUISplitterEx> m_splitter;
    std::unique_ptr<CDicomInfoPane> m_infoPane;
    std::unique_ptr<CDicomReportPane> m_reportPane;
    CUIScrollWndEx m_scroller;
    bool m_local;
    ref_ptr<CReportFetcher> m_fetcher;
    int m_fetchIndex = -2;
    NDcm::CSet m_set;
    std::unique_ptr<CDPatient> m_patient;
    bool m_observing = false;

    DECLARE_MESSAGE_MAP()
};
