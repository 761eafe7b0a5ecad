// The common head of the DICOM upper-layer PDUs: the PDU types with their
// names, the 6-byte header and its check, the bound on A-ASSOCIATE bodies,
// and the state-machine event that each PDU type raises.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

enum EPDUType : BYTE {
    pduAssociateRQ = 1,
    pduAssociateAC = 2,
    pduAssociateRJ = 3,
    pduDataTF = 4,
    pduReleaseRQ = 5,
    pduReleaseRP = 6,
    pduAbort = 7,
};

namespace NDcm {

// "A-ASSOCIATE-RQ" ... "A-ABORT", or "unknown type: " and the number.
CString PduTypeName(int type);
// The event code (Evt n+1) that a received PDU of the type raises; 18 for
// an unrecognised type.
int PduTypeToEvent(int type);

// The largest A-ASSOCIATE-RQ or -AC body read from a peer. Even 255
// presentation contexts with many 64-character transfer syntaxes stay far
// below it; a larger declared length is refused before anything is read.
constexpr DWORD kMaxAssociatePduLength = 0x100000;

struct CPduHeader {
    static constexpr int kSize = 6;

    BYTE m_type = 0;
    // The bytes after the header.
    DWORD m_length = 0;

    // Type from byte 0, big-endian length from bytes 2 to 5.
    static CPduHeader Parse(const BYTE* bytes);
    void Write(BYTE* bytes) const;
    // False, with the reasons logged (id 10469), when the header cannot
    // belong to a valid PDU; ownMaxLength 0 means no limit on P-DATA-TF.
    bool Check(int ownMaxLength) const;
};

} // namespace NDcm
