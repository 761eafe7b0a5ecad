/*
 * Checks the helpers that deal with the system: error texts, user and module names, version
 * records in ELF files, library loading with a version check, Windows version decoding, free disk
 * space and timer hooks. Expected values stand in tables or come from another source, such as
 * strerror, id, uname or df. SysInfoTest gives its tests a private folder and sends the global log
 * g_logstrm to a file there; a test provokes a message and then reads it back by its numeric id.
 * CElfCopy holds a library's bytes in memory, where single fields are overwritten before the
 * result is written out and loaded.
 */
#include "basecraft/logstream.h"
#include "basecraft/sysutil.h"
#include "basecraft/userinfo.h"
#include "basecraft/versioninfo.h"
#include "basecraft/winversion.h"
#include "platform/exception.h"
#include "platform/module.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <dlfcn.h>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Output of a shell command, without its last line end; empty when it fails.
std::string Shell(const std::string& command) {
    std::string out;
    // The pipe carries standard output alone; a command's error text is not part of the result.
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // A failing command loses what it printed before, so partial output cannot pass for a result.
    // For a pipeline the shell reports the status of its last command.
    if (::pclose(p) != 0) return std::string();
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const fs::path& file, const std::string& bytes) {
    // The damage cases write to one file name again and again; truncation keeps the tail of a
    // longer earlier file out of a shorter one.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

CString W(const std::string& utf8) { return CString::FromUtf8(utf8); }
CString W(const fs::path& p) { return CString::FromUtf8(p.string()); }

fs::path BaseCraftFile() {
    // The address of a function inside the library identifies the module that contains it, so the
    // path is found without knowing where the library was installed.
    return NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&NGUtil::StrError)).ToUtf8();
}
// The helper libraries lie in a folder beside the test program, so the path does not depend on the
// current directory.
fs::path TestLibDir() { return fs::path(NGUserInfo::GetModuleDirectory(nullptr).ToUtf8()) / "sysinfo_test"; }
fs::path OldVersionLib() { return TestLibDir() / "libsysinfo_oldversion.so"; }
fs::path TimerLib() { return TestLibDir() / "Timer.so"; }

// The project version as a record states it: four parts.
CString ProjectVersion4() {
    CString v = LV_PROJECT_VERSION;
    int dots = 0;
    for (int i = 0; i < v.GetLength(); ++i) dots += v[i] == L'.';
    for (; dots < 3; ++dots) v += L".0";
    return v;
}

// A private temporary folder and the process log captured into a file in it.
class SysInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "sysinfo_XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place. The string must therefore
        // be writable, and m_dir can be taken from it only afterwards.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        m_log = m_dir / "test.log";
        // The log is one object for the whole process, so what is set here has to be put back in
        // TearDown. The file name comes first, before output to a file is switched on.
        ASSERT_TRUE(g_logstrm.SetFileName(W(m_log)));
        g_logstrm.SetType(CGLogStream::FILE);
        g_logstrm.SetLevel(CGLogStream::ALL);
    }
    void TearDown() override {
        // The empty type turns output off before the file name is cleared, and the folder goes
        // last, when the log no longer points into it. gtest runs this after a failed SetUp as
        // well, when m_dir may still be empty.
        g_logstrm.SetType(CBitMaskT<CGLogStream::EType>());
        g_logstrm.SetFileName(CString());
        g_logstrm.SetLevel(CGLogStream::LOW);
        // The overload with an error code keeps a failed removal from throwing out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Reads what has reached the file so far. Nothing is flushed here, so the tests rely on the
    // log writing its lines through at once.
    std::string Log() const { return ReadAll(m_log); }
    // The text of every logged line with this id.
    std::vector<std::string> Lines(int id) const {
        std::vector<std::string> found;
        char tag[16];
        // The id stands in the log as five digits with leading zeros, closed by a bracket and a
        // space: 10659 is searched as ":10659] ". What follows on that line is the message;
        // further lines of a longer message would not be returned.
        std::snprintf(tag, sizeof tag, ":%05d] ", id);
        std::istringstream in(Log());
        for (std::string line; std::getline(in, line);) {
            const auto at = line.find(tag);
            if (at != std::string::npos) found.push_back(line.substr(at + std::strlen(tag)));
        }
        return found;
    }
    // Lets the next table row see its own lines alone. The settings of the log itself stay
    // untouched.
    void ClearLog() const { std::ofstream(m_log, std::ios::trunc); }

    fs::path m_dir;
    fs::path m_log;
};

// ---------------------------------------------------------------- error texts

