/*
 * Holds the auto-transmit protocols in memory and keeps the registry key in step with them. Init
 * opens the key only on the service computer and loads the list. Add, Modify and Delete change the
 * list first, then write it out whole through Store, and undo the change when that fails. The
 * state of m_key decides whether Store writes, so a manager without an opened key works on its
 * list alone.
 */
#include "forwardia/autoroutemgr.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkeytransaction.h"
#include "basecraft/userinfo.h"
#include "platform/oledatetime.h"
#include "platform/wintime.h"
#include "svcbridge/serviceutils.h"

#include <memory>
#include <utility>

bool CAutoRouteMgr::Init() {
    // The server name comes upper-cased while the host name keeps its
    // case, so the two are compared without regard to case.
    const CString server = NSServiceUtils::GetServerName();
    const CString computer = NGUserInfo::GetComputerNameW();
    // An empty server name is refused before the comparison. The key stays closed on a refused
    // computer, so later changes there are not stored. "DBHOST" and "dbhost" compare as 0 and go
    // on.
    if (server.IsEmpty() || server.CompareNoCase(computer.GetString()) != 0) return false;
    if (!m_key.OpenVestral(L"Forwardia", true)) return false;
    ReadFromRegistry();
    return true;
}

bool CAutoRouteMgr::ReadFromRegistry() {
    m_protocols.RemoveAll();
    RG<CString> names;
    if (!m_key.EnumSubKeys(&names, false)) {
        NGEventLog::LogIf(NGEventLog::Information, 30001,
                          NGEventLog::CMessage(L"No Auto Transmission Protocols in registry"));
        return false;
    }
    bool haveBasic = false;
    for (int i = 0; i < names.GetSize(); ++i) {
        auto protocol = std::make_unique<CForwardiaProtocol>();
        if (!protocol->ReadFromRegistry(m_key, CGUID(names[i]))) {
            NGEventLog::LogIf(NGEventLog::Error, 30002, [&] {
                return NGEventLog::CMessage(L"Could not read Auto Transmit Protocol %1 from Registry") << names[i];
            });
            continue;
        }
        if (!haveBasic && protocol->GetUid() == CGUID(kBasicUid)) haveBasic = true;
        m_protocols.Add(std::move(protocol));
    }
    if (!haveBasic) {
        auto basic = std::make_unique<CForwardiaProtocol>();
        basic->SetUid(CGUID(kBasicUid));
        basic->SetName(L"<Basic protocol>");
        basic->SetDescription(L"<System default>");
        // Needed because a new protocol starts as eForwardiaStudyReceived, for all origins and at
        // all times: without this line the added one would apply to every study received.
        basic->SetTrigger(eForwardiaDisabled);
        m_protocols.Add(std::move(basic));
    }
    return true;
}

bool CAutoRouteMgr::WriteToRegistry() const {
    // The stored protocols are replaced whole or not at all: a crash or a
    // failed write half-way leaves the ones stored before.
    CGKey key(m_key);
    CGKeyTransaction txn(key);
    bool ok = txn.IsActive();
    RG<CString> names;
    // The names are collected before the first deletion, as deleting during an enumeration by
    // index would skip sub-keys.
    ok = ok && key.EnumSubKeys(&names, false);
    // Every sub-key goes, listed or not, so protocols dropped from the list vanish from the key
    // too.
    for (int i = 0; ok && i < names.GetSize(); ++i) ok = key.DeleteSubKey(names[i], true);
    for (int i = 0; ok && i < m_protocols.GetSize(); ++i) ok = m_protocols[i]->WriteToRegistry(key);
    return txn.End(ok);
}

bool CAutoRouteMgr::Store() const {
    // A manager that did not start keeps its list in memory only.
    return !m_key.IsReadable() || WriteToRegistry();
}

int CAutoRouteMgr::Find(CGUID uid) const {
    // An invalid UID matches nothing, not even a listed protocol whose own UID is invalid.
    if (!uid.IsValid()) return -1;
    for (int i = 0; i < m_protocols.GetSize(); ++i)
        if (m_protocols[i]->GetUid() == uid) return i;
    return -1;
}

CGUID CAutoRouteMgr::Add(const CForwardiaProtocol& protocol) {
    auto copy = std::make_unique<CForwardiaProtocol>(protocol);
    if (!copy->GetUid().IsValid()) {
        copy->SetUid(CGUID::GenerateUID(L"12"));
        if (!copy->GetUid().IsValid()) return CGUID();
    }
    // Taken now, since copy is null once it has moved into the list.
    const CGUID uid = copy->GetUid();
    m_protocols.Add(std::move(copy));
    if (Store()) return uid;
    m_protocols.Items().pop_back();
    return CGUID();
}

bool CAutoRouteMgr::Modify(const CForwardiaProtocol& protocol) {
    const int index = Find(protocol.GetUid());
    if (index < 0) return false;
    auto& place = m_protocols.Items()[static_cast<std::size_t>(index)];
    // The new copy takes the old one's place. The old one lives on in previous until the store
    // succeeds, and only then do pointers to it from GetCurrentList go stale.
    auto previous = std::exchange(place, std::make_unique<CForwardiaProtocol>(protocol));
    if (Store()) return true;
    place = std::move(previous);
    return false;
}

bool CAutoRouteMgr::Delete(const CForwardiaProtocol& protocol) {
    const int index = Find(protocol.GetUid());
    if (index < 0) return false;
    auto& items = m_protocols.Items();
    // Held so that a failed store can put it back at the same index: entry 2 of 4 leaves and
    // returns as entry 2.
    auto removed = std::move(items[static_cast<std::size_t>(index)]);
    items.erase(items.begin() + index);
    if (Store()) return true;
    items.insert(items.begin() + index, std::move(removed));
    return false;
}

bool CAutoRouteMgr::Get(CGUID uid, CForwardiaProtocol* out) const {
    const int index = Find(uid);
    if (index < 0) return false;
    *out = *m_protocols[index];
    return true;
}

bool CAutoRouteMgr::GetList(RG<CGUID>* uids, RG<CString>* names) const {
    if (uids) uids->RemoveAll();
    if (names) names->RemoveAll();
    for (int i = 0; i < m_protocols.GetSize(); ++i) {
        if (uids) uids->Add(m_protocols[i]->GetUid());
        if (names) names->Add(m_protocols[i]->GetName());
    }
    return true;
}

void CAutoRouteMgr::GetCurrentList(RG<CForwardiaProtocol*>* out, EForwardiaTriggers trigger, CGUID origin) const {
    out->RemoveAll();
    SYSTEMTIME st{};
    // One reading of the clock serves the whole loop, so all protocols are judged at the same
    // moment.
    NPlat::GetLocalTime(&st);
    const COleDateTime now(st);
    for (int i = 0; i < m_protocols.GetSize(); ++i) {
        CForwardiaProtocol* protocol = m_protocols[i];
        if (protocol->GetTrigger() == trigger && protocol->IsOrigin(origin) && protocol->CheckDateTime(now))
            out->Add(protocol);
    }
}
