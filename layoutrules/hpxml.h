// Hanging protocols exported to and imported from XML files, to move them
// between workstations, users and monitor configurations.
#pragma once

#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "platform/cstring.h"

class CCtlMonitorConfig;
class CVHangingProtocol;

namespace NHPUtils {

// Writes the protocols, all of the module and configuration given, as UTF-8
// into a file that appears complete or not at all; false (19782, 19784) with
// the reason in error.
bool SaveToXmlFile(const CString& fileName, const RG<CVHangingProtocol*>& protocols, const CString& module,
                   const CCtlMonitorConfig& config, CString* error);
// All or nothing: on success the lists are replaced by the protocols read
// and their module names; otherwise they are left alone and error tells
// why (19780 to 19783, or empty after a malformed item).
bool LoadFromXmlFile(const CString& fileName, RGQ<CVHangingProtocol>* protocols, RG<CString>* modules,
                     CString* error);

} // namespace NHPUtils
