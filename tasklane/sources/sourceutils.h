// NSource: the functions over source descriptors: type indexes of the
// source dialog, the local database service's pipe and host, the pipe
// path a database-type source opens, and source lists kept in the
// registry as multi-string values.
#pragma once

#include "basecraft/rgq.h"
#include "platform/cstring.h"

class CGKey;
class CSource;

namespace NSource {

// The order in which users choose a type: "Local" 0, "KXS" 1, "DICOM" 2,
// "DICOM_VOLUME" 3, "Archeon" 4, "PACS" 5; -1 for any other word.
int GetTypeIndex(const CString& type);
// Empty for an index outside 0 to 5.
CString GetTypeFromIndex(int index);
// The configured database client pipe without its leading "\\server\".
CString GetDefaultPipename();
// The computer of the configured database service ("." for this one);
// read once per process.
CString GetLocalHostname();
// "\\host\pipe" of a database-type source; empty for "DICOM" and "Archeon".
CString GetFullPipename(const CSource& source);
// The display texts of the sources joined by ", ".
CString GetStringDisplay(const RGQ<CSource>& sources);
// Appends the sources of the multi-string value; false when the value
// cannot be read or at the first line that is no valid source (the
// sources before it stay appended).
bool LoadSources(RGQ<CSource>& sources, const CGKey& key, const CString& name);
bool SaveSources(CGKey& key, const CString& name, const RGQ<CSource>& sources);

} // namespace NSource
