// CDetachedInfoPane: the additional information beside a HIS/RIS report: a
// read-only text of the patient and study, then of each RIS results object
// and each of its interpretations, made from the profile's three tag
// templates.
#pragma once

#include "platform/ui/controls.h"
#include "reports/windows/dicominfopane.h"
#include "widgetry/wndmove.h"

class CReportSettingProfile;

class CDetachedInfoPane : public CDicomInfoPane {
public:
    // The profile is not owned.
    explicit CDetachedInfoPane(CReportSettingProfile* profile);
    ~CDetachedInfoPane() override;

    bool Create(CWnd* parent) override;
    // Before the window exists the text is kept and shown when it is made.
    void SetStudy(CDStudy* study, const NDcm::CSet* set) override;
    bool SelectReport(const CDDicomIOD*) override { return false; }

    // The study's lines, then per results object its lines and those of its
    // interpretations; in the results and interpretation templates "@A@" is
    // the results object's number, "@B@" their count, "@C@" the
    // interpretation's number and "@D@" the results object's count of them.
    CString BuildInfoText(const CDStudy* study, const NDcm::CSet* set) const;

    const CString& GetText() const { return m_text; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // No text stays selected when the text gets the focus.
    void OnSetFocusText();

private:
    CUIControl<CEdit> m_edit;
    CString m_text;
    CReportSettingProfile* m_profile;

    DECLARE_MESSAGE_MAP()
};
