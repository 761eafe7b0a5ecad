// The mapping files shipped beside the toolkit: one per repertoire of the
// DICOM standard, each with the escape sequence of PS3.5, as many mappings
// as ICU's table holds (counted from the Unicode side here, while the
// generator walked the bytes), every mapping as ICU has it, and every
// mapped code read and written back by the repertoire the file makes; and
// every user reads them.
#include "tagstream/appinfo.h"
#include "tagstream/charset.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/uset.h>

#include <filesystem>
#include <fstream>
#include <ios>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using NDcm::CCharset;

// The repertoires of PS3.3 C.12.1.1.2 and their escape sequences (PS3.5 6.1.2.5).
const std::map<int, std::string> kEscapes = {
    {100, "-A"}, {101, "-B"}, {109, "-C"},  {110, "-D"},  {126, "-F"}, {127, "-G"},
    {138, "-H"}, {144, "-L"}, {148, "-M"},  {166, "-T"},  {203, "-b"}, {13, ")I"},
    {14, "(J"},  {87, "$B"},  {159, "$(D"}, {149, "$)C"}, {58, "$)A"},
};

// Says which part of an ICU converter's table a mapping file covers. doubleByte picks the members
// that count: byteRanges when it is false; prefix, firstRow and lastRow when it is true. Range and
// row ends are inclusive.
struct CSource {
    std::string converter;
    std::vector<std::pair<int, int>> byteRanges; // single-byte
    std::string prefix; // double-byte: EUC prefix bytes
    int firstRow = 0, lastRow = 0;
    bool doubleByte = false;
};

// A member whose line is missing from the file keeps its default, so an empty escape, converter
// name or mapping list is how the tests notice an incomplete file.
struct CMappingFile {
    std::string escape;
    CSource source;
    std::vector<std::pair<unsigned, unsigned>> mappings; // code, unit
};

// Takes two digits at a time, so "8FA2" gives the bytes 0x8F 0xA2; an odd last digit is dropped. A
// pair that doesn't start with a hex digit makes std::stoi throw.
std::string Hex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Takes the first line as the escape, then sorts the others by how they begin; lines of another
// form are skipped. A file that can't be opened raises no error here and comes back with its
// members empty.
CMappingFile ReadMappingFile(const std::filesystem::path& path) {
    CMappingFile file;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    // The escape is kept without the ESC byte, in the form kEscapes uses: "ESC -A" gives "-A".
    if (line.rfind("ESC ", 0) == 0) file.escape = line.substr(4);
    const std::regex sourceLine("# icu-source: converter=(\\S+) (.*)");
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_match(line, m, sourceLine)) {
            file.source.converter = m[1];
            const std::string rest = m[2];
            std::smatch r;
            // A lone "-" stands for no prefix, so "prefix=- rows=21-7E" gives an empty prefix and
            // rows 0x21 to 0x7E.
            if (std::regex_match(rest, r, std::regex("prefix=(\\S+) rows=([0-9A-F]{2})-([0-9A-F]{2})"))) {
                file.source.doubleByte = true;
                file.source.prefix = r[1] == "-" ? std::string() : Hex(r[1]);
                file.source.firstRow = std::stoi(r[2], nullptr, 16);
                file.source.lastRow = std::stoi(r[3], nullptr, 16);
            } else if (rest.rfind("bytes=", 0) == 0) {
                // Each range is two hex digits, one separator and two more, read at fixed
                // positions: "bytes=20-7E,A0-FF" gives (0x20, 0x7E) and (0xA0, 0xFF).
                std::stringstream ranges(rest.substr(6));
                for (std::string range; std::getline(ranges, range, ',');)
                    file.source.byteRanges.emplace_back(std::stoi(range.substr(0, 2), nullptr, 16),
                                                        std::stoi(range.substr(3, 2), nullptr, 16));
            }
        } else if (line.rfind("0x", 0) == 0) {
            unsigned code = 0, unit = 0;
            if (std::sscanf(line.c_str(), "0x%x 0x%x", &code, &unit) == 2) file.mappings.emplace_back(code, unit);
        }
    }
    return file;
}

struct CConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, CConverterCloser>;

// Returns null when ICU can't open the converter. The STOP callbacks turn an unmappable character
// or byte into an error; with ICU's default callbacks a substitute would be written and the call
// would still succeed.
Converter Open(const std::string& name) {
    UErrorCode status = U_ZERO_ERROR;
    Converter c(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status)) return nullptr;
    ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    return c;
}

// The bytes of one code in ICU's form of the repertoire.
std::string IcuBytes(const CSource& source, unsigned code) {
    if (!source.doubleByte) return std::string(1, static_cast<char>(code));
    // The file holds double-byte codes in their 7-bit form, while ICU's form has the high bit set
    // in both bytes: 0x3021 becomes 0xB0 0xA1 after the prefix.
    return source.prefix + static_cast<char>((code >> 8) | 0x80) + static_cast<char>((code & 0xFF) | 0x80);
}

