// DICOM objects that read their file on demand: a first lookup reads up to
// (7FD1,1010) when the object's IOD has Number of Frames, else the whole
// file; pixel data then loads the rest; what changed in memory wins over
// every load, and what the containers above impose wins over the file.
#include "filetest.h"
#include "modeltest.h"

#include "modelcore/fileutil.h"
#include "modelcore/loadiod.h"
#include "platform/oledatetime.h"
#include "tagstream/charsetinfo.h"
#include "tagstream/pixeldata.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

// Named: the unity build joins the tests' anonymous namespaces.
namespace dicomiodload_test {

using NTest::Text;

namespace fs = std::filesystem;

constexpr NDcm::CTag kPartialLimit{0x7FD1, 0x1010};
constexpr NDcm::CTag kNumberOfFrames{0x0028, 0x0008};
constexpr NDcm::CTag kInstitutionName{0x0008, 0x0080};
constexpr NDcm::CTag kKVP{0x0018, 0x0060};
constexpr NDcm::CTag kManufacturer{0x0008, 0x0070};
constexpr NDcm::CTag kPatientSex{0x0010, 0x0040};
constexpr NDcm::CTag kPixelPaddingValue{0x0028, 0x0120};
constexpr NDcm::CTag kStationName{0x0008, 0x1010};
// Content Qualification: in none of the files.
constexpr NDcm::CTag kAbsent{0x0018, 0x9004};
const std::string kCT = NTest::kPydicomFiles + "CT_small.dcm";

// A loader that records the stop tag of every load it passes on.
class CCountingLoader : public CDLoadIOD {
public:
    CCountingLoader(std::unique_ptr<CDLoadIOD> inner, std::vector<unsigned int>* stops)
        : CDLoadIOD(inner->GetURL()), m_inner(std::move(inner)), m_stops(stops) {}
    NDcm::PART10INFO LoadPart10Info() override { return m_inner->LoadPart10Info(); }
    std::unique_ptr<NDcm::CSet> Load(NDcm::PART10INFO* info, NDcm::CTag stop) override {
        m_stops->push_back(stop.GetValue());
        return m_inner->Load(info, stop);
    }
    using CDLoadIOD::Load;

private:
    std::unique_ptr<CDLoadIOD> m_inner;
    std::vector<unsigned int>* m_stops;
};

std::unique_ptr<CDImage> FileImage(const std::string& path, std::vector<unsigned int>* stops) {
    return std::make_unique<CDImage>(std::make_unique<CCountingLoader>(
        std::make_unique<CDLoadIODFromFile>(CString::FromUtf8(path), nullptr), stops));
}

class ObjectLoading : public testing::Test {
protected:
    void SetUp() override {
        // JPEG-lossy.dcm holds an NM image under the Secondary Capture class,
        // whose IOD has no Number of Frames; pydicom gives it the NM class.
        const std::string script = "import pydicom; d = pydicom.dcmread('" + NTest::kPydicomFiles +
                                   "JPEG-lossy.dcm'); nm = '" + kNM +
                                   "'; d.SOPClassUID = nm; d.file_meta.MediaStorageSOPClassUID = nm; d.save_as('" +
                                   m_nm + "', write_like_original=True)";
        ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " -c \"" + script + "\" 2>&1"), 0);
    }

    static constexpr const char* kNM = "1.2.840.10008.5.1.4.1.1.20";
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
    const std::string m_nm = m_dir / "nm.dcm";
    std::vector<unsigned int> m_stops;
};

