// Presentation states: creation, image references and the items that apply
// to a frame, window settings, presentation LUTs, rotation and flip; a state
// of ours checked by dcmpschk and dciodvfy, and one of dcmpsmk's edited by
// dcmodify read as dcmdump shows it.
#include "basecraft/guidgen.h"
#include "basecraft/xmlutil.h"
#include "modelcore/displayshutter.h"
#include "modelcore/lookuptable.h"
#include "modelcore/modalitylut.h"
#include "modelcore/presentationstate.h"
#include "modelcore/windowlevel.h"
#include "platform/oledatetime.h"
#include "tagstream/dicomxml.h"
#include "testsupport/dciodvfy.h"
#include "testsupport/logcapture.h"
#include "voitest.h"

#include <gtest/gtest.h>

namespace {

const NDcm::CTag kReferencedSeries(0x0008, 0x1115), kFrameNumber(0x0008, 0x1160), kSoftcopyVOILUT(0x0028, 0x3110),
    kPresentationLUT(0x2050, 0x0010), kShape(0x2050, 0x0020), kFlip(0x0070, 0x0041), kRotation(0x0070, 0x0042),
    kLayers(0x0070, 0x0060), kLayerOrder(0x0070, 0x0062), kAnnotations(0x0070, 0x0001);

class PresentationState : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"33")); }

    static std::unique_ptr<CDImage> Image(const wchar_t* sop, const wchar_t* series, const wchar_t* frames) {
        auto image = NTest::MakeImage(sop, series);
        if (frames) image->InsertValue(NDcm::CTag(0x0028, 0x0008), CString(frames));
        return image;
    }

    static std::string FrameNumbers(const NDcm::CSet& item) {
        const NDcm::CValue* value = item.FindValue(kFrameNumber);
        return value ? value->GetUnformattedString().ToUtf8() : "-";
    }
};

TEST_F(PresentationState, CreatedStateIsValidAndRefersToNothing) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log");
    auto state = CDPresentationState::CreateInstance(1, 1, L"LABEL");
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->IsValid());
    EXPECT_EQ(state->GetPresentationLabel(), L"LABEL");
    EXPECT_EQ(state->GetClassUID().ToString(), L"1.2.840.10008.5.1.4.1.1.11.1");
    ASSERT_NE(state->GetSequence(kReferencedSeries), nullptr);
    EXPECT_EQ(state->GetSequence(kReferencedSeries)->GetSize(), 0);
    EXPECT_FALSE(state->RefersSeries(state->GetUID(NDcm::tagSeriesInstanceUID)));
    EXPECT_GT(state->GetCreationDateTime().GetYear(), 2000);
    state->SetDescription(L"a description");
    state->SetCreatorName(L"Doe^Jane");
    EXPECT_EQ(state->GetDescription(), L"a description");
    EXPECT_EQ(state->GetCreatorName(), L"Doe^Jane");

    state->InsertValue(NDcm::tagModality, L"OT");
    EXPECT_FALSE(state->IsValid());
    EXPECT_EQ(log.Logged(10225).size(), 1u);
    CDPresentationState bare(std::make_unique<NDcm::CSet>());
    EXPECT_FALSE(bare.IsValid());
    EXPECT_EQ(log.Logged(10224).size(), 1u);
    EXPECT_EQ(bare.GetCreationDateTime().GetStatus(), COleDateTime().GetStatus());

    // Made from its DICOM-XML form.
    IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(CString(), false, false, false);
    auto fromXml = CDPresentationState::CreateInstance(NDcm::Dcm2Xml(*state->GetSet(), document, {}));
    ASSERT_TRUE(fromXml);
    EXPECT_EQ(fromXml->GetInstanceUID(), state->GetInstanceUID());
    EXPECT_EQ(fromXml->GetDescription(), L"a description");
}

