// Annotations in presentation states: the graphic item and private
// attributes written, the creator and modifier history a save records,
// what reading refuses, display units, and a presentation state on disk
// that dciodvfy and dcmpschk accept, that pydicom reads through our private
// creators, and whose annotations read back equal to the ones saved.
#include "basecraft/guid.h"
#include "basecraft/guidgen.h"
#include "basecraft/userinfo.h"
#include "inkmarks/annottags.h"
#include "modelcore/patient.h"
#include "modelcore/presentationstate.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/displayedarea.h"
#include "pixelvane/psgroup.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include "annotstate.h"
#include "testannot.h"
#include "testsupport/dciodvfy.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using NTest::CTestAnnot;

// A failed read isn't reported here; it surfaces in the caller, where the joined text fails to
// match the expected one.
RG<double> Doubles(const NDcm::CSet& item, NDcm::CTag tag) {
    RG<double> v;
    item.GetValue(tag, &v);
    return v;
}

// Joins the values with single spaces so a whole point list can be compared in one check and shown
// whole when it fails: {10.5, 20.25, 30, 40} becomes "10.5 20.25 30 40".
std::string Text(const RG<double>& v) {
    std::string s;
    for (int i = 0; i < v.GetSize(); ++i) s += (i ? " " : "") + testing::PrintToString(v[i]);
    return s;
}

// Sets the vertices in list order from index 0 and hands back the same object, not a copy, so that
// an annotation can be made and placed inside an initialiser. The list shouldn't be longer than
// the figure's vertex count.
ref_ptr<CTestAnnot> Placed(ref_ptr<CTestAnnot> annot, std::initializer_list<NVTransform::CPointImg> points) {
    int i = 0;
    for (const auto& p : points) annot->SetImagePosition(i++, p);
    return annot;
}

TEST(AnnotStore, GraphicItemsOfOpenClosedAndSinglePointFigures) {
    struct CCase {
        const char* name;
        ref_ptr<CTestAnnot> annot;
        bool filled;
        const char* type;
        int points;
        const char* data;
        const wchar_t* fill; // null: absent
    };
    // Static, so it outlives the annotations constructed from it.
    static const NVAnnot::INFO pointInfo{NVAnnot::TYPE_POINT, 0, false, false};
    // A closed figure is written with one point more than it has vertices: the triangle's three
    // vertices give a count of 4 and eight numbers, the last two being the first point again. The
    // open line and the single point carry no fill attribute, while a closed figure says N or Y.
    const CCase cases[] = {
        {"open line", Placed(NTest::Line(), {{10.5, 20.25}, {30, 40}}), false, "POLYLINE", 2, "10.5 20.25 30 40",
         nullptr},
        {"closed triangle repeats its first point", Placed(NTest::Triangle(), {{1, 2}, {3, 4}, {5, 6}}), false,
         "POLYLINE", 4, "1 2 3 4 5 6 1 2", L"N"},
        {"filled triangle", Placed(NTest::Triangle(), {{1, 2}, {3, 4}, {5, 6}}), true, "POLYLINE", 4,
         "1 2 3 4 5 6 1 2", L"Y"},
        {"one vertex", Placed(ref_ptr<CTestAnnot>(new CTestAnnot(pointInfo, NVAnnot::ROI_NONE, 0,
                                                                 {{NAnnot::VX_CROSS, NAnnot::ACTION_MOVE, {}}})),
                              {{7, 8}}),
         false, "POINT", 1, "7 8", nullptr},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.annot->Settings().filled = c.filled;
        NDcm::CSet item;
        // The last argument leaves the user unresolved. That affects the recorded history only,
        // which this test doesn't look at.
        c.annot->WriteTo(&item, CVOrient(), false);
        EXPECT_EQ(item.GetString(NAnnot::tagGraphicAnnotationUnits), L"PIXEL");
        // Both start at 0, a value no case expects, so an attribute that isn't read can't pass by
        // chance.
        int dimensions = 0, points = 0;
        EXPECT_TRUE(item.GetValue(NAnnot::tagGraphicDimensions, &dimensions));
        EXPECT_EQ(dimensions, 2);
        EXPECT_TRUE(item.GetValue(NAnnot::tagNumberOfGraphicPoints, &points));
        EXPECT_EQ(points, c.points);
        EXPECT_EQ(Text(Doubles(item, NAnnot::tagGraphicData)), c.data);
        EXPECT_EQ(item.GetString(NAnnot::tagGraphicType).ToUtf8(), c.type);
        // Compares presence with presence, so a fill attribute on an open line fails just as a
        // missing one on the triangle does.
        EXPECT_EQ(item.FindValue(NAnnot::tagGraphicFilled) != nullptr, c.fill != nullptr);
        // The null of the open cases must not reach the string comparison.
        if (c.fill) {
            EXPECT_EQ(item.GetString(NAnnot::tagGraphicFilled), c.fill);
        }
    }
}