// Through the tree: the patient's name reads the NM file up to the limit,
// no pixel data; the pixel data then reads all of it. CT_small, whose IOD
// has no Number of Frames, is read whole at once.
TEST_F(ObjectLoading, APatientLookupReadsUpToTheLimitAndPixelDataReadsTheRest) {
    auto study = std::make_unique<CDStudy>();
    ASSERT_TRUE(study->AddIOD(FileImage(m_nm, &m_stops)));
    CDPatient patient;
    patient.AddStudy(std::move(study));
    EXPECT_EQ(patient.GetPatientName().ToUtf8(), "CompressedSamples^NM1");
    CDImage* image = patient.GetStudy(0)->GetSeries(0)->GetImage(0);
    EXPECT_EQ(m_stops, std::vector<unsigned int>{kPartialLimit.GetValue()});
    EXPECT_EQ(image->GetLoadState(), CDDicomIOD::loadPartial);
    EXPECT_EQ(image->GetSet()->GetPixelData(), nullptr);
    EXPECT_EQ(image->GetURL().ToUtf8(), m_nm);

    const NDcm::CValue* pixels = image->FindValue(NDcm::tagPixelData);
    ASSERT_NE(pixels, nullptr);
    EXPECT_TRUE(pixels->IsPixelData());
    EXPECT_EQ(m_stops, (std::vector<unsigned int>{kPartialLimit.GetValue(), NDcm::CTag::kUndefined}));
    EXPECT_TRUE(image->IsLoaded());
    EXPECT_EQ(Text(image->FindValue(NDcm::tagPatientID)), "8NM1");

    std::vector<unsigned int> ctStops;
    std::unique_ptr<CDImage> ct = FileImage(kCT, &ctStops);
    EXPECT_EQ(ct->GetString(NDcm::tagPatientName).ToUtf8(), "CompressedSamples^CT1");
    EXPECT_EQ(ctStops, std::vector<unsigned int>{NDcm::CTag::kUndefined});
    EXPECT_TRUE(ct->IsLoaded());
    EXPECT_NE(ct->GetSet()->GetPixelData(), nullptr);
}

// A file cut inside its pixel data: the first lookup never needs those
// bytes; the full load fails, is logged with the URL once (the second
// attempt fails silently) and changes nothing.
TEST_F(ObjectLoading, AFirstLookupNeedsNoPixelByte) {
    const std::string bytes = NTest::ReadFile(m_nm);
    const std::string cut = m_dir / "cut.dcm";
    NTest::WriteFile(cut, bytes.substr(0, bytes.size() - 3000));
    std::unique_ptr<CDImage> image = FileImage(cut, &m_stops);
    EXPECT_EQ(image->GetString(NDcm::tagPatientID).ToUtf8(), "8NM1");
    EXPECT_EQ(image->GetLoadState(), CDDicomIOD::loadPartial);
    EXPECT_EQ(image->FindValue(NDcm::tagPixelData), nullptr);
    EXPECT_FALSE(image->Load());
    EXPECT_EQ(image->GetLoadState(), CDDicomIOD::loadPartial);
    EXPECT_EQ(image->GetString(NDcm::tagPatientID).ToUtf8(), "8NM1");
    EXPECT_EQ(m_log.Count({":10161]", cut + ": could not load DICOM IOD from file"}), 1);

    // A file that is not there: nothing is found, the object stays unread.
    std::unique_ptr<CDImage> gone = FileImage(m_dir / "gone.dcm", &m_stops);
    EXPECT_EQ(gone->FindValue(NDcm::tagPatientID), nullptr);
    EXPECT_EQ(gone->GetLoadState(), CDDicomIOD::loadNone);
}

// Values changed or removed before any load keep their state through the
// partial and the full load; a removed tag is answered without reading.
TEST_F(ObjectLoading, ChangesInMemoryWinOverBothLoads) {
    std::unique_ptr<CDImage> image = FileImage(m_nm, &m_stops);
    image->RemoveValue(NDcm::tagStudyDescription);
    EXPECT_EQ(image->FindValue(NDcm::tagStudyDescription), nullptr);
    EXPECT_TRUE(m_stops.empty());
    image->InsertValue(NDcm::tagPatientName, L"Changed^Name");
    image->InsertValue(kPixelPaddingValue, 7u);
    EXPECT_EQ(image->GetString(NDcm::tagPatientName).ToUtf8(), "Changed^Name");
    EXPECT_TRUE(m_stops.empty());
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full" : "partial");
        EXPECT_EQ(image->GetString(NDcm::tagPatientID).ToUtf8(), "8NM1");
        if (full) {
            ASSERT_TRUE(image->Load());
        }
        EXPECT_EQ(image->GetString(NDcm::tagPatientName).ToUtf8(), "Changed^Name");
        EXPECT_EQ(image->FindValue(NDcm::tagStudyDescription), nullptr);
        EXPECT_EQ(Text(image->FindValue(kPixelPaddingValue)), "7");
        EXPECT_EQ(image->GetString(kManufacturer).ToUtf8(), "GE Medical Systems");
    }
    EXPECT_EQ(m_stops.size(), 2u);
    RG<NDcm::CTag> overridden;
    image->GetOverrideTags(&overridden);
    ASSERT_EQ(overridden.GetSize(), 3);
    EXPECT_EQ(overridden[0], NDcm::tagStudyDescription);
    EXPECT_EQ(overridden[1], NDcm::tagPatientName);
    EXPECT_EQ(overridden[2], kPixelPaddingValue);

    // The whole object with the series' values goes into another set.
    NDcm::CSet copy;
    image->CopyValuesTo(&copy);
    EXPECT_EQ(Text(copy.FindValue(NDcm::tagPatientName)), "Changed^Name");
    EXPECT_NE(copy.GetPixelData(), nullptr);
}

