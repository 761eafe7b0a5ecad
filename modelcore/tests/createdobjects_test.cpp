// Presentation states, key-object notes and text reports made through the
// object model in a study of CT and MR images that DCMTK made: saved, each
// passes dciodvfy (dcmpschk too for the state) with the patient and study of
// its tree, and a state shows its images as dcm2pnm shows them with its window.
#include "filetest.h"
#include "modeltest.h"

#include "basecraft/guidgen.h"
#include "modelcore/windowlevel.h"
#include "testsupport/dciodvfy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

// Named: the unity build joins the tests' anonymous namespaces.
namespace createdobjects_test {

// A name that Latin-1, the repertoire of a new object, cannot write, in a
// study of UTF-8 images.
const char* const kPatientName = "Παπαδόπουλος^Γιώργος";

// The patient and study of every image, in UTF-8.
std::string PatientAndStudy() {
    return std::string("(0008,0005) CS [ISO_IR 192]\n"
                       "(0008,0020) DA [20240105]\n(0008,0030) TM [101500]\n(0008,0050) SH [ACC7]\n"
                       "(0008,0070) LO [DCMTK]\n(0008,0090) PN [Referring^Doc]\n(0008,1030) LO [Chest and head]\n"
                       "(0010,0010) PN [") +
           kPatientName +
           "]\n(0010,0020) LO [PID7]\n(0010,0030) DA [19700101]\n(0010,0040) CS [M]\n"
           "(0010,1010) AS [054Y]\n(0010,1030) DS [70]\n"
           "(0020,000d) UI [2.25.300]\n(0020,0010) SH [S7]\n";
}

// A 16 x 16 image of 12 bits stored whose values climb from first by step.
std::string ImageDump(const std::string& sopClass, const std::string& modality, const std::string& sop,
                      const std::string& series, int seriesNumber, int instance, const std::string& photometric,
                      const std::string& extra, const std::string& raw) {
    return PatientAndStudy() + "(0008,0008) CS [ORIGINAL\\PRIMARY\\AXIAL]\n(0008,0016) UI =" + sopClass +
           "\n(0008,0018) UI [" + sop + "]\n(0008,0060) CS [" + modality +
           "]\n"
           "(0018,0050) DS [5]\n(0020,000e) UI [" +
           series + "]\n(0020,0011) IS [" + std::to_string(seriesNumber) +
           "]\n(0020,0012) IS [1]\n(0020,0013) IS [" + std::to_string(instance) +
           "]\n(0020,0020) CS [L\\P]\n(0020,0032) DS [0\\0\\" + std::to_string(5 * instance) +
           "]\n(0020,0037) DS [1\\0\\0\\0\\1\\0]\n(0020,0052) UI [2.25.390]\n(0020,1040) LO (no value available)\n"
           "(0028,0002) US 1\n(0028,0004) CS [" +
           photometric +
           "]\n(0028,0010) US 16\n(0028,0011) US 16\n(0028,0030) DS [0.7\\0.7]\n"
           "(0028,0100) US 16\n(0028,0101) US 12\n(0028,0102) US 11\n(0028,0103) US 0\n" +
           extra + "(7fe0,0010) OW =" + raw + "\n";
}

std::string Ramp(int first, int step) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        const int v = first + i * step;
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
    }
    return bytes;
}

// dciodvfy's error lines about a file; a missing dciodvfy or one that gives
// up on the file fails the test.
std::string IodErrors(const std::string& path) { return NTest::Dciodvfy(path, "-new").ErrorText(); }

