// CLVListFacade: where every module finds the worklist-control manager, the
// one shared client of the local study database and a process-wide RIS
// list controller. CLVLocalListCtrl keeps that controller.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "basecraft/terminatemgr.h"

class CRRisListEvent;
class CSDB_Local_Client;
class ILVQueueGridMgr;
class IRisListCtrl;

class CLVLocalListCtrl : public CGTerminateable {
public:
    // Holds a new controller without a list.
    CLVLocalListCtrl();
    ~CLVLocalListCtrl() override;
    CLVLocalListCtrl(const CLVLocalListCtrl&) = delete;
    CLVLocalListCtrl& operator=(const CLVLocalListCtrl&) = delete;

    // Null once terminated.
    IRisListCtrl* Get() const { return m_listCtrl.get(); }
    void Terminate() override;

private:
    ref_ptr<IRisListCtrl> m_listCtrl;
};

class CLVListFacade {
public:
    CLVListFacade() = delete;

    // The manager, made on first use; never null.
    static ILVQueueGridMgr* Config();
    // The shared client, opened now if it is not open; null when the
    // service cannot be reached now (the next call tries again). Any thread.
    static ref_ptr<CSDB_Local_Client> LocalDBClient();
    // A client of the caller's own, open; null when the service cannot be reached.
    static ref_ptr<CSDB_Local_Client> NewLocalDBClient();
    // The process-wide list controller, made on first use; no reference
    // added. Both are the same object.
    static IRisListCtrl* LocalListCtrl();
    static TSubject<CRRisListEvent>* LocalListCtrlSubject();
};
