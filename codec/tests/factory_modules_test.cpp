// The codec factory finds its modules in the codec library's own folder.
// Each test lays out a folder with a copy of the codec library and some test
// modules and runs the probe with the loader pointed at that folder, so the
// factory of a fresh process scans it.
#include "codec_test_syntaxes.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const std::string kModules = LV_CODEC_TEST_MODULES;
const std::string kExplicitLittle = "1.2.840.10008.1.2.1";
const std::string kImplicitLittle = "1.2.840.10008.1.2";
const std::string kExplicitBig = "1.2.840.10008.1.2.2";
const std::string kJpegBaseline = "1.2.840.10008.1.2.4.50";
const std::string kInvert = CString(LV_TEST_SYNTAX_INVERT).ToUtf8();
const std::string kMisnamed = CString(LV_TEST_SYNTAX_MISNAMED).ToUtf8();
const std::string kIdentity = "Identity v1.0 (lossless)";
const std::string kNil = "invalid codec v0.0 (lossy)";

struct SAnswer {
    std::string codec;
    std::string decoded;
};

class FactoryModules : public testing::Test {
protected:
    // The folder the codec library is loaded from in the probe.
    std::string Folder() const { return m_dir / "lib"; }

    void SetUp() override {
        ASSERT_EQ(::mkdir(Folder().c_str(), 0755), 0);
        Copy(LV_CODEC_LIBRARY, Folder() + "/libcodec.so");
    }
    static void Copy(const std::string& from, const std::string& to) {
        ASSERT_EQ(NTest::Run("cp '" + from + "' '" + to + "'"), 0) << from;
    }
    void AddModule(const std::string& name) { Copy(kModules + "/" + name, Folder() + "/" + name); }

    // The probe's answer per syntax; the log lines are read with Logged.
    std::map<std::string, SAnswer> Ask(const std::vector<std::string>& syntaxes) {
        ++m_runs;
        std::string command = "LD_LIBRARY_PATH='" + Folder() + "' '" LV_CODEC_PROBE "' '" + Log() + "'";
        for (const std::string& uid : syntaxes) command += " " + uid;
        std::string output;
        EXPECT_EQ(NTest::Run(command, &output), 0) << output;
        std::map<std::string, SAnswer> answers;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            const auto tab1 = line.find('\t');
            const auto tab2 = line.find('\t', tab1 + 1);
            answers[line.substr(0, tab1)] = {line.substr(tab1 + 1, tab2 - tab1 - 1), line.substr(tab2 + 1)};
        }
        return answers;
    }
    // The lines of the last probe's log with the message id.
    std::vector<std::string> Logged(int id) const { return NTest::LoggedIn(Log(), id); }

private:
    std::string Log() const { return m_dir / ("probe" + std::to_string(m_runs) + ".log"); }

    NTest::CTempDir m_dir;
    int m_runs = 0;
};

TEST_F(FactoryModules, TheLibraryAloneServesTheUncompressedSyntaxes) {
    auto answers = Ask({kExplicitLittle, kImplicitLittle, kExplicitBig, kJpegBaseline});
    for (const std::string& uid : {kExplicitLittle, kImplicitLittle, kExplicitBig}) {
        EXPECT_EQ(answers[uid].codec, kIdentity) << uid;
        EXPECT_EQ(answers[uid].decoded, "010203") << uid;
    }
    // Another syntax fails clearly instead of yielding pixels nobody decoded.
    EXPECT_EQ(answers[kJpegBaseline].codec, kNil);
    EXPECT_EQ(answers[kJpegBaseline].decoded,
              "error: class CCodecException: " + kNil + ": no codec for transfer syntax " + kJpegBaseline);
    EXPECT_EQ(Logged(11636), std::vector<std::string>{Folder() + "/libcodec.so: codec module opened: Identity"});
    EXPECT_EQ(Logged(13522), std::vector<std::string>{kJpegBaseline + ": codec for transfer syntax not found"});
    EXPECT_TRUE(Logged(11637).empty());
}

TEST_F(FactoryModules, ModulesAreFoundByTheirFileNames) {
    AddModule("libcodectest.so");
    AddModule("libcodecnoentry.so");
    AddModule("libnotacodec.so");
    NTest::WriteFile(Folder() + "/libcodecbroken.so", "not a shared object");
    auto answers = Ask({kInvert, kExplicitLittle, kMisnamed});

    EXPECT_EQ(answers[kInvert].codec, "Invert v0.1 (lossless)");
    EXPECT_EQ(answers[kInvert].decoded, "fefdfc");
    // The library scans first (its name sorts first): its identity codec wins.
    EXPECT_EQ(answers[kExplicitLittle].codec, kIdentity);
    // libnotacodec.so offers the syntax, but its name does not match.
    EXPECT_EQ(answers[kMisnamed].codec, kNil);

    EXPECT_EQ(Logged(11636),
              (std::vector<std::string>{Folder() + "/libcodec.so: codec module opened: Identity",
                                        Folder() + "/libcodectest.so: codec module opened: Invert types"}));
    EXPECT_EQ(Logged(11637),
              (std::vector<std::string>{Folder() + "/libcodecbroken.so: failed to open as codec module",
                                        Folder() + "/libcodecnoentry.so: failed to open as codec module"}));
}

TEST_F(FactoryModules, ModulesOthersMayChangeAreRefused) {
    AddModule("libcodectest.so");
    // A folder that others may write: anybody could put a module there.
    ASSERT_EQ(::chmod(Folder().c_str(), 0777), 0);
    auto answers = Ask({kInvert, kExplicitLittle});
    EXPECT_EQ(answers[kInvert].codec, kNil);
    // The codec library runs already; its own codecs stay.
    EXPECT_EQ(answers[kExplicitLittle].codec, kIdentity);
    const std::string refused = Folder() + "/libcodectest.so: codec module refused: others than its owner may "
                                           "change it or its folder";
    EXPECT_EQ(Logged(11638), std::vector<std::string>{refused});

    // A safe folder, but a module file that its group may write.
    ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
    ASSERT_EQ(::chmod((Folder() + "/libcodectest.so").c_str(), 0775), 0);
    answers = Ask({kInvert});
    EXPECT_EQ(answers[kInvert].codec, kNil);
    EXPECT_EQ(Logged(11638), std::vector<std::string>{refused});
}

} // namespace