// dcmpschk's error lines about a state; "failed: ..." when it did not run.
// DCMTK 3.6.7 checks the form of a person's name byte by byte and takes the
// UTF-8 bytes 0x80 to 0x9F, found in most Greek, Cyrillic and CJK letters,
// for C1 controls: that complaint about a name of an ISO_IR 192 file is
// left out (the tests read the name through dcmdump +U8 and dciodvfy).
std::string PsCheckErrors(const std::string& path) {
    std::string out;
    if (NTest::Run("dcmpschk '" + path + "' 2>&1", &out) != 0) return "failed: " + out;
    std::string declared;
    NTest::Run("dcmdump -q +P 0008,0005 '" + path + "' 2>&1", &declared);
    const bool utf8 = declared.find("[ISO_IR 192]") != std::string::npos;
    std::string errors, block;
    auto flush = [&] {
        const bool utf8Name = utf8 && block.find("does not conform to data type definition") != std::string::npos &&
                              block.find("Type PN") != std::string::npos;
        if (!utf8Name) errors += block;
        block.clear();
    };
    for (const std::string& line : NTest::NonEmptyLines(out)) {
        if (line.rfind("E:", 0) != 0) continue;
        if (line.rfind("E: Error", 0) == 0) flush();
        block += line + "\n";
    }
    flush();
    return errors;
}

// The grey values of a PGM file, row by row; empty when it is no PGM.
std::vector<int> ReadPgm(const std::string& path, int* width, int* height) {
    std::istringstream in(NTest::ReadFile(path));
    std::string magic;
    int values[3] = {0, 0, 0};
    in >> magic;
    for (int& v : values) {
        while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
        in >> v;
    }
    in.get();
    *width = values[0];
    *height = values[1];
    std::vector<int> grey;
    if (magic != "P5" || values[2] > 255 || values[0] < 1 || values[1] < 1) return grey;
    for (int i = 0; i < values[0] * values[1]; ++i) {
        const int c = in.get();
        if (c == EOF) return {};
        grey.push_back(c);
    }
    return grey;
}

// The state shows the image through dcmp2pgm as dcm2pnm shows it with the
// window and options, within one grey level, and the image is no flat one.
void ExpectShownAsDcm2pnm(const std::string& pr, const std::string& image, double center, double width,
                          const std::string& options) {
    const std::string ours = pr + ".pgm", theirs = pr + ".dcm2pnm.pgm";
    std::string out;
    ASSERT_EQ(NTest::Run("dcmp2pgm -p '" + pr + "' '" + image + "' '" + ours + "' 2>&1", &out), 0) << out;
    std::ostringstream window;
    window << center << " " << width;
    ASSERT_EQ(
        NTest::Run("dcm2pnm +op " + options + " +Ww " + window.str() + " '" + image + "' '" + theirs + "' 2>&1", &out),
        0)
        << out;
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    const std::vector<int> a = ReadPgm(ours, &w1, &h1), b = ReadPgm(theirs, &w2, &h2);
    ASSERT_EQ(w1, 16);
    ASSERT_EQ(h1, 16);
    ASSERT_EQ(a.size(), b.size());
    int distinct = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_NEAR(a[i], b[i], 1) << "pixel " << i;
        if (i > 0 && a[i] != a[i - 1]) ++distinct;
    }
    EXPECT_GT(distinct, 20); // a ramp, not a flat white or black image
}

