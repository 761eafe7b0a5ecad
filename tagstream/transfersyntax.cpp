/*
 * Sorts transfer syntaxes by testing the UID against short lists of exceptions, or for video
 * against a text pattern.
 */
#include "tagstream/transfersyntax.h"

#include "basecraft/guidts.h"

namespace NDcm {

bool IsCompressedTS(const CGUID& ts) {
    return !(ts == uidTSImplicitLittleEndian || ts == uidTSExplicitLittleEndian || ts == uidTSExplicitBigEndian ||
             ts == uidTSOstrelImplicitBigEndian);
}

bool IsLittleEndianTS(const CGUID& ts) {
    return !(ts == uidTSExplicitBigEndian || ts == uidTSOstrelImplicitBigEndian || ts == uidTSPressivo);
}

bool IsVideoTS(const CGUID& ts) {
    // 1.2.840.10008.1.2.4.100 to .108, and their fragmentable forms ending in ".1".
    static const CString prefix = L"1.2.840.10008.1.2.4.10";
    const CString text = ts.ToString();
    // The length check guarantees that rest[0] exists. "...4.103.1" leaves "3.1" and passes;
    // "...4.109" leaves "9" and fails.
    if (text.GetLength() <= prefix.GetLength() || text.Left(prefix.GetLength()) != prefix) return false;
    const CString rest = text.Mid(prefix.GetLength());
    return rest[0] >= L'0' && rest[0] <= L'8' && (rest.GetLength() == 1 || rest.Mid(1) == L".1");
}

} // namespace NDcm