TEST(AnnotStore, PrivateAttributes) {
    auto line = Placed(NTest::Line(), {{1, 2}, {3, 4}});
    line->SetColor(RGB(10, 200, 30), false);
    line->SetLineStyle(3);
    // The annotation has no text of its own at this point, so the measurement is what the text
    // attribute has to show.
    line->m_measure = L"2.83 mm";
    NDcm::CSet item;
    line->WriteTo(&item, CVOrient(), false);
    EXPECT_EQ(item.GetString(NAnnot::tagAnnotType), L"DISTANCE");
    EXPECT_EQ(item.GetString(NAnnot::tagAnnotText), L"2.83 mm") << "the measurement stands in for no text";
    RG<int> rgb;
    // Asserted, as is the size after it, because the elements are indexed next.
    ASSERT_TRUE(item.GetValue(NAnnot::tagAnnotColor, &rgb));
    ASSERT_EQ(rgb.GetSize(), 3);
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // commas inside the braces.
    EXPECT_EQ((std::vector<int>{rgb[0], rgb[1], rgb[2]}), (std::vector<int>{10, 200, 30}));
    EXPECT_EQ(item.GetString(NAnnot::tagAnnotLineStyle), L"DASH DOT");
    EXPECT_TRUE(item.FindValue(NAnnot::tagAnnotLabelPrefix)) << "written also when empty";
    EXPECT_FALSE(item.FindValue(NAnnot::tagAnnotLabelNumber)) << "no number, no attribute";
    EXPECT_EQ(item.GetString(NAnnot::tagAnnotCreator), NAnnot::kModifiedMarker)
        << "the line style changed it; no user was asked for";
    // In a private tag the high byte of the element names the block: 0x1001 lies in block 0x10,
    // whose creator string is held at (4105,0010).
    EXPECT_EQ(item.GetBlockIDForPrivateTag(NDcm::CTag(0x4105, 0x1001)), L"LUMIVUE_4105_10");

    // The measurement is still set, so the next write also shows that an own text takes precedence
    // over it.
    line->SetText(L"Own");
    line->SetLabelNumber(4);
    line->Settings().labelPrefix = L"D";
    // A fresh set, so nothing left from the first write can satisfy the checks below.
    NDcm::CSet second;
    line->WriteTo(&second, CVOrient(), false);
    EXPECT_EQ(second.GetString(NAnnot::tagAnnotText), L"Own");
    int number = 0;
    EXPECT_TRUE(second.GetValue(NAnnot::tagAnnotLabelNumber, &number));
    EXPECT_EQ(number, 4);
    EXPECT_EQ(second.GetString(NAnnot::tagAnnotLabelPrefix), L"D");

    // Read into a fresh annotation: colour, style, label and prefix come back.
    auto back = NTest::Line();
    // A default displayed area is enough because the points were written in PIXEL units, which are
    // read without conversion.
    EXPECT_TRUE(back->ReadFrom(second, CVDisplayedArea()));
    EXPECT_TRUE(back->Equals(line.get()));
    EXPECT_EQ(back->GetColor(), RGB(10, 200, 30));
    EXPECT_EQ(back->GetLineStyle(), 3);
    EXPECT_EQ(back->GetLabelNumber(), 4);
    EXPECT_EQ(back->GetSettings().labelPrefix, L"D");
    // Filling in the colour, style and label while reading must not count as a change, or the next
    // save would record a modifier that nobody was.
    EXPECT_FALSE(back->IsModified());
}