// Each lookup on one NM object, in order: the load state after it, the
// loads it made (p partial, f full) and what it found.
TEST_F(ObjectLoading, LoadStatesFollowTheLookups) {
    std::unique_ptr<CDImage> image = FileImage(m_nm, &m_stops);
    EXPECT_EQ(image->GetDataStatus(), NDcm::dataUnchanged);
    const struct {
        NDcm::CTag tag;
        CDDicomIOD::ELoadState state;
        const char* loads;
        const char* found;
    } steps[] = {
        {NDcm::tagModality, CDDicomIOD::loadPartial, "p", "NM"},
        {kAbsent, CDDicomIOD::loadPartial, "p", "<null>"}, // before the limit: not read again
        {kPartialLimit, CDDicomIOD::loadPartial, "p", "<null>"},
        {NDcm::tagFileLocation, CDDicomIOD::loadPartial, "p", nullptr},
        {NDcm::tagPixelData, CDDicomIOD::loadFull, "pf", ""},
        {NDcm::CTag(0x7FE1, 0x0010), CDDicomIOD::loadFull, "pf", "<null>"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.tag.ToString().ToUtf8());
        const std::string found = Text(image->FindValue(s.tag));
        if (s.found && *s.found) {
            EXPECT_EQ(found, s.found);
        }
        EXPECT_EQ(image->GetLoadState(), s.state);
        std::string loads;
        for (unsigned int stop : m_stops) loads += stop == NDcm::CTag::kUndefined ? "f" : "p";
        EXPECT_EQ(loads, s.loads);
    }
    // The file-location tag names the loader's file.
    EXPECT_EQ(image->GetString(NDcm::tagFileLocation).ToUtf8(), m_nm);
    EXPECT_TRUE(image->Load());
    EXPECT_EQ(m_stops.size(), 2u);

    // A new loader without reset keeps the state; with reset the next
    // lookup of a missing tag reads again.
    image->SetLoader(std::make_unique<CCountingLoader>(
                         std::make_unique<CDLoadIODFromFile>(CString::FromUtf8(kCT), nullptr), &m_stops),
                     false);
    EXPECT_EQ(image->FindValue(kAbsent), nullptr);
    EXPECT_EQ(m_stops.size(), 2u);
    image->SetLoader(std::make_unique<CCountingLoader>(
                         std::make_unique<CDLoadIODFromFile>(CString::FromUtf8(kCT), nullptr), &m_stops),
                     true);
    EXPECT_EQ(image->GetLoadState(), CDDicomIOD::loadNone);
    // What is in memory (an NM object) wins, and decides on a partial load.
    EXPECT_EQ(image->GetString(kKVP).ToUtf8(), "120");
    EXPECT_EQ(image->GetLoadState(), CDDicomIOD::loadPartial);
    EXPECT_EQ(image->GetString(NDcm::tagPatientID).ToUtf8(), "8NM1");
}

// Number of Frames is read with the header, up to the limit, also from a
// file whose IOD does not have it; a single-frame file then reads no more.
TEST_F(ObjectLoading, NumberOfFramesIsReadWithTheHeaderWhateverTheIOD) {
    std::unique_ptr<CDImage> ct = FileImage(kCT, &m_stops);
    EXPECT_EQ(ct->FindValue(kNumberOfFrames), nullptr);
    EXPECT_EQ(ct->GetFrameCount(), 1);
    EXPECT_EQ(m_stops, std::vector<unsigned int>{kPartialLimit.GetValue()});
    EXPECT_EQ(ct->GetLoadState(), CDDicomIOD::loadPartial);
    m_stops.clear();
    std::unique_ptr<CDImage> nm = FileImage(m_nm, &m_stops);
    EXPECT_EQ(Text(nm->FindValue(kNumberOfFrames)), "1");
    EXPECT_EQ(m_stops, std::vector<unsigned int>{kPartialLimit.GetValue()});
}

