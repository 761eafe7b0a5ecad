// The UI utilities: image labels of pydicom-made images (tests/label_images.py)
// through the object model and through RIS items, window/level names, and
// typed dates and times read in the de_DE and en_US locales.
#include "basecraft/guserinfo.h"
#include "modelcore/image.h"
#include "modelcore/study.h"
#include "modelcore/windowlevel.h"
#include "modeltest.h"
#include "orderlink/risseries.h"
#include "orderlink/risstudy.h"
#include "paneforge/framework/uiutils.h"
#include "tagstream/set.h"
#include "testsupport/compiledlocale.h"
#include "testsupport/tempdir.h"
#include "widgetry/msgstr.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

// Checks image labels, window/level names and typed dates and times against fixed expected texts.
// For the labels, a script writes four DICOM images once per suite, and each test reads them into
// a new study while keeping copies of their data sets. The RIS test builds a second tree from
// those copies, so both label overloads are held to the same results. The label format is shared
// state that a test may change and the teardown puts back. Date and time cases are table rows run
// through one checker under a chosen locale.
const wchar_t* const kDefaultFormat = L"@00200011@/@00200013@";

class ImageLabels : public ::testing::Test {
protected:
    // Runs once for all tests of the fixture, as starting the Python script is the slow part. Its
    // error stream is merged into the output, so a failure shows the script's own message. The
    // language is fixed because the expected labels contain translated words such as "Plane B".
    static void SetUpTestSuite() {
        s_dir = new NTest::CTempDir;
        std::string output;
        ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " " LV_LABEL_IMAGES " '" + s_dir->Path() + "' 2>&1",
                             &output),
                  0)
            << output;
        CGUserInfo::Instance()->SetLanguage(L"en-us");
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override {
        m_study = std::make_unique<CDStudy>();
        // The order matters: the index labels expect ct and sc as images 1 and 2 of the first
        // series, and xa_b and xa_own as 1 and 2 of the second.
        for (const char* name : {"ct", "sc", "xa_b", "xa_own"}) {
            std::unique_ptr<NDcm::CSet> set = NTest::ReadPart10(*s_dir / (std::string(name) + ".dcm"));
            ASSERT_NE(set, nullptr) << name;
            m_sets[name] = std::make_unique<NDcm::CSet>();
            // Copied before the set is moved into the image below; afterwards `set` is empty and
            // could no longer feed the RIS tree.
            m_sets[name]->Copy(*set);
            auto image = std::make_unique<CDImage>(std::move(set));
            // A plain pointer for lookup only, taken before release() gives up ownership. It must
            // not be used once the test's study is gone.
            m_images[name] = image.get();
            ASSERT_TRUE(image.release()->AddToStudy(m_study.get())) << name;
        }
    }
    // The format outlives a test: without this reset, one that ends with the index format would
    // make the next read "1-1" where it expects "3/12".
    void TearDown() override { NLVUilUtils::SetImageLabelFormat(kDefaultFormat); }

    static NTest::CTempDir* s_dir;
    std::unique_ptr<CDStudy> m_study;
    std::map<std::string, CDImage*> m_images;
    std::map<std::string, std::unique_ptr<NDcm::CSet>> m_sets;
};

NTest::CTempDir* ImageLabels::s_dir = nullptr;

// A RIS study of the images' data sets, in the same series; cleared at the end (the links go both ways).
class CRisTree {
public:
    explicit CRisTree(const std::map<std::string, std::unique_ptr<NDcm::CSet>>& sets) : m_study(new CRRisStudy) {
        for (const auto& [seriesName, names] :
             {std::pair{"first", std::vector<std::string>{"ct", "sc"}}, {"second", {"xa_b", "xa_own"}}}) {
            ref_ptr<IRisSeries> series(new CRRisSeries);
            // A series' own attributes only.
            auto* seriesSet = new NDcm::CSet;
            // The values come from the group's first image, which stands for the whole series:
            // "first" takes them from ct, "second" from xa_b.
            for (const NDcm::CTag tag : {NDcm::CTag(0x0020, 0x000E), NDcm::CTag(0x0020, 0x0011), NDcm::CTag(0x0008, 0x0060)})
                seriesSet->InsertValue(tag, sets.at(names.front())->GetString(tag));
            series->SetDcmSet(seriesSet);
            m_study->SeriesAdd(series);
            series->SetStudy(m_study);
            for (const std::string& name : names) {
                ref_ptr<IRisImage> image(new CRRisImage);
                auto* set = new NDcm::CSet;
                set->Copy(*sets.at(name));
                image->SetDcmSet(set);
                series->ImageAdd(image);
                // The back link is set by hand in addition to ImageAdd, as SetStudy is for the
                // series above; the destructor has to undo both.
                image->SetSeries(series);
                m_images[name] = image;
            }
            m_series.push_back(series);
        }
    }
    // Cuts the upward links from image to series and from series to study, and empties the series,
    // so that no cycle of counted references keeps the tree alive when the members are released.
    ~CRisTree() {
        for (auto& [name, image] : m_images) image->SetSeries(nullptr);
        for (auto& series : m_series) {
            series->ImageRemoveAll();
            series->SetStudy(nullptr);
        }
    }
    // The pointer is borrowed from the tree and ends with it; an unknown name throws from at().
    IRisImage* Image(const std::string& name) { return m_images.at(name).get(); }

private:
    ref_ptr<IRisStudy> m_study;
    std::vector<ref_ptr<IRisSeries>> m_series;
    std::map<std::string, ref_ptr<IRisImage>> m_images;
};

} // namespace