class CreatedObjects : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"39"));
        // CT images store HU + 1024 without naming the rescale type; the
        // MONOCHROME1 one is a CT image of the same values.
        const struct {
            const char* file;
            const char* sopClass;
            const char* modality;
            const char* sop;
            const char* series;
            int seriesNumber, instance;
            const char* photometric;
            int first, step;
        } images[] = {
            {"ct1", "CTImageStorage", "CT", "2.25.3001", "2.25.310", 1, 1, "MONOCHROME2", 724, 3},
            {"ct2", "CTImageStorage", "CT", "2.25.3002", "2.25.310", 1, 2, "MONOCHROME2", 800, 2},
            {"mr1", "MRImageStorage", "MR", "2.25.3021", "2.25.320", 2, 1, "MONOCHROME2", 0, 16},
            {"ct3", "CTImageStorage", "CT", "2.25.3031", "2.25.330", 3, 1, "MONOCHROME1", 724, 3},
        };
        for (const auto& i : images) {
            const std::string modality = i.modality;
            const std::string extra =
                modality == "CT" ? "(0018,0060) DS [120]\n(0028,1050) DS [40]\n(0028,1051) DS [400]\n"
                                   "(0028,1052) DS [-1024]\n(0028,1053) DS [1]\n"
                                 : "(0018,0020) CS [SE]\n(0018,0021) CS [NONE]\n(0018,0022) CS [SP]\n"
                                   "(0018,0023) CS [2D]\n(0018,0080) DS [500]\n(0018,0081) DS [20]\n"
                                   "(0018,0091) IS [1]\n(0028,1050) DS [2000]\n(0028,1051) DS [3000]\n";
            const std::string raw = m_dir / (std::string(i.file) + ".raw");
            NTest::WriteFile(raw, Ramp(i.first, i.step));
            const std::string text = m_dir / (std::string(i.file) + ".txt");
            NTest::WriteFile(text, ImageDump(i.sopClass, i.modality, i.sop, i.series, i.seriesNumber, i.instance,
                                             i.photometric, extra, raw));
            const std::string path = m_dir / (std::string(i.file) + ".dcm");
            std::string out;
            ASSERT_EQ(NTest::Run("dump2dcm -q +te '" + text + "' '" + path + "' 2>&1", &out), 0) << out;
            m_files[i.sop] = path;
            ASSERT_TRUE(m_study->AddIOD(std::make_unique<CDImage>(CString::FromUtf8(path))));
        }
        ASSERT_EQ(m_study->GetSeriesCount(), 3);
    }

    CDImage* Image(const char* sop) { return m_study->FindImage(CGUID(CString::FromUtf8(sop)), false); }

    // A new state in the study, with the window for all its images.
    CDPresentationState* AddState(const wchar_t* label, const CDWindowLevel& window) {
        std::unique_ptr<CDPresentationState> made =
            CDPresentationState::CreateInstance(m_study->GetNewSeriesNumber(), 1, label);
        EXPECT_TRUE(made);
        if (!made) return nullptr;
        CDPresentationState* state = made.get();
        EXPECT_TRUE(m_study->AddPresentationState(std::move(made)));
        state->InsertWindowLevel(window, nullptr, 0);
        return state;
    }

    // A state of the images, through the model, saved in the folder.
    CDPresentationState* SavedState(const std::vector<const char*>& sops, const CDWindowLevel& window,
                                    const std::string& path) {
        CDPresentationState* state = AddState(L"WINDOW", window);
        if (!state) return nullptr;
        RG<CDImageFrame> frames;
        for (const char* sop : sops) frames.Add(CDImageFrame(Image(sop), 0));
        EXPECT_TRUE(state->InsertImageReferences(frames).empty());
        EXPECT_TRUE(state->Save(CString::FromUtf8(path), NDcm::uidTSExplicitLittleEndian));
        return state;
    }

    NTest::CTempDir m_dir;
    std::unique_ptr<CDStudy> m_study = std::make_unique<CDStudy>();
    std::map<std::string, std::string> m_files; // SOP instance UID to file
};

