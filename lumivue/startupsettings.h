// The start-up settings: the small routines the program's start calls, in
// its fixed order, to read machine and user settings and hand them to the
// libraries that need them (authority, sealed passwords, study statuses,
// logs, character sets, annotations, the first-time-user marker).
#pragma once

#include <memory>

class IAuthorityImpl;

namespace NLVStartup {

enum EAuthorityType { AuthorityNone = -1, AuthorityStandAlone = 0, AuthorityArcheon = 1, AuthorityPacs = 2 };

// "AuthorityType" of the application key, compared without regard to case;
// -1 when it is missing, empty, unknown or the key does not open.
int ReadAuthorityType();
// -1 gives the authority that lets everyone in, 2 the PACS's; others none.
std::unique_ptr<IAuthorityImpl> CreateAuthorityImpl(int type);
// Authenticates the user. When nobody is authenticated then ("StandAlone"
// and "Archeon" install no authority implementation), every role a module
// demands is refused, and no study is ever listed: the user is told so
// (the access-denied box) and the audit trail keeps it. False then.
bool Authenticate();
// Seals the PACS accounts' new passwords that an administrator wrote in
// clear, and removes the clear values.
void SealNewPasswords();
// The display texts of the study statuses ("code\text" values); false
// when there are none.
bool LoadStudyStatuses();
// The process log from "Logging" (made with its defaults on the first
// start); false stops the start.
bool InitLogging();
// The performance log, only when "Performance" exists; false stops the start.
bool InitPerformanceLogging();
// The date, host name and the host's DICOM identity into the log.
void LogSystemSettings();
void InitCharacterSets();
void InitAnnotationSettings();
// Whether this user ran the program before (any earlier version's key, or
// this version's "Modules").
bool IsReturningUser();
// "FirstTimeUser" = 1 for this run; failures are ignored.
void MarkFirstTimeUser();
// Removes the marker again at exit.
void ClearFirstTimeUser();

} // namespace NLVStartup
