// User profiles: a snapshot of the user's layer of the application key
// saved as an XML file, the test that a file is a profile of this version,
// and the default profile of all users with its time-stamped backups. The
// profile page drives these; a later start-up loads what they select.
#pragma once

#include "platform/cstring.h"

struct SYSTEMTIME;

namespace NLVUserProfiles {

// The version a profile's root carries.
extern const wchar_t* const kProfileVersion;

// The profile folder ("UserProfilesDir" of the application key, expanded);
// empty without the key or the value.
CString GetUserProfilesDir();
// The profile folder's "Backup" folder; empty without a profile folder.
CString GetBackupDir();
// The default profile of all users, expanded.
CString GetDefaultProfilePath();

// Writes the whole per-user application key into the file, as a profile of that name.
bool SaveUserProfile(const CString& file, const CString& name);
// Parses, and has a root whose "version" is this version.
bool IsValidUserProfile(const CString& file);
// Writes "SelectNewProfile" in the per-user application key.
bool SelectProfileForUser(const CString& file);
// Copies the default profile to the backup folder under a name made of the
// local time to the second; an existing backup of that name is kept and
// fails the backup. True when there is no default profile.
bool BackupDefaultProfile();
// Backs up the default, copies the file over it and records it as the default of all users.
bool InstallDefaultProfile(const CString& file);
// Backs up the default and saves the current settings as the new default.
bool SaveDefaultProfile();

// The local clock the backups and "ProfileValidFrom" read; null restores the system's.
using TLocalClock = void (*)(SYSTEMTIME* now);
void SetLocalClock(TLocalClock clock);

} // namespace NLVUserProfiles
