// NDcm::CAppInfo: how the toolkit presents itself to its peers (application
// context, implementation class UID and version name) in association
// negotiation and Part 10 meta information; and the toolkit's own folder.
#pragma once

#include "basecraft/guid.h"
#include "platform/cstring.h"

namespace NDcm {

class CDump;

class CAppInfo {
public:
    CString m_applicationContextName;
    CGUID m_implementationUID;
    CString m_implementationVersionName;

    // Three lines, each after the dump's line prefix.
    void Dump(CDump* dump) const;
};

// The process's own application information: the DICOM application context
// with the toolkit's implementation class UID and version name, until
// replaced.
const CAppInfo& GetAppInfoSelf();
// Keeps the DICOM application context name.
void SetAppInfoSelf(CGUID implementationUID, CString versionName);

// The folder of the toolkit library's file, where its data files lie.
CString GetModuleDirectory();

} // namespace NDcm
