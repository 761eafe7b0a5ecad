// CLVSaveContexts: remembers the studies of one viewing area, tells whether
// the user changed how any of their images is shown, and stores that state
// as a new presentation-state group per study.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rgr.h"
#include "platform/cstring.h"

#include <memory>
#include <vector>

class CDStudy;
class CStudyInfo;
class CUIContextStack;
class CUIViewingArea;
class CVPresentationStateGroup;
class CWnd;

class CLVSaveContexts {
public:
    // A null study adds nothing.
    CLVSaveContexts(CUIViewingArea* area, CDStudy* study);
    ~CLVSaveContexts();
    CLVSaveContexts(const CLVSaveContexts&) = delete;
    CLVSaveContexts& operator=(const CLVSaveContexts&) = delete;

    // A study whose instance UID is known already is not added again.
    void AddStudy(CDStudy* study);
    bool HasChanged() const;
    // One new group per study, registered with the area's viewing manager
    // and appended to groups when given. When a window/level cannot be
    // stored, the user is asked once per study (parent owns the question);
    // any answer but Yes stops at that study. False when a study failed or
    // the user declined.
    bool Save(RGR<CVPresentationStateGroup>* groups, const CString& label, const CString& description, CWnd* parent);

protected:
    struct CStudyEntry {
        RGR<CUIContextStack> stacks;
        CDStudy* study = nullptr; // not owned
        CStudyInfo* info = nullptr; // owned by the viewing manager
    };

    CStudyEntry* GetStudyEntry(const CGUID& studyUID) const;

private:
    CUIViewingArea* m_area; // not owned
    std::vector<std::unique_ptr<CStudyEntry>> m_entries;
};
