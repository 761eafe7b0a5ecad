// The cine AVI export from a real viewport's paused cine over series made by
// tests/cine_frames.py (pydicom): ffprobe reads back frame count, rate,
// codec and size, and ffmpeg's first frame against pydicom's image
// (tests/avi_orientation.py); a playing cine writes nothing; a failing compressor or a
// write that fails half-way leaves a file already at the path byte-equal,
// and nothing else beside it.
#include "desk_fixture.h"
#include "viewarea_fixture.h"

#include "basecraft/guidgen.h"
#include "modelcore/study.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/seriesarea.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewingmgr.h"
#include "pixelvane/cinecontext.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"
#include "viewing/core/cineaviexport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

using NTest::CTestViewingArea;
using NTest::CTestViewport;

// The frames left out of every exported cine.
constexpr int kUnselected[] = {1, 4, 9, 13, 18};

// Each test runs the same path: SetUp makes a desktop and a viewing area, Cine fills them with a
// generated series and returns its viewport, and the test hands that viewport to a CCineAviExport.
// Input series, AVI and captured log all lie in one temporary folder, so listing it shows whatever
// an export left behind.
class CineAviExport : public NTest::CDeskTest {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        // A failed ASSERT ends SetUp, and gtest then skips the test body; that is why the tests
        // use m_area unchecked.
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        MachineKey();
        UseGroups({L"1 2"});
        m_desk = NewRoot(DeskKey(L"1"));
        m_area = new CTestViewingArea;
        ASSERT_TRUE(m_area->Create(m_desk, NTest::ParentsOf(m_desk)));
    }
    void TearDown() override {
        // The desktop closes while m_study and m_dir still exist, as members are destroyed only
        // after TearDown. The windows thus go before the study they were showing.
        CloseDeskAndPump(m_desk);
        NTest::CDeskTest::TearDown();
    }

    // A paused cine of 20 frames of columns x rows at speed 15, five frames
    // not selected, in the area's one viewport.
    CTestViewport* Cine(int columns, int rows) {
        // The size is part of the name, as in "cine250x130". Tests look for that exact name when
        // they list the folder or open cine000.dcm in it.
        const std::string folder = m_dir / ("cine" + std::to_string(columns) + "x" + std::to_string(rows));
        std::string out;
        // The script takes rows before columns, the reverse of this method's parameters: Cine(250,
        // 130) passes "20 130 250". The check is an EXPECT because ASSERT cannot be used in a
        // function that returns a value.
        EXPECT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " " + LV_CINE_FRAMES + " " + folder + " 20 " +
                                 std::to_string(rows) + " " + std::to_string(columns) + " 2>&1",
                             &out),
                  0)
            << out;
        // The fixture keeps the study, since the area receives a plain pointer and the tests go on
        // using the viewport after this method returns.
        m_study = std::make_unique<CDStudy>();
        {
            // The inner block ends the batch before the study goes to the area. A directory is
            // iterated in no fixed order, so the check of the first exported frame against
            // cine000.dcm depends on the model sorting the images itself.
            CDStudy::CImageBatch batch(m_study.get());
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                EXPECT_TRUE(m_study->AddIOD(std::make_unique<CDImage>(CString::FromUtf8(entry.path().string()))));
        }
        RG<CDStudy*> list;
        list.Add(m_study.get());
        EXPECT_TRUE(m_area->SetStudyList(list));
        auto* series = new CUISeriesArea;
        m_area->GetViewingSubArea(0)->AddSeriesArea(series);
        RG<CRect> rects;
        // One rectangle for one viewport, the one fetched by GetViewportAt(0) below.
        rects.Add(CRect(100, 100, 400, 400));
        EXPECT_TRUE(series->Create(CRect(), rects));
        RGR<CUIContextStack> stacks;
        m_area->GetViewingMgr()->GetStudyInfo(*m_study).GetStacks(&stacks);
        // All files must fall into a single stack; a second one would split the 20 frames that the
        // cine is expected to have.
        EXPECT_EQ(stacks.GetSize(), 1);
        series->DisplayStack(ref_ptr<CUIContextStack>(stacks[0]), 0);
        // The cast is unchecked and holds only as long as this area's viewports are
        // CTestViewports.
        auto* viewport = static_cast<CTestViewport*>(series->GetViewportAt(0));
        viewport->allowCine = true;
        EXPECT_TRUE(series->StartCine(viewport));
        CVCineContext* cine = viewport->GetCineContext();
        EXPECT_TRUE(cine && cine->IsCinePaused());
        // The EXPECT above has already failed the test; returning here only keeps the lines below
        // from using a null cine.
        if (!cine) return viewport;
        EXPECT_EQ(cine->GetFrameCount(), 20);
        // Both ends belong to the range, so 0 to 19 covers all 20 frames.
        cine->SetFrameMinMax(0, 19);
        cine->SetSpeed(15);
        // 20 frames less these 5 leave the 15 that ffprobe must count. Frame 0 stays selected, so
        // the export still begins with the first image.
        for (int frame : kUnselected) cine->SelectFrame(frame, false);
        return viewport;
    }

    // ffprobe's account of the file's video stream, by field.
    static std::map<std::string, std::string> Probe(const std::string& file) {
        std::string out;
        // With -count_frames ffprobe decodes the stream and counts what it could read, so
        // nb_read_frames does not rest on the file's header. The output format gives bare
        // "field=value" lines.
        EXPECT_EQ(NTest::Run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                             "stream=codec_name,width,height,r_frame_rate,avg_frame_rate,nb_read_frames "
                             "-of default=noprint_wrappers=1 '" +
                                 file + "' 2>&1",
                             &out),
                  0)
            << out;
        std::map<std::string, std::string> fields;
        for (const std::string& line : NTest::NonEmptyLines(out)) {
            // "width=248" is split at its first equals sign. A line without one, such as an error
            // message mixed in by 2>&1, is passed over; a field that is then missing makes at()
            // throw in the test.
            const auto at = line.find('=');
            if (at != std::string::npos) fields[line.substr(0, at)] = line.substr(at + 1);
        }
        return fields;
    }

    // Declared first and so destroyed last, after the study whose images were read from this
    // folder.
    NTest::CTempDir m_dir;
    NTest::CTestDeskTop* m_desk = nullptr;
    CTestViewingArea* m_area = nullptr;
    std::unique_ptr<CDStudy> m_study;
};

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
// Width and height are text because they are compared with ffprobe's output and put into a command
// line.
struct SProbeCase {
    const char* name;
    int columns, rows;
    bool annotations;
    // The code handed to Export, while ffprobeCodec is the decoder name expected back: "XVID" is
    // reported as "mpeg4", and an empty code as "rawvideo".
    const wchar_t* codec;
    const char* ffprobeCodec;
    const char* width;
    const char* height;
};

