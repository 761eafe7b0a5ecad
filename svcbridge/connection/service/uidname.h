// Whether a UID may name a file or folder of the received objects.
#pragma once

class CString;

namespace NCnService {

// Digits and dots, at most 64, not starting with a dot: as a UID is.
bool IsSafeUid(const CString& uid);

} // namespace NCnService
