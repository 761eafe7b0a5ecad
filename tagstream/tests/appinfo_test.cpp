/*
 * Pins down the transfer syntax predicates, the toolkit's own application information and the
 * exact text that dumps and UID streaming produce. The dump tests share a fixture that lets a
 * callback write to a CDump on a temporary file and then compares the file's bytes. The
 * application information is state of the whole process, so the test that replaces it must also
 * put it back.
 */
#include "basecraft/guidts.h"
#include "platform/file.h"
#include "tagstream/appinfo.h"
#include "tagstream/dump.h"
#include "tagstream/transfersyntax.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Narrow UTF-8 text lets the expectations compare with plain literals and print readably when they
// fail.
std::string U(const CString& text) { return text.ToUtf8(); }

// Every transfer syntax the toolkit names, with its compression and byte order.
TEST(TransferSyntax, PredicatesForEveryNamedSyntax) {
    // The two flags are independent: uidTSPressivo is compressed yet big endian, and
    // uidTSExplicitBigEndian is big endian yet uncompressed.
    struct Case {
        CGUID ts;
        bool compressed;
        bool littleEndian;
    };
    // Only four rows are uncompressed. The last three rows fix the fallback: an empty, unknown or
    // misspelt UID counts as compressed and little endian, so a new uncompressed or big endian
    // syntax has to be made known to the predicates.
    const std::vector<Case> cases = {
        {NDcm::uidTSImplicitLittleEndian, false, true},
        {NDcm::uidTSExplicitLittleEndian, false, true},
        {NDcm::uidTSExplicitBigEndian, false, false},
        {CGUID(L"1.2.840.10008.1.2.1.99"), true, true}, // deflated explicit VR little endian
        {NDcm::uidTSJPEG8BitDefault, true, true},
        {NDcm::uidTSJPEG12BitDefault, true, true},
        {NDcm::uidTSJPEGProcess3_5, true, true},
        {NDcm::uidTSJPEGProcess6_8, true, true},
        {NDcm::uidTSJPEGProcess7_9, true, true},
        {NDcm::uidTSJPEGProcess10_12, true, true},
        {NDcm::uidTSJPEGProcess11_13, true, true},
        {NDcm::uidTSJPEGProcess14, true, true},
        {NDcm::uidTSJPEGProcess15, true, true},
        {NDcm::uidTSJPEGProcess16_18, true, true},
        {NDcm::uidTSJPEGProcess17_19, true, true},
        {NDcm::uidTSJPEGProcess20_22, true, true},
        {NDcm::uidTSJPEGProcess21_23, true, true},
        {NDcm::uidTSJPEGProcess24_26, true, true},
        {NDcm::uidTSJPEGProcess25_27, true, true},
        {NDcm::uidTSJPEGProcess28, true, true},
        {NDcm::uidTSJPEGProcess29, true, true},
        {NDcm::uidTSJPEGLosslessDefault, true, true},
        {NDcm::uidTSJPEG2000Lossless, true, true},
        {NDcm::uidTSJPEG2000, true, true},
        {NDcm::uidTSMPEG2MainProfileMainLevel, true, true},
        {NDcm::uidTSRLELossless, true, true},
        {NDcm::uidTSOstrelWavelet, true, true},
        {NDcm::uidTSOstrelWaveletProgressive, true, true},
        {NDcm::uidTSOstrelWaveletDensivaLossless, true, true},
        {NDcm::uidTSOstrelWaveletDensivaLossy, true, true},
        {NDcm::uidTSOstrelJpeg8, true, true},
        {NDcm::uidTSOstrelJpeg12, true, true},
        {NDcm::uidTSOstrelImplicitBigEndian, false, false},
        {NDcm::uidTSOstrelZlib, true, true},
        {NDcm::uidTSOstrelClarivo, true, true},
        {NDcm::uidTSPressivo, true, false},
        {NDcm::uidTSOstrelPressivo20, true, true},
        {NDcm::uidTSOstrelPressivo29, true, true},
        {CGUID(), true, true},
        {CGUID(L"1.2.3"), true, true},
        {CGUID(L"1.2.840.10008.1.2 "), true, true}, // not the same text
    };
    for (const Case& c : cases) {
        // The UID in the message tells which row failed, as all rows share these two lines.
        EXPECT_EQ(NDcm::IsCompressedTS(c.ts), c.compressed) << U(c.ts.ToString());
        EXPECT_EQ(NDcm::IsLittleEndianTS(c.ts), c.littleEndian) << U(c.ts.ToString());
    }
}

