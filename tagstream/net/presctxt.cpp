/*
 * Builds presentation contexts and turns them, their results and their roles into text. The
 * constructors settle the transfer syntax list that CItemPresCtxt later checks and narrows to one;
 * the result stays resultNone until an answer is set.
 */
#include "tagstream/net/presctxt.h"

#include "basecraft/guidts.h"
#include "tagstream/dump.h"

#include <ostream>

namespace NDcm {

CPresCtxt::CPresCtxt(CGUID abstractSyntax, CGUID transferSyntax, ERole role)
    : m_abstractSyntax(std::move(abstractSyntax)), m_role(role) {
    if (transferSyntax.IsValid()) {
        m_transferSyntaxes.Add(transferSyntax);
    } else {
        // Explicit goes first because the list is in order of preference. A valid transfer syntax
        // from the caller is proposed alone, with no fallback added.
        m_transferSyntaxes.Add(uidTSExplicitLittleEndian);
        m_transferSyntaxes.Add(uidTSImplicitLittleEndian);
    }
}

// The list is taken as given: an empty one gets no defaults.
CPresCtxt::CPresCtxt(CGUID abstractSyntax, const RG<CGUID>& transferSyntaxes, ERole role)
    : m_abstractSyntax(std::move(abstractSyntax)), m_role(role), m_transferSyntaxes(transferSyntaxes) {}

bool operator==(const CPresCtxt& a, const CPresCtxt& b) {
    return a.m_abstractSyntax == b.m_abstractSyntax && a.m_transferSyntaxes == b.m_transferSyntaxes;
}

// Takes an int so that a value outside the enumeration still gives text: 7 becomes "unknown
// result7". resultNone has no case and becomes "unknown result-1".
CString PresCtxtResultText(int result) {
    switch (result) {
    case CPresCtxt::acceptance: return L"acceptance";
    case CPresCtxt::userRejection: return L"user rejection";
    case CPresCtxt::noReason: return L"no reason";
    case CPresCtxt::abstractSyntaxNotSupported: return L"abstract syntax not supported";
    case CPresCtxt::transferSyntaxesNotSupported: return L"transfer syntaxes not supported";
    default: return FormatString(L"unknown result%d", result);
    }
}

CString RoleText(int role) {
    switch (role) {
    case roleSCP: return L"SCP";
    case roleSCU: return L"SCU";
    case roleSCPSCU: return L"SCP/SCU";
    case roleDefault: return L"default";
    default: return FormatString(L"unknown: %d", role);
    }
}

} // namespace NDcm

std::wostream& operator<<(std::wostream& os, const NDcm::CPresCtxt& context) {
    os << L"presentation context with abstract syntax " << context.m_abstractSyntax;
    for (int i = 0; i < context.m_transferSyntaxes.GetSize(); ++i)
        os << L"\n\t" << i << L" Transfer syntax " << context.m_transferSyntaxes[i];
    return os;
}