// Multi-frame objects of classes whose modules lack Number of Frames
// (secondary capture, MR, ultrasound image): the count that pydicom reads,
// known from the header before any pixel byte is read.
TEST_F(ObjectLoading, FrameCountsOfEveryClassComeWithTheHeader) {
    const struct {
        const char* name;
        const char* sopClass; // null: the secondary capture of Dump2dcm
        int frames;
    } cases[] = {
        {"sc2", nullptr, 2},
        {"sc3", nullptr, 3},
        {"mr3", "1.2.840.10008.5.1.4.1.1.4", 3},
        {"us4", "1.2.840.10008.5.1.4.1.1.6.1", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string lines = "(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n(0028,0008) IS [" +
                                  std::to_string(c.frames) +
                                  "]\n(0028,0010) US 2\n(0028,0011) US 2\n(0028,0100) US 8\n"
                                  "(0028,0101) US 8\n(0028,0102) US 7\n(0028,0103) US 0\n";
        std::string path = NTest::Dump2dcm(m_dir, c.name, lines, std::string(4 * c.frames, '\x40'), "OB");
        ASSERT_FALSE(path.empty());
        if (c.sopClass) {
            const std::string script = "import pydicom; d = pydicom.dcmread('" + path + "'); c = '" + c.sopClass +
                                       "'; d.SOPClassUID = c; d.file_meta.MediaStorageSOPClassUID = c; d.save_as('" +
                                       path + "', write_like_original=True)";
            ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " -c \"" + script + "\" 2>&1"), 0);
        }
        std::string peer;
        ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " -c \"import pydicom; d = pydicom.dcmread('" + path +
                                 "'); print(d.SOPClassUID, d.NumberOfFrames)\" 2>&1",
                             &peer),
                  0)
            << peer;
        EXPECT_EQ(peer, std::string(c.sopClass ? c.sopClass : "1.2.840.10008.5.1.4.1.1.7") + " " +
                            std::to_string(c.frames) + "\n");
        m_stops.clear();
        std::unique_ptr<CDImage> image = FileImage(path, &m_stops);
        EXPECT_EQ(image->GetFrameCount(), c.frames);
        EXPECT_EQ(m_stops, std::vector<unsigned int>{kPartialLimit.GetValue()});
        EXPECT_EQ(image->GetSet()->GetPixelData(), nullptr);
        // Loaded whole, the pixel data agree.
        ASSERT_TRUE(image->Load());
        EXPECT_EQ(image->GetFrameCount(), c.frames);
        CFileStore last;
        ASSERT_TRUE(image->GetDecodedPixelData(&last, c.frames - 1));
        EXPECT_EQ(last.GetLength(), 4u);
    }
}

// The outermost container with a value or an absence decides; only tags
// that no container imposes are looked for in the file.
TEST_F(ObjectLoading, ContainerValuesWinOverTheFileOutermostFirst) {
    auto study = std::make_unique<CDStudy>();
    ASSERT_TRUE(study->AddIOD(FileImage(m_nm, &m_stops)));
    CDPatient patient;
    patient.AddStudy(std::move(study));
    CDStudy* inStudy = patient.GetStudy(0);
    CDSeries* series = inStudy->GetSeries(0);
    CDImage* image = series->GetImage(0);
    series->Init(false, RG<CGUID>(), NDcm::CSet(), RG<NDcm::CTag>{kManufacturer, kPatientSex});
    inStudy->Init(false, RG<CGUID>(), NDcm::CSet(), RG<NDcm::CTag>{kStationName});
    patient.InsertValue(kPatientSex, L"F");
    inStudy->InsertValue(NDcm::tagPatientName, L"Study^Level");
    patient.InsertValue(NDcm::tagPatientName, L"Patient^Level");
    series->InsertValue(NDcm::tagStudyDescription, L"series level");
    inStudy->InsertValue(NDcm::tagStudyDescription, L"study level");
    series->InsertValue(NDcm::tagSeriesDescription, L"series level");
    series->InsertValue(kStationName, L"series level");
    const struct {
        NDcm::CTag tag;
        const char* value;
    } cases[] = {
        {NDcm::tagPatientName, "Patient^Level"},
        {NDcm::tagStudyDescription, "study level"},
        {NDcm::tagSeriesDescription, "series level"},
        {kManufacturer, "<null>"}, // absent at the series
        {kStationName, "<null>"}, // absent at the study, set below it
        {kPatientSex, "F"}, // set above an absence
        {kInstitutionName, "St. John's Memorial"}, // from the file
    };
    for (const auto& c : cases) EXPECT_EQ(Text(image->FindValue(c.tag)), c.value) << c.tag.ToString().ToUtf8();
    // The object's own data still hold the file's values.
    EXPECT_EQ(Text(image->FindValueDown(kManufacturer)), "GE Medical Systems");
    EXPECT_EQ(Text(image->FindValueDown(NDcm::tagPatientName)), "CompressedSamples^NM1");
    NDcm::CSet applied;
    image->CopyValuesTo(&applied);
    EXPECT_EQ(applied.FindValue(kManufacturer), nullptr);
    EXPECT_EQ(Text(applied.FindValue(NDcm::tagPatientName)), "Patient^Level");
}

