// NDcm::CScpAccess: who may open an association with the SCPs of this
// system, from the "DICOM" sub-key of the library key: the called AE title
// must be the own one ("AETitle"; the check is "CheckCalledAETitle"), the
// calling AE title one of "AcceptedCallingAETitles" and the peer one of
// the "AcceptedHosts"; an empty or missing list accepts any.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"

struct CAssocResult;
class IDcmAssoc;

namespace NDcm {

class CScpAccess {
public:
    // The own AE title when the settings do not name one.
    static constexpr const wchar_t* kDefaultAETitle = L"OSTREL_DICOM40";

    // Reads the settings; missing ones keep their defaults.
    void Read();
    // Accepted (both fields 0), or the standard rejection: permanent, the
    // service user as source, and called AE title not recognised, calling
    // AE title not recognised, or no reason for a host not accepted.
    CAssocResult Check(IDcmAssoc& assoc) const;

    CString m_ownAETitle = kDefaultAETitle;
    bool m_checkCalledAETitle = true;
    RG<CString> m_callingAETitles;
    // Host names or dotted IPv4 addresses; names are resolved, never the peer's address.
    RG<CString> m_hosts;
};

} // namespace NDcm
