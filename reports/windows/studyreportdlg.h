// CStudyReportDlg: the base of the report dialogs, one per study, that the
// report windows hold: a child dialog made of an information pane and a
// report pane, opened with the report setting profile of the study's status.
#pragma once

#include "basecraft/refobject.h"
#include "platform/cstring.h"
#include "widgetry/childwndex.h"

class CDC;
class CDDicomIOD;
class CDStudy;
class CReportFetcher;
class CReportSettingProfile;
class CSDB_Local_Client;
class CWnd;
namespace NDcm {
class CSet;
}

class CStudyReportDlg : public CUIChildWndEx {
public:
    // The profile is not owned.
    explicit CStudyReportDlg(CReportSettingProfile* profile);
    ~CStudyReportDlg() override;

    // The modeless child dialog of the concrete dialog's template, its text the title; true when it exists.
    virtual bool Create(CWnd* parent);
    // The study and the data set of the worklist item the report belongs
    // to; the client, when given, serves the study.
    virtual bool SetStudy(CDStudy* study, const NDcm::CSet& set, CSDB_Local_Client* client) = 0;
    // A dialog that has its study's results fetched from the RIS asks this
    // fetcher from its next SetStudy on; others ignore it.
    virtual void UseFetcher(const ref_ptr<CReportFetcher>& fetcher) { (void)fetcher; }
    // Shows a structured report the user picked.
    virtual bool SelectReport(const CDDicomIOD* report) = 0;
    virtual NDcm::CSet* GetSet() = 0;
    virtual const CDStudy* GetStudy() const = 0;
    virtual CDStudy* GetStudy() = 0;
    // Through which the report is saved; null where the dialog has none.
    virtual CSDB_Local_Client* GetLocalClient() = 0;
    virtual bool LoadReport() = 0;
    virtual bool SaveReport() = 0;
    // Stores the report and writes the study to the local database.
    virtual bool SaveToDatabase() = 0;
    // 0 unchanged, 2 changed, 3 read-only, 4 unknown.
    virtual int GetEditStatus() = 0;
    // Whether the user may close the report or switch away from it.
    virtual bool IsReadyToLeave() = 0;
    // The title is the page header.
    virtual bool Print(CDC* printer, const CString& printerName) = 0;
    // Whether the last Print was cancelled by the user rather than failed.
    virtual bool WasPrintCancelled() const { return false; }
    virtual UINT GetTemplateID() const = 0;

    const CString& GetTitle() const { return m_title; }
    CReportSettingProfile* GetProfile() const { return m_profile; }

protected:
    // The study's identification, its tab text.
    CString m_title;
    CReportSettingProfile* m_profile;
};
