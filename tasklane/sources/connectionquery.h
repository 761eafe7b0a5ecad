// IConnectionQuery: what every study-source client answers, whatever it
// talks to (the database service, a DICOM node, a medium, the archive, a
// PACS). The shared database client (CDBClient) sees its source only
// through it. NConnectionQuery holds the bodies several clients share and
// the list event with which a client tells its list of a change.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rgq.h"
#include "basecraft/rgr.h"
#include "orderlink/risitems.h"

#include <memory>

class CDStudy;
class CDStudyLoader;
class CDStudySaver;
class CGUID;
class CRStudyDeleter;
class IRisList;

namespace NDcm {
class CSet;
}

class IConnectionQuery {
public:
    virtual ~IConnectionQuery() = default;
    // True when the client is closed afterwards.
    virtual bool Close() = 0;
    // Whether the current user may view studies of the source.
    virtual bool HasViewPermission() = 0;
    virtual bool IsOpen() = 0;
    // The last query stopped at the reply limit.
    virtual bool IsLimitedQueryResult() = 0;
    virtual bool Authenticate() = 0;
    // True when open afterwards, also when it already was.
    virtual bool Open() = 0;
    // No more events go to the owning list.
    virtual void DetachList() = 0;
    // Appends one owned set per match; false when the query could not run.
    virtual bool Query(const NDcm::CSet& keys, RGQ<NDcm::CSet>* results, int maxReplies) = 0;
    // Empty when the item is not this client's: never an error that stops
    // the search through a list's clients.
    virtual std::unique_ptr<CDStudyLoader> CreateStudyLoader(ref_ptr<IRisBase> item) = 0;
    virtual std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy& study) = 0;
    virtual std::unique_ptr<CRStudyDeleter> CreateStudyDeleter(ref_ptr<IRisBase> item) = 0;
    virtual bool Fetch(const RGR<IRisStudy>& studies) = 0;
};

namespace NConnectionQuery {

// An authenticated user who holds the role "StudyViewer"; shows nothing.
bool HasViewPermission();
// Logs the user on through the installed authority when nobody is.
bool Authenticate();
// Hands a list event ((3109,10EE) the owning list, (3109,1036) the
// client) to the RIS layer's event sink, on the calling thread. False
// when there is no sink.
bool RaiseListEvent(const NDcm::CSet& event, ref_ptr<IRisList> list);
// A set with the two UIDs that name list and client in every list event.
void PutEventUids(NDcm::CSet* event, const CGUID& listUid, const CGUID& clientUid);
// What the event of a saved study says of it: a study still under the
// placeholder UID "1.2.3.4" is announced by its values, without the UID,
// as a "CHANGE"; any other study needs nothing.
void PutStudyChange(const CDStudy& study, NDcm::CSet* event);

} // namespace NConnectionQuery
