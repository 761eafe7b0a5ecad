// A study that DCMTK made, loaded into the tree: what the study counts
// agrees with what dcmdump reads from the files, and patient-level
// corrections written out by our writer are what dcmdump and dciodvfy see.
#include "dcmtkstudy.h"
#include "testsupport/dciodvfy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>

using NTest::CDcmtkStudy;
using NTest::DumpValue;
using NTest::Text;

namespace {

// Loads the files of one DCMTK-made study into a patient tree and sets the tree against what
// dcmdump reads from the same files. The fixture adds the objects, remembers which file each SOP
// instance UID came from and then moves the study into the patient. The tests compare counts and
// order by way of that map, or correct the patient, write the objects to new files and dump those.
// A written file may show no dciodvfy error that its source file did not already have.
std::set<std::string> IodErrors(const std::string& path) { return NTest::DciodvfyErrorSet(path); }

class PeerStudy : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_files.Error(), "");
        // In reverse: the series arrive against the order of their numbers.
        std::vector<std::string> files = m_files.Files();
        // Without the reversal, a tree that merely kept the order of arrival could pass the order
        // test below.
        std::reverse(files.begin(), files.end());
        for (const std::string& file : files) {
            std::unique_ptr<CDDicomIOD> object = NTest::ReadObject(file);
            ASSERT_TRUE(object) << file;
            // The UID has to be read here, since the next statement moves the object into the
            // study.
            m_objects[object->GetInstanceUID().ToString().ToUtf8()] = file;
            ASSERT_TRUE(m_study->AddIOD(std::move(object))) << file;
        }
        // From here on m_study is null and the patient holds the study, so the tests reach it
        // through Study().
        m_patient.AddStudy(std::move(m_study));
    }
    CDStudy* Study() { return m_patient.GetStudy(0); }

    // Declared first and so destroyed last: the patient's tree is gone before the object that
    // stands for its files.
    CDcmtkStudy m_files;
    CDPatient m_patient;
    std::unique_ptr<CDStudy> m_study = std::make_unique<CDStudy>();
    std::map<std::string, std::string> m_objects; // SOP instance UID to file
};

TEST_F(PeerStudy, TheStudysCountsAreThoseOfItsFiles) {
    // A set, because the images of one series repeat its UID; its size is the number of different
    // series.
    std::set<std::string> series;
    int images = 0;
    for (const std::string& file : m_files.Files()) {
        series.insert(DumpValue(file, "0020,000e"));
        const std::string modality = DumpValue(file, "0008,0060");
        // Reports and presentation states count as instances and their series as series, but not
        // as images.
        if (modality != "SR" && modality != "PR") ++images;
    }
    const CDStudy* study = Study();
    EXPECT_EQ(study->GetInstanceUID().ToString().ToUtf8(), CDcmtkStudy::kStudyUID);
    EXPECT_EQ(Text(study->FindValue(NDcm::tagNumberOfStudyRelatedSeries)), std::to_string(series.size()));
    EXPECT_EQ(Text(study->FindValue(NDcm::tagNumberOfStudyRelatedInstances)), std::to_string(m_files.Files().size()));
    EXPECT_EQ(Text(study->FindValue(NDcm::tagNumberOfStudyRelatedImages)), std::to_string(images));
    EXPECT_EQ(Text(study->FindValue(NDcm::tagModalitiesInStudy)), "MR\\SC\\SR\\PR");
    // The highest number covers more than the image series, whose numbers end at 3 in the order
    // test below.
    EXPECT_EQ(Text(study->FindValue(NDcm::tagHighestSeriesNumber)), "5");
    // Every image shows its series' count.
    for (int i = 0; i < study->GetSeriesCount(); ++i) {
        const CDSeries* s = study->GetSeries(i);
        const std::string count = Text(s->GetImage(0)->FindValue(NDcm::tagNumberOfSeriesRelatedInstances));
        EXPECT_EQ(count, std::to_string(s->GetImageCount()));
    }
}

TEST_F(PeerStudy, SeriesAndImagesFollowTheirNumbers) {
    std::string order;
    for (int i = 0; i < Study()->GetSeriesCount(); ++i) {
        const CDSeries* series = Study()->GetSeries(i);
        // The numbers come from the source file by way of the UID, so the check does not lean on
        // what the tree itself says of them.
        order += DumpValue(m_objects[series->GetImage(0)->GetInstanceUID().ToString().ToUtf8()], "0020,0011") + " ";
        for (int j = 0; j < series->GetImageCount(); ++j)
            order += DumpValue(m_objects[series->GetImage(j)->GetInstanceUID().ToString().ToUtf8()], "0020,0013") + " ";
    }
    // Each series number is followed by its instance numbers: series 1 with images 1 and 2, series
    // 2 with image 1, series 3 with image 1.
    EXPECT_EQ(order, "1 1 2 2 1 3 1 ");
}

TEST_F(PeerStudy, PatientCorrectionsReachEveryWrittenFile) {
    // The set carries the values to replace, here the name, and the tag list those to remove, here
    // the weight.
    m_patient.Init(false, RG<CGUID>(), *NTest::MakeSet({{NDcm::tagPatientName, L"Corrected^Name^Lumivue"}}),
                   RG<NDcm::CTag>{NDcm::tagPatientWeight});
    std::vector<const CDDicomIOD*> objects;
    CDStudy* study = Study();
    for (int i = 0; i < study->GetSeriesCount(); ++i)
        for (int j = 0; j < study->GetSeries(i)->GetImageCount(); ++j)
            objects.push_back(study->GetSeries(i)->GetImage(j));
    // The loop over series and images does not reach these two; the size check after them proves
    // that no file's object is left out.
    objects.push_back(study->GetStructuredReport(0));
    objects.push_back(study->GetPresentationState(0));
    ASSERT_EQ(objects.size(), m_files.Files().size());
    for (const CDDicomIOD* object : objects) {
        const std::string original = m_objects[object->GetInstanceUID().ToString().ToUtf8()];
        // The weight must be there to begin with, or its absence from the written file would prove
        // nothing.
        EXPECT_EQ(DumpValue(original, "0010,1030"), "70") << original;
        NDcm::CSet written;
        object->CopyValuesTo(&written);
        const std::string path = m_files.Dir() / ("written-" + object->GetInstanceUID().ToString().ToUtf8() + ".dcm");
        ASSERT_TRUE(NTest::WritePart10(written, path));
        EXPECT_EQ(DumpValue(path, "0010,0010"), "Corrected^Name^Lumivue") << path;
        std::string weight;
        // The whole output is compared with nothing, so a printed element fails the check, and so
        // does an error message from dcmdump.
        NTest::Run("dcmdump -q +P 0010,1030 " + path + " 2>&1", &weight);
        EXPECT_EQ(weight, "") << path;
        EXPECT_EQ(DumpValue(path, "0020,000d"), CDcmtkStudy::kStudyUID) << path;
        // Errors the source file already has are allowed; the loop fails on those that appear in
        // the written file alone.
        const std::set<std::string> before = IodErrors(original);
        for (const std::string& error : IodErrors(path)) EXPECT_TRUE(before.count(error)) << path << ": " << error;
    }
}

} // namespace
