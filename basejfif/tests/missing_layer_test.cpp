// Without the imaging layer beside the codec library, or with one that
// others could have replaced, the JPEG codecs load but say that they cannot
// code, and every attempt fails with an exception instead of leaving pixels
// nobody decoded.
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <sys/stat.h>

namespace {

class JfifWithoutLayer : public testing::Test {
protected:
    std::string Folder() const { return m_dir / "lib"; }
    // The log of the last probe.
    std::string Log() const { return m_dir / ("probe" + std::to_string(m_runs) + ".log"); }

    void SetUp() override {
        ASSERT_EQ(::mkdir(Folder().c_str(), 0755), 0);
        Copy(LV_CODEC_LIBRARY, Folder() + "/libcodec.so");
        Copy(LV_JFIF_MODULE, Folder() + "/libcodecjfif.so");
    }
    static void Copy(const std::string& from, const std::string& to) {
        ASSERT_EQ(NTest::Run("cp '" + from + "' '" + to + "'"), 0) << from;
    }
    // The probe's lines by their first field.
    std::map<std::string, std::vector<std::string>> Ask() {
        ++m_runs;
        std::string output;
        EXPECT_EQ(NTest::Run("LD_LIBRARY_PATH='" + Folder() + "' '" LV_JFIF_PROBE "' '" + Log() + "'", &output), 0)
            << output;
        std::map<std::string, std::vector<std::string>> lines;
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> fields;
            std::istringstream f(line);
            for (std::string field; std::getline(f, field, '\t');) fields.push_back(field);
            if (!fields.empty()) lines[fields[0]] = fields;
        }
        return lines;
    }

    NTest::CTempDir m_dir;
    int m_runs = 0;
};

TEST_F(JfifWithoutLayer, CodecsRefuseAndSayWhy) {
    auto lines = Ask();
    const std::string layer = Folder() + "/libLvPlatformImaging.so";
    EXPECT_EQ(NTest::LoggedIn(Log(), 10001),
              std::vector<std::string>{layer + ": failed to load Pegasus compression library"});
    // Each of the four prototypes asked once for the encoder and once for the decoder.
    EXPECT_EQ(NTest::LoggedIn(Log(), 13312).size(), 8u);
    const std::pair<const char*, const char*> codecs[] = {{"1.2.840.10008.1.2.4.50", "JPEG8 v1.2 (lossy)"},
                                                          {"1.2.840.10008.1.2.4.51", "JPEG12 v1.2 (lossy)"},
                                                          {"1.2.999.31.4107.4.2.1.1", "JPEG8 Ostrel v1.2 (lossy)"},
                                                          {"1.2.999.31.4107.4.2.1.2", "JPEG12 Ostrel v1.2 (lossy)"}};
    for (const auto& [uid, name] : codecs) {
        SCOPED_TRACE(uid);
        const auto& f = lines[uid];
        ASSERT_EQ(f.size(), 6u);
        EXPECT_EQ(f[1], name);
        EXPECT_EQ(f[2], "0"); // no image accepted
        EXPECT_EQ(f[3], "0"); // no pixel data encodable
        EXPECT_EQ(f[4], "Decompression: the imaging library cannot decode JPEG");
        EXPECT_EQ(f[5], "Compression: Failed to load dll.");
    }
    // No layer, no version.
    EXPECT_EQ(lines["version"], std::vector<std::string>{"version"});
}

TEST_F(JfifWithoutLayer, ALayerOthersMayChangeIsRefused) {
    Copy(LV_IMAGING_MODULE, Folder() + "/libLvPlatformImaging.so");
    ASSERT_EQ(::chmod((Folder() + "/libLvPlatformImaging.so").c_str(), 0666), 0);
    auto lines = Ask();
    EXPECT_EQ(NTest::LoggedIn(Log(), 10001),
              std::vector<std::string>{Folder() + "/libLvPlatformImaging.so: imaging library refused: others than its "
                                                  "owner may change it or its folder"});
    EXPECT_EQ(lines["1.2.840.10008.1.2.4.50"].at(4), "Decompression: the imaging library cannot decode JPEG");

    // Once only its owner may change it, it is used.
    ASSERT_EQ(::chmod((Folder() + "/libLvPlatformImaging.so").c_str(), 0755), 0);
    lines = Ask();
    EXPECT_TRUE(NTest::LoggedIn(Log(), 10001).empty());
    EXPECT_EQ(lines["1.2.840.10008.1.2.4.50"].at(2), "1");
    EXPECT_EQ(lines["version"].at(1), "8.0.0.0");
}

} // namespace
