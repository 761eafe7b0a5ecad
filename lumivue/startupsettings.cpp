#include "lumivue/startupsettings.h"

#include "archlink/settings/pacsregkey.h"
#include "authority/authority.h"
#include "authority/noauthority.h"
#include "authority/permission.h"
#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/logstream.h"
#include "basecraft/registry.h"
#include "basecraft/userinfo.h"
#include "gatekeep/pacsauthority.h"
#include "inkmarks/annotsettings.h"
#include "modelcore/structuredreport.h"
#include "pixelvane/annotviewport.h"
#include "platform/regreadscope.h"
#include "platform/wintime.h"
#include "tagstream/charset.h"
#include "tagstream/charsetinfo.h"
#include "tagstream/tag.h"
#include "tagwidgets/translator.h"


namespace NLVStartup {

namespace {

constexpr NDcm::CTag kStudyStatusId(0x0032, 0x000A);
const wchar_t kDefaultScanOrder[] = L"6\\100\\126";
const wchar_t kNotFound[] = L"<not found>";

// The per-user copy of "SOFTWARE\Ostrel\<base>\<path>" alone, without the
// machine copy a layered key falls back to.
bool OpenUserOnly(CGRegKey* key, const CString& path, bool write, bool create = false) {
    const CString full = CGKey::StrKeyConcat(CGKey::StrKeyConcat(L"SOFTWARE\\Ostrel", CGKey::GetKeyAppBase()), path);
    return key->Open(HKEY_CURRENT_USER, full, write ? KEY_ALL_ACCESS : KEY_READ, create);
}

} // namespace

int ReadAuthorityType() {
    CGKey app;
    if (!app.OpenApp(CString(), false, false)) {
        NGEventLog::Log(NGEventLog::Error, -1, L"Error opening application registry key (HKLM)");
        return AuthorityNone;
    }
    const CString value = app.GetTagCString(L"AuthorityType", CString());
    if (value.IsEmpty()) {
        NGEventLog::Log(NGEventLog::Error, -1, L"No AuthorityType key found in application registry (HKLM)");
        return AuthorityNone;
    }
    static const struct {
        const wchar_t* name;
        int type;
    } kTypes[] = {{L"None", AuthorityNone},
                  {L"StandAlone", AuthorityStandAlone},
                  {L"Archeon", AuthorityArcheon},
                  {L"Pacs", AuthorityPacs}};
    for (const auto& t : kTypes)
        if (value.CompareNoCase(t.name) == 0) {
            NGEventLog::Log(NGEventLog::Information, -1, NGEventLog::CMessage(L"AuthorityType is %1") << t.name);
            return t.type;
        }
    NGEventLog::Log(NGEventLog::Error, -1, L"Unknown AuthorityType key found in application registry (HKLM)");
    return AuthorityNone;
}

std::unique_ptr<IAuthorityImpl> CreateAuthorityImpl(int type) {
    if (type == AuthorityNone) return std::make_unique<CNoAuthority>();
    if (type == AuthorityPacs) return std::make_unique<CPacsAuthority>();
    return nullptr;
}

bool Authenticate() {
    if (CAuthority::Instance()->Authenticate()) return true;
    // Not one study is listed for a user without "StudyViewer".
    NPrincipalPermissionUtils::RefuseAccess(CPrincipalPermission::StudyViewer().GetRoles()[0]);
    return false;
}

void SealNewPasswords() { CPacsRegKey::SealNewPasswords(); }

bool LoadStudyStatuses() {
    CGKey key;
    if (!key.OpenVestral(L"StudyStatuses\\DICOM", false, false)) return false;
    RG<CString> names;
    if (!key.EnumTags(&names) || names.GetSize() == 0) {
        NGEventLog::Log(NGEventLog::Error, 31206, L"No status defined in registry");
        return false;
    }
    for (int i = 0; i < names.GetSize(); ++i) {
        CString value;
        if (!key.GetTagCString(&value, names[i])) continue;
        const int split = value.Find(L'\\');
        if (split < 0) continue;
        const CString dicom = value.Left(split);
        const CString display = value.Mid(split + 1);
        NGEventLog::LogIf(NGEventLog::Information, 31207, [&] {
            return NGEventLog::CMessage(L"Added old Lumivue status: %1 = %2") << dicom << display;
        });
        NVevavAzo::AddTranslation(kStudyStatusId, dicom, display);
    }
    return true;
}

bool InitLogging() {
    CGKey app;
    if (!app.OpenApp(CString(), false, false)) return false;
    CGKey logging;
    if (!logging.OpenIfExists(app, L"Logging")) {
        if (!logging.Create(app, L"Logging")) return false;
        logging.SetTagCString(L"LogType", L"FILE");
        logging.SetTagCString(L"FileName", L"%DATADIR%\\log\\workstation.log");
        logging.SetTagCString(L"Level", L"ALL");
    }
    if (!NLogKey::InitLogging(app)) return false;
    NGEventLog::Log(NGEventLog::Always, 31216, L"Logging started");
    return true;
}

bool InitPerformanceLogging() {
    CGKey app;
    if (!app.OpenApp(CString(), false, false)) return true;
    CGKey performance;
    if (!performance.OpenIfExists(app, L"Performance")) return true;
    delete g_pperformancestrm;
    g_pperformancestrm = new CGLogStream;
    if (!NLogKey::InitPerformanceLogging(app, g_pperformancestrm)) return false;
    NGEventLog::Log(NGEventLog::Always, -1, L"Performance logging started");
    return true;
}

void LogSystemSettings() {
    SYSTEMTIME local;
    NPlat::GetLocalTime(&local);
    if (local.wYear > 2037)
        NGEventLog::Log(NGEventLog::Error, 31217,
                        L"System date after 2037. Functioning of total application is not guaranteed!!!");
    CString host = NGUserInfo::GetComputerNameW();
    if (host.IsEmpty()) host = kNotFound;
    NGEventLog::Log(NGEventLog::Always, 31218, NGEventLog::CMessage(L"Hostname: %1") << host);

    CString aeTitle = kNotFound;
    DWORD port = 0;
    CGKey dicom;
    if (dicom.OpenVestral(L"DICOM", false, false)) {
        if (dicom.ExistsTag(L"AETitle")) dicom.GetTagCString(&aeTitle, L"AETitle", true);
        if (dicom.ExistsTag(L"Port")) dicom.GetTagDWORD(&port, L"Port");
        CDStructuredReport::InitRenderableTemplates(dicom);
    }
    NGEventLog::Log(NGEventLog::Always, 31219, NGEventLog::CMessage(L"AE Title: %1") << aeTitle);
    NGEventLog::Log(NGEventLog::Always, 31220,
                    NGEventLog::CMessage(L"Port:     %1") << static_cast<unsigned long>(port));
}

void InitCharacterSets() {
    CGKey dicom;
    if (!dicom.OpenVestral(L"DICOM", false, false)) return;
    const CString order = dicom.GetTagCString(L"CharsetScanOrder", kDefaultScanOrder, false, true);
    if (NDcm::CCharsetInfo::SetScanOrder(order, L"\\"))
        NGEventLog::Log(NGEventLog::Information, 31221,
                        NGEventLog::CMessage(L"Using character set scan order: %1") << order);
    else
        NGEventLog::Log(NGEventLog::Error, 31222,
                        NGEventLog::CMessage(L"Failed to set character set scan order: %1") << order);
    const DWORD codePage = dicom.GetTagDWORD(L"DefaultCodePage", 0, true);
    if (NDcm::CCharset::SetDefaultCodePage(codePage))
        NGEventLog::Log(NGEventLog::Information, 31223,
                        NGEventLog::CMessage(L"Using default code page: %1") << static_cast<unsigned long>(codePage));
    else
        NGEventLog::Log(NGEventLog::Error, 31224,
                        NGEventLog::CMessage(L"Failed to set default code page: %1")
                            << static_cast<unsigned long>(codePage));
}

void InitAnnotationSettings() {
    // The corner texts live below the application key (a new installation
    // gets the seed templates there), whether "Modules\\Common" exists or not.
    // Both are read value by value: in one read transaction of each layer,
    // each read is a look-up and not a transaction of its own.
    NPlat::CRegReadScope userLayer(HKEY_CURRENT_USER), machineLayer(HKEY_LOCAL_MACHINE);
    CGKey app;
    if (app.OpenApp(CString(), false, false)) CVAnnotViewport::InitSettings(app);
    CGKey common;
    if (common.OpenApp(L"Modules\\Common", false, false)) CAnnotSettings::InitFromKey(common);
}

bool IsReturningUser() {
    static const wchar_t* const kVersions[] = {L"6.0", L"6.1", L"7.0", L"8.0\\Modules"};
    for (const wchar_t* version : kVersions) {
        CGRegKey key;
        if (OpenUserOnly(&key, version, false)) return true;
    }
    NGEventLog::Log(NGEventLog::Information, 31225, L"First time user");
    return false;
}

void MarkFirstTimeUser() {
    CGRegKey key;
    if (OpenUserOnly(&key, CGKey::GetKeyAppVersion(), true, true)) key.SetValue(L"FirstTimeUser", DWORD{1});
}

void ClearFirstTimeUser() {
    CGRegKey key;
    if (OpenUserOnly(&key, CGKey::GetKeyAppVersion(), true)) key.DeleteValue(L"FirstTimeUser");
}

} // namespace NLVStartup
