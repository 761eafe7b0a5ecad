#include "basecraft/versioninfo.h"

#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/strutil.h"
#include "basecraft/sysutil.h"
#include "platform/elfsection.h"
#include "platform/lasterror.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <vector>

// Our files carry their version record in the ELF section ".lvversion",
// written by lv_version_resource (cmake/Lumivue.cmake), little-endian:
//    0  "LVVI"
//    4  u32  format, 1
//    8  u32  record size: bytes from the magic to the end of the string table
//   12  VS_FIXEDFILEINFO (13 x u32)
//   64  u16  language, u16 code page of the translation; both 0: none
//   68  string table: name NUL value NUL ..., UTF-8, ended by an empty name
static_assert(std::endian::native == std::endian::little, "the version record is read in place");
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

namespace {

constexpr char kSectionName[] = ".lvversion";
constexpr char kMagic[4] = {'L', 'V', 'V', 'I'};
constexpr std::uint32_t kFormat = 1;
constexpr std::size_t kFixedOffset = 12;
constexpr std::size_t kTranslationOffset = kFixedOffset + sizeof(VS_FIXEDFILEINFO);
constexpr std::size_t kStringsOffset = kTranslationOffset + 4;
constexpr DWORD kFixedSignature = 0xFEEF04BD;
// A record is a few hundred bytes; anything much larger is a damaged file.
constexpr std::uint64_t kMaxRecordSize = 64 * 1024;

const VS_FIXEDFILEINFO kNoFixedFileInfo{};

// Failures of the reader leave their reason in errno: that of the OS call,
// or one of those NPlat::ReadElfSection names, or this one.
constexpr int kBadRecord = EBADMSG; // a version record that does not parse

// The contents of the version record section of the file.
bool ReadVersionSection(const CString& fileName, RG<unsigned char>* section) {
    std::vector<unsigned char> bytes;
    if (!NPlat::ReadElfSection(fileName.ToUtf8(), kSectionName, kMaxRecordSize, &bytes)) return false;
    section->SetSize(static_cast<int>(bytes.size()));
    std::memcpy(section->GetData(), bytes.data(), bytes.size());
    return true;
}

std::uint32_t U32At(const RG<unsigned char>& data, std::size_t offset) {
    std::uint32_t v;
    std::memcpy(&v, data.GetData() + offset, sizeof v);
    return v;
}

std::uint16_t U16At(const RG<unsigned char>& data, std::size_t offset) {
    std::uint16_t v;
    std::memcpy(&v, data.GetData() + offset, sizeof v);
    return v;
}

// The size of a sound record (header and a string table whose every name
// and value ends inside it), else 0.
std::size_t CheckRecord(const RG<unsigned char>& data) {
    const auto available = static_cast<std::size_t>(data.GetSize());
    if (available <= kStringsOffset) return 0;
    if (std::memcmp(data.GetData(), kMagic, sizeof kMagic) != 0 || U32At(data, 4) != kFormat) return 0;
    const std::size_t size = U32At(data, 8);
    if (size <= kStringsOffset || size > available) return 0;
    if (U32At(data, kFixedOffset) != kFixedSignature) return 0;

    const char* table = reinterpret_cast<const char*>(data.GetData());
    std::size_t pos = kStringsOffset;
    for (;;) {
        const void* nameEnd = std::memchr(table + pos, '\0', size - pos);
        if (!nameEnd) return 0;
        const std::size_t nameLength = static_cast<const char*>(nameEnd) - (table + pos);
        pos += nameLength + 1;
        if (nameLength == 0) return size;
        if (pos >= size) return 0;
        const void* valueEnd = std::memchr(table + pos, '\0', size - pos);
        if (!valueEnd) return 0;
        pos = static_cast<std::size_t>(static_cast<const char*>(valueEnd) - table) + 1;
        if (pos >= size) return 0;
    }
}

} // namespace

CGVersionInfo::CGVersionInfo(const CString& fileName) : m_fileName(fileName) {}

CGVersionInfo::CGVersionInfo(const CGVersionInfo& other) { *this = other; }

CGVersionInfo& CGVersionInfo::operator=(const CGVersionInfo& other) {
    if (this == &other) return *this;
    m_fileName = other.m_fileName;
    m_versionData = other.m_versionData;
    m_handle = other.m_handle;
    m_language = other.m_language;
    // The fixed part lies inside the data, which has just been copied.
    m_pFixedFileInfo = other.m_pFixedFileInfo
                           ? reinterpret_cast<const VS_FIXEDFILEINFO*>(m_versionData.GetData() + kFixedOffset)
                           : nullptr;
    return *this;
}

bool CGVersionInfo::Load() {
    m_pFixedFileInfo = nullptr;
    m_language.Empty();
    m_handle = 0;
    m_versionData.RemoveAll();

    if (!ReadVersionSection(m_fileName, &m_versionData)) {
        m_versionData.RemoveAll();
        LogLastError();
        return false;
    }
    if (CheckRecord(m_versionData) == 0) {
        m_versionData.RemoveAll();
        errno = kBadRecord;
        LogLastError();
        return false;
    }
    m_pFixedFileInfo = reinterpret_cast<const VS_FIXEDFILEINFO*>(m_versionData.GetData() + kFixedOffset);
    const WORD language = U16At(m_versionData, kTranslationOffset);
    const WORD codePage = U16At(m_versionData, kTranslationOffset + 2);
    if (language != 0 || codePage != 0) m_language.Format(L"%04x%04x", language, codePage);
    return true;
}

