/*
 * Makes character repertoires on first request and keeps them for the life of the process.
 * GetInstance searches the registry under its lock and, on a miss, builds the repertoire from a
 * system code page or from a mapping file, whose first line decides between a single-byte and a
 * double-byte set. The base constructor finds its G0 and G1 partners through GetInstance again, so
 * the lock is re-entered and a partner is stored before the repertoire that asked for it. The
 * encodability table is shared by all repertoires and read without the lock.
 */
#include "tagstream/charset.h"

#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "platform/syncobjects.h"
#include "tagstream/appinfo.h"
#include "tagstream/charsetkinds.h"
#include "tagstream/codepage.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string_view>

namespace NDcm {
namespace {

// The instance cache, the bit counter and the mapping folder, guarded by the
// class-wide critical section. Never destroyed: repertoires are handed out
// as plain pointers and live as long as the library.
struct CRegistry {
    // Must be re-entrant: GetInstance holds it while constructors call GetInstance and
    // MappingFilePath calls GetMappingDirectory, each of which enters it again on the same thread.
    CCriticalSection section;
    std::map<int, std::unique_ptr<CCharset>> instances;
    // Starts at 2 because bit 1 is the default that every repertoire without an escape keeps.
    unsigned long long nextBit = 2;
    CString mappingDirectory;
};

CRegistry& Registry() {
    static CRegistry* registry = new CRegistry;
    return *registry;
}

// Written only while a repertoire is made, under the section; read by
// anyone at any time.
std::array<std::atomic<DWORD>, 0x10000>& EncodableTable() {
    static auto* table = new std::array<std::atomic<DWORD>, 0x10000>{};
    return *table;
}

// The null repertoire: designates nothing and decodes every byte to "?".
CCharsetSB& NullRepertoire() {
    static CCharsetSB* null = new CCharsetSB(-1, false, std::string());
    return *null;
}

CString MappingFilePath(int ir) { return CCharset::GetMappingDirectory() + FormatString(L"/IR%d.txt", ir); }

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "0x" and one to eight hex digits at *cursor, moved past them; false
// (cursor anywhere) for anything else, which sscanf then reads.
bool TakeHex(const char** cursor, const char* end, unsigned long* value) {
    const char* c = *cursor;
    if (end - c < 3 || c[0] != '0' || c[1] != 'x') return false;
    c += 2;
    const char* digits = c;
    unsigned long v = 0;
    // Takes up to nine digits although eight are allowed: the ninth only shows that the number is
    // too long, which the check below then rejects.
    for (int d; c < end && c - digits < 9 && (d = HexDigit(*c)) >= 0; ++c) v = v << 4 | static_cast<unsigned long>(d);
    // ("0x0x41": sscanf takes the second "0x" as the number's prefix.)
    if (c == digits || c - digits > 8 || (c < end && (*c == 'x' || *c == 'X'))) return false;
    *value = v;
    *cursor = c;
    return true;
}

// One mapping line: "0x<code> 0x<unit>", anything after the unit ignored;
// false for any other line. The lines of the mapping files are read
// directly; a line of another shape goes through sscanf, which sets the
// rule.
bool ParseMapping(const char* begin, const char* end, unsigned long* code, unsigned long* unit) {
    const char* c = begin;
    if (TakeHex(&c, end, code) && c < end && (*c == ' ' || *c == '\t')) {
        while (c < end && (*c == ' ' || *c == '\t')) ++c;
        if (TakeHex(&c, end, unit) && (c == end || HexDigit(*c) < 0)) return true;
    }
    // The line lies inside a larger buffer without a terminator, so sscanf needs a copy of its
    // own. On a false result code and unit may already have been written and must not be used.
    const std::string line(begin, end);
    return std::sscanf(line.c_str(), "0x%lx 0x%lx", code, unit) == 2;
}

// The remaining lines of an open mapping file, without empty lines and
// comments: the file is read whole, its lines taken in place.
template <class F>
void ForEachMappingLine(std::istream& in, F&& handle) {
    std::string text;
    // The last block is usually short and makes read fail, yet its bytes count: 20000 bytes arrive
    // as 16384 and then 3616, and the next read, with a count of 0, ends the loop.
    for (char block[16384]; in.read(block, sizeof block) || in.gcount() > 0;)
        text.append(block, static_cast<std::size_t>(in.gcount()));
    const char* cursor = text.data();
    const char* const last = cursor + text.size();
    while (cursor < last) {
        const char* newline = static_cast<const char*>(std::memchr(cursor, '\n', static_cast<std::size_t>(last - cursor)));
        const char* end = newline ? newline : last;
        const char* next = newline ? newline + 1 : last;
        // The stream is opened in binary mode, so the carriage return of a CR LF line end is still
        // there.
        if (end > cursor && end[-1] == '\r') --end;
        unsigned long code, unit;
        if (end > cursor && *cursor != '#' && ParseMapping(cursor, end, &code, &unit))
            handle(std::string_view(cursor, static_cast<std::size_t>(end - cursor)), code, unit);
        cursor = next;
    }
}

std::unique_ptr<CCharset> LoadSingleByte(int ir, const std::string& escape, std::istream& in, const CString& path) {
    auto charset = std::make_unique<CCharsetSB>(ir, ir == 14, escape);
    // True also for an empty escape, where the constructor makes the set its own G0. The flag
    // passed to AddMapping below is then true for code 0x41 and false for 0xC4; for a G1 set it is
    // the other way round.
    const bool ownG0 = charset->GetG0() == charset.get();
    int count = 0;
    ForEachMappingLine(in, [&](std::string_view line, unsigned long code, unsigned long unit) {
        if (code > 0xFF || unit > 0xFFFF) {
            NGEventLog::LogIf(NGEventLog::Error, 10270, [&] {
                return NGEventLog::CMessage(L"%1: illegal single-byte mapping skipped: %2") << path << std::string(line);
            });
            return;
        }
        // A G0 set writes only its lower half, a G1 set only its upper half.
        charset->AddMapping(static_cast<unsigned char>(code), static_cast<wchar_t>(unit), ownG0 != (code >= 0x80));
        // Counts accepted lines, not distinct codes: a code listed twice counts twice.
        ++count;
    });
    NGEventLog::LogIf(NGEventLog::Information, 10271, [&] {
        return NGEventLog::CMessage(L"%1: %2 characters are mapped (%3 additional)")
               << path << count << charset->GetAdditionalCount();
    });
    return charset;
}

std::unique_ptr<CCharset> LoadDoubleByte(int ir, const std::string& escape, std::istream& in, const CString& path) {
    std::unique_ptr<CCharsetDB> charset;
    // The second character tells the two kinds apart: "$)C" makes a CCharsetKR, "$B" a CCharsetJP.
    // The size check covers an escape of "$" alone.
    if (escape.size() > 1 && escape[1] == ')')
        charset = std::make_unique<CCharsetKR>(ir, escape);
    else
        charset = std::make_unique<CCharsetJP>(ir, escape);
    int count = 0;
    ForEachMappingLine(in, [&](std::string_view line, unsigned long code, unsigned long unit) {
        if (code > 0xFFFF || unit > 0xFFFF) {
            NGEventLog::LogIf(NGEventLog::Error, 10272, [&] {
                return NGEventLog::CMessage(L"%1: illegal double-byte mapping skipped: %2") << path << std::string(line);
            });
            return;
        }
        charset->AddMapping(static_cast<unsigned int>(code), static_cast<wchar_t>(unit));
        ++count;
    });
    // Comes after the last AddMapping and before the repertoire is handed out.
    charset->Finish();
    NGEventLog::LogIf(NGEventLog::Information, 10273,
                      [&] { return NGEventLog::CMessage(L"%1: %2 characters are mapped") << path << count; });
    return charset;
}

// The first line is "ESC" and the designating bytes: "ESC $B" gives the escape "$B" and a
// double-byte set, "ESC -A" gives "-A" and a single-byte set. Both failures return before a
// repertoire is constructed, so a failed attempt uses up no bit of the table.
std::unique_ptr<CCharset> LoadMappingFile(int ir) {
    const CString path = MappingFilePath(ir);
    NGEventLog::LogIf(NGEventLog::Information, 10266,
                      [&] { return NGEventLog::CMessage(L"%1: loading charset") << path; });
    std::ifstream in(path.ToUtf8(), std::ios::binary);
    if (!in) {
        NGEventLog::LogIf(NGEventLog::Error, 10267,
                          [&] { return NGEventLog::CMessage(L"%1: failed to open file") << path; });
        return nullptr;
    }
    std::string first;
    std::getline(in, first);
    // Trimmed removes only spaces and tabs, so a carriage return left here would become part of
    // the escape.
    if (!first.empty() && first.back() == '\r') first.pop_back();
    if (first.compare(0, 3, "ESC") != 0) {
        NGEventLog::LogIf(NGEventLog::Error, 10268,
                          [&] { return NGEventLog::CMessage(L"%1: illegal first identifier line in file") << path; });
        return nullptr;
    }
    const std::string escape = Trimmed(first.substr(3));
    if (!escape.empty() && escape[0] == '$') return LoadDoubleByte(ir, escape, in, path);
    return LoadSingleByte(ir, escape, in, path);
}

std::unique_ptr<CCharset> CreateCodePageRepertoire(int ir) {
    const unsigned codePage = ir == 192 ? NCodePage::kUtf8 : NCodePage::kGb18030;
    if (!NCodePage::IsValid(codePage)) {
        NGEventLog::LogIf(NGEventLog::Error, 11651, [&] {
            return NGEventLog::CMessage(
                       L"codepage for charset %1, which has value %2, is not a valid codepage on this system")
                   << ir << codePage;
        });
        return nullptr;
    }
    return std::make_unique<CCharsetWithCP>(ir, codePage);
}

} // namespace

CCharset::CCharset(int ir, bool initialG0, std::string escape)
    : m_ir(ir), m_initialG0(initialG0), m_escape(std::move(escape)) {
    // Returning here also keeps the null repertoire from asking for itself: GetInstance(0) below
    // would re-enter the initialization of the static that is just being constructed.
    if (m_escape.empty()) {
        m_g0 = m_g1 = this;
        return;
    }
    const CCharset* null = GetInstance(0);
    // ISO-IR 87 and 159 are named because they are G0 sets although their escapes begin with "$",
    // which otherwise means a G1 set here.
    if (m_escape[0] == '(' || ir == 87 || ir == 159) {
        m_g0 = this;
        m_g1 = null;
    } else {
        m_g1 = this;
        if (m_escape[0] == '$') {
            m_g0 = null;
        } else {
            // A single-byte G1 set needs a partner for 0x00-0x7F: ISO-IR 14 for 13, ISO-IR 6 for
            // the others. If the partner cannot be loaded, the null repertoire takes its place for
            // as long as this object lives, even if a later request for the partner succeeds.
            const CCharset* g0 = GetInstance(ir == 13 ? 14 : 6);
            m_g0 = g0 ? g0 : null;
        }
    }
    CRegistry& registry = Registry();
    CCritSecLock lock(registry.section);
    // 32 bits: the null repertoire, ISO-IR 6 and 30 more get a bit of their
    // own; any further repertoire gets none and is never chosen for writing.
    m_bit = registry.nextBit <= 0x80000000ULL ? static_cast<DWORD>(registry.nextBit) : 0;
    registry.nextBit <<= 1;
}

CCharset::~CCharset() = default;

bool CCharset::EncodeString(RG<char>*, CString) const { return false; }

void CCharset::MarkEncodable(wchar_t unit) const {
    // The atomic OR keeps the bits that other repertoires have set for the same unit. A repertoire
    // whose bit is 0 changes nothing.
    if (static_cast<unsigned long>(unit) <= 0xFFFF) EncodableTable()[static_cast<std::size_t>(unit)] |= m_bit;
}

DWORD CCharset::GetEncodableMask(wchar_t unit) {
    if (unit < 0 || static_cast<unsigned long>(unit) > 0xFFFF) return 0;
    // Relaxed order suffices for one self-contained entry, but a bit may be visible while its
    // repertoire is still being loaded.
    return EncodableTable()[static_cast<std::size_t>(unit)].load(std::memory_order_relaxed);
}

const CCharset* CCharset::GetInstance(int ir) {
    if (ir == 0) return &NullRepertoire();
    CRegistry& registry = Registry();
    // Held through the whole load, file reading included, so that two threads asking for the same
    // repertoire get one instance; requests for other numbers wait meanwhile, except for 0.
    CCritSecLock lock(registry.section);
    if (const auto found = registry.instances.find(ir); found != registry.instances.end()) return found->second.get();

    std::unique_ptr<CCharset> created;
    if (ir == 6)
        created = std::make_unique<CCharsetDefault>();
    else if (IsCodePageRepertoire(ir))
        created = CreateCodePageRepertoire(ir);
    else
        created = LoadMappingFile(ir);
    // The failure is not stored, so each later request tries, and logs, again.
    if (!created) {
        NGEventLog::LogIf(NGEventLog::Error, 10269,
                          [&] { return NGEventLog::CMessage(L"failed to read character set IR %1") << ir; });
        return nullptr;
    }
    const CCharset* result = created.get();
    // Moving the unique_ptr leaves the object where it is, so the pointer taken above stays valid.
    registry.instances.emplace(ir, std::move(created));
    return result;
}

bool CCharset::SetDefaultCodePage(unsigned int codePage) { return CCharsetDefault::SetDefaultCodePage(codePage); }

bool CCharset::IsCodePageRepertoire(int ir) { return ir == 192 || ir == 18030; }

CString CCharset::GetMappingDirectory() {
    CString dir;
    {
        CRegistry& registry = Registry();
        CCritSecLock lock(registry.section);
        // Copied under the lock, so that the path work below runs on a private value.
        dir = registry.mappingDirectory;
    }
    return NGFileUtils::GetNormalizedPath(dir.IsEmpty() ? GetModuleDirectory() : dir);
}

void CCharset::SetMappingDirectory(CString directory) {
    CRegistry& registry = Registry();
    CCritSecLock lock(registry.section);
    // Affects only repertoires loaded from now on; those already in the registry keep their
    // mappings.
    registry.mappingDirectory = directory;
}

} // namespace NDcm