// Each object carries the tree's patient and study, the patient's name in
// the character set of the images, and passes the validators.
TEST_F(CreatedObjects, StateNoteAndReportPassTheValidators) {
    const std::string pr = m_dir / "pr.dcm", ko = m_dir / "ko.dcm", sr = m_dir / "sr.dcm";
    ASSERT_TRUE(SavedState({"2.25.3001", "2.25.3002"},
                           CDWindowLevel(CDMinMaxPrime::FromCW(40, 400), WT_USER, L"SOFT TISSUE"), pr));

    std::unique_ptr<CDKeyNote> note = CDKeyNote::CreateInstance(m_study->GetNewSeriesNumber(), 1);
    ASSERT_TRUE(note);
    CDKeyNote* keyNote = note.get();
    m_study->AddKeyNote(std::move(note));
    ASSERT_TRUE(keyNote->InsertImageRef(Image("2.25.3001")));
    ASSERT_TRUE(keyNote->InsertImageRef(Image("2.25.3021")));
    ASSERT_TRUE(keyNote->Save(CString::FromUtf8(ko), NDcm::uidTSExplicitLittleEndian));

    std::unique_ptr<CDStructuredReport> report = CDStructuredReport::CreateInstance(m_study->GetNewSeriesNumber(), 1);
    ASSERT_TRUE(report);
    CDStructuredReport* textReport = report.get();
    m_study->AddStructuredReport(std::move(report));
    ASSERT_TRUE(textReport->SetSimpleReport(L"No acute findings."));
    ASSERT_TRUE(textReport->Save(CString::FromUtf8(sr), NDcm::uidTSExplicitLittleEndian));

    for (const std::string& path : {pr, ko, sr}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(IodErrors(path), "");
        const std::string dump = NTest::DataSetDump(path);
        for (const auto& [tag, value] : std::vector<std::pair<std::string, std::string>>{
                 {"(0010,0010)", kPatientName},
                 {"(0010,0020)", "PID7"},
                 {"(0010,0030)", "19700101"},
                 {"(0010,1010)", "054Y"},
                 {"(0020,000d)", "2.25.300"},
                 {"(0008,0050)", "ACC7"},
                 {"(0008,1030)", "Chest and head"},
                 {"(0020,0010)", "S7"}})
            EXPECT_NE(dump.find(tag + " "), std::string::npos) << tag;
        std::string name;
        NTest::Run("dcmdump -q +U8 +P 0010,0010 '" + path + "' 2>&1", &name);
        EXPECT_NE(name.find(std::string("[") + kPatientName + "]"), std::string::npos) << name;
        // Written directly as through the study store: as the images are.
        std::string declared;
        NTest::Run("dcmdump -q +P 0008,0005 '" + path + "' 2>&1", &declared);
        EXPECT_NE(declared.find("[ISO_IR 192]"), std::string::npos) << declared;
    }
    EXPECT_EQ(PsCheckErrors(pr), "");
}