// The reverse view of IcuBytes: tells whether bytes written by ICU belong to the part of the
// converter that the file covers.
bool InSource(const CSource& source, const std::string& bytes) {
    if (!source.doubleByte) {
        if (bytes.size() != 1) return false;
        const int b = static_cast<unsigned char>(bytes[0]);
        for (const auto& [first, last] : source.byteRanges)
            if (b >= first && b <= last) return true;
        return false;
    }
    // The exact length is checked first, as the lines below index the two bytes after the prefix.
    if (bytes.size() != source.prefix.size() + 2 || bytes.compare(0, source.prefix.size(), source.prefix) != 0)
        return false;
    const int row = static_cast<unsigned char>(bytes[source.prefix.size()]) & 0x7F;
    const int cell = static_cast<unsigned char>(bytes[source.prefix.size() + 1]) & 0x7F;
    // Both bytes need the high bit. The masks above drop it, so without this test 0x30 0x21 would
    // pass as row 0x30, cell 0x21 just like 0xB0 0xA1.
    const bool gr = (bytes[source.prefix.size()] & 0x80) && (bytes[source.prefix.size() + 1] & 0x80);
    return gr && row >= source.firstRow && row <= source.lastRow && cell >= 0x21 && cell <= 0x7E;
}

// How many BMP characters ICU maps both ways into the file's range.
int IcuRoundTripCount(const CSource& source) {
    // The -1 can't equal a number of mappings, so a converter that doesn't open fails the
    // comparison in the test.
    const Converter c = Open(source.converter);
    if (!c) return -1;
    UErrorCode status = U_ZERO_ERROR;
    USet* set = uset_openEmpty();
    // The round-trip set leaves out characters that ICU maps in one direction only.
    ucnv_getUnicodeSet(c.get(), set, UCNV_ROUNDTRIP_SET, &status);
    int count = 0;
    for (UChar32 cp = 0; cp <= 0xFFFF && U_SUCCESS(status); ++cp) {
        // Surrogates are not characters by themselves, and the private use area U+E000 to U+F8FF
        // is left out of the count.
        if ((cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0xE000 && cp <= 0xF8FF) || !uset_contains(set, cp)) continue;
        const UChar unit = static_cast<UChar>(cp);
        char out[8];
        UErrorCode e = U_ZERO_ERROR;
        // The set spans the whole converter, which may hold more than this repertoire, so each
        // character is encoded and counted only if its bytes fall into the file's range.
        const int32_t n = ucnv_fromUChars(c.get(), out, sizeof out, &unit, 1, &e);
        if (U_SUCCESS(e) && InSource(source, std::string(out, static_cast<std::size_t>(n)))) ++count;
    }
    uset_close(set);
    return count;
}

std::filesystem::path ModuleDir() { return NDcm::GetModuleDirectory().ToUtf8(); }

TEST(CharsetFiles, OneFilePerRepertoireWithItsEscape) {
    std::map<int, std::string> found;
    const std::regex name("IR([0-9]+)\\.txt");
    for (const auto& entry : std::filesystem::directory_iterator(ModuleDir())) {
        std::smatch m;
        const std::string leaf = entry.path().filename().string();
        // The whole name must match. Comparing the complete maps then reports a missing file, an
        // extra one and a wrong escape alike.
        if (std::regex_match(leaf, m, name)) found[std::stoi(m[1])] = ReadMappingFile(entry.path()).escape;
    }
    EXPECT_EQ(found, kEscapes);
}

// Every user reads the tables, as the other data files beside the
// libraries: a table that its builder alone reads leaves everyone else's
// texts in that repertoire undecoded.
TEST(CharsetFiles, EveryUserReadsThem) {
    for (const auto& [ir, escape] : kEscapes) {
        const std::string leaf = "IR" + std::to_string(ir) + ".txt";
        // For a missing file, status() returns unknown permissions instead of throwing, and these
        // differ from 0644 too.
        const auto mode = static_cast<unsigned>(std::filesystem::status(ModuleDir() / leaf).permissions());
        EXPECT_EQ(mode, 0644u) << leaf << " has mode " << std::oct << mode;
    }
}

class CharsetFile : public ::testing::TestWithParam<int> {};

