#include "tagstream/net/pdu.h"

#include "basecraft/eventlog.h"

namespace NDcm {

CString PduTypeName(int type) {
    switch (type) {
    case pduAssociateRQ: return L"A-ASSOCIATE-RQ";
    case pduAssociateAC: return L"A-ASSOCIATE-AC";
    case pduAssociateRJ: return L"A-ASSOCIATE-RJ";
    case pduDataTF: return L"P-DATA-TF";
    case pduReleaseRQ: return L"A-RELEASE-RQ";
    case pduReleaseRP: return L"A-RELEASE-RP";
    case pduAbort: return L"A-ABORT";
    default: return FormatString(L"unknown type: %d", type);
    }
}

int PduTypeToEvent(int type) {
    switch (type) {
    case pduAssociateRQ: return 5;
    case pduAssociateAC: return 2;
    case pduAssociateRJ: return 3;
    case pduDataTF: return 9;
    case pduReleaseRQ: return 11;
    case pduReleaseRP: return 12;
    case pduAbort: return 15;
    default: return 18;
    }
}

CPduHeader CPduHeader::Parse(const BYTE* bytes) {
    CPduHeader h;
    h.m_type = bytes[0];
    h.m_length = DWORD(bytes[2]) << 24 | DWORD(bytes[3]) << 16 | DWORD(bytes[4]) << 8 | DWORD(bytes[5]);
    return h;
}

void CPduHeader::Write(BYTE* bytes) const {
    bytes[0] = m_type;
    bytes[1] = 0;
    bytes[2] = BYTE(m_length >> 24);
    bytes[3] = BYTE(m_length >> 16);
    bytes[4] = BYTE(m_length >> 8);
    bytes[5] = BYTE(m_length);
}

bool CPduHeader::Check(int ownMaxLength) const {
    CString reasons;
    if (m_type < pduAssociateRQ || m_type > pduAbort) {
        reasons.AppendFormat(L"invalid type: %d", int(m_type));
    } else if (m_type == pduAssociateRQ || m_type == pduAssociateAC) {
        // The fixed fields take 68 bytes; the bound keeps a peer from
        // making us read (and hold) a body of any length it declares.
        if (m_length < 68)
            reasons.AppendFormat(L"incorrect size: expected at least 68 found %u", m_length);
        else if (m_length > kMaxAssociatePduLength)
            reasons.AppendFormat(L"incorrect size: should not exceed %u found %u", kMaxAssociatePduLength, m_length);
    } else if (m_type == pduDataTF) {
        if (m_length < 6) {
            reasons.AppendFormat(L"incorrect size: expected more than 6 found %u", m_length);
            if (ownMaxLength == 0) reasons += L"; peer may not support Max PDU Length = 0";
        }
        if (ownMaxLength != 0 && DWORD(ownMaxLength) < m_length) {
            if (!reasons.IsEmpty()) reasons += L"; ";
            reasons.AppendFormat(L"incorrect size: should be less than ML: %d found %u", ownMaxLength, m_length);
        }
    } else if (m_length != 4) {
        reasons.AppendFormat(L"incorrect size: expected 4 found %u", m_length);
    }
    if (reasons.IsEmpty()) return true;
    NGEventLog::LogIf(NGEventLog::Error, 10469,
                      [&] { return NGEventLog::CMessage(L"PDU %1: %2") << PduTypeName(m_type) << reasons; });
    return false;
}

} // namespace NDcm
