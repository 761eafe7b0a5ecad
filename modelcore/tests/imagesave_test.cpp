// Images whose pixel data were replaced and whose overlays were removed,
// written as Part 10 files: DCMTK's dcmdump and dciodvfy read them.
#include "filetest.h"
#include "modelcore/fileutil.h"
#include "modelcore/frame.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "testsupport/dciodvfy.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// dciodvfy's errors and warnings.
std::set<std::string> Findings(const std::string& path) {
    // Errors and warnings land in one set, so a repeated message counts once, and a message that
    // merely moves between the two kinds is not taken for a new one.
    const NTest::SIodVerdict verdict = NTest::DciodvfyComparable(path);
    std::set<std::string> findings(verdict.errors.begin(), verdict.errors.end());
    findings.insert(verdict.warnings.begin(), verdict.warnings.end());
    return findings;
}

// The meta header is built from the image's own UIDs. The transfer syntax named there must be the
// one the frames are encoded in, or a reader would decode the pixel data wrongly.
bool Save(CDImage& image, const std::string& path) {
    image.Load();
    NDcm::PART10INFO info;
    info.m_sopClassUID = image.GetClassUID();
    info.m_sopInstanceUID = image.GetInstanceUID();
    info.m_transferSyntaxUID = image.GetTransferSyntax();
    return NDFileUtil::SaveFile(CString::FromUtf8(path), *image.GetSet(), info);
}

TEST(ImageSave, ReplacedPixelDataAndRemovedOverlaysAreWrittenAsDcmtkExpects) {
    struct SCase {
        const char* source;
        int frames; // the frames the pixel data become
        const char* numberOfFrames; // dcmdump's value afterwards
    };
    // The frame count goes down to one, up from one to four, and stays at one for a CT image,
    // whose file is to have no Number of Frames at all.
    const SCase cases[] = {{"rtdose.dcm", 1, "[1]"}, {"rtdose_1frame.dcm", 4, "[4]"}, {"CT_small.dcm", 1, nullptr}};
    NTest::CTempDir dir;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.source);
        // Two overlay groups and a private creator in group 6003.
        const std::string input = dir / (std::string("in_") + c.source);
        // The source is copied and made writable because dcmodify edits in place; -nb keeps it
        // from leaving a backup file.
        ASSERT_EQ(NTest::Run("cp '" + NTest::kPydicomFiles + c.source + "' '" + input + "' && chmod u+w '" + input +
                             "' && dcmodify -nb -i " +
                             "'(6000,0010)=16' -i '(6000,0011)=16' -i '(6000,0040)=G' -i '(6000,0050)=1\\1' " +
                             "-i '(6000,0100)=1' -i '(6000,0102)=0' -i '(6002,0010)=8' -i '(6003,0010)=PRIV' " + "'" +
                             input + "' 2>&1"),
                  0);
        // Proves that the overlay went in; otherwise its absence after saving would show nothing.
        ASSERT_NE(NTest::DataSetDump(input).find("(6000,0010)"), std::string::npos);
        const std::set<std::string> before = Findings(input);

        CDImage image{CString::FromUtf8(input)};
        ASSERT_TRUE(image.HasOverlays());
        const CFileStore first = image.GetFrame(0).ReadEncodedData();
        ASSERT_GT(first.GetLength(), 0u);
        RG<CFileStore> frames;
        // Repeating the first encoded frame keeps the bytes valid for the unchanged transfer
        // syntax.
        for (int i = 0; i < c.frames; ++i) frames.Add(first);
        image.SetEncodedPixelData(CDMetaPixelData(), frames, image.GetTransferSyntax());
        image.RemoveAllOverlays();
        EXPECT_FALSE(image.HasOverlays());
        EXPECT_EQ(image.GetFrameCount(), c.frames);

        const std::string output = dir / (std::string("out_") + c.source);
        ASSERT_TRUE(Save(image, output));
        const std::string dump = NTest::DataSetDump(output);
        // The prefix covers groups 6000 and 6002 and the private group 6003 alike.
        EXPECT_EQ(dump.find("(60"), std::string::npos) << dump;
        const auto at = dump.find("(0028,0008)");
        if (c.numberOfFrames) {
            ASSERT_NE(at, std::string::npos);
            EXPECT_NE(dump.find(c.numberOfFrames, at), std::string::npos) << dump.substr(at, 60);
        } else {
            EXPECT_EQ(at, std::string::npos);
        }
        // Findings the input already had are tolerated; one that appears after saving fails the
        // test.
        for (const std::string& finding : Findings(output)) EXPECT_TRUE(before.count(finding)) << "new: " << finding;
    }
}

} // namespace
