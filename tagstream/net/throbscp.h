// NDcm::CThrobSCP: the worker thread that serves one accepted association
// as a service class provider: it reads the A-ASSOCIATE-RQ, decides
// whether to accept it, then receives DIMSE requests one after the other,
// hands each to its handler and sends the response. An abstract base: the
// defaults refuse every service but C-ECHO; a derived class answers the
// proposed contexts (PrepareAccept) and performs the sub-operations of
// C-MOVE and C-GET. Queries go through the IQuery of CreateQueryInstance.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "basecraft/throb.h"
#include "tagstream/net/assoc.h"
#include "tagstream/net/scpaccess.h"

#include <memory>

namespace NDcm {

class CCommandRQ;
class CSet;
class CStatus;
class IQuery;

class CThrobSCP : public CGThrob {
public:
    // Takes the association; timeoutSeconds 0 waits for requests without limit.
    CThrobSCP(const CString& name, const CString& prefix, std::unique_ptr<IDcmAssocAC> assoc, WORD timeoutSeconds);
    ~CThrobSCP() override;

    // Asks the association for a release, then stops the thread.
    void TerminateThread(COstrelTick timeout) override;
    IDcmAssocAC* GetAssoc() const { return m_assoc.get(); }

protected:
    // Reads the access settings and makes the query object.
    bool Init(const CGKey* key) override;
    // Serves the association; the thread's exit code: 0 served or
    // rejected, 3 no request received, 4 the acceptance failed.
    int Main() override;

    // Answers every proposed context (IDcmAssocAC::AcceptPresCtxt) before
    // the A-ASSOCIATE-AC is built from them.
    virtual void PrepareAccept() = 0;
    // One C-MOVE or C-GET sub-operation for an object of the query: sets
    // the status (0 to go on) and adds the SOP Instance UIDs that failed.
    virtual void PerformSubOperations(CStatus* status, const CSet& object, const CString& moveDestination, int priority,
                                      RG<CGUID>* failed) = 0;
    virtual std::unique_ptr<IQuery> CreateQueryInstance();
    // Accepts what the access settings accept (see CScpAccess).
    virtual CAssocResult AcceptAssoc();
    // C-FIND, C-MOVE and C-GET through the query object.
    virtual void OnCFindMoveGet(CCommandRQ* rq, CSet* responseData);
    // The data set has not been read yet; transferSyntax is the accepted
    // one of the request's context.
    virtual void OnCStore(CCommandRQ* rq, const CGUID& transferSyntax);
    // The data set (empty when none was announced) has been received.
    virtual void OnNEventReport(CCommandRQ* rq, std::unique_ptr<CSet> data);
    virtual void OnNAction(CCommandRQ* rq, std::unique_ptr<CSet> data);
    virtual void OnNCreate(CCommandRQ* rq, std::unique_ptr<CSet> data);
    virtual void OnNSet(CCommandRQ* rq, std::unique_ptr<CSet> data);

    // True when a C-CANCEL of the request has arrived.
    bool CheckForCancel(const CCommandRQ& rq);
    // Receives the data set of a C-STORE (spooled to the file when one is
    // given) and checks that it is the instance the command names: false,
    // with the request's status set when it is not, when it could not be
    // received (the caller then keeps nothing of it).
    bool ReceiveStoreDataSet(CCommandRQ* rq, CSet* set, std::shared_ptr<CFile> file);
    // Checks one request and hands it to its handler; the outcome is the
    // request's status. Always true.
    bool ProcessCommandRQ(CCommandRQ* rq, CSet* responseData);

    const CScpAccess& GetAccess() const { return m_access; }

private:
    std::unique_ptr<IDcmAssocAC> m_assoc;
    WORD m_timeout;
    std::unique_ptr<IQuery> m_query;
    CScpAccess m_access;
};

} // namespace NDcm
