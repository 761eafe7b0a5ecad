#include "svcbridge/protocolutils.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/mdlogger.h"
#include "basecraft/registry.h"
#include "basecraft/schemacache.h"
#include "basecraft/strutil.h"
#include "platform/registry.h"
#include "svcbridge/constants.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#ifndef LV_BUILD_NUMBER
#define LV_BUILD_NUMBER "0"
#endif

namespace NSProtocolUtils {

namespace {

const wchar_t kVersion[] = L"8.0";

bool OpenDicomKey(CGKey* key) { return key->OpenVestral(L"DICOM", false); }

// The title and the icon size may be asked for from several threads at once.
std::mutex& CacheLock() {
    static std::mutex s_lock;
    return s_lock;
}

} // namespace

CString GetOwnAETitle() {
    static CString s_title;
    const std::lock_guard hold(CacheLock());
    if (s_title.IsEmpty()) {
        CGKey key;
        if (!OpenDicomKey(&key) || !key.GetTagCString(&s_title, L"AETitle", true))
            NGEventLog::LogIf(NGEventLog::Error, 11144,
                              NGEventLog::CMessage(L"Could not read Own AE Title from registry"));
    }
    return s_title;
}

DWORD GetMaxQueryReplies() {
    static const std::unique_ptr<DWORD> s_max = [] {
        auto value = std::make_unique<DWORD>(0);
        CGKey key;
        if (!OpenDicomKey(&key) || !key.GetTagDWORD(value.get(), L"MaxQueryReplies"))
            NGEventLog::LogIf(NGEventLog::Error, 11145,
                              NGEventLog::CMessage(L"Could not read maximum number of query replies from registry"));
        return value;
    }();
    return *s_max;
}

CSize GetIconImageSize() {
    static CSize s_size;
    static bool s_read = false;
    const std::lock_guard hold(CacheLock());
    if (s_read) return s_size;
    s_read = true;
    CGKey key;
    if (!OpenDicomKey(&key)) {
        NGEventLog::LogIf(NGEventLog::Error, 12921, NGEventLog::CMessage(L"Could not read icon image sequence"));
        return s_size;
    }
    const CString text = key.GetTagCString(L"IconImages", L"(128,128)", true, true);
    int width = 0, height = 0;
    if (std::swscanf(text.GetString(), L"(%d,%d)", &width, &height) == 2) s_size = CSize(width, height);
    return s_size;
}

CString GetInstalledPatches() {
    CGRegKey patches;
    RG<CString> names;
    if (!patches.Open(HKEY_LOCAL_MACHINE, CString(L"Software\\Ostrel\\Lumivue\\") + kVersion + L"\\Patches",
                      KEY_READ) ||
        !patches.EnumValues(&names) || names.IsEmpty())
        return CString();
    std::vector<CString> sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const CString& a, const CString& b) { return a.ToUtf16() > b.ToUtf16(); });
    RG<CString> joined;
    for (const CString& name : sorted) joined.Add(name);
    return NGStrUtil::Join(joined, L", ");
}

CString JoinList(const RG<CString>& texts) { return NGStrUtil::Join(texts, L";"); }
void SplitList(RG<CString>* texts, const CString& text) { NGStrUtil::Split(texts, text, L";"); }

void InitMdLogger(CString subsystem) {
    CGXMLSchemaCache::Instance();
    CGKey key;
    key.OpenVestral(CString(), false);
    CString dataDir = L"%DATADIR%";
    CGKey::ExpandString(&dataDir);
    // An unknown macro stays as it stands: then there is no data folder either.
    if (dataDir.IsEmpty() || dataDir == L"%DATADIR%") {
        NGEventLog::LogIf(NGEventLog::Error, 12922, [] {
            return NGEventLog::CMessage(L"Failed to enable availability monitoring: Unable to read data directory from "
                                        L"registry (HKLM\\Software\\Ostrel\\DATADIR")
                   << -1;
        });
        return;
    }
    CString build = CString::FromUtf8(LV_BUILD_NUMBER);
    const int dot = build.Find(L'.');
    if (dot >= 0) build = build.Left(dot);
    CGMDLogger::Instance()->Init(key, NSvcBridge::kProductText, subsystem, kVersion, build, GetInstalledPatches(),
                                 dataDir);
}

} // namespace NSProtocolUtils
