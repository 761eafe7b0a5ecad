// Display shutters of presentation states and the equipment module of the
// objects the workstation creates, against files DCMTK made and reads.
#include "dcmtkstudy.h"

#include "basecraft/gkey.h"
#include "basecraft/userinfo.h"
#include "modelcore/displayshutter.h"
#include "modelcore/equipment.h"
#include "platform/oledatetime.h"
#include "tagstream/appinfo.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

// Named: the unity build joins the tests' anonymous namespaces.
namespace shutterequipment_test {

// The numbers of a value as dcmdump prints it ("1\512").
std::vector<int> Numbers(const std::string& text) {
    // Splits at the backslash that separates the values of a DICOM attribute: "1\512" gives 1 and
    // 512. An empty text gives an empty vector, and a piece that is not a number counts as 0.
    std::vector<int> numbers;
    std::stringstream in(text);
    for (std::string piece; std::getline(in, piece, '\\');) numbers.push_back(std::atoi(piece.c_str()));
    return numbers;
}

class Shutter : public ::testing::Test {
protected:
    // dcmodify has to know the VR of a private attribute to insert it. The dictionary line gives
    // CS for element 01 under the creator LUMIVUE_4105_10, which the ellipse state below uses as
    // (4105,1001).
    void SetUp() override {
        ASSERT_EQ(m_files.Error(), "");
        NTest::WriteFile(m_files.Dir() / "lv.dic",
                         "(4105,\"LUMIVUE_4105_10\",01)\tCS\tLumivueShutterForm\t1\tPrivateTag\n");
    }

    // A state made by dcmpsmk for the first image, then edited by dcmodify.
    std::string MakeState(const std::string& name, const std::string& edits) {
        const std::string path = m_files.Dir() / name;
        std::string out;
        // Setting DCMDICTPATH replaces the default dictionary, so DCMTK's own is named first and
        // the private one is added after the colon. The && lets dcmodify run only when dcmpsmk has
        // made the state, and -nb keeps it from leaving a backup file.
        EXPECT_EQ(NTest::Run("dcmpsmk '" + m_files.Dir() / "mr1-1.dcm" + "' '" + path +
                                 "' 2>&1 && DCMDICTPATH=" + "$(ls /usr/share/libdcmtk*/dicom.dic | head -1):'" +
                                 m_files.Dir() / "lv.dic" + "' dcmodify -nb " + edits + " '" + path + "' 2>&1",
                             &out),
                  0)
            << out;
        return path;
    }

    // Ownership moves only after the cast has succeeded. For an object of another class the first
    // pointer still holds it and frees it, and the caller gets null.
    std::unique_ptr<CDPresentationState> Read(const std::string& path) {
        std::unique_ptr<CDDicomIOD> object = NTest::ReadObject(path);
        auto* state = dynamic_cast<CDPresentationState*>(object.get());
        if (!state) return nullptr;
        object.release();
        return std::unique_ptr<CDPresentationState>(state);
    }