TEST_F(ImageLabels, NumbersMarksAndIndexes) {
    EXPECT_EQ(CUIMsgStr(10777, 0).ToString(), L"Plane B");
    const std::pair<const char*, const wchar_t*> numbered[] = {
        {"ct", L"3/12"},
        {"sc", L"3/12(SC)"},
        // A biplane angiographic image names its plane; the maker's own system says lateral for plane B.
        {"xa_b", L"7/1 (Plane B)"},
        {"xa_own", L"7/2 (Lateral)"},
    };
    for (const auto& [name, label] : numbered) EXPECT_EQ(NLVUilUtils::GetImageLabel(m_images[name]), label) << name;

    // The new format applies to the same images at the next call. Indexes count from 1, and the
    // "(SC)" and plane suffixes are added whatever the format says.
    NLVUilUtils::SetImageLabelFormat(L"@SeriesIndex@-@ImageIndex@");
    const std::pair<const char*, const wchar_t*> indexed[] = {
        {"ct", L"1-1"}, {"sc", L"1-2(SC)"}, {"xa_b", L"2-1 (Plane B)"}, {"xa_own", L"2-2 (Lateral)"}};
    for (const auto& [name, label] : indexed) EXPECT_EQ(NLVUilUtils::GetImageLabel(m_images[name]), label) << name;

    // The cast picks the overload, since a bare nullptr would fit both the CDImage and the
    // IRisImage one.
    EXPECT_EQ(NLVUilUtils::GetImageLabel(static_cast<const CDImage*>(nullptr)), L"");
    CDImage loose(NTest::ReadPart10(*s_dir / "ct.dcm"));
    EXPECT_EQ(NLVUilUtils::GetImageLabel(&loose), L"") << "an image outside a study";
}

TEST_F(ImageLabels, RisImagesAlike) {
    CRisTree tree(m_sets);
    EXPECT_EQ(NLVUilUtils::GetImageLabel(tree.Image("ct")), L"3/12");
    EXPECT_EQ(NLVUilUtils::GetImageLabel(tree.Image("sc")), L"3/12(SC)");
    EXPECT_EQ(NLVUilUtils::GetImageLabel(tree.Image("xa_own")).ToUtf8(), "7/2 (Lateral)");
    NLVUilUtils::SetImageLabelFormat(L"@SeriesIndex@-@ImageIndex@");
    EXPECT_EQ(NLVUilUtils::GetImageLabel(tree.Image("sc")), L"1-2(SC)");
    EXPECT_EQ(NLVUilUtils::GetImageLabel(tree.Image("xa_b")), L"2-1 (Plane B)");
    // A class that is no valid UID, or none, is no secondary capture.
    for (const wchar_t* uid : {L"1.2.840.10008.5.1.4.1.1.7.", L""}) {
        // The first value differs from the Secondary Capture class UID only in its trailing dot,
        // so a comparison by prefix would wrongly keep "(SC)". Just the suffix goes; "1-2" stays.
        tree.Image("sc")->GetDcmSet().InsertValue(NDcm::CTag(0x0008, 0x0016), CString(uid));
        EXPECT_EQ(NLVUilUtils::GetImageLabel(tree.Image("sc")), L"1-2") << CString(uid).ToUtf8();
    }
    EXPECT_EQ(NLVUilUtils::GetImageLabel(static_cast<const IRisImage*>(nullptr)), L"");
    // Has neither a series nor a data set, and still gives an empty label.
    ref_ptr<IRisImage> orphan(new CRRisImage);
    EXPECT_EQ(NLVUilUtils::GetImageLabel(orphan.get()), L"");
}

