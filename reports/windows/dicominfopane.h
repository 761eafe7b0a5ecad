// CDicomInfoPane: the base of the additional-information panes of a report
// dialog, which show what is known of the study beside its report.
#pragma once

#include "widgetry/childwndex.h"

class CDDicomIOD;
class CDStudy;
class CWnd;
namespace NDcm {
class CSet;
}

class CDicomInfoPane : public CUIChildWndEx {
public:
    virtual bool Create(CWnd* parent) = 0;
    // The study and the worklist item's data set; either may be null.
    virtual void SetStudy(CDStudy* study, const NDcm::CSet* set) = 0;
    // Selects one of the reports the pane lists.
    virtual bool SelectReport(const CDDicomIOD* report) = 0;
};