    // Members are built in the order of declaration, and the log's path needs the directory of
    // m_files, so m_files has to stay first.
    NTest::CDcmtkStudy m_files;
    NTest::CLogCapture m_log{m_files.Dir() / "log.txt"};
};

// Pixel positions count from 1 in the file and from 0 in the program, so 512 reads as 511. Each
// shape is checked twice over: against the attributes by way of dcmdump, and against the accessors
// of the other shapes or fixed numbers where that adds something.
TEST_F(Shutter, ShapesReadAsDcmdumpShowsThemLessOne) {
    const std::string rectangle =
        MakeState("ellipse.dcm", "-i '(0018,1600)=RECTANGULAR' -i '(0018,1602)=1' -i '(0018,1604)=512' "
                                 "-i '(0018,1606)=1' -i '(0018,1608)=512' -i '(0018,1622)=1000' "
                                 "-i '(4105,0010)=LUMIVUE_4105_10' -i '(4105,1001)=ELLIPSE'");
    const std::string circle =
        MakeState("circle.dcm", "-i '(0018,1600)=CIRCULAR' -i '(0018,1610)=256\\128' -i '(0018,1612)=100'");
    const std::string polygon =
        MakeState("polygon.dcm", "-i '(0018,1600)=POLYGONAL' -i '(0018,1620)=1\\1\\1\\512\\512\\256'");
    const std::string unknown = MakeState("unknown.dcm", "-i '(0018,1600)=TRIANGULAR'");

    {
        std::unique_ptr<CDPresentationState> state = Read(rectangle);
        ASSERT_NE(state, nullptr);
        const CDDisplayShutter& shutter = state->GetDisplayShutter();
        CRect rect;
        bool elliptical = false;
        ASSERT_TRUE(shutter.GetRectangular(&rect, &elliptical));
        // The shape attribute says RECTANGULAR; the private attribute with ELLIPSE is what turns
        // the rectangle into the bounds of an ellipse.
        EXPECT_TRUE(elliptical);
        EXPECT_EQ(NTest::DumpValue(rectangle, "4105,1001"), "ELLIPSE");
        EXPECT_EQ(rect.left, Numbers(NTest::DumpValue(rectangle, "0018,1602"))[0] - 1);
        EXPECT_EQ(rect.right, Numbers(NTest::DumpValue(rectangle, "0018,1604"))[0] - 1);
        EXPECT_EQ(rect.top, Numbers(NTest::DumpValue(rectangle, "0018,1606"))[0] - 1);
        EXPECT_EQ(rect.bottom, Numbers(NTest::DumpValue(rectangle, "0018,1608"))[0] - 1);
        // A fixed number beside the computed ones, so that a wrong edit in MakeState cannot pass
        // just because dump and reader agree.
        EXPECT_EQ(rect.right, 511);
        EXPECT_EQ(shutter.GetPresentationValue(), 1000);
        CPoint centre;
        int radius = 0;
        // Asking for a shape that the state does not have gives false.
        EXPECT_FALSE(shutter.GetCircular(&centre, &radius));
        // Read once, then kept.
        EXPECT_EQ(&state->GetDisplayShutter(), &shutter);
    }
    {
        std::unique_ptr<CDPresentationState> state = Read(circle);
        ASSERT_NE(state, nullptr);
        CPoint centre;
        int radius = 0;
        ASSERT_TRUE(state->GetDisplayShutter().GetCircular(&centre, &radius));
        const std::vector<int> dumped = Numbers(NTest::DumpValue(circle, "0018,1610"));
        ASSERT_EQ(dumped.size(), 2u);
        // The centre is stored as row, then column, so the second number is x: 256\128 gives x 127
        // and y 255. The radius below is a length and not a position, so it stays 100.
        EXPECT_EQ(centre.x, dumped[1] - 1);
        EXPECT_EQ(centre.y, dumped[0] - 1);
        EXPECT_EQ(radius, Numbers(NTest::DumpValue(circle, "0018,1612"))[0]);
        // No presentation value was written for the circle, and -1 stands for that.
        EXPECT_EQ(state->GetDisplayShutter().GetPresentationValue(), -1);
    }
    {
        std::unique_ptr<CDPresentationState> state = Read(polygon);
        ASSERT_NE(state, nullptr);
        RG<CPoint> vertices;
        ASSERT_TRUE(state->GetDisplayShutter().GetPolygonal(&vertices));
        const std::vector<int> dumped = Numbers(NTest::DumpValue(polygon, "0018,1620"));
        // Two numbers make one vertex, again row before column. The six numbers 1\1\1\512\512\256
        // give the points (0,0), (511,0) and (255,511), written as x and y.
        ASSERT_EQ(vertices.GetSize() * 2, static_cast<int>(dumped.size()));
        for (int i = 0; i < vertices.GetSize(); ++i) {
            EXPECT_EQ(vertices[i].y, dumped[2 * i] - 1);
            EXPECT_EQ(vertices[i].x, dumped[2 * i + 1] - 1);
        }
    }
    {
        std::unique_ptr<CDPresentationState> state = Read(unknown);
        ASSERT_NE(state, nullptr);
        const CDDisplayShutter& shutter = state->GetDisplayShutter();
        CRect rect;
        bool elliptical = false;
        // An unknown shape gives two log lines: one for the name, and one because no usable shape
        // came out of it. The exact lists also show that the three states read before in this test
        // logged neither.
        EXPECT_FALSE(shutter.GetRectangular(&rect, &elliptical));
        EXPECT_EQ(m_log.Logged(10167), std::vector<std::string>{"TRIANGULAR: unknown shutter shape - ignored"});
        EXPECT_EQ(m_log.Logged(10168), std::vector<std::string>{"TRIANGULAR shutter missing coordinate - ignored"});
    }
}

TEST_F(Shutter, MalformedShapesAreLeftOut) {
    // A shape counts only when its values are complete: two for a circle's centre, an even number
    // for a polygon, all four edges for a rectangle, which here lacks (0018,1608). Each shape left
    // out logs one line. Without any shape the 4095 is not taken over and the value stays -1, with
    // no line logged. Two shapes can stand in one state, and 0 is then a real presentation value,
    // different from -1.
    struct {
        const char* name;
        std::initializer_list<NTest::CTagText> values;
        bool rectangle, circle, polygon;
        int points;
        int value;
        int missing; // lines of 10168
    } cases[] = {
        {"circle of three values",
         {{{0x0018, 0x1600}, L"CIRCULAR"}, {{0x0018, 0x1610}, L"1\\2\\3"}, {{0x0018, 0x1612}, L"5"}},
         false,
         false,
         false,
         0,
         -1,
         1},
        {"polygon of three vertices",
         {{{0x0018, 0x1600}, L"POLYGONAL"}, {{0x0018, 0x1620}, L"1\\1\\1\\9\\9\\9"}},
         false,
         false,
         true,
         3,
         -1,
         0},
        {"polygon of five values",
         {{{0x0018, 0x1600}, L"POLYGONAL"}, {{0x0018, 0x1620}, L"1\\1\\1\\9\\9"}},
         false,
         false,
         false,
         0,
         -1,
         1},
        {"rectangle without its lower edge",
         {{{0x0018, 0x1600}, L"RECTANGULAR"},
          {{0x0018, 0x1602}, L"1"},
          {{0x0018, 0x1604}, L"9"},
          {{0x0018, 0x1606}, L"1"}},
         false,
         false,
         false,
         0,
         -1,
         1},
        {"no shape keeps the value unset", {{{0x0018, 0x1622}, L"4095"}}, false, false, false, 0, -1, 0},
        {"two shapes with a value",
         {{{0x0018, 0x1600}, L"CIRCULAR\\POLYGONAL"},
          {{0x0018, 0x1610}, L"10\\20"},
          {{0x0018, 0x1612}, L"5"},
          {{0x0018, 0x1620}, L"1\\1\\1\\9\\9\\9\\9\\1"},
          {{0x0018, 0x1622}, L"0"}},
         false,
         true,
         true,
         4,
         0,
         0},
    };
    for (const auto& c : cases) {
        NTest::CTempDir dir;
        // Each case has a log of its own, so the count of 10168 lines below belongs to this case
        // alone.
        NTest::CLogCapture log(dir / "log.txt");
        CDPresentationState state(NTest::MakeSet(c.values));
        const CDDisplayShutter& shutter = state.GetDisplayShutter();
        CRect rect;
        bool elliptical = false;
        CPoint centre;
        int radius = 0;
        RG<CPoint> vertices;
        EXPECT_EQ(shutter.GetRectangular(&rect, &elliptical), c.rectangle) << c.name;
        EXPECT_EQ(shutter.GetCircular(&centre, &radius), c.circle) << c.name;
        EXPECT_EQ(shutter.GetPolygonal(&vertices), c.polygon) << c.name;
        // For a polygon that is left out, the list stays as empty as it was before the call.
        EXPECT_EQ(vertices.GetSize(), c.points) << c.name;
        EXPECT_EQ(shutter.GetPresentationValue(), c.value) << c.name;
        EXPECT_EQ(static_cast<int>(log.Logged(10168).size()), c.missing) << c.name;
    }
}

TEST_F(Shutter, EqualityIgnoresThePresentationValue) {
    // The shutter is returned by value after its state is gone, so it has to hold the numbers
    // itself.
    auto read = [](std::initializer_list<NTest::CTagText> values) {
        CDDisplayShutter shutter;
        CDPresentationState state(NTest::MakeSet(values));
        shutter.ReadFrom(&state);
        return shutter;
    };
    const CDDisplayShutter a = read({{{0x0018, 0x1600}, L"CIRCULAR"},
                                     {{0x0018, 0x1610}, L"10\\20"},
                                     {{0x0018, 0x1612}, L"5"},
                                     {{0x0018, 0x1622}, L"0"}});
    const CDDisplayShutter b = read({{{0x0018, 0x1600}, L"CIRCULAR"},
                                     {{0x0018, 0x1610}, L"10\\20"},
                                     {{0x0018, 0x1612}, L"5"},
                                     {{0x0018, 0x1622}, L"900"}});
    const CDDisplayShutter c =
        read({{{0x0018, 0x1600}, L"CIRCULAR"}, {{0x0018, 0x1610}, L"10\\20"}, {{0x0018, 0x1612}, L"6"}});
    // a and b differ only in the presentation value, 0 against 900; c differs from a in the
    // radius, 6 against 5. A state with a presentation value but no shape equals an empty shutter.
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_FALSE(a == CDDisplayShutter());
    EXPECT_TRUE(CDDisplayShutter() == read({{{0x0018, 0x1622}, L"7"}}));
}

TEST(Equipment, DefaultsReachTheFileAsDcmdumpShowsThem) {
    NTest::CTempDir dir;
    // The object starts with an old institution, resolution and calibration, so the empty values
    // expected further down prove that WriteTo clears what it has no value for and does not leave
    // the old ones in place.
    CDOtherIOD object(NTest::MakeSet({{NDcm::tagSOPClassUID, L"1.2.840.10008.5.1.4.1.1.7"},
                                      {NDcm::tagSOPInstanceUID, L"2.25.77"},
                                      {{0x0018, 0x1050}, L"0.5"},
                                      {{0x0018, 0x1200}, L"20200101"},
                                      {{0x0018, 0x1201}, L"120000"},
                                      {{0x0008, 0x0080}, L"Old Hospital"}}));
    CDEquipment equipment;
    equipment.WriteTo(&object);
    CDEquipmentSC sc;
    sc.WriteTo(&object);
    const std::string path = dir / "eq.dcm";
    NDcm::CSet set;
    object.CopyValuesTo(&set);
    ASSERT_TRUE(NTest::WritePart10(set, path));

    // The station name has the VR SH, which allows 16 characters, so a longer computer name is
    // expected cut to that length.
    const std::string host = NGUserInfo::GetComputerNameW().Left(16).ToUtf8();
    struct {
        const char* tag;
        std::string value;
    } expected[] = {{"0008,0070", "Lumivue"},
                    {"0008,1010", host},
                    {"0008,1090", NDcm::GetAppInfoSelf().m_applicationContextName.ToUtf8()},
                    {"0018,1020", NDcm::GetAppInfoSelf().m_implementationVersionName.ToUtf8()},
                    {"0018,1000", "0.0"},
                    {"0018,1016", "Lumivue"},
                    {"0008,0080", ""},
                    {"0018,1050", ""},
                    {"0018,1200", ""},
                    {"0018,1201", ""}};
    for (const auto& e : expected) EXPECT_EQ(NTest::DumpValue(path, e.tag), e.value) << e.tag;
    std::string conversion;
    // Searching the whole dump line shows that the conversion type is present in the file but has
    // no value.
    NTest::Run("dcmdump -q +P 0008,0064 '" + path + "'", &conversion);
    EXPECT_NE(conversion.find("(0008,0064) CS (no value available)"), std::string::npos) << conversion;

    // Values set before writing, and an identity of the installation's own.
    CGKey key;
    // These values have to be stored before the next objects are made: the last CDEquipmentSC
    // already has version 7.1 right after its construction.
    ASSERT_TRUE(key.OpenVestral(L"DICOM", true));
    ASSERT_TRUE(key.SetTagCString(L"Manufacturer", L"Acme Imaging"));
    ASSERT_TRUE(key.SetTagCString(L"SoftwareVersions", L"7.1"));
    CDEquipment configured;
    configured.m_spatialResolution = 0.25;
    configured.m_lastCalibration = COleDateTime(2024, 3, 1, 8, 30, 0);
    configured.WriteTo(&object);
    EXPECT_EQ(object.GetString({0x0008, 0x0070}), CString(L"Acme Imaging"));
    EXPECT_EQ(object.GetString({0x0018, 0x1020}), CString(L"7.1"));
    // Once the installation names its own manufacturer and version, the default serial number 0.0
    // is no longer written, and none was stored here, so the attribute reads as empty.
    EXPECT_EQ(object.GetString({0x0018, 0x1000}), CString());
    EXPECT_EQ(object.GetString({0x0018, 0x1200}), CString(L"20240301"));
    EXPECT_EQ(object.GetString({0x0018, 0x1050}), CString(L"0.25"));
    EXPECT_EQ(CDEquipmentSC().m_deviceSoftwareVersions, CString(L"7.1"));
    // The stored values would otherwise outlast this test and change the defaults that it expects
    // at its start on the next run. The checks just above are EXPECT and not ASSERT, so a failed
    // one still lets these lines run.
    key.DeleteTag(L"Manufacturer");
    key.DeleteTag(L"SoftwareVersions");
}

} // namespace shutterequipment_test