TEST_F(PresentationState, ImageReferencesAndTheReferenceRule) {
    auto state = CDPresentationState::CreateInstance(1, 1, L"REFS");
    auto three = Image(L"1.2.3.10", L"1.2.3.100", L"3");
    auto one = Image(L"1.2.3.11", L"1.2.3.100", nullptr);
    auto other = Image(L"1.2.3.12", L"1.2.3.99", L"3");
    RG<CDImageFrame> frames;
    for (const CDImageFrame& f :
         {CDImageFrame(three.get(), 2), CDImageFrame(one.get(), 0), CDImageFrame(three.get(), 0),
          CDImageFrame(other.get(), 2), CDImageFrame(other.get(), 0), CDImageFrame(other.get(), 1),
          CDImageFrame(other.get(), 1)})
        frames.Add(f);
    ASSERT_TRUE(state->InsertImageReferences(frames).empty());
    const NDcm::CSequence* series = state->GetSequence(kReferencedSeries);
    ASSERT_EQ(series->GetSize(), 2);
    // Series in UID order; images in the order they came, frames sorted.
    EXPECT_EQ(series->GetAt(0).GetString(NDcm::tagSeriesInstanceUID), L"1.2.3.99");
    const NDcm::CSequence* images = series->GetAt(1).GetSequence(NDcm::tagReferencedImageSequence);
    ASSERT_EQ(images->GetSize(), 2);
    EXPECT_EQ(images->GetAt(0).GetString(NDcm::tagReferencedSOPInstanceUID), L"1.2.3.10");
    EXPECT_EQ(FrameNumbers(images->GetAt(0)), "1\\3");
    EXPECT_EQ(FrameNumbers(images->GetAt(1)), "-");
    EXPECT_EQ(FrameNumbers(series->GetAt(0).GetSequence(NDcm::tagReferencedImageSequence)->GetAt(0)), "-");

    const struct {
        const wchar_t* series;
        const wchar_t* image;
        int frame;
        bool refers;
    } cases[] = {
        {L"1.2.3.100", L"1.2.3.10", 0, true}, {L"1.2.3.100", L"1.2.3.10", 1, false},
        {L"1.2.3.100", L"1.2.3.10", 2, true}, {L"1.2.3.100", L"1.2.3.10", -1, true},
        {L"1.2.3.100", L"1.2.3.11", 5, true}, {L"1.2.3.99", L"1.2.3.12", 1, true},
        {L"1.2.3.99", L"1.2.3.10", 0, false}, {L"1.2.3.98", L"1.2.3.10", -1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(state->RefersImage(CGUID(c.series), CGUID(c.image), c.frame), c.refers)
            << CString(c.image).ToUtf8() << " frame " << c.frame;
    EXPECT_TRUE(state->RefersSeries(CGUID(L"1.2.3.99")));
    EXPECT_FALSE(state->RefersSeries(CGUID(L"1.2.3.98")));
}

TEST_F(PresentationState, ItemsThatApplyToAFrame) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log");
    auto state = CDPresentationState::CreateInstance(1, 1, L"ITEMS");
    auto three = Image(L"1.2.3.10", L"1.2.3.100", L"3");
    auto one = Image(L"1.2.3.11", L"1.2.3.100", nullptr);
    // An annotation for every image, one with no image at all, one for frame 2.
    auto everywhere = std::make_unique<NDcm::CSet>();
    everywhere->InsertValue(NDcm::CTag(0x0070, 0x0002), L"LAYER1");
    auto nowhere = std::make_unique<NDcm::CSet>();
    nowhere->InsertValue(NDcm::tagReferencedImageSequence, std::make_unique<NDcm::CSequence>());
    auto second = std::make_unique<NDcm::CSet>();
    three->WriteImageFrameReferenceTo(second.get(), 1);
    state->AddItemToSequence(kAnnotations, std::move(everywhere));
    state->AddItemToSequence(kAnnotations, std::move(nowhere));
    state->AddItemToSequence(kAnnotations, std::move(second));
    state->AddItemToSequence(kLayers, std::make_unique<NDcm::CSet>());
    EXPECT_EQ(state->GetSequence(kLayers), nullptr); // an empty item is dropped
    ASSERT_EQ(state->GetSequence(kAnnotations)->GetSize(), 3);

    RG<const NDcm::CSet*> items;
    state->FindAllImageItems(&items, kAnnotations, three.get(), 1);
    ASSERT_EQ(items.GetSize(), 2);
    EXPECT_EQ(items[0], &state->GetSequence(kAnnotations)->GetAt(0));
    EXPECT_EQ(items[1], &state->GetSequence(kAnnotations)->GetAt(2));
    state->FindAllImageItems(&items, kAnnotations, one.get(), 0);
    EXPECT_EQ(items.GetSize(), 1);
    EXPECT_EQ(state->FindImageItem(kAnnotations, one.get(), 0), &state->GetSequence(kAnnotations)->GetAt(0));
    EXPECT_EQ(state->FindImageItem(kSoftcopyVOILUT, one.get(), 0), nullptr);

    // Window settings: Auto and invalid ones write nothing.
    state->InsertWindowLevel(CDWindowLevel(CDMinMaxPrime(0, 100), WT_AUTO, L""), three.get(), 0);
    state->InsertWindowLevel(CDWindowLevel(), three.get(), 0);
    EXPECT_EQ(state->GetSequence(kSoftcopyVOILUT), nullptr);
    state->InsertWindowLevel(CDWindowLevel(CDMinMaxPrime::FromCW(40, 80), WT_USER, L"BRAIN"), three.get(), 2);
    state->InsertWindowLevel(CDWindowLevel(CDMinMaxPrime::FromCW(400, 1500), WT_USER, L"BONE"), nullptr, 0);
    const NDcm::CSet* voi = state->FindImageItem(kSoftcopyVOILUT, three.get(), 2);
    ASSERT_NE(voi, nullptr);
    EXPECT_EQ(CDWindowLevel::ReadFrom(*voi, false).GetDicomName(), L"BRAIN");
    EXPECT_EQ(CDWindowLevel::ReadFrom(*state->FindImageItem(kSoftcopyVOILUT, three.get(), 0), false).GetDicomName(),
              L"BONE");

    // Layer orders.
    EXPECT_EQ(state->GetGraphicLayerOrderMac(), 0);
    for (const wchar_t* order : {L"3", L"1"}) {
        auto layer = std::make_unique<NDcm::CSet>();
        layer->InsertValue(kLayerOrder, CString(order));
        state->AddItemToSequence(kLayers, std::move(layer));
    }
    EXPECT_EQ(state->GetGraphicLayerOrderMac(), 4);
    auto single = CDPresentationState::CreateInstance(1, 2, L"L");
    auto unordered = std::make_unique<NDcm::CSet>();
    unordered->InsertValue(NDcm::CTag(0x0070, 0x0002), L"L1");
    single->AddItemToSequence(kLayers, std::move(unordered));
    EXPECT_EQ(single->GetGraphicLayerOrderMac(), 1);
}

TEST_F(PresentationState, SpatialTransformationAndPresentationLUT) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log");
    auto state = CDPresentationState::CreateInstance(1, 1, L"LUTS");
    const struct {
        const wchar_t* rotation;
        const wchar_t* flip;
        bool result;
        unsigned expectedRotation;
        bool expectedFlip;
    } cases[] = {
        {L"270", L"y", true, 270, false}, {L"90", L"Y", true, 90, true},       {L"450", L"N", true, 450, false},
        {L"45", L"Y", false, 45, true},   {L"180", nullptr, false, 180, true}, {nullptr, L"Y", false, 7, true},
    };
    for (const auto& c : cases) {
        state->RemoveValue(kRotation);
        state->RemoveValue(kFlip);
        if (c.rotation) state->InsertValue(kRotation, CString(c.rotation));
        if (c.flip) state->InsertValue(kFlip, CString(c.flip));
        unsigned rotation = 7;
        bool flip = true;
        EXPECT_EQ(state->GetSpatialTransformation(&rotation, &flip), c.result);
        EXPECT_EQ(rotation, c.expectedRotation);
        EXPECT_EQ(flip, c.expectedFlip);
    }
    EXPECT_EQ(log.Logged(10223),
              std::vector<std::string>{"Incorrect Image Rotation value in Presentation State object"});
    state->SetSpatialTransformation(90, true);
    unsigned rotation = 0;
    bool flip = false;
    EXPECT_TRUE(state->GetSpatialTransformation(&rotation, &flip));
    EXPECT_EQ(rotation, 90u);
    EXPECT_TRUE(flip);

    // Shapes.
    auto bare = CDPresentationState::CreateInstance(1, 2, L"S");
    EXPECT_FALSE(bare->GetInverted());
    EXPECT_EQ(log.Logged(11590), std::vector<std::string>{"incorrect Presentation LUT shape found: "});
    bare->InsertPresentationLUT(true, nullptr);
    EXPECT_TRUE(bare->GetInverted());
    bare->InsertPresentationLUT(false, nullptr);
    EXPECT_FALSE(bare->GetInverted());
    EXPECT_EQ(log.Logged(11590).size(), 1u);

    // A table, inverted on the way in; each form removes the other.
    std::vector<unsigned> ramp(256);
    for (unsigned i = 0; i < ramp.size(); ++i) ramp[i] = i * 4;
    const auto table = CDLookupTable::ReadFrom(*NTest::MakeLutItem({256, 0, 10}, ramp, L"RAMP"), false, false, false);
    bare->InsertPresentationLUT(true, table.get());
    EXPECT_EQ(bare->FindValue(kShape), nullptr);
    const ref_ptr<const CDLookupTable> inverted = bare->GetPresentationTable();
    ASSERT_TRUE(inverted);
    EXPECT_EQ(inverted->GetName(), L"(-) RAMP");
    EXPECT_EQ(inverted->GetPresentationLUTEntry(0), 255u * 4);
    EXPECT_FALSE(bare->GetInverted());
    EXPECT_EQ(bare->GetPresentationTable().get(), inverted.get()); // remembered
    bare->InsertPresentationLUT(true, nullptr);
    EXPECT_EQ(bare->FindValue(kPresentationLUT), nullptr);
    EXPECT_FALSE(bare->GetPresentationTable());
    EXPECT_TRUE(bare->GetInverted());
    bare->InsertPresentationLUT(false, table.get());
    EXPECT_EQ(bare->GetPresentationTable().get(), table.get()); // the cache's own table
    EXPECT_EQ(log.Logged(11590).size(), 1u);

    // Broken sequences.
    auto broken = CDPresentationState::CreateInstance(1, 3, L"B");
    broken->InsertValue(kPresentationLUT, std::make_unique<NDcm::CSequence>());
    EXPECT_FALSE(broken->GetPresentationTable());
    EXPECT_EQ(log.Logged(13526).size(), 1u);
    auto sequence = std::make_unique<NDcm::CSequence>();
    sequence->InsertSet(0, NTest::MakeLutItem({256, 0}, ramp));
    broken->InsertValue(kPresentationLUT, std::move(sequence));
    EXPECT_FALSE(broken->GetPresentationTable());
    EXPECT_EQ(log.Logged(13527).size(), 1u);
}