TEST(SysInfoErrorText, StrErrorNamesCodesAndFallsBack) {
    // Exception codes give their symbolic name, errno values the text of strerror, and other codes
    // a fallback with eight hex digits, so 4000 shows as 0x00000FA0.
    const struct {
        DWORD code;
        std::string text;
    } cases[] = {
        {0xC0000005, "EXCEPTION_ACCESS_VIOLATION"},
        {0x80000001, "EXCEPTION_GUARD_PAGE"},
        {0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        {0xC00000FD, "EXCEPTION_STACK_OVERFLOW"},
        {5, std::strerror(5)},
        {2, std::strerror(2)},
        {0xE06D7363, "MS_CPP_EXCEPTION"},
        {0x12345678, "EXCEPTION_UNKNOWN (0x12345678)"},
        // Inside errno's range, but without a text of the system.
        {4000, "EXCEPTION_UNKNOWN (0x00000FA0)"},
        {0xC0000007, "EXCEPTION_UNKNOWN (0xC0000007)"},
    };
    for (const auto& c : cases) EXPECT_EQ(NGUtil::StrError(c.code).ToUtf8(), c.text) << std::hex << c.code;
    // No line end may close the text, because other functions put it inside parentheses. FindOneOf
    // returns -1 when none of the characters occurs.
    EXPECT_EQ(NGUtil::StrError(5).Right(1).FindOneOf(L"\r\n"), -1);
}

TEST(SysInfoErrorText, FormatLastErrorKeepsTheError) {
    // Cleared first, so that the error found below can only come from the failing access call.
    errno = 0;
    ASSERT_EQ(::access("/nonexistent-sysinfo/x", F_OK), -1);
    EXPECT_EQ(NGUtil::FormatLastError(), L"Last Error = 2 (No such file or directory)");
    // Calls made while building the text could change errno; a caller must still be able to test
    // it after logging.
    EXPECT_EQ(errno, ENOENT);
    errno = EACCES;
    EXPECT_EQ(NGUtil::FormatLastError().ToUtf8(), std::string("Last Error = 13 (") + std::strerror(EACCES) + ")");
}

TEST(SysInfoErrorText, FormatFileException) {
    const CFileException e(CFileException::fileNotFound, ENOENT, L"/data/x.dcm");
    EXPECT_EQ(NGUtil::FormatFileException(&e), L"error = 2 (No such file or directory), file = /data/x.dcm");
    // The number is printed signed, but the lookup takes it as an unsigned 32-bit code, so -1
    // falls back to 0xFFFFFFFF.
    const CFileException unknown(CFileException::genericException, -1, L"f");
    EXPECT_EQ(NGUtil::FormatFileException(&unknown), L"error = -1 (EXCEPTION_UNKNOWN (0xFFFFFFFF)), file = f");
    // A null exception gives an empty text instead of a crash.
    EXPECT_EQ(NGUtil::FormatFileException(nullptr), L"");
}

TEST(SysInfoErrorText, FormatHresultTakesTheCodeOfFacilityEight) {
    // The facility stands above the low 16 bits. For 0x80080005 it is 8, so the low word 5 is
    // looked up as an errno value; 0x80070005 has facility 7 and is looked up whole, which finds
    // no text. The HRESULT itself is printed in lower case without leading zeros, so zero shows as
    // 0x0.
    const struct {
        HRESULT hr;
        DWORD textCode;
        std::string text;
    } cases[] = {
        {static_cast<HRESULT>(0x80080005), 5, std::string("HR=0x80080005, ") + std::strerror(5)},
        {static_cast<HRESULT>(0x80070005), 0x80070005, "HR=0x80070005, EXCEPTION_UNKNOWN (0x80070005)"},
        {static_cast<HRESULT>(0xC0000005), 0xC0000005, "HR=0xc0000005, EXCEPTION_ACCESS_VIOLATION"},
        {0, 0, std::string("HR=0x0, ") + std::strerror(0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NGUtil::SystemTextCode(c.hr), c.textCode) << std::hex << c.hr;
        EXPECT_EQ(NGUtil::FormatHresult(c.hr).ToUtf8(), c.text);
    }
}

// ---------------------------------------------------------------- user info

TEST(SysInfoUser, NamesMatchTheSystemTools) {
    // Empty when the user has no account entry, as `id -un` then fails too.
    EXPECT_EQ(NGUserInfo::GetUserNameW().ToUtf8(), Shell("id -un 2>/dev/null"));
    std::string host = Shell("uname -n");
    // Keeps the part before the first dot. Without a dot find returns npos, and substr then keeps
    // the whole name.
    host = host.substr(0, host.find('.'));
    EXPECT_EQ(NGUserInfo::GetComputerNameW().ToUtf8(), host);
    // A repeated call must give the same name.
    EXPECT_EQ(NGUserInfo::GetComputerNameW().ToUtf8(), host);
}

TEST(SysInfoUser, ModuleFilesAndApplicationDataLocation) {
    // The link is resolved to the real path, which is the form expected for a null module, meaning
    // the program itself.
    const fs::path program = fs::canonical("/proc/self/exe");
    EXPECT_EQ(NGUserInfo::GetModuleFileNameW(nullptr).ToUtf8(), program.string());
    EXPECT_EQ(NGUserInfo::GetModuleDirectory(nullptr).ToUtf8(), program.parent_path().string());

    // RTLD_NOLOAD gives a handle only if the library is already in the process. It still counts as
    // a reference, hence the dlclose below.
    void* library = ::dlopen(BaseCraftFile().c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(NGUserInfo::GetModuleFileNameW(library).ToUtf8(), BaseCraftFile().string());
    ::dlclose(library);

    // Unless set, the location is the folder of the library, not that of the program.
    const CString byDefault = NGUserInfo::GetApplicationDataURL();
    EXPECT_EQ(byDefault.ToUtf8(), BaseCraftFile().parent_path().string());
    NGUserInfo::SetApplicationDataURL(L"/srv/lumivue/data");
    EXPECT_EQ(NGUserInfo::GetApplicationDataURL(), L"/srv/lumivue/data");
    // An empty value brings the default back. This also restores the process-wide setting for the
    // tests that run later.
    NGUserInfo::SetApplicationDataURL(CString());
    EXPECT_EQ(NGUserInfo::GetApplicationDataURL(), byDefault);
}

// ---------------------------------------------------------------- version records

TEST_F(SysInfoTest, VersionRecordOfOurOwnLibraries) {
    // File type 2 marks a shared library and 1 a program. The cast in the second row picks one
    // overload of LoadLibrary, whose address would otherwise be ambiguous.
    const struct {
        fs::path file;
        const wchar_t* description;
        DWORD fileType;
    } cases[] = {
        {BaseCraftFile(), L"Lumivue foundation library", 2},
        {NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(static_cast<HINSTANCE (*)(const CString&)>(&NPlat::LoadLibrary))).ToUtf8(),
         L"Lumivue platform layer", 2},
        {NGUserInfo::GetModuleFileNameW(nullptr).ToUtf8(), L"BaseCraft unit tests", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        CGVersionInfo info(W(c.file));
        ASSERT_TRUE(info.Load());
        EXPECT_EQ(info.GetFixedFileVersion(), ProjectVersion4());
        EXPECT_EQ(info.QueryValue(L"FileVersion"), ProjectVersion4());
        EXPECT_EQ(info.QueryValue(L"ProductVersion"), ProjectVersion4());
        EXPECT_EQ(info.QueryValue(L"CompanyName"), L"Lumivue");
        EXPECT_EQ(info.QueryValue(L"ProductName"), L"Lumivue");
        EXPECT_EQ(info.QueryValue(L"FileDescription"), c.description);
        EXPECT_EQ(info.QueryValue(L"OriginalFilename").ToUtf8(), c.file.filename().string());
        // An unknown name gives an empty text; a caller cannot tell it from a value that is
        // present but empty.
        EXPECT_EQ(info.QueryValue(L"NoSuchValue"), L"");
        EXPECT_EQ(info.GetLanguage(), L"0409fde9");
        const VS_FIXEDFILEINFO& f = info.GetFixedFileInfo();
        EXPECT_EQ(f.dwSignature, 0xFEEF04BDu);
        // The upper halves of both versions agree because these modules take file and product
        // version from the project version.
        EXPECT_EQ(f.dwFileVersionMS, f.dwProductVersionMS);
        EXPECT_EQ(f.dwFileType, c.fileType);
#ifdef NDEBUG
        // The flag follows the build type, so the libraries and this program have to be built in
        // the same configuration.
        EXPECT_FALSE(info.HasFlag(CGVersionInfo::VS_FF_DEBUG));
#else
        EXPECT_TRUE(info.HasFlag(CGVersionInfo::VS_FF_DEBUG));
#endif
        EXPECT_FALSE(info.HasFlag(CGVersionInfo::VS_FF_PRIVATEBUILD));
        RG<CString> os;
        info.GetTargetOS(&os);
        // These records name no target system, and the list then gets a single placeholder entry.
        EXPECT_EQ(os, (RG<CString>{L"Unknown"}));
    }
    // A successful load writes nothing to the log.
    EXPECT_EQ(Log(), "");
}

TEST_F(SysInfoTest, VersionRecordWithEveryFieldSetAndItsDump) {
    // The optional lets the test destroy the loaded object at a chosen moment, before its copy is
    // examined.
    std::optional<CGVersionInfo> loaded(CGVersionInfo(W(OldVersionLib())));
    ASSERT_TRUE(loaded->Load());
    // A copy must stand on its own once the original is gone.
    const CGVersionInfo info = *loaded;
    loaded.reset();

    const VS_FIXEDFILEINFO& f = info.GetFixedFileInfo();
    EXPECT_EQ(f.dwFileVersionMS, 0x00070002u);
    EXPECT_EQ(f.dwFileVersionLS, 0x00010005u);
    EXPECT_EQ(f.dwProductVersionMS, 0x00070002u);
    EXPECT_EQ(f.dwProductVersionLS, 0x00030000u);
    EXPECT_EQ(f.dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(f.dwFileOS, 0x40004u);
    EXPECT_EQ(info.GetFixedFileVersion(), L"7.2.1.5");
    EXPECT_EQ(info.GetLanguage(), L"040704e4");
    EXPECT_EQ(info.QueryValue(L"Comments"), L"Pr\u00fcfbibliothek \"quoted\" back\\slash");
    // Two flags are asked for in one call, and the record has both.
    EXPECT_TRUE(info.HasFlag(CGVersionInfo::VS_FF_PRIVATEBUILD | CGVersionInfo::VS_FF_SPECIALBUILD));
    EXPECT_FALSE(info.HasFlag(CGVersionInfo::VS_FF_INFOINFERRED));

    std::wostringstream dump;
    dump << info;
    // The dump starts with an empty line, then lists the target systems, one line for each set
    // flag and finally the string values. The line on debug information depends on the build type,
    // so it is added separately.
    std::wstring expected = L"\nTarget OS\t: Windows NT, 32-bit Windows\n";
#ifndef NDEBUG
    expected += L"- File contains debug information\n";
#endif
    // The flag lines repeat the matching string value in parentheses, as with "hotfix 9" from
    // Patch. String values that are empty still get their line.
    expected += L"- File is patched (hotfix 9)\n"
                L"- File is a development version (beta 2)\n"
                L"- File is a private build (by the tests)\n"
                L"- File is a special build (special)\n"
                L"\n"
                L"Comments: Pr\u00fcfbibliothek \"quoted\" back\\slash\n"
                L"CompanyName: Lumivue\n"
                L"FileDescription: sysinfo_oldversion\n"
                L"FileVersion: 7.2.1.5\n"
                L"InternalName: sysinfo_oldversion\n"
                L"LanguageVersion: \n"
                L"LegalCopyright: Copyright (C) Lumivue\n"
                L"LegalTradeMarks: \n"
                L"OriginalFilename: libsysinfo_oldversion.so\n"
                L"PrivateBuild: by the tests\n"
                L"ProductName: Lumivue\n"
                L"ProductVersion: 7.2.3.0\n"
                L"SpecialBuild: special\n"
                L"Build: \n"
                L"Patch: hotfix 9\n"
                L"PreRelease: beta 2\n";
    EXPECT_EQ(dump.str(), expected);
}

TEST(SysInfoVersion, TargetOSNames) {
    // A name is listed when all its bits are in the value. 0x30000 contains the bits of DOS and of
    // 16-bit OS/2 and so lists both beside 32-bit OS/2, while 0x10001 has just one bit in each
    // half and gives two names.
    const struct {
        DWORD fileOS;
        RG<CString> names;
    } cases[] = {
        {0x40004, {L"Windows NT", L"32-bit Windows"}},
        {0x30000, {L"DOS", L"16-bit OS/2", L"32-bit OS/2"}},
        {0x40000, {L"Windows NT"}},
        {0x00003, {L"16-bit Windows", L"16-bit Presentation Manager", L"32-bit Presentation Manager"}},
        {0x10001, {L"DOS", L"16-bit Windows"}},
        {0, {L"Unknown"}},
        {0x80000, {L"Unknown"}},
    };
    for (const auto& c : cases) {
        RG<CString> names;
        CGVersionInfo::AppendTargetOS(c.fileOS, &names);
        EXPECT_EQ(names, c.names) << std::hex << c.fileOS;
    }
    // "Unknown" only stands for an otherwise empty list.
    RG<CString> names{L"earlier"};
    // The function appends, so what the list already holds decides whether the placeholder is
    // added.
    CGVersionInfo::AppendTargetOS(0, &names);
    EXPECT_EQ(names, (RG<CString>{L"earlier"}));
}

// A copy of a file whose version record is to be damaged, with the places
// of its ELF structures.
class CElfCopy {
public:
    explicit CElfCopy(const fs::path& original) : m_bytes(ReadAll(original)) {}

    std::string& Bytes() { return m_bytes; }
    const std::string& Bytes() const { return m_bytes; }
    // Copies the value out of the bytes, as a field may lie at an offset that is not aligned for
    // T. The offset is not checked: at + sizeof(T) must lie within the bytes.
    template <class T>
    T Get(std::size_t at) const {
        T v;
        std::memcpy(&v, m_bytes.data() + at, sizeof v);
        return v;
    }
    // Overwrites bytes in place and never lengthens them, so the target must already lie within
    // the contents. A cut-off copy must not be written past its new end.
    template <class T>
    void Put(std::size_t at, T v) {
        std::memcpy(m_bytes.data() + at, &v, sizeof v);
    }
    // Read anew from the bytes at each call, so a header field changed by Put takes effect in the
    // functions that build on it.
    Elf64_Ehdr Header() const { return Get<Elf64_Ehdr>(0); }
    std::size_t SectionHeaderAt(std::size_t index) const { return Header().e_shoff + index * sizeof(Elf64_Shdr); }
    Elf64_Shdr Section(std::size_t index) const { return Get<Elf64_Shdr>(SectionHeaderAt(index)); }
    // Section names are offsets into the string table that e_shstrndx selects. The comparison
    // takes in the closing NUL, so a longer name that merely starts with the wanted one does not
    // match.
    std::size_t SectionIndex(const char* name) const {
        const Elf64_Shdr names = Section(Header().e_shstrndx);
        for (std::size_t i = 0; i < Header().e_shnum; ++i)
            if (m_bytes.compare(names.sh_offset + Section(i).sh_name, std::strlen(name) + 1,
                                std::string(name, std::strlen(name) + 1)) == 0)
                return i;
        // Index 0 is the reserved null section of ELF and so serves as the answer for a name that
        // is not there.
        return 0;
    }
    // Where the version record starts in the file.
    std::size_t RecordAt() const { return Section(SectionIndex(".lvversion")).sh_offset; }

private:
    std::string m_bytes;
};

TEST_F(SysInfoTest, DamagedFilesFailCleanly) {
    const CElfCopy original(OldVersionLib());
    // Offsets and sizes are taken from the intact file once, because a damaged copy may no longer
    // lead to them.
    const std::size_t record = original.RecordAt();
    const std::size_t recordSize = original.Get<std::uint32_t>(record + 8);
    const std::size_t versionHeader = original.SectionHeaderAt(original.SectionIndex(".lvversion"));
    // Zero would mean that the section was not found, and the cases below would then damage the
    // ELF header instead of the record.
    ASSERT_GT(record, 0u);
    // The strings start 68 bytes into the record; a larger size makes sure that there are some to
    // damage.
    ASSERT_GT(recordSize, 68u);
    const std::size_t fileSize = original.Bytes().size();
    const std::size_t shoff = original.Header().e_shoff;

    using Damage = std::function<void(CElfCopy&)>;
    // Makes a damage function that cuts the file to n bytes. The inner function holds n by value,
    // as it runs long after the outer call has returned.
    auto truncate = [](std::size_t n) { return [n](CElfCopy& e) { e.Bytes().resize(n); }; };
    // Broken headers, tables and names expect ENOEXEC, as does a section offset at the end of the
    // file. A section that is found but has an impossible size, no contents or a bad record
    // expects EBADMSG. Each case changes as little as it can, so that one check at a time is put
    // to the test.
    const struct {
        const char* what;
        Damage damage;
        int error;
    } cases[] = {
        {"empty", truncate(0), ENOEXEC},
        {"half an ELF header", truncate(40), ENOEXEC},
        {"no section headers", truncate(shoff), ENOEXEC},
        {"part of the section headers", truncate(shoff + 100), ENOEXEC},
        {"last byte missing", truncate(fileSize - 1), ENOEXEC},
        {"no ELF magic", [](CElfCopy& e) { e.Bytes()[1] = 'X'; }, ENOEXEC},
        {"32-bit class", [](CElfCopy& e) { e.Bytes()[EI_CLASS] = ELFCLASS32; }, ENOEXEC},
        {"big-endian", [](CElfCopy& e) { e.Bytes()[EI_DATA] = ELFDATA2MSB; }, ENOEXEC},
        {"section headers far out",
         [](CElfCopy& e) { e.Put<Elf64_Off>(offsetof(Elf64_Ehdr, e_shoff), ~Elf64_Off(0) - 8); }, ENOEXEC},
        {"section headers near the end",
         [&](CElfCopy& e) { e.Put<Elf64_Off>(offsetof(Elf64_Ehdr, e_shoff), fileSize - 10); }, ENOEXEC},
        {"too many sections", [](CElfCopy& e) { e.Put<Elf64_Half>(offsetof(Elf64_Ehdr, e_shnum), 0xFFFE); }, ENOEXEC},
        {"odd section header size", [](CElfCopy& e) { e.Put<Elf64_Half>(offsetof(Elf64_Ehdr, e_shentsize), 40); },
         ENOEXEC},
        {"name table index out of range",
         [](CElfCopy& e) { e.Put<Elf64_Half>(offsetof(Elf64_Ehdr, e_shstrndx), e.Header().e_shnum); }, ENOEXEC},
        {"escaped name table index out of range",
         [](CElfCopy& e) {
             // SHN_XINDEX tells a reader to take the index from sh_link of section 0, so the bad
             // index has to be placed there.
             e.Put<Elf64_Half>(offsetof(Elf64_Ehdr, e_shstrndx), SHN_XINDEX);
             e.Put<Elf64_Word>(e.SectionHeaderAt(0) + offsetof(Elf64_Shdr, sh_link), 0xFFFFFFFF);
         },
         ENOEXEC},
        {"escaped section count too large",
         [](CElfCopy& e) {
             // A count of 0 sends the reader to sh_size of section 0. With 2^60 headers of 64
             // bytes the table size would be 2^66, which wraps to 0 in 64 bits, so a bare
             // multiplication would let this count pass.
             e.Put<Elf64_Half>(offsetof(Elf64_Ehdr, e_shnum), 0);
             e.Put<Elf64_Xword>(e.SectionHeaderAt(0) + offsetof(Elf64_Shdr, sh_size), Elf64_Xword(1) << 60);
         },
         ENOEXEC},
        {"name table beyond the file",
         [](CElfCopy& e) {
             // Adding the table's size to this offset wraps past zero, so a check of the plain sum
             // against the file size would not notice it.
             e.Put<Elf64_Off>(e.SectionHeaderAt(e.Header().e_shstrndx) + offsetof(Elf64_Shdr, sh_offset),
                              ~Elf64_Off(0) - 4);
         },
         ENOEXEC},
        {"section name beyond its table",
         [&](CElfCopy& e) { e.Put<Elf64_Word>(versionHeader + offsetof(Elf64_Shdr, sh_name), 0xFFFFFFF0); }, ENOEXEC},
        {"section name running out of its table",
         [&](CElfCopy& e) {
             // Two changes work together: the table's last byte loses its NUL, and the section's
             // name is set to start at that very byte. The name begins inside the table but finds
             // no end there.
             const Elf64_Shdr names = e.Section(e.Header().e_shstrndx);
             e.Bytes()[names.sh_offset + names.sh_size - 1] = 'x';
             e.Put<Elf64_Word>(versionHeader + offsetof(Elf64_Shdr, sh_name), names.sh_size - 1);
         },
         ENOEXEC},
        {"record beyond the file",
         [&](CElfCopy& e) { e.Put<Elf64_Off>(versionHeader + offsetof(Elf64_Shdr, sh_offset), fileSize); }, ENOEXEC},
        {"record of giant size",
         [&](CElfCopy& e) { e.Put<Elf64_Xword>(versionHeader + offsetof(Elf64_Shdr, sh_size), ~Elf64_Xword(0)); },
         EBADMSG},
        {"record without contents",
         [&](CElfCopy& e) { e.Put<Elf64_Word>(versionHeader + offsetof(Elf64_Shdr, sh_type), SHT_NOBITS); }, EBADMSG},
        {"record magic", [&](CElfCopy& e) { e.Bytes()[record + 3] = 'X'; }, EBADMSG},
        {"record format", [&](CElfCopy& e) { e.Put<std::uint32_t>(record + 4, 2); }, EBADMSG},
        {"record larger than its section", [&](CElfCopy& e) { e.Put<std::uint32_t>(record + 8, 0x10000); }, EBADMSG},
        {"record without strings", [&](CElfCopy& e) { e.Put<std::uint32_t>(record + 8, 68); }, EBADMSG},
        {"fixed part signature", [&](CElfCopy& e) { e.Put<std::uint32_t>(record + 12, 0); }, EBADMSG},
        {"string table without its end", [&](CElfCopy& e) { e.Bytes()[record + recordSize - 1] = 'x'; }, EBADMSG},
        {"string table cut in a value", [&](CElfCopy& e) { e.Put<std::uint32_t>(record + 8, recordSize - 3); },
         EBADMSG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the intact bytes, so damage does not pile up.
        CElfCopy copy = original;
        c.damage(copy);
        const fs::path file = m_dir / "damaged.so";
        WriteAll(file, copy.Bytes());
        ClearLog();

        CGVersionInfo info(W(file));
        EXPECT_FALSE(info.Load());
        // After a failed load the object answers like an empty one: no language, no strings and a
        // fixed part of zeros. Nothing of a half-read record may show through.
        EXPECT_EQ(info.GetLanguage(), L"");
        EXPECT_EQ(info.QueryValue(L"CompanyName"), L"");
        EXPECT_EQ(info.GetFixedFileInfo().dwSignature, 0u);
        // Id 13364 reports a file that could not be found; a damaged file exists and must not be
        // reported so.
        EXPECT_TRUE(Lines(13364).empty());
        const std::string expected = file.string() +
                                     ": could not load version info: Last Error = " + std::to_string(c.error) + " (" +
                                     std::strerror(c.error) + ")";
        // Comparing the whole list also catches a second message for the same failure.
        EXPECT_EQ(Lines(13231), std::vector<std::string>{expected});
    }
}

TEST_F(SysInfoTest, RecordWithoutTranslationHasNoStrings) {
    CElfCopy copy(OldVersionLib());
    // The translation follows the fixed part, which starts at 12 and takes 52 bytes: 12 + 52 = 64.
    copy.Put<std::uint32_t>(copy.RecordAt() + 64, 0);
    const fs::path file = m_dir / "notranslation.so";
    WriteAll(file, copy.Bytes());

    CGVersionInfo info(W(file));
    ASSERT_TRUE(info.Load());
    // The strings are reached through the translation, so without it each lookup is empty,
    // although the load succeeds and the fixed version can still be read.
    EXPECT_EQ(info.GetLanguage(), L"");
    EXPECT_EQ(info.QueryValue(L"CompanyName"), L"");
    EXPECT_EQ(info.GetFixedFileVersion(), L"7.2.1.5");
}

TEST_F(SysInfoTest, FilesWithoutRecord) {
    const fs::path text = m_dir / "notes.txt";
    WriteAll(text, "not an ELF file\n");
    // A sound ELF file that lacks only the record, made by binutils.
    const fs::path stripped = m_dir / "stripped.so";
    // objcopy prints nothing when it succeeds, and Shell returns an empty text on failure; the
    // echo tells the two apart.
    ASSERT_EQ(Shell("objcopy --remove-section .lvversion '" + OldVersionLib().string() + "' '" + stripped.string() +
                    "' && echo ok"),
              "ok");
    const fs::path fifo = m_dir / "fifo";
    // Opening a FIFO for reading normally waits for a writer, and none comes here. A load that
    // simply opened it would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path missing = m_dir / "missing.so";

    // The errors tell the causes apart: ENODATA stands for a sound ELF file without the record,
    // ENOEXEC for something that is no ELF file. A directory counts as a file that could not be
    // found, although its error is EISDIR.
    const struct {
        fs::path file;
        int error;
        bool exists;
    } cases[] = {
        {text, ENOEXEC, true},  {stripped, ENODATA, true}, {fifo, ENOEXEC, true},
        {m_dir, EISDIR, false}, {missing, ENOENT, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        ClearLog();
        CGVersionInfo info(W(c.file));
        EXPECT_FALSE(info.Load());
        // A file that is not found logs two lines, this one and the general one checked next.
        EXPECT_EQ(Lines(13364), c.exists ? std::vector<std::string>{}
                                         : std::vector<std::string>{c.file.string() + ": file could not be found"});
        EXPECT_EQ(Lines(13231),
                  std::vector<std::string>{c.file.string() + ": could not load version info: Last Error = " +
                                           std::to_string(c.error) + " (" + std::strerror(c.error) + ")"});
    }
}

// ---------------------------------------------------------------- loading with a version check

TEST_F(SysInfoTest, CheckedLoadLibraryComparesProductVersions) {
    HINSTANCE own = NGUtil::CheckedLoadLibrary(W(BaseCraftFile()), 0);
    EXPECT_NE(own, nullptr);
    NPlat::FreeLibrary(own);
    // Id 10659 is the version warning; the library's product version is that of the program, so it
    // stays silent.
    EXPECT_TRUE(Lines(10659).empty());

    // A different product version brings a warning, not a refusal: the handle is valid and the
    // export can be looked up.
    HINSTANCE old = NGUtil::CheckedLoadLibrary(W(OldVersionLib()), 0);
    ASSERT_NE(old, nullptr);
    EXPECT_NE(NPlat::GetProcAddress(old, "SysinfoVersionLibAnswer"), nullptr);
    NPlat::FreeLibrary(old);

    CGVersionInfo program(NGUserInfo::GetModuleFileNameW(nullptr));
    ASSERT_TRUE(program.Load());
    char app[16];
    // The upper half of the product version in at least six hex digits, as the message prints it:
    // 7.2 is 0x00070002 and shows as 070002.
    std::snprintf(app, sizeof app, "%06x", program.GetFixedFileInfo().dwProductVersionMS);
    EXPECT_EQ(Lines(10659), std::vector<std::string>{OldVersionLib().string() +
                                                     ": wrong product version, module: 070002, app: " + app});
}

TEST_F(SysInfoTest, CheckedLoadLibraryLeavesFilesWithoutRecordUnloaded) {
    // A private copy, so that nothing else can have loaded it.
    const fs::path plain = m_dir / "plain.so";
    // The timer library carries no version record, which makes its copy a loadable library that
    // must still be refused.
    fs::copy_file(TimerLib(), plain);
    const fs::path missing = m_dir / "missing.so";

    EXPECT_EQ(NGUtil::CheckedLoadLibrary(W(plain), 0), nullptr);
    // A null handle here shows that the library is not in the process, so the refusal left nothing
    // loaded behind.
    EXPECT_EQ(::dlopen(plain.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    EXPECT_TRUE(Lines(13364).empty());
    // The file exists, so there is the general message alone; the missing file further down brings
    // both.
    EXPECT_EQ(Lines(13231).size(), 1u);

    ClearLog();
    EXPECT_EQ(NGUtil::CheckedLoadLibrary(W(missing), 0), nullptr);
    EXPECT_EQ(Lines(13364), std::vector<std::string>{missing.string() + ": file could not be found"});
    EXPECT_EQ(Lines(13231).size(), 1u);
}

// ---------------------------------------------------------------- Windows version

TEST(SysInfoWinVersion, DecodingTable) {
    using R = CGWinVersion::OSVERSIONINFOEXX;
    auto record = [](DWORD platform, DWORD major, DWORD minor, DWORD build, const wchar_t* csd = L"", WORD suite = 0,
                     BYTE product = 0) {
        // Zeroes the whole structure first. At most 127 characters are copied into the 128 of the
        // text field, so the last one stays NUL.
        R r{};
        r.dwPlatformId = platform;
        r.dwMajorVersion = major;
        r.dwMinorVersion = minor;
        r.dwBuildNumber = build;
        std::wcsncpy(r.szCSDVersion, csd, 127);
        r.wSuiteMask = suite;
        r.wProductType = product;
        return r;
    };
    // Platform 1 gives the codes 1 to 7, platform 2 those from 101 to 105, platform 3 gives 201,
    // and 0 is the answer for anything unrecognised. Several rows sit on both sides of a limit,
    // such as builds 949 and 950 or 1080 and 1081.
    const struct {
        R r;
        int code;
        const wchar_t* text;
    } cases[] = {
        {record(1, 4, 0, 950), 1, L"Windows 95"},
        {record(1, 4, 0, 949), 0, L"unknown Windows version"},
        {record(1, 4, 3, 1080), 2, L"Windows 95 SP1"},
        {record(1, 4, 3, 1081), 3, L"Windows 95 OSR2"},
        {record(1, 4, 10, 1998), 4, L"Windows 98"},
        {record(1, 4, 10, 2182), 5, L"Windows 98 SP1"},
        // The 9x line keeps major and minor in the high word of the build.
        {record(1, 4, 10, 0x040A0000 | 2222), 6, L"Windows 98 SE"},
        {record(1, 4, 10, 1997), 0, L"unknown Windows version"},
        {record(1, 4, 90, 3000), 7, L"Windows ME"},
        {record(1, 4, 50, 3000), 0, L"unknown Windows version"},
        {record(2, 3, 51, 1057), 101, L"Windows NT 3.51"},
        {record(2, 4, 0, 1381), 102, L"Windows NT 4"},
        {record(2, 5, 0, 2195), 103, L"Windows 2000"},
        {record(2, 5, 1, 2600), 104, L"Windows XP"},
        {record(2, 5, 2, 3790), 105, L"Windows Server 2003"},
        {record(2, 6, 0, 6000), 0, L"unknown Windows version"},
        {record(2, 10, 0, 19045), 0, L"unknown Windows version"},
        {record(3, 7, 0, 0), 201, L"Windows CE"},
        {record(0, 0, 0, 0), 0, L"unknown Windows version"},
    };
    for (const auto& c : cases) {
        const int code = CGWinVersion::GetWinVersion(c.r);
        // The message shows the low word of the build, the part that the decoding compares.
        EXPECT_EQ(code, c.code) << c.r.dwPlatformId << " " << c.r.dwMajorVersion << "." << c.r.dwMinorVersion << " "
                                << (c.r.dwBuildNumber & 0xFFFF);
        EXPECT_EQ(CGWinVersion::GetWinVersionString(code), c.text);
    }

    // IsXP, IsXPHome, IsXPPro, IsXPSP2orLater, IsWin2003, IsWin2KorLater, IsXPorLater
    const struct {
        // Suite bit 0x200 turns XP from Pro into Home, and product type 3 makes it neither.
        // Version 6.0 has no code of its own in the table above but still counts as XP or later.
        // The last row has the numbers of XP on platform 1 and fails each test, so the platform
        // must be checked as well.
        R r;
        int tests[7];
    } editions[] = {
        {record(2, 5, 1, 2600, L"Service Pack 3", 0, 1), {1, 0, 1, 1, 0, 1, 1}},
        {record(2, 5, 1, 2600, L"Service Pack 1", 0x200, 1), {1, 1, 0, 0, 0, 1, 1}},
        {record(2, 5, 1, 2600, L"", 0, 3), {1, 0, 0, 0, 0, 1, 1}},
        {record(2, 5, 2, 3790, L"Service Pack 2", 0, 3), {0, 0, 0, 0, 1, 1, 1}},
        {record(2, 5, 0, 2195, L"Service Pack 4", 0, 1), {0, 0, 0, 0, 0, 1, 0}},
        {record(2, 6, 0, 6002, L"Service Pack 2", 0, 1), {0, 0, 0, 0, 0, 1, 1}},
        {record(2, 4, 0, 1381, L"Service Pack 6", 0, 1), {0, 0, 0, 0, 0, 0, 0}},
        {record(1, 5, 1, 2600, L"Service Pack 3", 0, 1), {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& e : editions) {
        const R& r = e.r;
        const int got[7] = {CGWinVersion::IsXP(r),       CGWinVersion::IsXPHome(r),
                            CGWinVersion::IsXPPro(r),    CGWinVersion::IsXPSP2orLater(r),
                            CGWinVersion::IsWin2003(r),  CGWinVersion::IsWin2KorLater(r),
                            CGWinVersion::IsXPorLater(r)};
        // Vectors compare by element and let gtest print both rows when they differ.
        EXPECT_EQ(std::vector<int>(got, got + 7), std::vector<int>(e.tests, e.tests + 7))
            << r.dwPlatformId << " " << r.dwMajorVersion << "." << r.dwMinorVersion << " suite " << r.wSuiteMask;
    }
}

TEST(SysInfoWinVersion, ServicePackNumber) {
    // The first run of digits counts, so "Service Pack 12, v.3264" gives 12 and not 3264. A text
    // without digits gives 0.
    const struct {
        const wchar_t* text;
        int number;
    } cases[] = {
        {L"Service Pack 3", 3}, {L"Service Pack 12, v.3264", 12}, {L"SP2a", 2}, {L"", 0}, {L"Beta", 0},
    };
    for (const auto& c : cases) {
        CGWinVersion::OSVERSIONINFOEXX r{};
        std::wcsncpy(r.szCSDVersion, c.text, 127);
        EXPECT_EQ(CGWinVersion::GetServicePackNT(r), c.number) << CString(c.text).ToUtf8();
    }
    // A text filling the whole field is read no further than the field.
    CGWinVersion::OSVERSIONINFOEXX full{};
    for (wchar_t& ch : full.szCSDVersion) ch = L'x';
    // The field now holds 128 characters without a NUL, with the digit in the very last place.
    full.szCSDVersion[127] = L'7';
    // This member lies directly behind the text field. A read past the end would take the 9 for
    // another digit and return 79 instead of 7.
    full.wServicePackMajor = L'9';
    EXPECT_EQ(CGWinVersion::GetServicePackNT(full), 7);
    EXPECT_EQ(CGWinVersion::ServicePackText(full).GetLength(), 128);
}

TEST(SysInfoWinVersion, LinuxIsNoWindowsVersion) {
    const CGWinVersion& v = CGWinVersion::Instance();
    // Both calls must return the same object, not equal copies.
    EXPECT_EQ(&v, &CGWinVersion::Instance());
    EXPECT_EQ(v.GetWinVersion(), 0);
    EXPECT_EQ(v.GetWinVersionString(), L"unknown Windows version");
    EXPECT_EQ(v.GetServicePackString(), L"");
    EXPECT_EQ(v.GetServicePackNT(), 0);
    // Same order as in the editions table above; with no Windows version known, the "or later"
    // tests fail too.
    const int tests[] = {v.IsXP(),      v.IsXPHome(),       v.IsXPPro(),    v.IsXPSP2orLater(),
                         v.IsWin2003(), v.IsWin2KorLater(), v.IsXPorLater()};
    for (int t : tests) EXPECT_EQ(t, 0);
}

// ---------------------------------------------------------------- free disk space

TEST_F(SysInfoTest, DiskFreeSpaceAgreesWithDf) {
    // The pipeline has the status of tail, so a failing df shows up as empty output, which the
    // next line catches. With -B1 the number is in bytes.
    const std::string df = Shell("df -B1 --output=avail '" + m_dir.string() + "' | tail -n 1");
    ASSERT_FALSE(df.empty());
    const long long expected = std::stoll(df);
    // Other tests may write to the same volume meanwhile.
    const long long slack = 256LL << 20;
    // The path is accepted without a separator at its end, with a slash and with a backslash.
    for (const CString& path : {W(m_dir), W(m_dir) + L"/", W(m_dir.string() + "\\")}) {
        // Starts at a value that no volume can have, so a call that succeeds without setting it is
        // noticed.
        std::int64_t free = -1;
        ASSERT_TRUE(NGUtil::GetDiskFreeSpaceW(&free, path)) << path.ToUtf8();
        EXPECT_NEAR(static_cast<double>(free), static_cast<double>(expected), static_cast<double>(slack));
    }
    EXPECT_TRUE(Lines(10656).empty());
}

TEST_F(SysInfoTest, DiskFreeSpaceOfMissingPath) {
    const fs::path missing = m_dir / "missing";
    std::int64_t free = 12345;
    EXPECT_FALSE(NGUtil::GetDiskFreeSpaceW(&free, W(missing)));
    // On failure the caller's variable keeps its value; the result alone tells whether the number
    // is new.
    EXPECT_EQ(free, 12345);
    // The path in the message ends in a slash that the caller did not pass.
    EXPECT_EQ(Lines(10656),
              std::vector<std::string>{missing.string() + "/: Could not deliver the free disk space of the "
                                                          "drive of path Last Error = 2 (No such file or directory)"});
}

// ---------------------------------------------------------------- timer events

std::wstring EventsSeenBy(const fs::path& timerLib) {
    // RTLD_NOLOAD keeps the question from loading the library itself, which would spoil the tests
    // that depend on whether it is loaded.
    void* lib = ::dlopen(timerLib.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!lib) return L"(not loaded)";
    auto seen = reinterpret_cast<const wchar_t* (*)()>(::dlsym(lib, "TimerEventsSeen"));
    // The text is copied before the handle is closed, because the pointer leads into the library's
    // memory.
    std::wstring events = seen ? seen() : L"(no export)";
    ::dlclose(lib);
    return events;
}

TEST_F(SysInfoTest, TimerHookIsFoundOnlyInTheGivenFolder) {
    // The hook's library stays loaded for the process once found, with the
    // events an earlier test gave it.
    std::wstring before = EventsSeenBy(TimerLib());
    // The marker for a library not yet loaded is no list of events and must not become part of the
    // expected text.
    if (before == L"(not loaded)") before.clear();
    NGUtil::PFNFireTimerEvent fire = NGUtil::FindTimerHook(W(TestLibDir()));
    ASSERT_NE(fire, nullptr);
    fire(L"LV_START");
    // A slash at the end of the folder makes no difference. Finding the hook does not fire it, so
    // the one call above adds a single event.
    EXPECT_EQ(NGUtil::FindTimerHook(W(TestLibDir()) + L"/"), fire);
    EXPECT_EQ(EventsSeenBy(TimerLib()), before + L"LV_START;");

    // Relative folders would depend on the current directory.
    EXPECT_EQ(NGUtil::FindTimerHook(L"bin/sysinfo_test"), nullptr);
    EXPECT_EQ(NGUtil::FindTimerHook(L"sysinfo_test"), nullptr);
    EXPECT_EQ(NGUtil::FindTimerHook(CString()), nullptr);
    // An absolute folder without a timer library gives no hook, even though one from another
    // folder is already loaded.
    EXPECT_EQ(NGUtil::FindTimerHook(W(m_dir)), nullptr);

    // A "Timer.so" that is no library, or lacks the export, is no hook and
    // stays unloaded.
    const fs::path garbage = m_dir / "garbage";
    fs::create_directory(garbage);
    WriteAll(garbage / "Timer.so", "not a library");
    EXPECT_EQ(NGUtil::FindTimerHook(W(garbage)), nullptr);
    const fs::path noExport = m_dir / "noexport";
    fs::create_directory(noExport);
    // This file loads as a library but has no timer export, so the refusal has to come from the
    // symbol lookup.
    fs::copy_file(OldVersionLib(), noExport / "Timer.so");
    EXPECT_EQ(NGUtil::FindTimerHook(W(noExport)), nullptr);
    // The library had to be opened to look for the export; a null handle shows that it was closed
    // again.
    EXPECT_EQ(::dlopen((noExport / "Timer.so").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(SysInfoTest, TimerEventIgnoresTheCurrentDirectory) {
    // The program's folder holds no timer library; one in the current
    // directory must not be taken instead.
    ASSERT_FALSE(fs::exists(fs::path(NGUserInfo::GetModuleDirectory(nullptr).ToUtf8()) / "Timer.so"));
    const fs::path before = fs::current_path();
    // The current directory belongs to the whole process. No assertion that ends the test may
    // stand before it is set back, or later tests would run in the wrong folder.
    fs::current_path(TestLibDir());
    NGUtil::TimerEvent(L"LV_CWD");
    // The second call covers the path taken once the search for a hook has already been made.
    NGUtil::TimerEvent(L"LV_CWD");
    fs::current_path(before);
    // This also holds when the library was never loaded, since the marker text does not contain
    // the event.
    EXPECT_EQ(EventsSeenBy(TimerLib()).find(L"LV_CWD"), std::wstring::npos);
}

} // namespace
