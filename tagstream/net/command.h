// DIMSE command sets: NDcm::CCommand holds one command set (the group 0000
// elements) with its message type, direction and status; NDcm::CCommandRQ
// is a request that a caller builds or an association received,
// NDcm::CCommandRSP a response. Requests are checked against the elements
// each message carries, responses against their request, and a request
// answers itself or is cancelled through the association.
#pragma once

#include "basecraft/guid.h"
#include "platform/cstring.h"
#include "tagstream/set.h"
#include "tagstream/status.h"

#include <iosfwd>

class IDcmAssoc;

namespace NDcm {

// The request value of the Command Field (0000,0100); a response carries it
// with 0x8000 added.
enum EMsg : int {
    msgNone = 0x0000,
    msgCStore = 0x0001,
    msgCGet = 0x0010,
    msgCFind = 0x0020,
    msgCMove = 0x0021,
    msgCEcho = 0x0030,
    msgNEventReport = 0x0100,
    msgNGet = 0x0110,
    msgNSet = 0x0120,
    msgNAction = 0x0130,
    msgNCreate = 0x0140,
    msgNDelete = 0x0150,
    msgCCancel = 0x0FFF,
};

inline constexpr CTag tagAffectedSOPClassUID{0x0000, 0x0002};
inline constexpr CTag tagRequestedSOPClassUID{0x0000, 0x0003};
inline constexpr CTag tagCommandField{0x0000, 0x0100};
inline constexpr CTag tagMessageID{0x0000, 0x0110};
inline constexpr CTag tagMessageIDBeingRespondedTo{0x0000, 0x0120};
inline constexpr CTag tagMoveDestination{0x0000, 0x0600};
inline constexpr CTag tagPriority{0x0000, 0x0700};
inline constexpr CTag tagCommandDataSetType{0x0000, 0x0800};
inline constexpr CTag tagStatus{0x0000, 0x0900};
inline constexpr CTag tagErrorComment{0x0000, 0x0902};
inline constexpr CTag tagAffectedSOPInstanceUID{0x0000, 0x1000};
inline constexpr CTag tagRequestedSOPInstanceUID{0x0000, 0x1001};
inline constexpr CTag tagNumberOfCompletedSuboperations{0x0000, 0x1021};
inline constexpr CTag tagFailedSOPInstanceUIDList{0x0008, 0x0058};

// Command Data Set Type without a data set; any other value announces one.
inline constexpr unsigned kNoDataSet = 0x0101;

// Texts of Instance Availability (0008,0056).
extern const CString STR_AVAILABLE_ONLINE;
extern const CString STR_AVAILABLE_NEARLINE;
extern const CString STR_AVAILABLE_OFFLINE;

struct CTagUsage;

// The command elements a message carries: the list for a request value,
// a request value + 0x8000 (its response) or C-CANCEL; null for any other.
const CTagUsage* GetCommandUsage(int commandField);

class CCommand {
public:
    CCommand(const CCommand&) = delete;
    CCommand& operator=(const CCommand&) = delete;
    virtual ~CCommand();

    CSet& GetSet() { return m_set; }
    const CSet& GetSet() const { return m_set; }
    EMsg GetMsg() const { return m_msg; }
    bool IsRequest() const { return m_request; }
    // Empties the set and the status; type and direction become unknown.
    void Reset();
    // Type and direction from the Command Field of the set (0 and request
    // when it has none), as they are taken from a received command set.
    void TakeCommandField();

    CGUID GetUIDSopClass() const;
    CGUID GetUIDSopInstance() const;
    void SetUIDSopInstance(const CGUID& uid);
    // The Message ID of a request other than C-CANCEL, else the Message ID
    // Being Responded To; 0 when absent.
    int GetMessageIndex() const;
    // False only when Command Data Set Type is absent or 0x0101.
    bool HasData() const;

    // A response reads its status from the set on the first call; a
    // request has the status that the code serving it set.
    const CStatus& GetStatus() const;
    // A response also writes it into the set.
    void SetStatus(const CStatus& status);
    // Status 0x0110 with the comment.
    void SetProcessingFailure(const CString& comment);

    // Checks a received command against the elements of its message; the
    // first problem goes into status, which is reset first. Responses pass
    // here: they are checked against their request.
    bool IsValid(CStatus* status, IDcmAssoc* assoc) const;

protected:
    CCommand(EMsg msg, bool request) : m_msg(msg), m_request(request) {}
    // The Affected or Requested element of the message, the undefined tag for C-CANCEL.
    CTag GetTagSopClass() const;
    CTag GetTagSopInstance() const;

    CSet m_set;
    EMsg m_msg;
    bool m_request;
    mutable CStatus m_status;
    mutable bool m_statusRead = false;
};

class CCommandRQ : public CCommand {
public:
    enum EPriority { priorityMedium = 0, priorityHigh = 1, priorityLow = 2 };

    // Empty: no elements, message type 0, not yet a request.
    CCommandRQ() : CCommand(msgNone, false) {}
    // A request of the message with Command Group Length, the SOP class and
    // instance when given and, for C-STORE, C-FIND, C-MOVE and C-GET, the
    // priority. The association gives it its Message ID when it is sent.
    CCommandRQ(EMsg msg, const CGUID& sopClass, const CGUID& sopInstance, EPriority priority = priorityMedium);

    // IsValid with the request's own status as the place of the problem.
    bool Validate(IDcmAssoc* assoc);
    // Builds the response to this request with its status and sends it with
    // the data set (none when null or empty) on the request's context. A
    // command unknown to this side gets an answer too, so that one odd
    // message does not end the association.
    bool SendResponse(IDcmAssoc* assoc, const CSet* data);
    // Sends a C-CANCEL of this request on the request's context.
    bool SendCancel(IDcmAssoc* assoc);
};

class CCommandRSP : public CCommand {
public:
    // Empty: no elements, message type 0, a response.
    CCommandRSP() : CCommand(msgNone, false) {}
    // A response to a request of msg: Command Group Length and Command Field.
    explicit CCommandRSP(EMsg msg);

    using CCommand::IsValid;
    // Checks the response against its request: its own elements, the
    // elements that must repeat the request's, the message type and index.
    bool IsValid(const CCommandRQ& rq, IDcmAssoc* assoc) const;
};

} // namespace NDcm

// "C_STORE" ... "N_DELETE", or "unknown command field: %04XH".
std::wostream& operator<<(std::wostream& os, NDcm::EMsg msg);
// The message, " request" or " response", ", index: " with the message
// index and ", status: " with the status text.
std::wostream& operator<<(std::wostream& os, const NDcm::CCommand& command);