// The state of one image with a window shows it, through dcmp2pgm, as
// dcm2pnm shows the image with that window: the CT's rescale reaches the
// state (as Hounsfield units) and MONOCHROME1 stays white where it is low.
TEST_F(CreatedObjects, StatesShowTheirImagesAsTheWindowDoes) {
    const struct {
        const char* name;
        const char* sop;
        double center, width;
        const char* rescaleType; // "" for none written
        const char* shape;
    } cases[] = {
        {"ct", "2.25.3001", 40, 400, "HU", "IDENTITY"},
        {"ct narrow", "2.25.3002", -20, 80, "HU", "IDENTITY"},
        {"mr", "2.25.3021", 2000, 3000, "", "IDENTITY"},
        {"monochrome1", "2.25.3031", 40, 400, "HU", "INVERSE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pr = m_dir / (std::string(c.sop) + ".pr.dcm");
        ASSERT_TRUE(SavedState({c.sop}, CDWindowLevel(CDMinMaxPrime::FromCW(c.center, c.width), WT_USER, L"W"), pr));
        const std::string dump = NTest::DataSetDump(pr);
        std::string rescale;
        NTest::Run("dcmdump -q +P 0028,1054 '" + pr + "' 2>&1", &rescale);
        if (*c.rescaleType) {
            EXPECT_NE(rescale.find(std::string("[") + c.rescaleType + "]"), std::string::npos) << rescale;
        } else {
            EXPECT_EQ(rescale, "");
        }
        std::string shape;
        NTest::Run("dcmdump -q +P 2050,0020 '" + pr + "' 2>&1", &shape);
        EXPECT_NE(shape.find(std::string("[") + c.shape + "]"), std::string::npos) << shape;
        EXPECT_EQ(IodErrors(pr), "");
        EXPECT_EQ(PsCheckErrors(pr), "");
        ExpectShownAsDcm2pnm(pr, m_files[c.sop], c.center, c.width, "");
    }
}

// A state of a CT and an MR, whose modality transforms differ, becomes a
// state per transform: each image, shown through the state that refers to
// it, looks as dcm2pnm shows it with the window; the states pass dciodvfy.
TEST_F(CreatedObjects, ImagesOfOtherTransformsGetStatesOfTheirOwn) {
    CDPresentationState* state = AddState(L"MIXED", CDWindowLevel(CDMinMaxPrime::FromCW(300, 1200), WT_USER, L"WIDE"));
    ASSERT_TRUE(state);
    RG<CDImageFrame> frames;
    for (const char* sop : {"2.25.3001", "2.25.3021", "2.25.3002"}) frames.Add(CDImageFrame(Image(sop), 0));
    std::vector<std::unique_ptr<CDPresentationState>> others = state->InsertImageReferences(frames);
    ASSERT_EQ(others.size(), 1u);
    CDPresentationState* mr = others[0].get();
    EXPECT_FALSE(mr->GetInstanceUID() == state->GetInstanceUID());
    ASSERT_TRUE(m_study->AddPresentationState(std::move(others[0])));
    const CGUID ct(L"2.25.310"), mrSeries(L"2.25.320");
    EXPECT_TRUE(state->RefersImage(ct, CGUID(L"2.25.3001"), 0));
    EXPECT_TRUE(state->RefersImage(ct, CGUID(L"2.25.3002"), 0));
    EXPECT_FALSE(state->RefersSeries(mrSeries));
    EXPECT_TRUE(mr->RefersImage(mrSeries, CGUID(L"2.25.3021"), 0));
    EXPECT_FALSE(mr->RefersSeries(ct));

    const std::string ctState = m_dir / "ct.pr.dcm", mrState = m_dir / "mr.pr.dcm";
    ASSERT_TRUE(state->Save(CString::FromUtf8(ctState), NDcm::uidTSExplicitLittleEndian));
    ASSERT_TRUE(mr->Save(CString::FromUtf8(mrState), NDcm::uidTSExplicitLittleEndian));
    for (const auto& [pr, sop] :
         {std::pair(ctState, "2.25.3001"), std::pair(ctState, "2.25.3002"), std::pair(mrState, "2.25.3021")}) {
        SCOPED_TRACE(sop);
        EXPECT_EQ(IodErrors(pr), "");
        EXPECT_EQ(PsCheckErrors(pr), "");
        ExpectShownAsDcm2pnm(pr, m_files[sop], 300, 1200, "");
    }
}

// A rotation and flip set after the images are referred to turn the
// corners of their displayed areas with them: dciodvfy accepts the state,
// and dcmp2pgm shows the image as dcm2pnm turns it.
TEST_F(CreatedObjects, TurnedStatesNameTheCornersShown) {
    const struct {
        unsigned int rotation;
        bool flip;
        const char* dcm2pnm; // the same turn: dcm2pnm too rotates, then flips
    } cases[] = {
        {0, false, ""},   {90, false, "+Rr"},    {180, false, "+Rtd"}, {270, false, "+Rl"},
        {0, true, "+Lh"}, {90, true, "+Rr +Lh"}, {180, true, "+Lv"},   {270, true, "+Rl +Lh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rotation) + (c.flip ? " flipped" : ""));
        CDPresentationState* state = AddState(L"TURNED", CDWindowLevel(CDMinMaxPrime::FromCW(40, 400), WT_USER, L"W"));
        ASSERT_TRUE(state);
        RG<CDImageFrame> frames;
        frames.Add(CDImageFrame(Image("2.25.3001"), 0));
        ASSERT_TRUE(state->InsertImageReferences(frames).empty());
        state->SetSpatialTransformation(c.rotation, c.flip);
        const std::string pr = m_dir / ("turned" + std::to_string(c.rotation) + (c.flip ? "f" : "") + ".pr.dcm");
        ASSERT_TRUE(state->Save(CString::FromUtf8(pr), NDcm::uidTSExplicitLittleEndian));
        EXPECT_EQ(IodErrors(pr), "");
        EXPECT_EQ(PsCheckErrors(pr), "");
        ExpectShownAsDcm2pnm(pr, m_files["2.25.3001"], 40, 400, c.dcm2pnm);
    }
}

} // namespace createdobjects_test
