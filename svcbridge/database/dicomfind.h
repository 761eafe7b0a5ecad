// The C-FIND work of a database client in DICOM mode: the association
// with a node, the connection test, the identifier sent for a query and
// the request/response exchange with its limit on the number of results.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "platform/cstring.h"

#include <memory>

class CSDicomNode;
class IDcmAssocRQ;

namespace NDcm {
class CSet;
}

namespace NSvcBridge {

// Study Root and Patient Root Query/Retrieve Information Model - FIND.
extern const CGUID uidStudyRootFind;
extern const CGUID uidPatientRootFind;

// An established association with the node proposing one context per
// abstract syntax, each with Explicit and Implicit VR Little Endian; null
// after a logged failure.
std::unique_ptr<IDcmAssocRQ> CreateFindAssociation(const RG<CGUID>& abstractSyntaxes, const CSDicomNode& node);

// Whether the node accepts Study Root or Patient Root C-FIND.
bool TestFindConnection(const CSDicomNode& node);

// The query set with the return keys of the level added as empty
// elements, an empty (0008,0005) among them when the query has no character
// sets of its own, and without Instance Availability. False, the identifier a
// plain copy of the query, for a level other than "PATIENT", "STUDY",
// "SERIES" and "IMAGE".
bool PrepareFindIdentifier(NDcm::CSet* identifier, const NDcm::CSet& query, const CString& level);

// How a C-FIND against a node ended.
struct SFindOutcome {
    bool m_ok = false;
    // The final response's status; -1 when none came.
    int m_finalStatus = -1;
};

// How long a peer may take to end a query that was cancelled before the
// association is aborted.
inline constexpr unsigned kCancelAnswerSeconds = 30;

// Runs a C-FIND for the query at the node and appends one set per match
// to results; a key that the query's character sets cannot write is
// refused, logged and not sent. maxResults 0 keeps every match; otherwise, once that many
// have come, the query is cancelled and later matches are dropped.
SFindOutcome FindOnNode(const CSDicomNode& node, const NDcm::CSet& query, RGQ<NDcm::CSet>* results, int maxResults,
                        unsigned cancelAnswerSeconds = kCancelAnswerSeconds);

} // namespace NSvcBridge