// Data status: a stored object is unchanged, a change makes it changed,
// a new instance UID (even the same one) makes it new; only a different
// UID is reported to the series.
TEST(ObjectStatus, StatusFollowsChangesAndInstanceUIDs) {
    auto series = std::make_unique<CDSeries>();
    auto held = std::make_unique<NDcm::CSet>();
    held->InsertValue(NDcm::tagSOPInstanceUID, L"1.2.1");
    held->InsertValue(NDcm::tagSeriesInstanceUID, L"1.2.9");
    auto image =
        std::make_unique<CDImage>(std::make_unique<CDLoadIODFromSet>(L"memory:1", NDcm::PART10INFO(), std::move(held)));
    CDImage* object = image.get();
    series->AddImage(std::move(image), CGUID());
    const struct {
        std::function<void()> step;
        NDcm::EDataStatus status;
        int removed;
    } steps[] = {
        {[] {}, NDcm::dataUnchanged, 0},
        {[&] { object->InsertValue(NDcm::tagStudyDescription, L"x"); }, NDcm::dataChanged, 0},
        {[&] { object->MarkChanged(false); }, NDcm::dataUnchanged, 0},
        {[&] { object->SetInstanceUID(CGUID(L"1.2.1")); }, NDcm::dataCreated, 0},
        {[&] { object->MarkChanged(true); }, NDcm::dataCreated, 0},
        {[&] { object->MarkChanged(false); }, NDcm::dataUnchanged, 0},
        {[&] { object->SetInstanceUID(CGUID(L"1.2.2")); }, NDcm::dataCreated, 1},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        steps[i].step();
        EXPECT_EQ(object->GetDataStatus(), steps[i].status) << "step " << i;
        EXPECT_EQ(series->GetRemovedItems().GetSize(), steps[i].removed) << "step " << i;
    }
    EXPECT_EQ(series->GetRemovedItems()[0].ToString().ToUtf8(), "1.2.1");
    EXPECT_EQ(object->GetInstanceUID().ToString().ToUtf8(), "1.2.2");
}

TEST(ObjectValues, LookupsWithoutALoaderAndTypedReads) {
    // The file-location tag of an object without a loader is its own value.
    auto set = NTest::MakeSet({{NDcm::tagSOPInstanceUID, L"1.2.3"}, {NDcm::tagContentTime, L"101500"}});
    CDOtherIOD object(std::move(set));
    EXPECT_EQ(object.FindValue(NDcm::tagFileLocation), nullptr);
    EXPECT_TRUE(object.GetURL().IsEmpty());
    object.GetSet()->InsertValue(NDcm::tagFileLocation, L"/kept/here");
    EXPECT_EQ(object.GetString(NDcm::tagFileLocation).ToUtf8(), "/kept/here");
    // A time without its date is no date-time.
    COleDateTime when;
    EXPECT_FALSE(object.GetDateTime(&when));
    object.InsertValue(NDcm::tagContentDate, L"20240131");
    ASSERT_TRUE(object.GetDateTime(&when));
    EXPECT_EQ(when.GetYear() * 10000 + when.GetMonth() * 100 + when.GetDay(), 20240131);
    EXPECT_EQ(when.GetHour() * 10000 + when.GetMinute() * 100 + when.GetSecond(), 101500);

    // Overrides taken from a set count as changed; copies by tag list skip
    // private creators and absent tags.
    auto values = NTest::MakeSet({{NDcm::tagPatientName, L"A^B"}, {NDcm::tagModality, L"OT"}});
    object.InitOverrides(*values, RG<NDcm::CTag>{kStationName});
    EXPECT_TRUE(object.IsValueOverridden(NDcm::tagPatientName));
    EXPECT_TRUE(object.IsValueOverridden(kStationName));
    EXPECT_FALSE(object.IsValueOverridden(NDcm::tagSOPInstanceUID));
    EXPECT_EQ(object.FindValue(NDcm::tagSOPInstanceUID), nullptr);
    NDcm::CSet target;
    object.CopyValuesTo(&target, RG<NDcm::CTag>{NDcm::tagModality, kStationName, NDcm::CTag(0x0009, 0x0010)});
    EXPECT_EQ(target.GetSize(), 1);
    EXPECT_EQ(Text(target.FindValue(NDcm::tagModality)), "OT");
}

