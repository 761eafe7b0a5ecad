// CDicomReportPane: the base of the report panes of a report dialog, which
// show and edit a study's report. It keeps the study, the local-database
// client through which it saves, and whether the user may edit: only with
// the permission to write reports, where reports are stored (locally,
// through a browser page, or by exactly one RIS implementation), and while
// the study is not in an authorised state.
#pragma once

#include "basecraft/refobject.h"
#include "platform/cstring.h"
#include "widgetry/childwndex.h"

class CDC;
class CDStudy;
class CDStructuredReport;
class CReportSettingProfile;
class CSDB_Local_Client;
class CWnd;
namespace NDcm {
class CSet;
}

class CDicomReportPane : public CUIChildWndEx {
public:
    // The profile is not owned; worklistContext: only there may the study
    // status be chosen; moduleOrigin: whose study states are read and set
    // (3 the worklist, 2 the viewer).
    CDicomReportPane(CReportSettingProfile* profile, bool worklistContext, int moduleOrigin);
    ~CDicomReportPane() override;

    virtual bool Create(CWnd* parent) = 0;
    // 0 unchanged, 2 changed, 3 read-only, 4 unknown.
    virtual int GetEditStatus() = 0;
    // The status chosen or shown in the pane.
    virtual CString GetStatusText() = 0;
    virtual bool IsReadyToLeave() = 0;
    virtual bool Print(const CString& header, CDC* printer, const CString& printerName) = 0;
    // Whether the last Print was cancelled by the user rather than failed.
    virtual bool WasPrintCancelled() const { return false; }
    virtual bool SaveReport() = 0;
    virtual bool SaveToDatabase() = 0;
    // kind 0: the results were fetched, 1: shown the first time, 2: they
    // could not be fetched; panes that fetch nothing ignore it.
    virtual bool LoadReport(int kind, NDcm::CSet* set) = 0;
    // Null in panes without one.
    virtual CDStructuredReport* GetStructuredReport() = 0;

    // The study (not owned) and the client that serves it; a study in an
    // authorised state makes an editable pane read-only.
    void AttachStudy(CDStudy* study, ref_ptr<CSDB_Local_Client> client);
    // The attached client, else the shared one of the local database.
    ref_ptr<CSDB_Local_Client> GetLocalDBClient() const;
    bool AmendmentsAllowed() const;
    bool IsReadOnly() const { return m_readOnly; }
    CDStudy* GetStudy() const { return m_study; }

protected:
    bool m_worklistContext;
    bool m_readOnly;
    CDStudy* m_study = nullptr;
    ref_ptr<CSDB_Local_Client> m_client;
    int m_moduleOrigin;
    CReportSettingProfile* m_profile;
};