const VS_FIXEDFILEINFO& CGVersionInfo::GetFixedFileInfo() const {
    return m_pFixedFileInfo ? *m_pFixedFileInfo : kNoFixedFileInfo;
}

CString CGVersionInfo::GetFixedFileVersion() const {
    const VS_FIXEDFILEINFO& f = GetFixedFileInfo();
    return FormatString(L"%d.%d.%d.%d", f.dwFileVersionMS >> 16, f.dwFileVersionMS & 0xFFFF, f.dwFileVersionLS >> 16,
                        f.dwFileVersionLS & 0xFFFF);
}

CString CGVersionInfo::QueryValue(CString name) const {
    if (m_language.IsEmpty()) return CString();
    CString value;
    if (!QueryString(L"\\StringFileInfo\\" + m_language + L"\\" + name, &value)) return CString();
    return value;
}

bool CGVersionInfo::QueryString(const CString& subBlock, CString* value) const {
    const CString root = L"\\StringFileInfo\\";
    if (!m_pFixedFileInfo || subBlock.Left(root.GetLength()) != root) return false;
    const CString rest = subBlock.Mid(root.GetLength());
    const int slash = rest.Find(L'\\');
    // The record holds the strings of its one translation only.
    if (slash < 0 || rest.Left(slash).CompareNoCase(m_language) != 0) return false;
    const std::string wanted = rest.Mid(slash + 1).ToUtf8();

    const char* table = reinterpret_cast<const char*>(m_versionData.GetData());
    std::size_t pos = kStringsOffset;
    // Load has checked that every name and value ends inside the record.
    while (table[pos] != '\0') {
        const char* name = table + pos;
        const char* text = name + std::strlen(name) + 1;
        if (wanted == name) {
            *value = CString::FromUtf8(text);
            return true;
        }
        pos = static_cast<std::size_t>(text - table) + std::strlen(text) + 1;
    }
    return false;
}

bool CGVersionInfo::HasFlag(DWORD flag) const {
    const VS_FIXEDFILEINFO& f = GetFixedFileInfo();
    return (f.dwFileFlagsMask & flag) == flag && (f.dwFileFlags & flag) == flag;
}

void CGVersionInfo::GetTargetOS(RG<CString>* list) const { AppendTargetOS(GetFixedFileInfo().dwFileOS, list); }

void CGVersionInfo::AppendTargetOS(DWORD fileOS, RG<CString>* list) {
    static const struct {
        DWORD value;
        const wchar_t* name;
    } kSystems[] = {
        {0x10000, L"DOS"},
        {0x20000, L"16-bit OS/2"},
        {0x30000, L"32-bit OS/2"},
        {0x40000, L"Windows NT"},
        {1, L"16-bit Windows"},
        {2, L"16-bit Presentation Manager"},
        {3, L"32-bit Presentation Manager"},
        {4, L"32-bit Windows"},
    };
    for (const auto& s : kSystems)
        if ((fileOS & s.value) == s.value) list->Add(s.name);
    if (list->IsEmpty()) list->Add(L"Unknown");
}

void CGVersionInfo::LogLastError() const { LogError(NGUtil::FormatLastError()); }

void CGVersionInfo::LogError(CString text) const {
    if (!NGFileUtils::IsFile(m_fileName) && NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 13364, NGEventLog::CMessage(L"%1: file could not be found") << m_fileName);
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 13231,
                        NGEventLog::CMessage(L"%1: could not load version info: %2") << m_fileName << text);
}

std::wostream& operator<<(std::wostream& os, const CGVersionInfo& info) {
    RG<CString> systems;
    info.GetTargetOS(&systems);
    os << std::endl;
    os << L"Target OS\t: " << NGStrUtil::Join(systems, L", ") << std::endl;
    if (info.HasFlag(CGVersionInfo::VS_FF_DEBUG)) os << L"- File contains debug information" << std::endl;
    if (info.HasFlag(CGVersionInfo::VS_FF_PATCHED))
        os << L"- File is patched (" << info.QueryValue(L"Patch") << L")" << std::endl;
    if (info.HasFlag(CGVersionInfo::VS_FF_PRERELEASE))
        os << L"- File is a development version (" << info.QueryValue(L"PreRelease") << L")" << std::endl;
    if (info.HasFlag(CGVersionInfo::VS_FF_PRIVATEBUILD))
        os << L"- File is a private build (" << info.QueryValue(L"PrivateBuild") << L")" << std::endl;
    if (info.HasFlag(CGVersionInfo::VS_FF_SPECIALBUILD))
        os << L"- File is a special build (" << info.QueryValue(L"SpecialBuild") << L")" << std::endl;
    os << std::endl;
    static const wchar_t* const kNames[] = {
        L"Comments",         L"CompanyName",     L"FileDescription", L"FileVersion",
        L"InternalName",     L"LanguageVersion", L"LegalCopyright",  L"LegalTradeMarks",
        L"OriginalFilename", L"PrivateBuild",    L"ProductName",     L"ProductVersion",
        L"SpecialBuild",     L"Build",           L"Patch",           L"PreRelease",
    };
    for (const wchar_t* name : kNames) os << name << L": " << info.QueryValue(name) << std::endl;
    return os;
}
