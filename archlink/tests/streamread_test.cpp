// Images read from byte streams frame by frame: the receivers against the
// archive file reader on streams that deliver random chunk sizes, dcmcjpeg's
// encapsulated pixel data of undefined length, streams whose numbers do not
// fit their pixel data; and the attributes completed on images that
// dcmodify edited.
#include "archlink/archivefile/dcmcommonutil.h"
#include "archlink/archivefile/packetframe.h"
#include "archlink/archivefile/pacsfilereader.h"
#include "archivetest.h"
#include "basecraft/filestore.h"
#include "basecraft/memfile.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "platform/file.h"
#include "tagstream/charsetinfo.h"
#include "tagstream/pixeldata.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

namespace {

using NArchiveTest::kCases;
using NArchiveTest::OpenRead;
using NArchiveTest::RawBytes;

// A network stream stand-in: all bytes are there, but a read gives at most
// a random number of them, as packets arrive.
class CTrickleFile : public CMemFile {
public:
    // Write leaves the position behind the last byte, so the rewind is what lets the first Read
    // find data. The seed fixes the chunk sizes, which makes a failing run repeatable; most has to
    // be at least 1, the lower bound of the distribution in Read.
    CTrickleFile(const std::string& bytes, unsigned seed, unsigned most)
        : CMemFile(), m_random(seed), m_most(most) {
        Write(bytes.data(), static_cast<UINT>(bytes.size()));
        SeekToBegin();
    }
    // The drawn size caps the request and does not replace it: with a draw of 30, asking for 8
    // gives up to 8 bytes and asking for 500 gives up to 30. A draw is at least 1, so a nonzero
    // request before the end still makes progress.
    UINT Read(void* data, UINT count) override {
        const UINT chunk = std::uniform_int_distribution<UINT>(1, m_most)(m_random);
        return CMemFile::Read(data, std::min(count, chunk));
    }

private:
    std::mt19937 m_random;
    unsigned m_most;
};

// A fixture read as a stream up to its pixel data.
struct CStreamRead {
    explicit CStreamRead(const char* name) : strm(NDcm::CStrm::modeRead, OpenRead(kCases + name)) {
        // ReadDicom fills frames through the reference and leaves strm where the receivers go on
        // reading. Stream and receivers are therefore kept together, and nothing else may move the
        // stream in between.
        patient = NDcmCommonUtil::ReadDicom(&strm, frames, nullptr);
    }
    NDcm::CStrm strm;
    RGQ<CPacketFrame> frames;
    std::unique_ptr<CDPatient> patient;
};

// Checks nothing on the way down, so callers first assert that the patient is not null. The image
// is reached through the patient, which must stay alive while the pointer is used.
CDImage* FirstImage(CDPatient* patient) { return patient->GetStudy(0)->GetSeries(0)->GetImage(0); }

// Feeds the receivers in order until each is complete; the bytes of each.
std::vector<std::string> Feed(NDcm::CStrm* strm, RGQ<CPacketFrame>& frames) {
    std::vector<std::string> received;
    // The receivers share one stream, and each starts where the one before it stopped. Feeding
    // them out of order would hand a frame its neighbour's bytes.
    for (int i = 0; i < frames.GetSize(); ++i) {
        CPacketFrame* frame = frames[i];
        // One call may take just a few bytes, hence the loop. The bound turns a receiver that
        // makes no progress into a failed expectation instead of a test that hangs.
        for (int feeds = 0; !frame->IsComplete() && feeds < 100000; ++feeds) frame->OnDataAvailable(strm);
        EXPECT_TRUE(frame->IsComplete()) << "frame " << i;
        received.push_back(RawBytes(frame->GetBuffer()));
    }
    return received;
}

// Reads the same fixture twice, once whole through the file reader and once through receivers fed
// in small pieces, and wants equal bytes for each frame. The piece sizes must not show in the
// result.
TEST(ReadDicom, ChunkedStreamsGiveTheFramesOfTheFileReader) {
    const struct {
        const char* file;
        const char* syntax;
    } cases[] = {
        {"r_id0_8bit_noid.dcm", "1.2.840.10008.1.2.1"}, // 8-bit OB in big endian: little-endian frames
        {"r_id0_16bit_3f.dcm", "1.2.840.10008.1.2.2"},
        {"r_id17_3f.dcm", "1.2.840.10008.1.2.4.50"},
    };
    for (const auto& c : cases) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(std::string(c.file) + " seed " + std::to_string(seed));
            std::unique_ptr<NDcm::CSet> read =
                CPacsFileReader(OpenRead(kCases + c.file), 0xFFFFFFFFu, CPacsFileReader::eRepairNone, true).Read();
            const NDcm::CPixelData* expected = read->GetPixelData();

            // The largest chunk grows with the seed: 38, 75 and 112 bytes for seeds 1, 2 and 3.
            // Frame ends thus meet the chunk borders in different places.
            auto trickle = std::make_shared<CTrickleFile>(NTest::ReadFile(kCases + c.file), seed, 1 + seed * 37);
            NDcm::CStrm strm(NDcm::CStrm::modeRead, trickle);
            RGQ<CPacketFrame> frames;
            std::unique_ptr<CDPatient> patient = NDcmCommonUtil::ReadDicom(&strm, frames, nullptr);
            ASSERT_NE(patient, nullptr);
            EXPECT_EQ(FirstImage(patient.get())->GetTransferSyntax().ToString().ToUtf8(), c.syntax);
            // Has to stop the test on a mismatch, as the loop below uses one index for the
            // receivers and for the reader's frames.
            ASSERT_EQ(frames.GetSize(), expected->GetFrameCount());
            const std::vector<std::string> received = Feed(&strm, frames);
            for (int i = 0; i < frames.GetSize(); ++i) {
                // The reader's frames in host order; the receivers hold the stream's bytes.
                std::string bytes = received[i];
                // Swaps the bytes of each 16-bit word, so 12 34 becomes 34 12, before comparing
                // with the little-endian form. The bound k + 1 leaves the last byte of an odd
                // length in place.
                if (!expected->GetFrame(i).GetFragment(0).IsLittleEndian())
                    for (std::size_t k = 0; k + 1 < bytes.size(); k += 2) std::swap(bytes[k], bytes[k + 1]);
                // Compared inside EXPECT_TRUE so that a mismatch reports the frame number and does
                // not print the binary contents.
                EXPECT_TRUE(bytes == RawBytes(expected->GetFrame(i).GetLittleEndianFileStore(true))) << "frame " << i;
            }
        }
    }
}