TEST(AppInfo, OwnInformationAndItsReplacement) {
    const NDcm::CAppInfo& self = NDcm::GetAppInfoSelf();
    EXPECT_EQ(U(self.m_applicationContextName), "1.2.840.10008.3.1.1.1");
    EXPECT_EQ(U(self.m_implementationUID.ToString()), "1.2.999.31.4107.2.20060808.1");
    EXPECT_EQ(U(self.m_implementationVersionName), "Davrel_DCM06_1");

    // A copy, not a second reference, so the old values survive whatever the replacement does to
    // the object behind self.
    const NDcm::CAppInfo original = self;
    NDcm::SetAppInfoSelf(CGUID(L"1.2.3.4"), L"X");
    // The replacement takes only a UID and a version name; the context name has to stay as it was.
    EXPECT_EQ(U(NDcm::GetAppInfoSelf().m_applicationContextName), "1.2.840.10008.3.1.1.1");
    EXPECT_EQ(U(NDcm::GetAppInfoSelf().m_implementationUID.ToString()), "1.2.3.4");
    EXPECT_EQ(U(NDcm::GetAppInfoSelf().m_implementationVersionName), "X");
    // Later tests in the same process see the original values again. The checks above are EXPECT,
    // not ASSERT, so a failed one does not skip this line.
    NDcm::SetAppInfoSelf(original.m_implementationUID, original.m_implementationVersionName);
}

TEST(AppInfo, ModuleDirectoryIsTheLibrarysFolder) {
    // The path's / operator adds a separator only where one is needed, so the test holds whether
    // or not the directory ends in one.
    const std::filesystem::path dir(U(NDcm::GetModuleDirectory()));
    EXPECT_TRUE(std::filesystem::exists(dir / "libTagStream.so")) << dir;
}

// Dumps go to a file of the test's own, read back as bytes.
class DumpTest : public ::testing::Test {
protected:
    // Returns what the callback wrote, as raw bytes, so that escapes and line ends are compared
    // exactly.
    std::string DumpWith(const std::function<void(NDcm::CDump&)>& write) {
        const std::string path = m_dir / "dump.txt";
        auto* file = new CFile;
        EXPECT_TRUE(file->Open(CString::FromUtf8(path), CFile::modeCreate | CFile::modeWrite));
        {
            // The inner scope destroys the dump before the file is read back, so output still held
            // until then is not missed.
            NDcm::CDump dump(file);
            write(dump);
        }
        return NTest::ReadFile(path);
    }
    NTest::CTempDir m_dir;
};

TEST_F(DumpTest, AppInfoWritesThreeLinesAfterThePrefix) {
    NDcm::CAppInfo info{L"1.2.840.10008.3.1.1.1", CGUID(L"1.2.999.31.4107.2.20060808.1"), L"Davrel_DCM06_1"};
    const std::string text = DumpWith([&](NDcm::CDump& dump) {
        // One indent level is four blanks at the start of each line expected below.
        dump.SetIndent(1);
        info.Dump(&dump);
    });
    EXPECT_EQ(text, "    Context Name:       1.2.840.10008.3.1.1.1\n"
                    "    Implementation UID: 1.2.999.31.4107.2.20060808.1\n"
                    "    Version Name:       Davrel_DCM06_1\n");
}

TEST_F(DumpTest, EscapesAndNumbers) {
    const std::string text = DumpWith([](NDcm::CDump& dump) {
        // The overload picks the format: an int is plain decimal, 7u adds its hex form in a
        // comment, and 255ul is eight hex digits with the decimal in a comment. Characters beyond
        // ASCII become their hex code in square brackets, as U+20AC becomes [20AC].
        dump << L"a\u00E9\u20AC|" << 42 << L"|" << 7u << L"|" << 255ul << L"|";
        const unsigned char bytes[] = {0x41, 0x00};
        // Raw bytes are escaped in another way than text: 0x41 prints as A, but 0x00 as <00> in
        // angle brackets.
        dump.DumpBytes(2, bytes);
        dump << L"|" << NDcm::EVR_DA << static_cast<NDcm::EVR>(0x41E9); // the VR's bytes go straight out
    });
    EXPECT_EQ(text, "a[E9][20AC]|42|7 /* 0x7 */|0x000000FF /* 255 */|A<00>|DA+iA");
    // Only a count of 1 keeps the singular; 0 takes the plural s just as 2 does.
    EXPECT_EQ(U(NDcm::CDump::StrNumber(1, L"frame")), "1 frame");
    EXPECT_EQ(U(NDcm::CDump::StrNumber(2, L"frame")), "2 frames");
    EXPECT_EQ(U(NDcm::CDump::StrNumber(0, L"item")), "0 items");
}

TEST(UidText, StreamsTheTextAndAKnownName) {
    std::wostringstream os;
    // The first UID has a known name, which follows in brackets; the second has none and streams
    // as its bare text, without empty brackets.
    os << CGUID(L"1.2.840.10008.1.2") << L"|" << CGUID(L"1.2.3.4.5.6");
    EXPECT_EQ(os.str(), L"1.2.840.10008.1.2 [ImplicitLittleEndian]|1.2.3.4.5.6");
}

} // namespace
