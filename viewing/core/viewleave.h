// NViewLeave: what happens to the work on the viewed studies before the
// viewer lets them go: the leave step, the save on leave with its
// multi-study modes, the save of one group of studies with at most one Save
// Data question, the statuses the studies share, and the wait for Direct
// View imports. Every operation runs on the user-interface thread; false
// keeps the studies on show.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "modelcore/treevisitor.h"
#include "platform/cstring.h"

class CDStudy;
class CReportArea;
class CUIDeskTop;
class CUIViewingMgr;
class CViewedPatients;
class CSpecialCommand;

// Finds the kinds of pending work in the studies it walks.
class CFindChanges : public CDTreeVisitor {
public:
    // reports: the desktop's report area, whose changed reports count; may be null.
    CFindChanges(CUIViewingMgr* manager, CViewedPatients* record, CReportArea* reports = nullptr)
        : m_reports(reports), m_manager(manager), m_record(record) {}

    unsigned long GetChanges() const { return m_changes; }
    // Whether every study walked is read-only for the viewer.
    bool IsReadOnly() const { return m_readOnly; }

protected:
    bool PreStudy(CDStudy* study) override;
    bool PreSeries(CDSeries* series) override;
    bool OnImage(CDImage* image) override;
    bool OnStructuredReport(CDStructuredReport* report) override;
    bool OnKeyNote(CDKeyNote* note) override;
    bool OnOtherIOD(CDOtherIOD* object) override;

private:
    unsigned long m_changes = 0;
    CReportArea* m_reports;
    CUIViewingMgr* m_manager;
    CViewedPatients* m_record;
    bool m_readOnly = true;
};

namespace NViewLeave {

// The "MultiStudySaveMode" values.
enum EMultiStudySaveMode { AllCombined = 0, MostRecentOnly = 1, None = 2, Sequential = 3 };

bool LeaveViewedStudies(const CSpecialCommand* command, bool automation);
bool SaveOnLeave(const RG<CDStudy*>& studies, const CSpecialCommand* command, bool automation);
bool SaveStudies(const RG<CDStudy*>& studies, const CString& caption, const CSpecialCommand* command,
                 bool automation);
// True when the caller must not leave because an import still runs.
bool WaitForImport(CUIDeskTop* desktop, CViewedPatients* record);
// 6 go on, 7 leave without saving, 2 stop.
int CheckReports(const RG<CDStudy*>& studies, bool automation);
// The statuses every study not excluded may take next, as display texts;
// the mixed-status entry first when their current statuses differ.
bool GetCommonStatuses(const RG<CDStudy*>& studies, const RG<CGUID>& excluded, RG<CString>* statuses,
                       CString* current);
bool MayModifyStudies();
bool HasUntitledKeyNote(CDStudy* study);
bool HasUntitledKeyNotes(const RG<CDStudy*>& studies);
// The studies of the active items that carry a worklist relation mark;
// none when every study of every item does.
void CollectMarkedStudies(RG<CGUID>* uids);
EMultiStudySaveMode ReadMultiStudySaveMode();
// The patient's name for a caption, or the text for a missing one.
CString CaptionName(CDStudy* study);
// The report area of the active viewer desktop; null without one.
CReportArea* ActiveReportArea();

} // namespace NViewLeave
