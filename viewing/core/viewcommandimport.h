// CViewCommandImport: the Direct View import of one study that is viewed
// before the workstation holds it: the worklist study, the selected items
// of it and the instances the load already brought. The viewed patients of
// the desktop keep it while the study is on show and end it when the
// desktop goes, cancelled or left running without the viewer.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "basecraft/rgr.h"

#include <atomic>

class CDPatient;
class IRisBase;
class IRisListCtrl;

class CViewCommandImport : public CRefObject {
public:
    // patient (may be null): what the load brought already.
    CViewCommandImport(IRisListCtrl* listCtrl, IRisBase* studyItem, const RGR<IRisBase>& items, CDPatient* patient);

    // Hands the command to the import processor once; whether it is queued.
    virtual bool Queue();
    // Stops a running import.
    virtual void CancelImport();
    // Lets a running import go on without the viewer.
    virtual void DetachImport();
    bool IsFinished() const { return m_finished; }
    bool IsQueued() const { return m_queued; }
    const CGUID& GetStudyUID() const { return m_studyUID; }
    const RG<CGUID>& GetKnownInstances() const { return m_knownInstances; }
    // How many instances the study will hold once the import is done; 0
    // until the import has asked. The import's worker writes it while the
    // database event client reads it on another thread.
    int GetExpectedCount() const { return m_expectedCount.load(std::memory_order_acquire); }

protected:
    void SetExpectedCount(int count) { m_expectedCount.store(count, std::memory_order_release); }

    ~CViewCommandImport() override;

private:
    ref_ptr<IRisListCtrl> m_listCtrl;
    ref_ptr<IRisBase> m_studyItem;
    RGR<IRisBase> m_items;
    RG<CGUID> m_knownInstances;
    CGUID m_studyUID;
    bool m_queued = false;
    bool m_finished = false;
    std::atomic<int> m_expectedCount{0};
};
