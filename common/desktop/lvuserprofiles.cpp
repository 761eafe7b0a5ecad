/*
 * Saves, checks and installs user profiles as XML files. SaveUserProfile writes the current user's
 * application key under a root that carries the version, and IsValidUserProfile compares that
 * version with the expected one. InstallDefaultProfile and SaveDefaultProfile both replace the
 * default file and record its path under UserSettings; both first call BackupDefaultProfile and
 * stop if it fails, so an old default is not overwritten without a copy. The time in backup names
 * and in ProfileValidFrom comes from g_userProfilesClock when one is set.
 */
#include "common/desktop/lvuserprofiles.h"

#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/gkey.h"
#include "basecraft/registry.h"
#include "basecraft/sysutil.h"
#include "basecraft/userinfo.h"
#include "basecraft/xmlregistry.h"
#include "basecraft/xmlutil.h"
#include "platform/fileops.h"
#include "platform/ui/input.h"
#include "platform/wintime.h"

namespace {

// Null means the system's local time; set through SetLocalClock, it applies to the whole process.
NLVUserProfiles::TLocalClock g_userProfilesClock = nullptr;

SYSTEMTIME UserProfilesNow() {
    SYSTEMTIME now{};
    if (g_userProfilesClock)
        g_userProfilesClock(&now);
    else
        NPlat::GetLocalTime(&now);
    return now;
}

void UserProfilesLog(NGEventLog::EKind kind, int id, const NGEventLog::CMessage& message) {
    NGEventLog::LogIf(kind, id, message);
}

// The wait cursor for as long as the object lives.
class CUserProfilesWaitCursor {
public:
    // SetCursor returns the cursor it replaces, which the destructor puts back on each way out of
    // the scope. Copying is deleted because a second object would restore the cursor too, and too
    // early if it died first.
    CUserProfilesWaitCursor() : m_previous(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
    ~CUserProfilesWaitCursor() { SetCursor(m_previous); }
    CUserProfilesWaitCursor(const CUserProfilesWaitCursor&) = delete;
    CUserProfilesWaitCursor& operator=(const CUserProfilesWaitCursor&) = delete;

private:
    HCURSOR m_previous;
};

bool UserProfilesCopy(const CString& source, const CString& target, bool failIfExists) {
    return NPlat::CopyRegularFile(NGFileUtils::GetNormalizedPath(source).ToUtf8(),
                                  NGFileUtils::GetNormalizedPath(target).ToUtf8(), failIfExists);
}

} // namespace

namespace NLVUserProfiles {

const wchar_t* const kProfileVersion = L"8.0";

void SetLocalClock(TLocalClock clock) { g_userProfilesClock = clock; }

CString GetUserProfilesDir() {
    CGKey app;
    CString folder;
    if (!app.OpenApp(CString(), false) || !app.GetTagCString(&folder, L"UserProfilesDir", true)) return CString();
    return folder.IsEmpty() ? CString() : NGFileUtils::GetNormalizedPath(folder);
}

CString GetBackupDir() {
    const CString folder = GetUserProfilesDir();
    // Without a profile folder "Backup" would land at the root of the file system.
    return folder.IsEmpty() ? CString() : folder + L"/Backup";
}

CString GetDefaultProfilePath() {
    CString path = L"%PROGRAMDIR%\\Registry\\DefaultUserProfile.xml";
    CGKey::ExpandString(&path);
    return NGFileUtils::GetNormalizedPath(path);
}

bool SaveUserProfile(const CString& file, const CString& name) {
    const CUserProfilesWaitCursor wait;
    // The XML calls report errors by throwing _com_error; the handler turns them into a log entry
    // and false. The other false results below are returned without a log entry here.
    try {
        IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(CString(), false, false, false);
        IXMLDOMElementPtr root = document->createElement(L"Userprofile");
        NGXml::SetAttribute(root, L"name", name);
        NGXml::SetAttribute(root, L"version", kProfileVersion);
        NGXml::SetAttribute(root, L"machine", NGUserInfo::GetComputerNameW());
        document->putref_documentElement(root);
        IXMLDOMElementPtr registry = document->createElement(L"registry");
        root->appendChild(registry);
        CGRegKey user;
        if (!user.Open(HKEY_CURRENT_USER, CGKey::GetKeyPrefix(), KEY_ALL_ACCESS, false)) return false;
        if (!NGXMLRegDoc::RegistryToXML(registry, user, true)) return false;
        // The result of IndentXml is what gets saved, and the file on disk is first touched by
        // that save, after the whole registry tree has been built.
        IXMLDOMDocument2Ptr indented = NGXml::IndentXml(document->get_documentElement(), false, L"line");
        if (!indented) return false;
        indented->save(NGFileUtils::GetNormalizedPath(file));
        return true;
    } catch (const _com_error& e) {
        UserProfilesLog(NGEventLog::Error, 32610,
                        NGEventLog::CMessage(L"Com error while trying to save XML user profile to %1 (%2)")
                            << file << NGUtil::FormatHresult(e.Error()));
    }
    return false;
}

bool IsValidUserProfile(const CString& file) {
    IXMLDOMDocument2Ptr document;
    try {
        document = NGXml::CreateDocumentX(NGFileUtils::GetNormalizedPath(file), false, false, false);
    } catch (const _com_error&) {
        document = nullptr;
    }
    if (!document) {
        UserProfilesLog(NGEventLog::Error, 32611, NGEventLog::CMessage(L"Unable to open user profile"));
        return false;
    }
    IXMLDOMNodePtr root;
    try {
        // Matches the root element only if it has a version attribute, whatever the element's
        // name. A root without one ends here with entry 32612, while a different version goes on
        // to entry 32613.
        root = document->selectSingleNode(L"/*[@version]");
    } catch (const _com_error&) {
        root = nullptr;
    }
    if (!root) {
        UserProfilesLog(NGEventLog::Error, 32612, NGEventLog::CMessage(L"Invalid user profile selected"));
        return false;
    }
    const CString version = NGXml::GetAttribute(root, L"version", true);
    // The text has to match exactly: with 8.0 expected, both 7.0 and 8 are refused.
    if (version != kProfileVersion) {
        UserProfilesLog(NGEventLog::Error, 32613,
                        NGEventLog::CMessage(L"The current version (%1) does not match version (%2)in the XML file")
                            << kProfileVersion << version);
        return false;
    }
    return true;
}

bool SelectProfileForUser(const CString& file) {
    CGRegKey user;
    if (!user.Open(HKEY_CURRENT_USER, CGKey::GetKeyPrefix(), KEY_ALL_ACCESS, false)) {
        UserProfilesLog(NGEventLog::Error, 32614,
                        NGEventLog::CMessage(L"Could not open application key for Current User"));
        return false;
    }
    return user.SetValue(L"SelectNewProfile", file);
}

bool BackupDefaultProfile() {
    const CString backups = GetBackupDir();
    if (!backups.IsEmpty() && !NGFileUtils::IsDirectory(backups)) NGFileUtils::CreateDirectoryW(backups);
    const CString current = GetDefaultProfilePath();
    // With no default file there is nothing to lose, so a first default can be installed even
    // without a profile folder. Once one exists, a missing backup folder is a failure, which keeps
    // both callers from overwriting it.
    if (!NGFileUtils::IsFile(current)) return true;
    if (backups.IsEmpty()) return false;
    const SYSTEMTIME now = UserProfilesNow();
    CString name;
    // Zero padding keeps the parts at a fixed width, so names sort by time: 7:05:03 becomes
    // 070503.
    name.Format(L"HKCU_DEFAULT_%.4d%.2d%.2d_%.2d%.2d%.2d.xml", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                now.wSecond);
    // A backup of the same second is never overwritten: it may be the only copy of an older default.
    return UserProfilesCopy(current, backups + L"/" + name, true);
}

bool InstallDefaultProfile(const CString& file) {
    if (!BackupDefaultProfile()) {
        UserProfilesLog(NGEventLog::Error, 32649, NGEventLog::CMessage(L"Error creating backup of default profile"));
        return false;
    }
    const CString target = GetDefaultProfilePath();
    // Passing false lets the copy replace the existing default, which the backup above has already
    // saved.
    if (!UserProfilesCopy(file, target, false)) {
        UserProfilesLog(NGEventLog::Error, 32650,
                        NGEventLog::CMessage(L"Error copying profile to new default profile"));
        return false;
    }
    CGKey app;
    if (!app.OpenApp(CString(), false)) {
        UserProfilesLog(NGEventLog::Error, 32651, NGEventLog::CMessage(L"Error opening application registry key"));
        return false;
    }
    const SYSTEMTIME now = UserProfilesNow();
    CString validFrom;
    // Year first and zero padded, so comparing the texts also compares the times.
    validFrom.Format(L"%04d/%02d/%02d %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                     now.wSecond);
    app.SetTagCString(L"ProfileValidFrom", validFrom);
    CGKey settings;
    if (!settings.Open(app, L"UserSettings", true)) {
        UserProfilesLog(NGEventLog::Error, 32652, NGEventLog::CMessage(L"Error opening UserSettingsKey registry key"));
        return false;
    }
    // SaveDefaultProfile writes the same value, so the name 0 under UserSettings must stay the
    // same in both.
    settings.SetTagCString(L"0", target);
    UserProfilesLog(NGEventLog::Information, 32653,
                    NGEventLog::CMessage(L"Loaded new default user profile for all users"));
    return true;
}

bool SaveDefaultProfile() {
    // SaveUserProfile writes straight over the target, so the backup has to come first.
    if (!BackupDefaultProfile()) {
        UserProfilesLog(NGEventLog::Error, 32615, NGEventLog::CMessage(L"Error creating backup of default profile"));
        return false;
    }
    const CString target = GetDefaultProfilePath();
    if (!SaveUserProfile(target, L"DefaultUserProfile")) {
        UserProfilesLog(NGEventLog::Error, 32616,
                        NGEventLog::CMessage(L"Error saving default profile to %1") << target);
        return false;
    }
    CGKey settings;
    if (!settings.OpenApp(L"UserSettings", true)) {
        UserProfilesLog(NGEventLog::Error, 32617, NGEventLog::CMessage(L"Error opening UserSettingsKey"));
        return false;
    }
    // The new file is already in place here; false means that only its path could not be recorded.
    return settings.SetTagCString(L"0", target);
}

} // namespace NLVUserProfiles