TEST_F(PresentationState, ModalityLUTAndCopies) {
    auto state = CDPresentationState::CreateInstance(1, 1, L"COPY");
    state->InsertModalityLUT(CDModalityLUT());
    EXPECT_EQ(state->FindValue(NDcm::CTag(0x0028, 0x1053)), nullptr);
    state->InsertModalityLUT(CDModalityLUT(-1024, 1));
    auto image = Image(L"1.2.3.10", L"1.2.3.100", nullptr);
    const CDModalityLUT& lut = state->GetModalityLUT(image.get());
    EXPECT_EQ(lut[1024], 0);
    EXPECT_EQ(&state->GetModalityLUT(nullptr), &lut);
    std::vector<unsigned> ramp(256, 3);
    const auto table = CDLookupTable::ReadFrom(*NTest::MakeLutItem({256, 0, 12}, ramp, L"P"), false, false, false);
    state->InsertPresentationLUT(false, table.get());
    ASSERT_TRUE(state->GetPresentationTable());
    state->SetSpatialTransformation(180, false);

    const auto copy = state->CreateCopy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetInstanceUID(), state->GetInstanceUID());
    EXPECT_EQ(copy->GetPresentationTable().get(), table.get());
    EXPECT_TRUE(copy->GetModalityLUT(nullptr) == lut);
    EXPECT_NE(&copy->GetModalityLUT(nullptr), &lut);
    EXPECT_EQ(copy->GetDataStatus(), state->GetDataStatus());
    unsigned rotation = 0;
    bool flip = true;
    EXPECT_TRUE(copy->GetSpatialTransformation(&rotation, &flip));
    EXPECT_EQ(rotation, 180u);

    // A stored state is copied with its file and its status.
    NTest::CTempDir dir;
    ASSERT_TRUE(NTest::WritePart10(*state->GetSet(), dir / "ps.dcm"));
    CDPresentationState stored(CString::FromUtf8(dir / "ps.dcm"));
    const auto storedCopy = stored.CreateCopy();
    ASSERT_TRUE(storedCopy);
    EXPECT_EQ(storedCopy->GetURL(), stored.GetURL());
    EXPECT_EQ(storedCopy->GetDataStatus(), NDcm::dataUnchanged);
    EXPECT_EQ(storedCopy->GetPresentationLabel(), L"COPY");

    // A shutter once read travels with the copy only while the data still
    // say the same; a copy that would show another one is refused.
    state->InsertValue(NDcm::CTag(0x0018, 0x1600), L"CIRCULAR");
    state->InsertValue(NDcm::CTag(0x0018, 0x1610), L"256\\128");
    state->InsertValue(NDcm::CTag(0x0018, 0x1612), 100);
    CPoint centre;
    int radius = 0;
    ASSERT_TRUE(state->GetDisplayShutter().GetCircular(&centre, &radius));
    const auto shutterCopy = state->CreateCopy();
    ASSERT_TRUE(shutterCopy);
    EXPECT_TRUE(shutterCopy->GetDisplayShutter() == state->GetDisplayShutter());
    state->InsertValue(NDcm::CTag(0x0018, 0x1612), 50);
    EXPECT_FALSE(state->CreateCopy());
}