TEST(AnnotStore, HistoryOfSaves) {
    const std::string me = NGUserInfo::GetUserNameW().ToUtf8();
    auto line = Placed(NTest::Line(), {{1, 2}, {3, 4}});
    // A first save with a user records the creator.
    NDcm::CSet first;
    // With true, the marker is replaced by the current user's name in what is written, but not in
    // the annotation's own settings.
    line->WriteTo(&first, CVOrient(), true);
    EXPECT_EQ(first.GetString(NAnnot::tagAnnotCreator).ToUtf8(), me);
    COleDateTime created;
    // The date and the time are two attributes, joined here into one value.
    EXPECT_TRUE(first.GetValue(NAnnot::tagAnnotCreationDate, NAnnot::tagAnnotCreationTime, &created));
    // The first entry of the history is the creator, so a history of one entry has no modifier
    // sequence.
    EXPECT_FALSE(first.GetSequence(NAnnot::tagAnnotModifierSequence));
    ASSERT_EQ(line->GetSettings().users.size(), 1u);
    EXPECT_EQ(line->GetSettings().users[0], NAnnot::kModifiedMarker) << "memory keeps the marker";

    // Unchanged, a second save adds nothing.
    NDcm::CSet again;
    // The first write closed the change it recorded. With no change since, the history must stay
    // at one entry however often the annotation is saved.
    line->WriteTo(&again, CVOrient(), true);
    EXPECT_EQ(line->GetSettings().users.size(), 1u);
    EXPECT_FALSE(again.GetSequence(NAnnot::tagAnnotModifierSequence));

    // Read back, changed and saved again: one modifier.
    auto back = NTest::Line();
    ASSERT_TRUE(back->ReadFrom(again, CVDisplayedArea()));
    // The two sides are read differently on purpose: the stored history already holds the user's
    // name, while the one in memory still holds the marker and has to be resolved before they can
    // match.
    EXPECT_EQ(NTest::History(back->GetSettings(), false), NTest::History(line->GetSettings(), true));
    // Raises the flag without altering anything else, which is enough for the next save to record
    // a modifier.
    back->SetModifiedFlag(true);
    NDcm::CSet changed;
    back->WriteTo(&changed, CVOrient(), true);
    const NDcm::CSequence* modifiers = changed.GetSequence(NAnnot::tagAnnotModifierSequence);
    ASSERT_TRUE(modifiers);
    ASSERT_EQ(modifiers->GetSize(), 1);
    EXPECT_EQ(modifiers->GetAt(0).GetString(NAnnot::tagAnnotModifier).ToUtf8(), me);
    // Without resolving, the marker itself is written.
    NDcm::CSet unresolved;
    // Writes the same open change a second time, now unresolved. The marker can still appear
    // because the resolved write before it left the settings as they were.
    back->WriteTo(&unresolved, CVOrient(), false);
    EXPECT_EQ(unresolved.GetSequence(NAnnot::tagAnnotModifierSequence)->GetAt(0).GetString(NAnnot::tagAnnotModifier),
              NAnnot::kModifiedMarker);
    EXPECT_EQ(back->GetSettings().users.size(), 2u) << "the open change is recorded once";

    // An item without private attributes: creator "-" at time zero, style reset, colour kept.
    NDcm::CSet bare;
    // Holds just what is needed to place a line: the units, a count of 2 and four numbers.
    bare.InsertValue(NAnnot::tagGraphicAnnotationUnits, L"PIXEL");
    bare.InsertValue(NAnnot::tagNumberOfGraphicPoints, 2);
    bare.InsertValue(NAnnot::tagGraphicData, RG<double>{1, 2, 3, 4});
    auto plain = NTest::Line();
    // A style other than the default, so that the reset to 0 on reading can be seen.
    plain->SetLineStyle(2);
    const COLORREF colour = plain->GetColor();
    ASSERT_TRUE(plain->ReadFrom(bare, CVDisplayedArea()));
    ASSERT_EQ(plain->GetSettings().users.size(), 1u);
    EXPECT_EQ(plain->GetSettings().users[0], L"-");
    // Zero alone could also be the value of an invalid time, so the status is checked as well.
    EXPECT_EQ(plain->GetSettings().times[0].m_dt, 0.0);
    EXPECT_EQ(plain->GetSettings().times[0].GetStatus(), COleDateTime::valid);
    EXPECT_EQ(plain->GetLineStyle(), 0);
    EXPECT_EQ(plain->GetColor(), colour);
}