TEST(ReadDicom, UndefinedLengthGivesOneReceiverPerFrameThatReadsItsItemHead) {
    CStreamRead read("s_jpeg_3f_undefined.dcm");
    NDcm::CStrm& strm = read.strm;
    RGQ<CPacketFrame>& frames = read.frames;
    std::unique_ptr<CDPatient>& patient = read.patient;
    ASSERT_NE(patient, nullptr);
    ASSERT_EQ(frames.GetSize(), 3);
    // Before the first feed a receiver knows neither its size nor its buffer: with undefined
    // length these come from the item head, which is still unread in the stream. The checks must
    // therefore run before Feed.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(frames[i]->IsEncapsulated());
        EXPECT_EQ(frames[i]->GetTotalSize(), 0u);
        EXPECT_FALSE(frames[i]->GetBuffer().HasFile());
    }
    const std::vector<std::string> received = Feed(&strm, frames);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(received[i] == NTest::ReadFile(kCases + "jpeg_" + std::to_string(i) + ".jpgframe")) << i;
}

TEST(ReadDicom, ReceiverSizesAndProgress) {
    CStreamRead read("s_id20_offsets.dcm");
    NDcm::CStrm& strm = read.strm;
    RGQ<CPacketFrame>& frames = read.frames;
    std::unique_ptr<CDPatient>& patient = read.patient;
    ASSERT_NE(patient, nullptr);
    ASSERT_EQ(frames.GetSize(), 3);
    EXPECT_EQ(frames[0]->GetTotalSize(), 100u);
    EXPECT_EQ(frames[1]->GetTotalSize(), 150u);
    EXPECT_EQ(frames[2]->GetTotalSize(), 150u);
    // The three sizes add up to 100 + 150 + 150 = 400, so the stream stands right at the first
    // frame's bytes and nothing follows the last one.
    EXPECT_EQ(strm.GetPosition() + 400, strm.GetLength());
    EXPECT_EQ(FirstImage(patient.get())->GetTransferSyntax().ToString(), L"1.2.999.31.4107.4.5.20.20");

    // 100 bytes a read: a quarter of a 400-byte frame after one feed.
    const std::string bytes(400, 'x');
    class CHundred : public CMemFile {
    public:
        // The template argument is needed because count is a UINT and 100 an int, from which
        // std::min could not deduce one type.
        UINT Read(void* data, UINT count) override { return CMemFile::Read(data, std::min<UINT>(count, 100)); }
    };
    auto source = std::make_shared<CHundred>();
    source->Write(bytes.data(), 400);
    source->SeekToBegin();
    NDcm::CStrm feed(NDcm::CStrm::modeRead, source);
    CPacketFrame frame(400, false);
    EXPECT_EQ(frame.GetPercentageComplete(), 0.0);
    // One call makes a single read of 100 bytes, and 100 of 400 is 25 percent. A receiver that
    // went on reading until it was full would show 100 here.
    frame.OnDataAvailable(&feed);
    EXPECT_EQ(frame.GetPercentageComplete(), 25.0);
    EXPECT_EQ(frame.GetPixelDataOffset(), 0u);
    EXPECT_FALSE(frame.IsComplete());
}

