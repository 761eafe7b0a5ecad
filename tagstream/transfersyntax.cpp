#include "tagstream/transfersyntax.h"

#include "basecraft/guidts.h"

namespace NDcm {

bool IsCompressedTS(CGUID ts) {
    return !(ts == uidTSImplicitLittleEndian || ts == uidTSExplicitLittleEndian || ts == uidTSExplicitBigEndian ||
             ts == uidTSOstrelImplicitBigEndian);
}

bool IsLittleEndianTS(CGUID ts) {
    return !(ts == uidTSExplicitBigEndian || ts == uidTSOstrelImplicitBigEndian || ts == uidTSPressivo);
}

} // namespace NDcm
