// NListUpgrade: converts the list definitions of older installations (the
// "Internal" key beside the implementation keys and the old "Local
// Worklist" implementation with its text queries over named fields) into
// definitions under "Worklists", once, under a lock that every process of
// the machine shares; and repairs an internal worklist stored with an empty
// active query from the old definition of the same name.
#pragma once

#include "platform/cstring.h"

class CGKey;
namespace NDcm {
class CSet;
}

namespace NListUpgrade {

// The name of the lock that keeps processes starting together from converting twice.
inline constexpr const wchar_t* kUpgradeMutex = L"mutex/Ostrel/TaskLane/Upgrade";
// How long a process waits for another that converts.
inline constexpr unsigned long kUpgradeWaitMs = 10000;

// keyPath: the implementation key below HKEY_LOCAL_MACHINE. Converts what
// it finds, removes the old keys and writes the defaults into an empty
// "Worklists" key.
void UpgradeImplementation(const CString& keyPath);

void ConvertInternalLists(const CGKey& worklists, const CGKey& internal);
// False when the old key was found but could not be removed.
bool UpgradeOldImplementation(const CGKey& implementations, const CGKey& worklists, const CString& name);
void ConvertOldWorklists(const CGKey& worklists, const CGKey& oldImplementation);
void ConvertOldWorklist(const CGKey& worklists, const CGKey& oldWorklists, const CString& name);

// One old query text turned into elements of set; what cannot be read is
// logged and left out.
void ConvertOldQuery(NDcm::CSet* set, const CString& text);
// The old active query of the internal worklist named description, converted.
bool RepairActiveQuery(NDcm::CSet* set, const CString& description);

// "Modality" 6, "Unread" 7, "Unverified" 8, "Review" 9; else -1.
int OldListType(const CString& name);
// "[dcmggggeeee]", lower-case digits.
CString FormatTagToken(unsigned int tag);

} // namespace NListUpgrade
