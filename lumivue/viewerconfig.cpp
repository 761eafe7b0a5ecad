#include "lumivue/viewerconfig.h"

#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/gkey.h"
#include "basecraft/registry.h"
#include "basecraft/userinfo.h"
#include "basecraft/xmlconfig.h"
#include "basecraft/xmlregistry.h"
#include "basecraft/xmlutil.h"
#include "platform/mediafiles.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>

namespace NLVStartup {

namespace {

// The worklist of the default RIS implementation that lists the studies on the medium.
const wchar_t kMediumWorklist[] = L"HIS_RIS\\Implementation\\Lumivue "
                                  L"Default\\Worklists\\1.2.999.31.4107.100.16.2197.3313.36321375269.20050523082934691";
const wchar_t kViewerMarker[] = L"SOFTWARE\\Ostrel\\DICOMViewer\\3.1.4";
constexpr int kMaxPath = 260;

CString UserKeyPath(const wchar_t* leaf) {
    return CString(L"HKCU\\SOFTWARE\\Ostrel\\") + CGKey::GetKeyAppBase() + L"\\" + CGKey::GetKeyAppVersion() + L"\\" +
           leaf;
}

// The file in the medium's root, or empty (logged) when it is none there.
CString MediumFile(const CString& mediumRoot, const CString& fileName) {
    const std::string path = NPlat::RegularFileWithin(mediumRoot.ToUtf8(), fileName.ToUtf8());
    if (path.empty())
        NGEventLog::Log(NGEventLog::Error, -1,
                        NGEventLog::CMessage(L"%1 is not a file in the root of %2") << fileName << mediumRoot);
    return CString::FromUtf8(path);
}

// A new folder that only its owner may enter.
bool MakeOwnersFolder(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::create_directory(path, error)) return false;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                 error);
    return !error;
}

// A key name that stays one key below its parent.
bool IsPlainKeyName(const CString& name) {
    return !name.IsEmpty() && name != L"." && name != L".." && name.Find(L'\\') < 0 && name.Find(L'/') < 0;
}

// Every "key" below node named plainly, so that the import stays inside its key.
bool StaysInside(IXMLDOMNode* node, CString* offending) {
    IXMLDOMNodeListPtr keys = node->selectNodes(L"./key");
    for (IXMLDOMNodePtr sub = keys->nextNode(); sub; sub = keys->nextNode()) {
        const CString name = NGXml::GetAttribute(sub, L"name", true);
        if (!IsPlainKeyName(name)) {
            *offending = name;
            return false;
        }
        if (!StaysInside(sub, offending)) return false;
    }
    return true;
}

bool ImportElement(const CString& mediumRoot, const CString& fileName, const wchar_t* xpath, const wchar_t* leaf,
                   const wchar_t* what) {
    const CString path = MediumFile(mediumRoot, fileName);
    if (path.IsEmpty()) return false;
    try {
        IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(path, false, false, false);
        IXMLDOMNodePtr node = document->selectSingleNode(xpath);
        if (!node) {
            NGEventLog::Log(NGEventLog::Error, -1, NGEventLog::CMessage(L"%1 holds no %2") << fileName << xpath);
            return false;
        }
        CString offending;
        if (!StaysInside(node, &offending)) {
            NGEventLog::Log(NGEventLog::Error, -1,
                            NGEventLog::CMessage(L"%1 names the key \"%2\", which is refused")
                                << fileName << offending);
            return false;
        }
        return NGXMLRegDoc::XMLToRegistry(node, UserKeyPath(leaf), true);
    } catch (const _com_error& e) {
        NGEventLog::LogIf(NGEventLog::Error, -1, [&] {
            return NGEventLog::CMessage(CString(L"COM error setting ") + what + L" (%1)")
                   << (e.Description().IsEmpty() ? FormatString(L"0x%08x", static_cast<unsigned int>(e.Error()))
                                                 : e.Description());
        });
        return false;
    }
}

CString& LoadedDocument() {
    static CString document;
    return document;
}

} // namespace

bool ImportViewerConfiguration(const CString& mediumRoot) {
    const CString registry = MediumFile(mediumRoot, L"registry.xml");
    if (registry.IsEmpty() || !CGRegKey::SetConfigFile(registry)) {
        NGEventLog::LogIf(NGEventLog::Information, -1, NGEventLog::CMessage(L"Error loading registry.xml file"));
        return false;
    }
    LoadedDocument() = registry;
    if (!ImportWindowPresets(mediumRoot, L"window_presets.xml"))
        NGEventLog::LogIf(NGEventLog::Information, -1, NGEventLog::CMessage(L"Error loading window_presets.xml file"));
    if (!ImportPopupMenuExcludes(mediumRoot, L"popupmenu.xml"))
        NGEventLog::LogIf(NGEventLog::Information, -1, NGEventLog::CMessage(L"Error loading popupmenu.xml file"));
    SetupViewerSources(mediumRoot);
    return true;
}