TEST(AnnotStore, ReadingRefusesPointsThatDoNotFit) {
    // The count is compared with the data first: 3 points need six numbers, so four give 12821.
    // Next comes the figure: a line takes 2 points and a closed triangle 3 + 1 = 4, so 3 points
    // give 12822 for both. Last comes the closing point, where being off by 0.000001 is enough for
    // 12823.
    struct CCase {
        const char* name;
        int count;
        RG<double> data;
        bool closed;
        int logged; // the message number, 0 for success
    } const cases[] = {
        {"count and data disagree", 3, {1, 2, 3, 4}, false, 12821},
        {"count absent", -1, {1, 2, 3, 4}, false, 12821},
        {"too many points for the figure", 3, {1, 2, 3, 4, 5, 6}, false, 12822},
        {"closed contour without its closing point", 3, {1, 2, 3, 4, 5, 6}, true, 12822},
        {"closing point off by a little", 4, {1, 2, 3, 4, 5, 6, 1, 2.000001}, true, 12823},
        {"closed contour", 4, {1, 2, 3, 4, 5, 6, 1, 2}, true, 0},
        {"open line", 2, {1, 2, 3, 4}, false, 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        NDcm::CSet item;
        item.InsertValue(NAnnot::tagGraphicAnnotationUnits, L"PIXEL");
        // A count of -1 stands for leaving the attribute out.
        if (c.count >= 0) item.InsertValue(NAnnot::tagNumberOfGraphicPoints, c.count);
        item.InsertValue(NAnnot::tagGraphicData, c.data);
        ref_ptr<CTestAnnot> annot = c.closed ? NTest::Triangle() : NTest::Line();
        // Declared before the log capture, so it is destroyed after it and the directory outlasts
        // the log written in it.
        NTest::CTempDir dir;
        NTest::CLogCapture log(dir / "log.txt");
        // Reading must succeed exactly in the cases that expect no message.
        EXPECT_EQ(annot->ReadFrom(item, CVDisplayedArea()), c.logged == 0);
        if (c.logged) {
            // Exactly one entry: a refusal is logged once, not again by a later check on the same
            // points.
            EXPECT_EQ(log.Logged(c.logged).size(), 1u) << log.Text();
        }
    }
}

TEST(AnnotStore, DisplayUnitsAreConvertedThroughTheDisplayedArea) {
    // Width and height differ, so mixing up the two axes would change the results.
    auto image = NTest::GreyImage(std::vector<int>(200 * 100, 0), 8, false, PI_MONOCHROME2, nullptr, 200);
    CVDisplayedArea area;
    area.ReadFrom(image.get(), CVZoom(), CVOrient());
    // DISPLAY units are fractions of the displayed area, here 200 wide and 100 high: (0.5, 0.25)
    // becomes (100, 25) and (1, 1) becomes (200, 100). Absent units are read as DISPLAY, not as
    // PIXEL.
    struct CCase {
        const wchar_t* units; // null: absent
        const char* expected;
    } const cases[] = {{L"PIXEL", "0.5 0.25 1 1"}, {L"DISPLAY", "100 25 200 100"}, {nullptr, "100 25 200 100"}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.units ? CString(c.units).ToUtf8() : "absent");
        NDcm::CSet item;
        if (c.units) item.InsertValue(NAnnot::tagGraphicAnnotationUnits, c.units);
        item.InsertValue(NAnnot::tagNumberOfGraphicPoints, 2);
        // The same numbers in each case, so the units alone decide the outcome.
        item.InsertValue(NAnnot::tagGraphicData, RG<double>{0.5, 0.25, 1, 1});
        auto line = NTest::Line();
        ASSERT_TRUE(line->ReadFrom(item, area));
        EXPECT_EQ(Text(RG<double>{line->GetImagePosition(0).x, line->GetImagePosition(0).y,
                                  line->GetImagePosition(1).x, line->GetImagePosition(1).y}),
                  c.expected);
    }
}

class AnnotStoreFile : public ::testing::Test {
protected:
    // Runs once before the first test of the fixture, so the UID generator is set up by the time a
    // presentation state is made.
    static void SetUpTestSuite() { CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"70"); }
};