// The two loaders: a file read afresh each time, a held set copied.
TEST(Loaders, EachLoadIsFreshAndASetLoaderIgnoresTheStop) {
    NTest::CTempDir dir;
    const std::string path = dir / "ct.dcm";
    fs::copy_file(kCT, path);
    CDLoadIODFromFile file(CString::FromUtf8(path), nullptr);
    CDLoadIODFromFile copied = file;
    EXPECT_EQ(copied.GetURL().ToUtf8(), path);
    std::unique_ptr<NDcm::CSet> first = file.Load(nullptr), second = copied.Load(nullptr);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->GetSize(), second->GetSize());
    EXPECT_EQ(file.LoadPart10Info().m_sopClassUID.ToString().ToUtf8(), "1.2.840.10008.5.1.4.1.1.2");
    fs::remove(path);
    const NDcm::PART10INFO none = file.LoadPart10Info();
    EXPECT_FALSE(none.m_sopClassUID.IsValid() || none.m_sopInstanceUID.IsValid() || none.m_transferSyntaxUID.IsValid());
    EXPECT_EQ(file.Load(nullptr), nullptr);

    NDcm::PART10INFO info;
    info.m_sopInstanceUID = CGUID(L"1.2.3");
    CDLoadIODFromSet held(L"memory", info, std::move(first));
    NDcm::PART10INFO out;
    std::unique_ptr<NDcm::CSet> partial = held.Load(&out, NDcm::tagPatientName);
    EXPECT_EQ(out.m_sopInstanceUID.ToString().ToUtf8(), "1.2.3");
    EXPECT_NE(partial->GetPixelData(), nullptr);
    partial->InsertValue(NDcm::tagPatientName, L"Changed^Only^Here");
    EXPECT_EQ(held.Load(nullptr)->GetString(NDcm::tagPatientName).ToUtf8(), "CompressedSamples^CT1");
}

// A file that declares no character set (dump2dcm copies the name's bytes
// as they are): the loader's character set decodes it, here Cyrillic,
// where the toolkit alone would read Latin-1.
TEST(Loaders, TheLoadersCharacterSetDecodesAFileThatDeclaresNone) {
    NTest::CTempDir dir;
    NTest::WriteFile(dir / "latin.dump", "(0008,0016) UI 1.2.840.10008.5.1.4.1.1.7\n(0008,0018) UI 1.2.3.4.5\n"
                                         "(0010,0010) PN [M\xfcller^J\xfcrgen]\n");
    ASSERT_EQ(NTest::Run("dump2dcm -q " + dir / "latin.dump" + " " + dir / "latin.dcm"), 0);
    NDcm::CCharsetInfo cyrillic;
    ASSERT_TRUE(cyrillic.FromString(L"ISO_IR 144"));
    const CString path = CString::FromUtf8(dir / "latin.dcm");
    std::unique_ptr<NDcm::CSet> set = CDLoadIODFromFile(path, &cyrillic).Load(nullptr);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->GetString(NDcm::tagPatientName).ToUtf8(), "M\u045cller^J\u045crgen");
    set = CDLoadIODFromFile(path, nullptr).Load(nullptr);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->GetString(NDcm::tagPatientName).ToUtf8(), "M\u00fcller^J\u00fcrgen");
}

} // namespace dicomiodload_test
