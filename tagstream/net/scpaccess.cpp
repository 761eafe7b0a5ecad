/*
 * Decides whether a peer may open an association. Read fills the members from the settings, and
 * Check then compares them with the association's AE titles and peer address, so Read has to come
 * first for the settings to count. Check changes no member; the first test that fails sets the
 * rejection reason and logs why.
 */
#include "tagstream/net/scpaccess.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "platform/socket.h"
#include "tagstream/net/assoc.h"

#include <algorithm>
#include <atomic>
#include <vector>

using NGEventLog::CMessage;

namespace NDcm {
namespace {

// Leading and trailing blanks of an AE title do not count.
CString Trimmed(CString text) {
    text.Trim(L" ");
    return text;
}

// Only the list's entries are trimmed here; the title must come in trimmed, as Check passes it.
bool ListHas(const RG<CString>& list, const CString& title) {
    for (int i = 0; i < list.GetSize(); ++i)
        if (Trimmed(list[i]) == title) return true;
    return false;
}

// Whether the host (a dotted address or a name resolved now) has the
// address, in network byte order.
bool HostHasAddress(const CString& host, unsigned long address) {
    const std::vector<unsigned long> found = NPlat::NSocket::ResolveAll(Trimmed(host).ToUtf8());
    // A host that does not resolve is logged and counts as no match, so Check goes on to the next
    // entry.
    if (found.empty()) {
        NGEventLog::LogIf(NGEventLog::Warning, 10412, [&] { return CMessage(L"%1: accepted host not found") << host; });
        return false;
    }
    return std::find(found.begin(), found.end(), address) != found.end();
}

// The characters of an AE title: printable ASCII without the backslash.
bool IsValidAETitle(const CString& title) {
    for (int i = 0; i < title.GetLength(); ++i)
        if (title[i] < 0x20 || title[i] > 0x7E || title[i] == L'\\') return false;
    return true;
}

} // namespace

void CScpAccess::Read() {
    CGKey library;
    CGKey key;
    // Without the library's key anyone is accepted, as documented: that is
    // said once, not again for every association.
    static std::atomic<bool> s_missingReported{false};
    if (!library.OpenVestral(CString(), false, !s_missingReported.load())) {
        s_missingReported = true;
        return;
    }
    if (!key.OpenIfExists(library, L"DICOM")) return;
    CString title;
    // A title of blanks alone counts as missing and leaves the default. The trimmed form is stored
    // because Check compares it with a trimmed called title.
    if (key.GetTagCString(&title, L"AETitle", true) && !Trimmed(title).IsEmpty()) m_ownAETitle = Trimmed(title);
    key.GetTagBool(&m_checkCalledAETitle, L"CheckCalledAETitle");
    key.GetTagRGCString(&m_callingAETitles, L"AcceptedCallingAETitles", true);
    key.GetTagRGCString(&m_hosts, L"AcceptedHosts", true);
}

// The tests run from the titles' characters through the called and calling titles to the host,
// which comes last as it may need name lookups.
CAssocResult CScpAccess::Check(IDcmAssoc& assoc) const {
    CAssocResult refused{true, 0};
    const CString called = Trimmed(assoc.GetOwnAETitle());
    const CString calling = Trimmed(assoc.GetPeerAETitle());
    if (!IsValidAETitle(calling)) {
        // The high byte is the source and the low byte the reason: 0x103 is source 1 (service
        // user) with reason 3, calling AE title not recognised. 0x107 below says the same of the
        // called title, and 0x101 gives no reason.
        refused.m_sourceAndReason = 0x103;
        NGEventLog::LogIf(NGEventLog::Information, 10393,
                          [&] { return CMessage(L"%1: calling AE title is not valid") << calling; });
        return refused;
    }
    if (!IsValidAETitle(called)) {
        refused.m_sourceAndReason = 0x107;
        NGEventLog::LogIf(NGEventLog::Information, 10393,
                          [&] { return CMessage(L"%1: called AE title is not valid") << called; });
        return refused;
    }
    if (m_checkCalledAETitle && called != m_ownAETitle) {
        refused.m_sourceAndReason = 0x107;
        NGEventLog::LogIf(NGEventLog::Information, 10393, [&] {
            return CMessage(L"%1: called AE title is not this system's: %2") << called << m_ownAETitle;
        });
        return refused;
    }
    if (m_callingAETitles.GetSize() > 0 && !ListHas(m_callingAETitles, calling)) {
        refused.m_sourceAndReason = 0x103;
        NGEventLog::LogIf(NGEventLog::Information, 10393,
                          [&] { return CMessage(L"%1: calling AE title is not accepted") << calling; });
        return refused;
    }
    if (m_hosts.GetSize() > 0) {
        // An address of -1 keeps the loop from running, so a peer without a known address is
        // refused once hosts are listed.
        const int address = assoc.GetPeerAddress();
        bool known = false;
        for (int i = 0; i < m_hosts.GetSize() && !known && address != -1; ++i)
            known = HostHasAddress(m_hosts[i], static_cast<unsigned long>(static_cast<unsigned int>(address)));
        if (!known) {
            refused.m_sourceAndReason = 0x101;
            NGEventLog::LogIf(NGEventLog::Information, 10393,
                              [&] { return CMessage(L"%1: host is not accepted") << assoc.GetPeerHostName(nullptr); });
            return refused;
        }
    }
    return CAssocResult();
}

} // namespace NDcm