class CineAviExportProbed : public CineAviExport, public ::testing::WithParamInterface<SProbeCase> {};

// For 250x130 the expected size is 62 * 4 = 248 by 32 * 4 = 128. The annotated 256x256 image is
// expected at twice its size, 512x512.
TEST_P(CineAviExportProbed, SelectedFramesAtTheCineSpeedInTheCodecAndSizeAskedFor) {
    const SProbeCase& c = GetParam();
    CTestViewport* viewport = Cine(c.columns, c.rows);
    const std::string file = m_dir / "cine.avi";
    CCineAviExport exporter(viewport, c.annotations);
    ASSERT_TRUE(exporter.Export(CString::FromUtf8(file), c.codec, false, 80));
    const auto fields = Probe(file);
    EXPECT_EQ(fields.at("codec_name"), c.ffprobeCodec);
    EXPECT_EQ(fields.at("width"), c.width);
    EXPECT_EQ(fields.at("height"), c.height);
    EXPECT_EQ(fields.at("r_frame_rate"), "15/1");
    // The average rate equals the nominal one only if the five frames left out leave no gap in the
    // timing.
    EXPECT_EQ(fields.at("avg_frame_rate"), "15/1");
    EXPECT_EQ(fields.at("nb_read_frames"), "15");
    EXPECT_EQ(NTest::ListDir(m_dir.Path()).size(), 2u) << "the series folder and the file, nothing beside";
    // The first frame shows the first image the right way up, as pydicom reads it.
    std::string way;
    // The script gets the AVI, the first source image and the expected size. Its error output is
    // merged into the text compared below, so even a stray warning fails the test.
    EXPECT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " " + LV_AVI_ORIENTATION + " '" + file + "' '" +
                             (m_dir / ("cine" + std::to_string(c.columns) + "x" + std::to_string(c.rows))) +
                             "/cine000.dcm' " + c.width + " " + c.height + " 2>&1",
                         &way),
              0)
        << way;
    EXPECT_EQ(way, "upright\n");
}

