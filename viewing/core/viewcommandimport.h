// CViewCommandImport: the Direct View import of one study that is viewed
// before the workstation holds it: the worklist study, the selected items
// of it and the instances the load already brought. Queued on the
// "DirectViewImport" processor, it asks the study's origin (or the fallback
// retrieve AE title) what is still missing and has the connection service
// import exactly that. The viewed patients of the desktop keep it while the
// study is on show and end it when the desktop goes, cancelled or left
// running without the viewer.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "basecraft/rgr.h"
#include "orderlink/listctrl/riscmd.h"
#include "svcbridge/database/qrclient.h"

#include <atomic>
#include <memory>
#include <mutex>

class CDPatient;
class CSDBImport;
class IRisBase;
class IRisListCtrl;

namespace NDcm {
class CSet;
}

class CViewCommandImport : public CRCmd {
public:
    // patient (may be null): what the load brought already. Everything the
    // worker needs of the items is read here, on the user-interface thread.
    CViewCommandImport(IRisListCtrl* listCtrl, IRisBase* studyItem, const RGR<IRisBase>& items, CDPatient* patient);

    // Hands the command to the import processor once; whether it is queued.
    virtual bool Queue();
    // Stops the import: a running transfer is cancelled at the service, one
    // not yet asked for is never asked.
    virtual void CancelImport();
    // Lets a running import go on at the service without the viewer.
    virtual void DetachImport();
    // The import succeeded, or nothing was missing.
    bool IsFinished() const { return m_finished.load(); }
    bool IsQueued() const { return m_queued; }
    const CGUID& GetStudyUID() const { return m_studyUID; }
    const RG<CGUID>& GetKnownInstances() const { return m_knownInstances; }
    // How many instances the study will hold once the import is done; 0
    // until the import has asked. The import's worker writes it while the
    // database event client reads it on another thread.
    int GetExpectedCount() const { return m_expectedCount.load(std::memory_order_acquire); }
    // The UID of the running or last import job; empty before one.
    CGUID GetJobUID() const;

protected:
    void SetExpectedCount(int count) { m_expectedCount.store(count, std::memory_order_release); }

    ~CViewCommandImport() override;

    // On the processor's thread.
    bool DoExecute() override;

private:
    bool Run();
    bool Import();
    // The image-level answers of the origin for the study; false when a
    // query failed, came back empty or reached its limit.
    bool QueryInstances(RGQ<NDcm::CSet>* answers);
    // The selected series and images, when the origin could not be asked.
    void CollectItemUIDs(CSDBImport* import) const;
    bool Fail(unsigned textId);
    void SetItemText(unsigned textId);
    void WriteLoadedAudit() const;

    ref_ptr<IRisBase> m_studyItem;
    RGR<IRisBase> m_items;
    RG<CGUID> m_knownInstances;
    CGUID m_studyUID;
    // Taken from the items at construction.
    int m_itemsExpected = 0;
    RG<CGUID> m_itemSeries, m_itemInstances;
    CString m_displayName;
    // The fallback retrieve AE title as set when the command was queued, and
    // the study's own client then.
    CString m_fallbackAETitle;
    ref_ptr<CSDB_QR_Client> m_studyClient;
    bool m_queued = false;
    std::atomic<bool> m_finished{false};
    std::atomic<int> m_expectedCount{0};

    // The client, job and importer of the running import, shared with the
    // user-interface thread that cancels or detaches it.
    mutable std::mutex m_importLock;
    ref_ptr<CSDB_QR_Client> m_client;
    CGUID m_jobUID;
    std::shared_ptr<CSDB_QR_Client::CDataImporter> m_importer;
    bool m_detached = false;
};
