// CPatientAuthorityAndId: a patient identifier with the authority that
// issued it, as an authority reports a patient's identifiers.
#pragma once

#include "platform/cstring.h"

class CPatientAuthorityAndId {
public:
    CString m_authority;
    CString m_identifier;
};
