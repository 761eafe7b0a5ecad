// CPduAssociate: the A-ASSOCIATE-RQ or -AC of one association as it is
// negotiated: written from the own settings before sending, read from the
// peer's PDU after receiving, with its application context, presentation
// context items and user information; and the items it is made of.
#pragma once

#include "basecraft/guid.h"
#include "platform/types.h"
#include "tagstream/appinfo.h"
#include "tagstream/net/pdu.h"
#include "tagstream/net/presctxtitem.h"

#include <map>
#include <memory>
#include <vector>

class CMemFile2;

namespace NNet {
class CByteReader;
}

// An item holding one UID or name: application context (0x10),
// implementation class UID (0x52), implementation version name (0x55).
class CItemUID {
public:
    explicit CItemUID(BYTE type) : m_type(type) {}

    // Keeps the first 64 characters.
    void SetValue(const CString& value);
    const CGUID& GetValue() const { return m_value; }
    // The type is not 0 and the value has 1 to 64 characters.
    bool IsValid() const;

    // A value of more than 64 characters is logged (10455) and marks the
    // item invalid; the text is kept either way.
    void Read(NNet::CByteReader& reader);
    // Nothing for an empty value.
    void Write(CMemFile2* file) const;

private:
    BYTE m_type;
    CGUID m_value;
};

class CItemUserInfo {
public:
    CItemUserInfo() { Reset(); }
    // No maximum length, no window (1 and 1), both UIDs empty.
    void Reset();

    // -1 when the peer sent none; 0 means no limit.
    long m_maxLength;
    bool m_hasWindow;
    WORD m_invoked;
    WORD m_performed;
    CItemUID m_implementationUID{0x52};
    CItemUID m_versionName{0x55};
};

class CPduAssociate {
public:
    CPduAssociate() { m_header.m_type = pduAssociateRQ; }
    CPduAssociate(const CPduAssociate&) = delete;
    CPduAssociate& operator=(const CPduAssociate&) = delete;

    void SetType(EPDUType type) { m_header.m_type = type; }
    EPDUType GetType() const { return EPDUType(m_header.m_type); }
    WORD GetProtocolVersion() const { return m_protocolVersion; }

    // Writes the whole PDU of the type set, header included. False after a
    // logged failure (an empty or too long AE title).
    bool Encode(const CString& calledAE, const CString& callingAE, CMemFile2* file);
    // Reads a body (the header already read) from a memory file that holds
    // exactly it; the AE titles may be null. False, logged, when the body
    // is cut short; IsValid then tells whether its content passed the checks.
    bool Decode(CString* calledAE, CString* callingAE, CMemFile2* file);
    bool IsValid() const;

    void SetAppInfo(const NDcm::CAppInfo& info);
    NDcm::CAppInfo GetAppInfo() const;
    CItemUserInfo& UserInfo() { return m_userInfo; }
    const CItemUserInfo& UserInfo() const { return m_userInfo; }

    // Appends the proposals as RQ items with the ids 1, 3, 5 ... by their
    // position in the list.
    void AddPresCtxts(const RG<NDcm::CPresCtxt>& proposals);
    void RemovePresCtxts() { m_items.clear(); }
    int GetPresCtxtCount() const { return static_cast<int>(m_items.size()); }
    // Null outside the list.
    CItemPresCtxt* GetPresCtxtItem(int index) const;
    // Any odd ids in any order: the item at index id / 2 when it has the
    // id (as for the own proposals), else the first item with the id.
    CItemPresCtxt* FindById(int id) const;
    CItemPresCtxt* FindByAbstractSyntax(const CGUID& abstractSyntax) const;
    // The first item whose first (accepted) transfer syntax is the one given.
    CItemPresCtxt* FindByAbstractAndTransferSyntax(const CGUID& abstractSyntax, const CGUID& transferSyntax) const;

    void Dump(NDcm::CDump* dump) const;

private:
    void ReadPresCtxt(BYTE type, NNet::CByteReader& reader);
    bool PlacePresCtxt(std::unique_ptr<CItemPresCtxt> item);
    void ReadUserInfo(NNet::CByteReader& reader, std::map<CGUID, NDcm::ERole>* roles);

    NDcm::CPduHeader m_header;
    WORD m_protocolVersion = 1;
    bool m_valid = true;
    CItemUID m_appContext{0x10};
    std::vector<std::unique_ptr<CItemPresCtxt>> m_items;
    CItemUserInfo m_userInfo;
};