TEST(ReadDicom, StreamsWithoutAUsableImageGiveNull) {
    NTest::CTempDir dir;
    const struct {
        const char* file;
        // How many entries with event number 12924 the read must log; 0 means that null is
        // returned without that message.
        int logs12924;
    } cases[] = {
        {"s_nopixel.dcm", 0},
        {"s_id51.dcm", 1},
        // Numbers of the stream that its pixel data cannot hold.
        {"s_id20_bad_offsets.dcm", 0},
        {"s_id20_truncated.dcm", 0},
        {"s_jpeg_zero_frames.dcm", 0},
    };
    int cases_run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A log file of the case's own: the capture appends.
        NTest::CLogCapture log(dir / (std::to_string(++cases_run) + ".log"));
        // Constructed after the capture, because the constructor does the reading and its messages
        // have to land in this case's log.
        CStreamRead read(c.file);
        EXPECT_EQ(read.patient, nullptr);
        EXPECT_EQ(read.frames.GetSize(), 0);
        EXPECT_EQ(static_cast<int>(log.Logged(12924).size()), c.logs12924);
        EXPECT_TRUE(log.Logged(13250).empty());
    }
    // An item that claims more than the stream holds gets no buffer.
    CStreamRead huge("s_jpeg_huge_item.dcm");
    // Here the patient and its three receivers do exist, since an item's size is not looked at
    // until its receiver is fed. The refusal comes from OnDataAvailable, which leaves the stream
    // position as it was.
    ASSERT_NE(huge.patient, nullptr);
    ASSERT_EQ(huge.frames.GetSize(), 3);
    const ULONGLONG before = huge.strm.GetPosition();
    huge.frames[0]->OnDataAvailable(&huge.strm);
    EXPECT_FALSE(huge.frames[0]->GetBuffer().HasFile());
    EXPECT_EQ(huge.strm.GetPosition(), before);
}

TEST(CharsetInfoFromString, NumbersThatAreNoneOrUnknownAreLoggedAndSkipped) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    EXPECT_EQ(NDcmCommonUtil::CharsetInfoFromString(CString()), nullptr);
    // One list with three outcomes: 100 is kept, abc is no number (13251) and 99999 is a number
    // without a charset (13252). The one good entry is enough for a result that is not null.
    std::unique_ptr<NDcm::CCharsetInfo> info = NDcmCommonUtil::CharsetInfoFromString(L"100;abc;99999");
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->IsEmpty());
    ASSERT_EQ(log.Logged(13251).size(), 1u);
    EXPECT_NE(log.Logged(13251)[0].find("100;abc;99999: Ignoring invalid charset number abc"), std::string::npos);
    ASSERT_EQ(log.Logged(13252).size(), 1u);
    EXPECT_NE(log.Logged(13252)[0].find("Ignoring undefined charset number 99999"), std::string::npos);
    // With no usable entry left the result is null, as for an empty string. The call comes last
    // because it passes another bad number, after the log counts above were taken.
    EXPECT_EQ(NDcmCommonUtil::CharsetInfoFromString(L"abc"), nullptr);
}

// An expected label of "" means the tag is there with an empty value, while null means the tag is
// missing. The last three fields count the log entries with those event numbers.
struct SCompletionCase {
    const char* file;
    const char* laterality; // (4109,1001), or null: no labels at all
    const char* view;
    const char* modifier;
    int logs13247, logs13248, logs13249;
};