// dcmdump's value of the first line holding the text, without its brackets.
std::string ValueInDump(const std::string& dump, const std::string& tag) {
    const auto at = dump.find(tag);
    if (at == std::string::npos) return "<none>";
    const std::string line = dump.substr(at, dump.find('\n', at) - at);
    const auto open = line.find_first_of("[", 14);
    if (open != std::string::npos) return line.substr(open + 1, line.find(']', open) - open - 1);
    const std::string value = line.substr(15, line.find('#') - 15);
    return value.substr(0, value.find_last_not_of(' ') + 1);
}

TEST_F(PresentationState, EditedDcmpsmkStateReadsAsDcmdumpShows) {
    NTest::CTempDir dir;
    const std::string image = NTest::kPydicomFiles + "MR_small.dcm", ps = dir / "ps.dcm";
    ASSERT_EQ(NTest::Run("dcmpsmk -q " + image + " " + ps), 0);
    ASSERT_EQ(NTest::Run("dcmodify -nb -q -e '(0028,3110)[0].(0028,1050)' -e '(0028,3110)[0].(0028,1051)' "
                         "-i '(0028,3110)[0].(0028,3010)[0].(0028,3002)=4\\0\\16' "
                         "-i '(0028,3110)[0].(0028,3010)[0].(0028,3003)=MY LUT' "
                         "-i '(0028,3110)[0].(0028,3010)[0].(0028,3006)=0100\\0200\\0300\\ffff' "
                         "-i '(0070,0041)=Y' -i '(0070,0042)=270' -i '(2050,0020)=INVERSE' " +
                         ps),
              0);
    const std::string dump = NTest::DataSetDump(ps);
    CDPresentationState state{CString::FromUtf8(ps)};
    CDImage mr{CString::FromUtf8(image)};
    unsigned rotation = 0;
    bool flip = false;
    ASSERT_TRUE(state.GetSpatialTransformation(&rotation, &flip));
    EXPECT_EQ(std::to_string(rotation), ValueInDump(dump, "(0070,0042)"));
    EXPECT_EQ(flip ? "Y" : "N", ValueInDump(dump, "(0070,0041)"));
    EXPECT_EQ(state.GetInverted(), ValueInDump(dump, "(2050,0020)") == "INVERSE");
    EXPECT_TRUE(state.GetInverted());
    EXPECT_TRUE(state.RefersImage(mr.GetUID(NDcm::tagSeriesInstanceUID), mr.GetInstanceUID(), 0));
    const NDcm::CSet* voi = state.FindImageItem(kSoftcopyVOILUT, &mr, 0);
    ASSERT_NE(voi, nullptr);
    const CDWindowLevel setting = CDWindowLevel::ReadFrom(*voi, mr.GetModalityLUT().IsOutputSigned());
    ASSERT_EQ(setting.GetWindowFunction(), WF_VOILUT);
    EXPECT_EQ(setting.GetDicomName().ToUtf8(), ValueInDump(dump, "(0028,3003)"));
    const CDLookupTable* table = setting.GetTable();
    EXPECT_EQ(std::to_string(table->GetMappedEntryCount()) + "\\" + std::to_string(table->GetFirstMappedIndex()) +
                  "\\" + std::to_string(table->GetBitsPerEntry()),
              ValueInDump(dump, "(0028,3002)"));
    char words[64];
    std::snprintf(words, sizeof words, "%04x\\%04x\\%04x\\%04x", table->GetPresentationLUTEntry(0),
                  table->GetPresentationLUTEntry(1), table->GetPresentationLUTEntry(2),
                  table->GetPresentationLUTEntry(3));
    EXPECT_EQ(words, ValueInDump(dump, "(0028,3006)"));
}

} // namespace

