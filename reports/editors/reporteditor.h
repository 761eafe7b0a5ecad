// CReportEditor: the child window in which a report pane shows and edits
// one study's report; panes drive every kind of editor (plain text, HTML
// page, structured report document) through this interface alone.
// CMultiLineEditCtrl is the base of the editors that hold the report as
// one text, which they store into the study's structured report.
#pragma once

#include "basecraft/guid.h"
#include "platform/cstring.h"
#include "platform/printing.h"
#include "widgetry/childwndex.h"

class CDDicomIOD;
class CDInterpretation;
class CDStructuredReport;
class CDStudy;
class CReportSettingProfile;
class CWnd;
namespace NDcm {
class CSet;
}

// Whether the text was changed since it was shown (the values owners compare with).
enum EEditStatus : int { eEditUnchanged = 0, eEditChanged = 2, eEditReadOnly = 3, eEditUnknown = 4 };

class CReportEditor : public CUIChildWndEx {
public:
    CReportEditor();
    ~CReportEditor() override;

    // The editor's window as a child of parent; false, with nothing
    // created, when the editor cannot work.
    virtual bool CreateEditor(CWnd* parent) = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
    virtual EEditStatus GetEditStatus() = 0;
    // Whether the user may leave the report now; the owner passes its
    // profile's is-ready script.
    virtual bool GetIsReadyToLeave(CString isReadyScript) = 0;
    virtual bool Print(const CString& header, HDC printerDC, CString printerName) = 0;
    // Whether the last Print printed nothing because the user cancelled it
    // (a question that Print asked was answered with Cancel): not a failure.
    bool WasPrintCancelled() const { return m_printCancelled; }
    // Stores the edited text into the study's structured report.
    virtual bool SaveReport() = 0;
    // Shows the study's main report.
    virtual bool ShowStudyReport(CDStudy* study, const NDcm::CSet* tagSet) = 0;
    // Marks the report shown verified by the current user.
    virtual void MarkReportVerified();
    // The structured report shown, or null.
    virtual CDStructuredReport* GetStructuredReport();

    void SetReportUID(const CDDicomIOD* report);
    const CGUID& GetReportUID() const { return m_reportUID; }
    CDStudy* GetStudy() const { return m_study; }

protected:
    CDStudy* m_study = nullptr;
    CGUID m_reportUID;
    bool m_printCancelled = false;
};

class CMultiLineEditCtrl : public CReportEditor {
public:
    // The profile is not owned.
    explicit CMultiLineEditCtrl(CReportSettingProfile* profile);
    ~CMultiLineEditCtrl() override;

    // Shows a report text; the study, the data set and the interpretation
    // (each may be null) are where document editors take DICOM values from.
    virtual bool SetText(CString text, CDStudy* study, const NDcm::CSet* tagSet, CDInterpretation* interpretation) = 0;
    virtual bool GetText(CString* text) = 0;

    // The text becomes a new version of the report shown, in the study.
    bool SaveReport() override;
    bool ShowStudyReport(CDStudy* study, const NDcm::CSet* tagSet) override;

protected:
    CReportSettingProfile* m_profile;
};

// Makes the structured report a save writes into and adds it to the study:
// with a report shown, in its series with the next instance number, else
// in a new series as instance 0. uid (in and out) is the SOP Instance UID
// the new report is to carry: the shown report's unless the profile keeps
// old versions, else invalid (the new report keeps its own). report: in the
// report shown or null, out the new one (null when none could be made).
void CreateReportVersion(CGUID* uid, const CReportSettingProfile* profile, CDStudy* study, CDStructuredReport** report);