// The marker text keeps a missing tag apart from an empty one, which a plain empty string could
// not do.
CString PrivateText(const CDImage& image, NDcm::CTag tag) {
    const NDcm::CValue* value = image.GetSet()->FindValue(tag, image.GetSet());
    return value ? value->GetString() : CString(L"<absent>");
}

TEST(CompleteImageAttributes, MammographyLabelsOfImagesEditedWithDcmodify) {
    // The rows that expect 13249 still get their labels, with the laterality R or empty. Those
    // that expect 13247 or 13248 get none of the three.
    const SCompletionCase cases[] = {
        {"c_mg.dcm", "L", "CC", "", 0, 0, 0},
        {"c_mg_at.dcm", "L", "AT", "", 0, 0, 0},
        {"c_mg_mlo.dcm", "L", "MLO", "", 0, 0, 0},
        {"c_mg_cv.dcm", "", "CV", "", 0, 0, 0},
        {"c_mg_bcc.dcm", "B", "CC", "", 0, 0, 0},
        {"c_mg_neutral.dcm", "", "NEUTRAL", "", 0, 0, 0},
        {"c_mg_spot.dcm", "L", "SIO", "S", 0, 0, 0},
        {"c_mg_series_lat.dcm", "R", "CC", "", 0, 0, 1},
        {"c_mg_no_lat.dcm", "", "CC", "", 0, 0, 1},
        {"c_mg_srt.dcm", nullptr, nullptr, nullptr, 0, 0, 0},
        {"c_mg_no_view.dcm", nullptr, nullptr, nullptr, 1, 0, 0},
        {"c_mg_no_scheme.dcm", nullptr, nullptr, nullptr, 0, 1, 0},
    };
    NTest::CTempDir dir;
    int cases_run = 0;
    for (const SCompletionCase& c : cases) {
        SCOPED_TRACE(c.file);
        // A log file of the case's own: the capture appends.
        NTest::CLogCapture log(dir / (std::to_string(++cases_run) + ".log"));
        CStreamRead read(c.file);
        std::unique_ptr<CDPatient>& patient = read.patient;
        ASSERT_NE(patient, nullptr);
        const CDImage& image = *FirstImage(patient.get());
        const NDcm::CTag labels[] = {{0x4109, 0x1001}, {0x4109, 0x1002}, {0x4109, 0x1003}};
        // Runs parallel to labels: the entry at i is the text wanted for the tag at i.
        const char* expected[] = {c.laterality, c.view, c.modifier};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(PrivateText(image, labels[i]).ToUtf8(), expected[i] ? expected[i] : "<absent>") << i;
        EXPECT_EQ(static_cast<int>(log.Logged(13247).size()), c.logs13247);
        EXPECT_EQ(static_cast<int>(log.Logged(13248).size()), c.logs13248);
        EXPECT_EQ(static_cast<int>(log.Logged(13249).size()), c.logs13249);
        if (c.logs13247) {
            EXPECT_NE(log.Logged(13247)[0].find("(0054, 0220)"), std::string::npos);
        }
    }
}

// The High Bit counts from zero, so 12 stored bits give 11. Where the expected value is null, the
// attribute must stay absent and not be filled with a guess.
TEST(CompleteImageAttributes, FramesHighBitAndPixelRepresentation) {
    const struct {
        const char* file;
        NDcm::CTag tag;
        const char* value; // null: absent
    } cases[] = {
        {"c_us.dcm", {0x0028, 0x0008}, "1"},
        {"c_us_2f.dcm", {0x0028, 0x0008}, "2"},
        {"c_us_bits12.dcm", {0x0028, 0x0102}, "11"},
        {"c_us_nobits.dcm", {0x0028, 0x0102}, nullptr},
        {"c_rgb.dcm", {0x0028, 0x0103}, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CStreamRead read(c.file);
        std::unique_ptr<CDPatient>& patient = read.patient;
        ASSERT_NE(patient, nullptr);
        const NDcm::CValue* value = FirstImage(patient.get())->GetSet()->FindValue(c.tag);
        if (!c.value) {
            EXPECT_EQ(value, nullptr);
            continue;
        }
        ASSERT_NE(value, nullptr);
        // Starts at a value that no row expects, so a failed Get cannot pass as a match. Going
        // through a number also compares text and binary attributes alike.
        int number = -1;
        EXPECT_TRUE(value->Get(&number));
        EXPECT_EQ(std::to_string(number), c.value);
    }
}

} // namespace
