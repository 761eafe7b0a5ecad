// NSServiceUtils: on which computer the study database service runs, and
// the character sets of a stored list of their numbers.
#pragma once

#include "platform/cstring.h"

#include <memory>

namespace NDcm {
class CCharsetInfo;
}

namespace NSServiceUtils {

// The computer of the database service's client-interface pipe (the
// library key's "Services\DatabaseClientInterface", a pipe name
// "\\server\pipe\..."): the server in capitals, or the local computer's
// name for "." and for a name that gives none.
CString GetServerName();
// The character sets of the numbers in the text, separated by "\", into
// *info. An empty text keeps *info; false (logged, *info kept) at the first
// number that is no number (10995) or no character set (10996).
bool CharsetInfoFromString(std::unique_ptr<NDcm::CCharsetInfo>* info, const CString& text);

} // namespace NSServiceUtils