CString LoadedConfigurationDocument() { return LoadedDocument(); }

bool ImportWindowPresets(const CString& mediumRoot, const CString& fileName) {
    return ImportElement(mediumRoot, fileName, L"//presets", L"WINDOW LEVELS", L"window level presets");
}

bool ImportPopupMenuExcludes(const CString& mediumRoot, const CString& fileName) {
    return ImportElement(mediumRoot, fileName, L"//excludes", L"MODULES\\COMMON", L"popup menu excludes");
}

CString MediumSourceString(const CString& mediumRoot) {
    const std::wstring& text = mediumRoot.Str();
    const bool plain = !text.empty() && text.front() != L'"' && text.front() != L'\'' &&
                       std::none_of(text.begin(), text.end(), [](wchar_t c) { return std::iswspace(c); });
    if (plain) return L"DICOM_VOLUME " + mediumRoot;
    // The source reader takes a quoted word, a backslash keeping the next character.
    std::wstring quoted = L"\"";
    for (wchar_t c : text) {
        if (c == L'"' || c == L'\\') quoted += L'\\';
        quoted += c;
    }
    quoted += L'"';
    return L"DICOM_VOLUME " + CString(quoted);
}

void SetupViewerSources(const CString& mediumRoot) {
    SetStartLanguage(CString());
    CGKey worklist;
    if (worklist.OpenVestral(kMediumWorklist, false, false)) {
        RG<CString> source;
        source.Add(MediumSourceString(mediumRoot));
        worklist.SetTagRGCString(L"source", source);
    }
    // Only into the configuration document: the installed workstation's own
    // store keeps its folders.
    if (!CXmlDocMgr::PeekDocument()) return;
    // With the folder of the default log (%DATADIR%\log\workstation.log),
    // which nothing else makes: without it the start would end unlogged.
    const std::string dataDir = NPlat::MakePrivateRunFolder("lumivue-viewer-");
    if (dataDir.empty() || !MakeOwnersFolder(dataDir + "/log")) {
        NGEventLog::Log(NGEventLog::Error, -1, L"No private data folder could be made for the viewer");
        return;
    }
    CGRegKey ostrel;
    if (!ostrel.Open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Ostrel", KEY_ALL_ACCESS, true)) return;
    ostrel.SetValue(L"datadir", CString::FromUtf8(dataDir));
    ostrel.SetValue(L"programdir", NGUserInfo::GetApplicationDataURL());
}

void SetStartLanguage(CString code) {
    if (code.IsEmpty()) code = FindLanguage(NGUserInfo::GetApplicationDataURL());
    NGEventLog::LogIf(NGEventLog::Information, -1,
                      [&] { return NGEventLog::CMessage(L"Starting language: %1") << code; });
    if (code.IsEmpty()) return;
    CGKey user;
    if (user.OpenUser(CString(), false)) user.SetTagCString(L"Language", code);
}

CString FindLanguage(const CString& folder) {
    RG<CString> names;
    NGFileUtils::GetFileList(&names, folder + L"/Common_*.lvlang", false, false);
    std::sort(names.begin(), names.end(), [](const CString& a, const CString& b) { return a.Str() < b.Str(); });
    const CString prefix = L"Common_", suffix = L".lvlang";
    for (const CString& name : names) {
        const int length = name.GetLength() - prefix.GetLength() - suffix.GetLength();
        if (length > 0) return name.Mid(prefix.GetLength(), length);
    }
    return CString();
}

bool IsViewerInstalled() {
    CGRegKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, kViewerMarker, KEY_READ, false)) return false;
    RG<BYTE> data;
    DWORD type = REG_NONE;
    if (!key.GetValue(&data, &type, L"PROGRAMDIR") || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    // UTF-16 text ending in its terminating zero, within the path limit.
    const int size = data.GetSize();
    if (size == 0) return true;
    if (size % 2 != 0 || size > kMaxPath * 2) return false;
    return data[size - 1] == 0 && data[size - 2] == 0;
}

} // namespace NLVStartup
