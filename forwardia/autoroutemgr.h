// CAutoRouteMgr: all auto-transmit protocols of the installation, loaded
// from and stored to the "Forwardia" key, with the lookups of configuration
// tools and of the transmitting side. Protocols are managed only on the
// computer that runs the study database service.
#pragma once

#include "basecraft/gkey.h"
#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "forwardia/forwardiaprotocol.h"
#include "platform/cstring.h"

class CAutoRouteMgr {
public:
    // The protocol every loaded list holds; its trigger says whether
    // default transmission is on.
    static constexpr const wchar_t* kBasicUid = L"0.0";

    CAutoRouteMgr() = default;
    CAutoRouteMgr(const CAutoRouteMgr&) = delete;
    CAutoRouteMgr& operator=(const CAutoRouteMgr&) = delete;
    ~CAutoRouteMgr() = default;

    // False on any other computer than the service server (host names
    // compared without regard to case) and when the key cannot be opened.
    bool Init();
    // Replaces the list by the key's protocols, the basic one added when
    // the key has none; false (and an empty list) when the key lists nothing.
    bool ReadFromRegistry();

    // Appends a copy (given a new UID when it has none) and stores all; the
    // copy's UID, empty when no UID could be made or the store failed. A
    // store that fails leaves the list (and the key) as they were.
    CGUID Add(const CForwardiaProtocol& protocol);
    // Both go by the protocol's UID; false when no listed protocol has it or
    // the store failed.
    bool Modify(const CForwardiaProtocol& protocol);
    bool Delete(const CForwardiaProtocol& protocol);
    bool Get(CGUID uid, CForwardiaProtocol* out) const;
    // Either list may be null.
    bool GetList(RG<CGUID>* uids, RG<CString>* names) const;
    // The protocols of that trigger and origin active at the current local
    // time; they belong to the manager and live until the list changes.
    void GetCurrentList(RG<CForwardiaProtocol*>* out, EForwardiaTriggers trigger, CGUID origin) const;

protected:
    // Replaces the key's contents by the list, whole or not at all; false
    // (logged) when the key keeps what it held.
    bool WriteToRegistry() const;
    int Find(CGUID uid) const;

private:
    // Stores the list after a change; true for a manager that did not start.
    bool Store() const;

    CGKey m_key;
    RGQ<CForwardiaProtocol> m_protocols;
};