TEST_F(AnnotStoreFile, PresentationStatePassesThePeersAndReadsBackEqual) {
    NTest::CTempDir dir;
    NTest::CAnnotState stored(dir.Path());
    // Has to stop the test: when the image can't be made, the constructor returns before it sets
    // the study and the context, and Save uses both.
    ASSERT_EQ(stored.error, "");
    std::string out;

    // The annotations: an open line, a filled closed region, a single point,
    // each with a history (one modified since its first save).
    static const NVAnnot::INFO pointInfo{NVAnnot::TYPE_POINT, 0, false, false};
    // The order matters further down: the peer's output lines, the stored objects and the fresh
    // annotations are matched to these by position.
    std::vector<ref_ptr<CTestAnnot>> annots = {
        Placed(NTest::Line(), {{10.5, 20.25}, {150, 40}}),
        Placed(NTest::Triangle(NVAnnot::ROI_INV_WINDOW), {{20, 30}, {120.75, 30}, {20, 180}}),
        Placed(ref_ptr<CTestAnnot>(new CTestAnnot(pointInfo, NVAnnot::ROI_NONE, 0,
                                                  {{NAnnot::VX_CROSS, NAnnot::ACTION_MOVE, {}}})),
               {{99, 101}}),
    };
    annots[1]->Settings().filled = true;
    // Users and times run in parallel. The last user is the marker of an open change, so the save
    // must write the current user there and add no third entry.
    annots[0]->Settings().users = {L"creator", L"$MODIFIED$"};
    annots[0]->Settings().times = {COleDateTime(2026, 12, 1, 8, 30, 0), COleDateTime(2026, 12, 2, 9, 45, 10)};
    annots[0]->SetLabelNumber(3);

    std::string path;
    // The list holds plain pointers while the vector keeps ownership. Saving records a creator in
    // the two annotations without a history, although Save sees them as const, and the later
    // comparison relies on that.
    ASSERT_EQ(stored.Save({annots[0].get(), annots[1].get(), annots[2].get()}, "marks.dcm", &path), "");
    EXPECT_EQ(NTest::CAnnotState::PeerComplaints(path), "");

    // pydicom finds the objects through our private creator.
    ASSERT_EQ(NTest::Run(NTest::kAnnotPeer + " read " + path + " 2>&1", &out), 0) << out;
    // Fields per line: type, graphic type, units, point count, points and fill, with "-" where the
    // fill is absent. The triangle again shows 4 points for its 3 vertices.
    EXPECT_EQ(out, "DISTANCE POLYLINE PIXEL 2 [10.5 20.25 150 40] -\n"
                   "INV_WIN_POLYGON POLYLINE PIXEL 4 [20 30 120.75 30 20 180 20 30] Y\n"
                   "POINT POINT PIXEL 1 [99 101] -\n"
                   "creator LUMIVUE_4105_10\n");

    // Read back from the file: each equals its original, history included.
    CDPresentationState loaded{CString::FromUtf8(path)};
    ASSERT_TRUE(loaded.Load());
    // The sequence belongs to the loaded state, which must stay alive while it is read.
    const NDcm::CSequence* graphics = NTest::CAnnotState::Objects(loaded, false);
    ASSERT_TRUE(graphics);
    ASSERT_EQ(graphics->GetSize(), 3);
    // Built with the same figure and region type as the originals, since the figure decides how
    // many points reading accepts.
    std::vector<ref_ptr<CTestAnnot>> fresh = {
        NTest::Line(), NTest::Triangle(NVAnnot::ROI_INV_WINDOW),
        ref_ptr<CTestAnnot>(new CTestAnnot(pointInfo, NVAnnot::ROI_NONE, 0,
                                           {{NAnnot::VX_CROSS, NAnnot::ACTION_MOVE, {}}}))};
    CVDisplayedArea area;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(fresh[i]->ReadFrom(graphics->GetAt(i), area));
        EXPECT_TRUE(fresh[i]->Equals(annots[i].get()));
        // Covers names and times to the second. The original is resolved because its settings
        // still hold the marker where the file holds the name.
        EXPECT_EQ(NTest::History(fresh[i]->GetSettings(), false), NTest::History(annots[i]->GetSettings(), true));
        EXPECT_EQ(fresh[i]->GetSettings().filled, annots[i]->GetSettings().filled);
        EXPECT_EQ(fresh[i]->GetLabelNumber(), annots[i]->GetLabelNumber());
    }
    EXPECT_EQ(fresh[0]->GetSettings().users.size(), 2u) << "creator and the one modifier";
}

} // namespace
