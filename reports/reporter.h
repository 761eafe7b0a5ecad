// CReporter: the reporting window service the factory hands out. It shows
// study reports embedded in the viewer's report area (one report window per
// place) or modally for a worklist item, prints them, reloads a study after
// its report was saved, and starts the report fetcher.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "common/services/moduleprotocol.h"
#include "platform/cstring.h"
#include "reports/editors/framereference.h"
#include "reports/windows/reportstore.h"

#include <memory>
#include <vector>

class CDImage;
class CDPatient;
class CReportFetcher;
class CStudyReportDlg;

// The image (and frame) a report link pointed at when the modal reports were left.
struct SImageReference {
    CDImage* image = nullptr;
    int frame = -1;
};

class CReporter : public IReportingWnd, public TIObserver<CMsgNotifyClick> {
public:
    // The new reporter becomes the current one.
    CReporter();
    ~CReporter() override;
    CReporter(const CReporter&) = delete;
    CReporter& operator=(const CReporter&) = delete;

    // The most recently made reporter that still lives; null when none does.
    static CReporter* Current();

    bool SetStudyReport(CDStudy* study, const NDcm::CSet& set, CSDB_Local_Client* client, int window) override;
    bool AddStudyReport(CDStudy* study, const NDcm::CSet& set, CSDB_Local_Client* client, int window,
                        int position) override;
    bool GetStudies(RG<CDStudy*>* studies) override;
    bool OnObjectAdded(CDDicomIOD* object) override;
    bool RemoveReport(int window, int report) override;
    bool RemoveCurrentReport(int window) override;
    bool RemoveAllReports() override;
    bool BeginEmbedded() override;
    CUIChildWndEx* CreateReportWindow(CWnd* parent, const CRect& rect) override;
    bool EndEmbedded() override;
    bool IsReady() override { return true; }
    bool StoreStudyReport(CDStudy* study) override;
    bool CheckStudyReport(CDStudy*) override { return false; }
    bool SetActiveStudy(CDStudy* study) override;
    // 3 without the permission to write reports, 4 when no report shows the study.
    int GetStudyReportState(CDStudy* study) override;
    bool CanLeaveStudyReport(CDStudy* study) override;
    // -1 stands for the last window.
    bool MoveReports(int fromWindow, int toWindow) override;
    bool MoveStudyReport(CDStudy* study, int toWindow) override;

    // A worklist study's report; error gets the text to show when false.
    virtual bool SetStudyReportFromSet(const NDcm::CSet& set, CSDB_Local_Client* client, CString* error, int window);
    virtual bool AddStudyReportFromSet(const NDcm::CSet& set, CSDB_Local_Client* client, CString* error, int window,
                                       int position);
    virtual bool BeginModal();
    // navigation: bit 0 a previous item, bit 1 a next item. 0 closed, 1
    // previous, 2 next, 3 view images.
    virtual int DoModal(CWnd* parent, int navigation, bool withStore, SImageReference* image);

    // A frame reference clicked in an embedded report selects its image in the viewer.
    void OnNotify(const CMsgNotifyClick& message) override;

    // Prints the chosen reports of the studies; a null parent means the active desktop's window.
    void Print(const RG<CDStudy*>& studies, CWnd* parent);
    // The patient trees the reporter loaded, handed over.
    void TakeLoadedPatients(std::vector<std::unique_ptr<CDPatient>>* patients);
    // The study loaded again from the local database after its report was saved.
    bool ReloadStudy(CDStudy** study, CSDB_Local_Client* client);
    // The report shown again for the (reloaded) study and loaded. Its RIS
    // results are fetched as well: by the fetcher that has not started yet,
    // else by a new one started for it, a started fetcher having run over
    // the studies it held when it started.
    void ShowReloadedReport(CStudyReportDlg* report, CDStudy* study, const NDcm::CSet& set,
                            CSDB_Local_Client* client);

    int GetContentMode() const { return m_contentMode; }
    int GetDisplayMode() const { return m_displayMode; }
    const CString& GetStatusText() const { return m_statusText; }
    int GetWindowCount() const { return static_cast<int>(m_windows.size()); }
    CReportMonitorWnd* GetWindow(int index) const { return m_windows.at(static_cast<std::size_t>(index)).get(); }
    CDStudy* GetActiveStudy() const { return m_activeStudy; }
    ref_ptr<CWndStoreStudyReport> GetStore() const { return m_store; }
    void SetStore(ref_ptr<CWndStoreStudyReport> store);
    CReportFetcher* GetFetcher() const { return m_fetcher.get(); }

protected:
    // The report dialog of the status's profile; null for a profile of no known kind.
    virtual std::unique_ptr<CStudyReportDlg> CreateReportDlg(const CString& statusID);

private:
    // An index below 0 or beyond the last window means the last window; null without windows.
    CReportMonitorWnd* WindowAt(int index) const;
    void ClearWindows();
    void SwitchWindowsToTabs();
    void NewFetcherIfRis();
    void StartFetcher();
    void Rescale(CStudyReportDlg* report);
    std::unique_ptr<CReportMonitorWnd> MakeWindow();

    CDStudy* m_activeStudy = nullptr;
    int m_contentMode = 0;
    int m_displayMode = 0;
    std::vector<std::unique_ptr<CReportMonitorWnd>> m_windows;
    CString m_statusText;
    ref_ptr<CReportFetcher> m_fetcher;
    bool m_fetcherStarted = false;
    std::vector<std::unique_ptr<CDPatient>> m_loadedPatients;
    ref_ptr<CWndStoreStudyReport> m_store;
    ILVViewing* m_viewer = nullptr;
    bool m_clickAttached = false;
    CReporter* m_previous = nullptr;
    CReporter* m_next = nullptr;
};
