// CChangeNotifier: what a patient tree about to be merged into a desktop's
// viewed patients adds (kind 0) or replaces (kind 2), told to the viewer's
// automation clients as StudyChanged when the notifier goes.
#pragma once

#include "basecraft/guid.h"
#include "modelcore/treevisitor.h"

#include <vector>

class CDStudy;
class CViewedPatients;
class ILVComViewEventDispatcher;

class CChangeNotifier : public CDTreeVisitor {
public:
    static constexpr int kAdded = 0, kChanged = 2;

    struct SChange {
        CGUID study, series, sopClass, instance;
        int kind;
    };

    // Compares with the record (may be null: everything is new); the
    // events go to the dispatcher when there is one.
    CChangeNotifier(const CViewedPatients* record, ILVComViewEventDispatcher* events);
    // Fires StudyChanged for each change, in the order they were found.
    ~CChangeNotifier() override;
    CChangeNotifier(const CChangeNotifier&) = delete;
    CChangeNotifier& operator=(const CChangeNotifier&) = delete;

    const std::vector<SChange>& GetChanges() const { return m_changes; }

private:
    bool PreStudy(CDStudy* study) override;
    bool OnImage(CDImage* image) override;
    bool OnNonImageIOD(CDNonImageIOD* object) override;

    std::vector<SChange> m_changes;
    const CViewedPatients* m_record;
    ILVComViewEventDispatcher* m_events;
    CGUID m_studyUID;
    CDStudy* m_viewed = nullptr;
};

namespace NViewEvents {

// The automation clients' event dispatcher of the viewer (a test's when it set
// one, else the automation handler's); null while none listens.
ILVComViewEventDispatcher* GetDispatcher();
void SetDispatcher(ILVComViewEventDispatcher* events);

} // namespace NViewEvents
