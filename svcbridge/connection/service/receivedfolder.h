// NCnService::AddReceivedFolder: makes the objects a receive left in its
// folder part of readable data files of the store, and has the database
// service index them. The folder holds the received objects as loose files
// ("<SOP Instance UID>.dcm", each synced before it was acknowledged); they
// become one data file (DICOMDIR and object files) per study inside the
// folder. A study the database service does not know yet moves into the
// store as a new study folder, noted first in the folder's "added.txt" and
// then added; a known study's objects are merged into its folder through
// the database service's update, as a change set copied from that data
// file. Every step leaves what a later call finishes: a call cut short by a
// kill at any point and made again ends with every object in the store and
// nothing added twice.
#pragma once

#include "platform/cstring.h"

class CSDB_Local_Client;

namespace NCnService {

// True once every object of the folder is in the store and indexed: the
// folder may then go. False, logged, with the folder left for a later call.
bool AddReceivedFolder(const CString& folder, const CString& storeDir, CSDB_Local_Client* database);

} // namespace NCnService