// Sizes round down to a multiple of 4; annotations enlarge a small image.
INSTANTIATE_TEST_SUITE_P(
    Cases, CineAviExportProbed,
    ::testing::Values(SProbeCase{"MotionJpeg250x130", 250, 130, false, L"MJPG", "mjpeg", "248", "128"},
                      SProbeCase{"FullFrames250x130", 250, 130, false, L"", "rawvideo", "248", "128"},
                      SProbeCase{"AnnotatedMotionJpeg256", 256, 256, true, L"MJPG", "mjpeg", "512", "512"},
                      SProbeCase{"FullFrames256", 256, 256, false, L"", "rawvideo", "256", "256"},
                      SProbeCase{"Xvid250x130", 250, 130, false, L"XVID", "mpeg4", "248", "128"},
                      SProbeCase{"WithoutCompressorMotionJpeg", 250, 130, false, L"iv50", "mjpeg", "248", "128"}),
    [](const ::testing::TestParamInfo<SProbeCase>& info) { return std::string(info.param.name); });

TEST_F(CineAviExport, APlayingCineOrNoFileNameExportsNothing) {
    CTestViewport* viewport = Cine(250, 130);
    const std::string file = m_dir / "cine.avi";
    CCineAviExport exporter(viewport, false);
    // The cine is still paused here, so the empty name alone must cause the refusal.
    EXPECT_FALSE(exporter.Export(CString(), L"MJPG", false, 80));
    // The exporter was built while the cine was paused, so Export has to look at the state at the
    // time of the call.
    viewport->SetCinePaused(false);
    ASSERT_FALSE(viewport->GetCineContext()->IsCinePaused());
    EXPECT_FALSE(exporter.Export(CString::FromUtf8(file), L"MJPG", false, 80));
    viewport->SetCinePaused(true);
    // Only the input folder may be there: a refused export must not even create an empty cine.avi.
    EXPECT_EQ(NTest::ListDir(m_dir.Path()), std::vector<std::string>{"cine250x130"});
}

