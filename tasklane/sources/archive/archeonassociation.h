// NArcheonAssociation: the associations the workstation opens to the
// enterprise archive's DICOM node: its host, port and AE title from the
// archive source, the workstation's own AE title, every context with
// Explicit and then Implicit VR Little Endian.
#pragma once

#include "basecraft/rg.h"

#include <memory>

class CGUID;
class CSource;
class IDcmAssocRQ;

namespace NDcm {
class CPresCtxt;
}

namespace NArcheonAssociation {

// A context of the class with the archive's two transfer syntaxes.
NDcm::CPresCtxt Context(const CGUID& sopClass);
// A connection to the archive's node, or null when nobody answers there;
// with logFailure that is logged.
std::unique_ptr<IDcmAssocRQ> Connect(const CSource& archive, bool logFailure);
// Requests the association on the connection; a refusal is logged.
bool Request(IDcmAssocRQ* association, const CSource& archive, const RG<NDcm::CPresCtxt>& proposals);

} // namespace NArcheonAssociation