// The count finds mappings the file lacks, which the loop over its own mappings can't see; the
// loop finds the wrong ones.
TEST_P(CharsetFile, MatchesIcuAndRoundTrips) {
    const int ir = GetParam();
    const CMappingFile file = ReadMappingFile(ModuleDir() / ("IR" + std::to_string(ir) + ".txt"));
    ASSERT_FALSE(file.source.converter.empty()) << "no icu-source line";
    ASSERT_FALSE(file.mappings.empty());
    EXPECT_EQ(static_cast<int>(file.mappings.size()), IcuRoundTripCount(file.source)) << file.source.converter;

    const Converter icu = Open(file.source.converter);
    ASSERT_TRUE(icu);
    const CCharset* cs = CCharset::GetInstance(ir);
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(cs->GetEscape(), kEscapes.at(ir));
    int wrong = 0;
    for (const auto& [code, unit] : file.mappings) {
        // ICU reads the code as this unit.
        const std::string icuBytes = IcuBytes(file.source, code);
        UChar decoded[4];
        UErrorCode e = U_ZERO_ERROR;
        const int32_t n =
            ucnv_toUChars(icu.get(), decoded, 4, icuBytes.data(), static_cast<int32_t>(icuBytes.size()), &e);
        // Exactly one UTF-16 unit must come out, so a code that ICU reads as a sequence doesn't
        // agree.
        const bool icuAgrees = U_SUCCESS(e) && n == 1 && decoded[0] == unit;

        // The repertoire reads the code's bytes as the unit and writes the unit back as them.
        std::string bytes;
        if (!file.source.doubleByte) {
            bytes = std::string(1, static_cast<char>(code));
        } else {
            // A ")" after the "$" designates the set to G1, whose bytes have the high bit set:
            // under "$)C" code 0x3021 is stored as 0xB0 0xA1, under "$B" or "$(D" as 0x30 0x21.
            const unsigned stored = file.escape.size() > 1 && file.escape[1] == ')' ? code + 0x8080 : code;
            bytes = {static_cast<char>(stored >> 8), static_cast<char>(stored & 0xFF)};
        }
        const char* cursor = bytes.data();
        const wchar_t read = cs->DecodeChar(&cursor, 0);
        RG<char> written;
        const bool encoded = cs->EncodeChar(&written, static_cast<wchar_t>(unit));
        // The cursor must end just behind the code's bytes; a right character read from too few
        // bytes would put the rest of a text out of step.
        const bool roundTrip = read == static_cast<wchar_t>(unit) && cursor == bytes.data() + bytes.size() && encoded &&
                               std::string(written.GetData(), static_cast<std::size_t>(written.GetSize())) == bytes;
        if (!icuAgrees || !roundTrip) {
            // Only the first five mismatches are printed, while the check after the loop gives the
            // total. std::hex comes after the IR number, which stays decimal.
            if (++wrong <= 5) ADD_FAILURE() << "IR " << ir << std::hex << ": code 0x" << code << " unit 0x" << unit;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Keep this list in step with kEscapes: a number missing here is not tested, and one missing there
// makes kEscapes.at throw.
INSTANTIATE_TEST_SUITE_P(Repertoires, CharsetFile,
                         ::testing::Values(100, 101, 109, 110, 126, 127, 138, 144, 148, 166, 203, 13, 14, 87, 159, 149,
                                           58),
                         [](const ::testing::TestParamInfo<int>& info) { return "IR" + std::to_string(info.param); });

TEST(CharsetFiles, DesignationsOfTheShippedSets) {
    // The null repertoire is what GetG0 or GetG1 gives for a side that a set leaves open, as G1 of
    // ISO-IR 14 and G0 of ISO-IR 149 below.
    const CCharset* null = CCharset::GetInstance(0);
    const CCharset* ir6 = CCharset::GetInstance(6);
    const CCharset* ir13 = CCharset::GetInstance(13);
    const CCharset* ir14 = CCharset::GetInstance(14);
    const CCharset* ir87 = CCharset::GetInstance(87);
    const CCharset* ir100 = CCharset::GetInstance(100);
    const CCharset* ir149 = CCharset::GetInstance(149);
    const CCharset* ir159 = CCharset::GetInstance(159);
    ASSERT_TRUE(ir13 && ir14 && ir87 && ir100 && ir149 && ir159);
    // ISO-IR 13 and 14 are the two halves of JIS X 0201: katakana in G1, Roman in G0.
    EXPECT_EQ(ir13->GetG0(), ir14);
    EXPECT_EQ(ir13->GetG1(), ir13);
    EXPECT_TRUE(ir14->IsInitialG0());
    EXPECT_FALSE(ir13->IsInitialG0());
    EXPECT_EQ(ir14->GetG0(), ir14);
    EXPECT_EQ(ir14->GetG1(), null);
    EXPECT_EQ(ir87->GetG0(), ir87);
    EXPECT_EQ(ir159->GetG0(), ir159);
    EXPECT_EQ(ir149->GetG0(), null);
    EXPECT_EQ(ir149->GetG1(), ir149);
    EXPECT_EQ(ir100->GetG0(), ir6);
    EXPECT_EQ(ir100->GetG1(), ir100);

    // A G1 set writes its upper half, a G0 set its lower half.
    EXPECT_TRUE(CCharset::GetEncodableMask(0xE9) & ir100->GetBit());
    EXPECT_FALSE(CCharset::GetEncodableMask(L'A') & ir100->GetBit());
    // U+00A5, the yen sign, takes the place of the backslash in JIS X 0201 Roman, so the lower
    // half can write it.
    EXPECT_TRUE(CCharset::GetEncodableMask(0xA5) & ir14->GetBit());
    EXPECT_TRUE(CCharset::GetEncodableMask(0xFF71) & ir13->GetBit());
    EXPECT_FALSE(CCharset::GetEncodableMask(L'A') & ir13->GetBit());
    EXPECT_TRUE(CCharset::GetEncodableMask(0xAC00) & ir149->GetBit());

    // A name in ISO_IR 100 with the value delimiter kept.
    EXPECT_EQ(ir100->Decode("M\xFCller\\Jos\xE9", -1, '\\').ToUtf8(), "M\u00FCller\\Jos\u00E9");
}

} // namespace