TEST_F(CineAviExport, AFailedExportLeavesTheFileAtThePathByteEqual) {
    CTestViewport* viewport = Cine(250, 130);
    const std::string file = m_dir / "cine.avi";
    // Plain text instead of an AVI, so that any write to the file shows in the comparison.
    const std::string before = "an earlier export the user keeps\n";
    struct SCase {
        const char* name;
        const wchar_t* codec;
        // In bytes. The case below allows 204800, while 15 uncompressed frames of 248x128 take at
        // least 476160 even at one byte per pixel, so the write fails part-way through.
        rlim_t sizeLimit; // RLIM_INFINITY: none
        const char* logged;
    } const cases[] = {
        {"a frame that cannot be written", L"", 200 * 1024, "Failed to export avi error code: AVIERR_FILEWRITE"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        NTest::WriteFile(file, before);
        NTest::CLogCapture log(m_dir / "log.txt");
        CCineAviExport exporter(viewport, false);
        // Starts as true, so that only a false returned by Export can satisfy the check after the
        // block.
        bool exported = true;
        {
            // Files may not grow beyond the limit: a write past it fails
            // (EFBIG) instead of ending the process.
            rlimit old{};
            ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
            // The kernel sends SIGXFSZ when a write passes the limit, and its default action ends
            // the process. It must therefore be ignored before the limit is lowered.
            struct sigaction ignore{}, previous{};
            ignore.sa_handler = SIG_IGN;
            ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
            rlimit limited = old;
            // Only the soft limit changes. A process without privileges could not raise a lowered
            // hard limit again, and all later tests would keep it.
            limited.rlim_cur = c.sizeLimit;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
            // The result is stored and checked after the block, so nothing but the export itself
            // runs under the limit.
            exported = exporter.Export(CString::FromUtf8(file), c.codec, false, 80);
            ::setrlimit(RLIMIT_FSIZE, &old);
            ::sigaction(SIGXFSZ, &previous, nullptr);
        }
        EXPECT_FALSE(exported);
        EXPECT_EQ(NTest::ReadFile(file), before);
        EXPECT_EQ(log.Count({c.logged}), 1) << log.Text();
        // The log lies in the same folder and has to go before the listing below.
        std::filesystem::remove(m_dir / "log.txt");
        EXPECT_EQ(NTest::ListDir(m_dir.Path()), (std::vector<std::string>{"cine.avi", "cine250x130"}))
            << "no temporary file left beside it";
    }
}

// The file names the code asked for; a code the layer has no compressor
// for is logged with the one used instead.
TEST_F(CineAviExport, TheFileCarriesTheCodeAndACodeWithoutCompressorIsLogged) {
    // One paused cine serves all four exports, so an export must leave it fit for the next one.
    CTestViewport* viewport = Cine(250, 130);
    struct SCase {
        const wchar_t* codec;
        // The four characters ffprobe must read from the file, and then how many notices about a
        // replaced compressor are expected.
        const char* tag;
        int logged;
    } const cases[] = {{L"XVID", "XVID", 0}, {L"mjpg", "mjpg", 0}, {L"iv50", "MJPG", 1}, {L"zz", "MJPG", 1}};
    for (const SCase& c : cases) {
        const std::string code = CString(c.codec).ToUtf8();
        SCOPED_TRACE(code);
        const std::string file = m_dir / ("cine-" + code + ".avi");
        NTest::CLogCapture log(m_dir / "log.txt");
        CCineAviExport exporter(viewport, false);
        ASSERT_TRUE(exporter.Export(CString::FromUtf8(file), c.codec, false, 80));
        std::string out;
        // Error output is not merged here, and csv=p=0 drops the section name, so the text is just
        // the tag and a line end.
        EXPECT_EQ(
            NTest::Run("ffprobe -v error -select_streams v:0 -show_entries stream=codec_tag_string -of csv=p=0 '" +
                           file + "'",
                       &out),
            0);
        // "mjpg" must come back in lower case as it was given, while "iv50" and "zz" come back as
        // "MJPG", the compressor really used.
        EXPECT_EQ(out, std::string(c.tag) + "\n");
        // The notice shows the code filled up to four characters: "zz" becomes "zz" and two
        // spaces, while "XVID" stays as it is.
        const std::string padded = (code + "    ").substr(0, 4);
        EXPECT_EQ(log.Count({"no compressor for the code \"" + padded + "\" here, \"MJPG\" is used"}), c.logged)
            << log.Text();
        std::filesystem::remove(m_dir / "log.txt");
    }
}

TEST_F(CineAviExport, AFolderThatCannotBeWrittenLogsTheFileThatFailedToOpen) {
    CTestViewport* viewport = Cine(250, 130);
    const std::string file = m_dir / "missing/cine.avi";
    NTest::CLogCapture log(m_dir / "log.txt");
    CCineAviExport exporter(viewport, false);
    EXPECT_FALSE(exporter.Export(CString::FromUtf8(file), L"MJPG", false, 80));
    const std::vector<std::string> logged = log.Logged(32190);
    // An ASSERT, because the next line reads logged[0].
    ASSERT_EQ(logged.size(), 1u) << log.Text();
    EXPECT_NE(logged[0].find(file + ": failed to open AVI file"), std::string::npos) << logged[0];
    // The export must not create the folder it was pointed at.
    EXPECT_FALSE(NTest::Exists(m_dir / "missing"));
}

} // namespace