// The first three rows carry the name "x" to show that it is ignored for these types; the last two
// return the name they were given.
TEST(WindowLevelNames, TypesTranslatedPresetsAsNamed) {
    EXPECT_EQ(NLVUilUtils::GetWindowLevelName(CDWindowLevel(CDMinMaxPrime(0, 1), WT_NONE, L"x")), L"Image");
    EXPECT_EQ(NLVUilUtils::GetWindowLevelName(CDWindowLevel(CDMinMaxPrime(0, 1), WT_AUTO, L"x")), L"Auto");
    EXPECT_EQ(NLVUilUtils::GetWindowLevelName(CDWindowLevel(CDMinMaxPrime(0, 1), WT_FULL_RANGE, L"x")), L"Full range");
    EXPECT_EQ(NLVUilUtils::GetWindowLevelName(CDWindowLevel(CDMinMaxPrime(-600, 900), WT_USER, L"Lung")), L"Lung");
    EXPECT_EQ(NLVUilUtils::GetWindowLevelName(CDWindowLevel(CDMinMaxPrime(0, 80), WT_DICOM, L"BRAIN")), L"BRAIN");
}

namespace {

struct CTyped {
    const wchar_t* separator;
    const wchar_t* input;
    bool ok;
    const wchar_t* output; // what the output holds after the call ("unchanged" when it kept "x")
};

// Each row works on its own copy of the input, because the functions may write to it. The output
// starts as "x", so a refused entry can be seen to leave it untouched, while an accepted empty one
// clears it.
void CheckDates(const std::vector<CTyped>& cases, bool time) {
    for (const CTyped& c : cases) {
        CString input = c.input;
        CString output = L"x";
        const bool ok = time ? NLVUilUtils::GetTimeDicom(c.separator, &input, &output)
                             : NLVUilUtils::GetDateDicom(c.separator, &input, &output);
        EXPECT_EQ(ok, c.ok) << CString(c.input).ToUtf8();
        EXPECT_EQ(output, c.output) << CString(c.input).ToUtf8();
    }
}

} // namespace

using TypedDates = NTest::CCompiledLocale;

TEST_F(TypedDates, DayFirstInGerman) {
    if (!Use("de_DE")) GTEST_SKIP() << "de_DE locale sources not installed";
    // Partial dates keep just the parts typed: "03.2023" gives 202303. The year needs four digits,
    // so "123" and "20230" fail, and 31 February fails as a day that does not exist. A %TODAY
    // expression passes through with its blanks trimmed.
    CheckDates(
        {
            {L".", L" 15.03.2023 ", true, L"20230315"},
            {L".", L"03.2023", true, L"202303"},
            {L".", L"2023", true, L"2023"},
            {L".", L"123", false, L"x"},
            {L".", L"20230", false, L"x"},
            {L".", L"1.2.3.4", false, L"x"},
            {L".", L"31.02.2023", false, L"x"},
            {L".", L"", true, L""},
            {L".", L"  %TODAY-7 ", true, L"%TODAY-7"},
        },
        false);
    // The year alone is written back into the input.
    CString input = L"2023";
    CString output;
    ASSERT_TRUE(NLVUilUtils::GetDateDicom(L".", &input, &output));
    EXPECT_EQ(input, L"2023");
    // The colon is accepted even when the separator passed is a dot. Hours alone are refused, and
    // a single-digit hour is padded, so "9:05" becomes 0905.
    CheckDates(
        {
            {L".", L"14:30", true, L"1430"},
            {L".", L"14:30:15", true, L"143015"},
            {L".", L"14", false, L"x"},
            {L":", L"9:05", true, L"0905"},
            {L":", L"25:00", false, L"x"},
            {L":", L"", true, L""},
        },
        true);
}

TEST_F(TypedDates, MonthFirstInAmericanEnglish) {
    if (!Use("en_US")) GTEST_SKIP() << "en_US locale sources not installed";
    // The locale decides the order of the parts: "15/3/2023" is refused here because 15 is read as
    // the month.
    CheckDates(
        {
            {L"/", L"3/15/2023", true, L"20230315"},
            {L"/", L"15/3/2023", false, L"x"},
            {L"/", L"3/2023", true, L"202303"},
            {L"/", L"2023", true, L"2023"},
        },
        false);
    // Afternoon hours are stored on the 24-hour clock: 2:30 PM becomes 1430.
    CheckDates(
        {
            {L":", L"2:30 PM", true, L"1430"},
            {L":", L"2:30:15 PM", true, L"143015"},
        },
        true);
}