namespace {

// A 3-frame 8 x 6 image with its patient and study, and the presentation
// state of its frames 0 and 2 as the display would save it.
TEST_F(PresentationState, OursPassesDcmpschkAndDciodvfy) {
    NTest::CTempDir dir;
    auto image = Image(L"1.2.3.10", L"1.2.3.100", L"3");
    image->InsertValue(NDcm::tagSOPClassUID, CGUID(L"1.2.840.10008.5.1.4.1.1.7.3"));
    image->InsertValue(NDcm::CTag(0x0028, 0x0010), 6);
    image->InsertValue(NDcm::CTag(0x0028, 0x0011), 8);
    auto state = CDPresentationState::CreateInstance(7, 1, L"FRAMES_0_2");
    const struct {
        NDcm::CTag tag;
        const wchar_t* value;
    } patientAndStudy[] = {
        {NDcm::CTag(0x0010, 0x0010), L"Doe^John"}, {NDcm::CTag(0x0010, 0x0020), L"ID7"},
        {NDcm::CTag(0x0010, 0x0030), L"19700101"}, {NDcm::CTag(0x0010, 0x0040), L"M"},
        {NDcm::tagStudyInstanceUID, L"1.2.3"},     {NDcm::CTag(0x0008, 0x0020), L"20240101"},
        {NDcm::CTag(0x0008, 0x0030), L"120000"},   {NDcm::CTag(0x0008, 0x0090), L""},
        {NDcm::CTag(0x0020, 0x0010), L"S1"},       {NDcm::CTag(0x0008, 0x0050), L""},
        {NDcm::CTag(0x0008, 0x0070), L"Lumivue"},  {NDcm::CTag(0x0020, 0x0060), L""},
    };
    for (const auto& v : patientAndStudy) state->InsertValue(v.tag, CString(v.value));
    RG<CDImageFrame> frames;
    frames.Add(CDImageFrame(image.get(), 0));
    frames.Add(CDImageFrame(image.get(), 2));
    ASSERT_TRUE(state->InsertImageReferences(frames).empty());
    state->InsertWindowLevel(CDWindowLevel(CDMinMaxPrime::FromCW(2048, 4096), WT_USER, L"FULL"), image.get(), 0);
    state->InsertWindowLevel(CDWindowLevel(CDMinMaxPrime::FromCW(1000, 500), WT_USER, L"NARROW"), image.get(), 2);
    std::vector<unsigned> ramp(256);
    for (unsigned i = 0; i < ramp.size(); ++i) ramp[i] = i * 4;
    const auto table = CDLookupTable::ReadFrom(*NTest::MakeLutItem({256, 0, 10}, ramp, L"RAMP"), false, false, true);
    state->InsertPresentationLUT(true, table.get());
    state->SetSpatialTransformation(90, true);
    // The displayed area, in the image's own coordinates.
    auto area = std::make_unique<NDcm::CSet>();
    area->InsertValue(NDcm::CTag(0x0070, 0x0052), L"1\\1");
    area->InsertValue(NDcm::CTag(0x0070, 0x0053), L"8\\6");
    area->InsertValue(NDcm::CTag(0x0070, 0x0100), L"SCALE TO FIT");
    area->InsertValue(NDcm::CTag(0x0070, 0x0102), L"1\\1");
    state->AddItemToSequence(NDcm::CTag(0x0070, 0x005A), std::move(area));
    const std::string path = dir / "ours.dcm";
    ASSERT_TRUE(NTest::WritePart10(*state->GetSet(), path));

    std::string out;
    EXPECT_EQ(NTest::Run("dcmpschk " + path + " 2>&1", &out), 0) << out;
    EXPECT_EQ(out.find("E:"), std::string::npos) << out;
    EXPECT_NE(out.find("Test passed"), std::string::npos) << out;
    EXPECT_EQ(NTest::Dciodvfy(path).ErrorText(), "");
    const std::string dump = NTest::DataSetDump(path);
    EXPECT_EQ(ValueInDump(dump, "(0008,1160)"), "1\\3");
    EXPECT_EQ(ValueInDump(dump, "(0028,3003)"), "(-) RAMP");
    EXPECT_EQ(ValueInDump(dump, "(0070,0042)"), "90");
    EXPECT_EQ(ValueInDump(dump, "(0070,0041)"), "Y");
    EXPECT_EQ(ValueInDump(dump, "(2050,0020)"), "<none>");
}

} // namespace
