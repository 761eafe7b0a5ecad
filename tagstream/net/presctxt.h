// NDcm::CPresCtxt: a presentation context as callers propose it and as an
// association reports what was agreed: an abstract syntax, the transfer
// syntaxes in order of preference, an optional role and the result.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"

#include <iosfwd>

namespace NDcm {

// The role of a role-selection item; the default sends none.
enum ERole : int { roleDefault = -1, roleSCP = 0, roleSCU = 1, roleSCPSCU = 2 };

class CPresCtxt {
public:
    // The result byte of an answered context.
    enum EResult : int {
        resultNone = -1,
        acceptance = 0,
        userRejection = 1,
        noReason = 2,
        abstractSyntaxNotSupported = 3,
        transferSyntaxesNotSupported = 4,
    };

    CPresCtxt() = default;
    // An empty transfer syntax proposes explicit and then implicit VR little endian.
    CPresCtxt(CGUID abstractSyntax, CGUID transferSyntax, ERole role = roleDefault);
    CPresCtxt(CGUID abstractSyntax, const RG<CGUID>& transferSyntaxes, ERole role = roleDefault);

    // Role and result are not compared.
    friend bool operator==(const CPresCtxt& a, const CPresCtxt& b);

    CGUID m_abstractSyntax;
    ERole m_role = roleDefault;
    // After negotiation the first one is the accepted transfer syntax.
    RG<CGUID> m_transferSyntaxes;
    EResult m_result = resultNone;
};

// "acceptance", "user rejection" ... or "unknown result" and the number.
CString PresCtxtResultText(int result);
// "SCP", "SCU", "SCP/SCU", "default" or "unknown: " and the number.
CString RoleText(int role);

} // namespace NDcm

// "presentation context with abstract syntax <uid>", then one
// "\n\t<i> Transfer syntax <uid>" per transfer syntax.
std::wostream& operator<<(std::wostream& os, const NDcm::CPresCtxt& context);
