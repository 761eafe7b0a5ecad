// NLVEmbeddedConfig: the configuration the program brings along. On a data
// root whose machine layer has no application key yet, the program writes
// its defaults: no log-on ("AuthorityType" "None"), the module libraries
// found beside it under "Modules" (the viewer over every monitor present at
// that start) and the keys of the program's own module "Common" and of its
// annotation settings ("Modules\Common\ImageAnnotations"), the folder
// macros' roots, the service layer's DICOM settings and the study statuses,
// and the local study store, whose database service and connection service
// the program then runs as its own children for as long as it runs.
#pragma once

#include "platform/cstring.h"

#include <memory>
#include <string>
#include <vector>

class CGProcess;

namespace NLVEmbeddedConfig {

// The module libraries the defaults name, where they lie beside the program.
extern const wchar_t* const kModules[];

// The application key's value of the installation's serial number, which
// seeds the UID generator; the defaults draw one at random.
extern const wchar_t* const kSerialNumberValue;
// The installation's serial number; empty when none is set.
CString ReadSerialNumber();

// Writes the defaults when the application key is missing; true when it
// wrote them (false also when the key could not be made).
bool WriteDefaultsWhenMissing(const CString& programDir);

// Whether the application key asks for the local study store ("LocalStore").
bool RunsLocalStore();

// The user's name and organisation from the account, when none is stored:
// the workstation then never asks for them at start.
void SetUserNameWhenMissing();

// The local store's database service as the program's child process.
class CLocalStoreService {
public:
    CLocalStoreService();
    // Ends the child when it still runs.
    ~CLocalStoreService();
    CLocalStoreService(const CLocalStoreService&) = delete;
    CLocalStoreService& operator=(const CLocalStoreService&) = delete;

    // Starts "lumivue_dbservice" of the program folder on the database
    // pipe, with the installation's serial number for the UIDs of the
    // studies it saves, without waiting for it; false, logged, when it
    // cannot be started.
    bool Start(const CString& programDir);
    // Waits until the started child's pipe answers; false, logged, and the
    // child ended otherwise.
    bool AwaitAnswer();
    // Ends the child and waits for it.
    void Stop();
    unsigned long GetProcessId() const;
    // The study list the service found damaged at this start: its file
    // and the name it is kept under (the service lists the study folders
    // anew); empty file when none was.
    CString GetStudyList() const { return m_studyList; }
    CString GetDamagedStudyList() const { return m_damagedStudyList; }

private:
    std::unique_ptr<CGProcess> m_process;
    CString m_program;
    CString m_studyList;
    CString m_damagedStudyList;
    std::vector<std::string> m_asideBefore;
};

// The connection service as the program's child: it serves the
// connection pipe (origins, destinations, transmission parameters,
// receives) and receives into the local store through its database
// service, which must run first.
class CConnectionService {
public:
    CConnectionService();
    // Ends the child when it still runs.
    ~CConnectionService();
    CConnectionService(const CConnectionService&) = delete;
    CConnectionService& operator=(const CConnectionService&) = delete;

    // Starts "lumivue_cnservice" of the program folder on the connection
    // pipe of the "Services" settings without waiting for it; false,
    // logged, when it cannot be started.
    bool Start(const CString& programDir);
    // Waits until the started child's pipe answers; false, logged, and the
    // child ended otherwise.
    bool AwaitAnswer();
    // Ends the child and waits for it.
    void Stop();
    unsigned long GetProcessId() const;

private:
    std::unique_ptr<CGProcess> m_process;
    CString m_program;
    CString m_pipe;
};

} // namespace NLVEmbeddedConfig
