// The annotation base: creation by the mouse, the distance of a point to
// segments, vertices and labels, which vertex a drag grabs and keeps,
// moves that a kind or a zero step refuses, copies and equality, and the
// items of the pop-up menu.
#include "inkmarks/annotimpl.h"
#include "pixelvane/langtable.h"
#include "platform/ui/menu.h"

#include "menuitems.h"
#include "testannot.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using NTest::CTestAnnot;

// Observer that counts the calls and keeps the vertices of the latest one, so that a test can
// compare what was reported with where the annotation ended up.
class CRecorder : public CVAnnot::ICallback {
public:
    // Returns no copy, so no second recorder arises and the counts belong to the one annotation
    // this object was given to.
    std::unique_ptr<ICallback> CreateCopy() override { return nullptr; }
    void OnMove(CVAnnot*, const CVAnnot::CVertexList& v) override {
        ++moves;
        // Stored by value, because the list passed in is only a reference for the duration of the
        // call. The completion call overwrites it too.
        last = v;
    }
    void OnMoveCompleted(CVAnnot*, const CVAnnot::CVertexList& v) override {
        ++completed;
        last = v;
    }
    // Appends an item with id 1, which differs from the ids of the built-in items, so its place in
    // the menu can be checked.
    void OnCreatePopupMenu(CVAnnot*, CMenu* menu) override { menu->AppendMenu(MF_STRING, 1, L"Added"); }
    void OnSetImageContext(CVAnnot*, CVImageContext*) override {}
    int moves = 0, completed = 0;
    CVAnnot::CVertexList last;
};

// The result is the squared distance to the line when the foot of the perpendicular lies on the
// segment, ends included, and 0xFFFFFFFF otherwise. So (-1, 0) is one pixel from the start and
// still gets 0xFFFFFFFF; callers have to measure the vertices separately. In the last case c is
// 60000 * 30000 = 1.8e9 and c^2 is 3.24e18, which needs 64 bits, while the quotient by 3.6e9 is
// 900000000 and fits a UINT again.
TEST(AnnotImpl, SegmentDistances) {
    struct CCase {
        CPoint p, a, b;
        UINT expected;
    } const cases[] = {
        {{3, 4}, {0, 0}, {0, 0}, 25},              // degenerate: to the point
        {{5, 3}, {0, 0}, {10, 0}, 9},              // foot inside
        {{0, 7}, {0, 0}, {10, 0}, 49},             // foot on the start
        {{-1, 0}, {0, 0}, {10, 0}, 0xFFFFFFFF},    // before the start
        {{11, 1}, {0, 0}, {10, 0}, 0xFFFFFFFF},    // beyond the end
        {{0, 10}, {0, 0}, {10, 10}, 50},           // c^2 / l = 100^2 / 200
        {{1, 0}, {0, 0}, {3, 1}, 0},               // 1 / 10 rounds to 0
        {{2, 0}, {0, 0}, {3, 1}, 0},               // 4 / 10 rounds to 0
        {{3, 0}, {0, 0}, {6, 2}, 1},               // 36 / 40 rounds to 1
        {{30000, 30000}, {0, 0}, {60000, 0}, 900000000u}, // no overflow in the products
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << " to " << c.b.x << "," << c.b.y);
        EXPECT_EQ(NAnnot::CalculateDistanceSquare(c.p, c.a, c.b), c.expected);
    }
}

TEST(AnnotImpl, CreatedByTheMouseAndDrawnWhereItWasPlaced) {
    NTest::CShownImage shown;
    auto line = NTest::Line();
    EXPECT_TRUE(line->GetRectDrawn().IsRectEmpty());
    line->SetInitialScreenPos(shown.context.get(), CPoint(50, 60), 0);
    EXPECT_EQ(line->GetImageContext(), shown.context.get());
    EXPECT_EQ(line->GetScreenPosition(0, false), CPoint(50, 60));
    EXPECT_EQ(line->GetScreenPosition(1, false), CPoint(90, 60));
    // The second argument asks for the position of the shadow, one pixel right and down of the
    // vertex.
    EXPECT_EQ(line->GetScreenPosition(1, true), CPoint(91, 61));
    // Screen and image coincide on this surface.
    EXPECT_DOUBLE_EQ(line->GetImagePosition(-1).x, line->GetImagePosition(1).x);
    // Indices wrap around the vertex count, here 2: -1 names the last vertex, 2 is the first
    // again, and -3 goes round once more to 1.
    EXPECT_EQ(line->GetValidIndex(-1), 1);
    EXPECT_EQ(line->GetValidIndex(2), 0);
    EXPECT_EQ(line->GetValidIndex(-3), 1);
    ref_ptr<CTestAnnot> empty(new CTestAnnot(NTest::kDistanceInfo, NVAnnot::ROI_NONE, 0, {}));
    EXPECT_THROW(empty->GetVertex(0), std::out_of_range) << "no vertex to name, and no stray read";
    // Placing, drawing and hit testing must all cope with an annotation without vertices. Its
    // distance is the largest UINT, so it loses against every annotation that is really near.
    empty->SetInitialScreenPos(shown.context.get(), CPoint(5, 5), 0);
    EXPECT_TRUE(empty->GetRectDrawn().IsRectEmpty());
    EXPECT_EQ(empty->GetDistanceSquare(CPoint(5, 5)), 0xFFFFFFFFu);
    EXPECT_FALSE(line->GetRectDrawn().IsRectEmpty()) << "drawn on creation";
    EXPECT_TRUE(line->GetRectDrawn().PtInRect(CPoint(50, 60)));
    EXPECT_TRUE(line->GetRectDrawn().PtInRect(CPoint(91, 61))) << "the shadow is part of it";

    // The first mouse move drags the vertex the kind primed, not the one under it.
    line->Move(CSize(5, 7), CPoint(50, 60));
    // The mouse stood exactly on vertex 0, yet vertex 1 took the step: 90 + 5 and 60 + 7 give (95,
    // 67).
    EXPECT_EQ(line->GetScreenPosition(0, false), CPoint(50, 60));
    EXPECT_EQ(line->GetScreenPosition(1, false), CPoint(95, 67));
    // The mouse is now nearer vertex 0 than vertex 1, yet the drag keeps vertex 1.
    line->Move(CSize(5, 7), CPoint(55, 67));
    // From the mouse at (55, 67) the squared distance is 25 + 49 = 74 to vertex 0 and 40 * 40 =
    // 1600 to vertex 1. A fresh search at each step would therefore switch to vertex 0 in the
    // middle of the drag.
    EXPECT_EQ(line->GetScreenPosition(0, false), CPoint(50, 60));
    EXPECT_EQ(line->GetScreenPosition(1, false), CPoint(100, 74));

    // Taking another's state draws it where it now is.
    auto other = NTest::Line();
    other->SetInitialScreenPos(shown.context.get(), CPoint(150, 150), 0);
    // No Draw() follows, so taking the state must also redraw and replace the remembered
    // rectangle; the old place at (50, 60) may no longer be part of it.
    line->CopyStateFrom(other.get());
    EXPECT_TRUE(line->Equals(other.get()));
    EXPECT_TRUE(line->GetRectDrawn().PtInRect(CPoint(150, 150)));
    EXPECT_FALSE(line->GetRectDrawn().PtInRect(CPoint(50, 60)));
}

TEST(AnnotImpl, HitTestingPicksVerticesEdgesAndTheLabel) {
    NTest::CShownImage shown;
    // Vertices 0 and 2 at the same place: the later one is grabbed.
    ref_ptr<CTestAnnot> annot(new CTestAnnot(NTest::kDistanceInfo, NVAnnot::ROI_NONE, NVAnnot::kMenuMeasure,
                                             {{NAnnot::VX_NONE, NAnnot::ACTION_MOVE, CPoint(0, 0)},
                                              {NAnnot::VX_NONE, NAnnot::ACTION_LINE, CPoint(40, 0)},
                                              {NAnnot::VX_NONE, NAnnot::ACTION_LINE, CPoint(0, 0)},
                                              {NAnnot::VX_NONE, NAnnot::ACTION_HIDDEN, CPoint(0, 40)}}));
    // On the screen the vertices are now (100, 100), (140, 100), (100, 100) and (100, 140); the
    // distances below are worked out from these.
    annot->SetInitialScreenPos(shown.context.get(), CPoint(100, 100), 0);
    // The pair holds the squared distance first and the index second. Both are 2 here: 1 + 1 for
    // the distance, and vertex 2 as the later of the two that tie.
    EXPECT_EQ(annot->GetDistanceSquareVertex(CPoint(101, 101)), std::make_pair(2u, 2));
    // Edges 1 (0 -> 1) and 2 (1 -> 2) are the same segment: the earlier wins.
    EXPECT_EQ(annot->GetDistanceSquareEdge(CPoint(120, 103), true), std::make_pair(9u, 1));
    // The hidden edge 3 (2 -> 3) counts only when asked.
    EXPECT_EQ(annot->GetDistanceSquareEdge(CPoint(102, 120), true), std::make_pair(400u, 1));
    // Edge 3 runs down x = 100, two pixels from the mouse, hence 4. With hidden edges left out,
    // the nearest was the horizontal one 20 pixels up, hence 400.
    EXPECT_EQ(annot->GetDistanceSquareEdge(CPoint(102, 120), false), std::make_pair(4u, 3));
    EXPECT_EQ(annot->GetDistanceSquare(CPoint(120, 103)), 9u);
    // The foot falls beyond x = 140, so no edge has a distance to offer and vertex 1, three pixels
    // away, supplies the 9.
    EXPECT_EQ(annot->GetDistanceSquare(CPoint(143, 100)), 9u) << "past the end: the vertex counts";

    // Grabbing: below 8 pixels, vertex before edge.
    EXPECT_EQ(annot->GetVertexMove(CPoint(147, 103)), 1);    // 49 + 9 = 58
    EXPECT_EQ(annot->GetVertexMove(CPoint(148, 100)), -1);   // 64 is not below
    // Edges share the limit of the vertices: 7 pixels give 49, which is below 64, and 8 pixels
    // give exactly 64, which is not.
    EXPECT_EQ(annot->GetEdgeMove(CPoint(120, 107), true), 1);
    EXPECT_EQ(annot->GetEdgeMove(CPoint(120, 108), true), -1);
    EXPECT_EQ(annot->GetCursorId(CPoint(141, 100)), NAnnot::IDC_ANNOT_VERTEX);
    EXPECT_EQ(annot->GetCursorId(CPoint(120, 100)), 121) << "over an edge: the kind's cursor";

    // A click on the label selects even far from the outline.
    annot->m_measure = L"12.5 mm";
    // The label rectangle comes from the last drawing, so the new text can be hit only after
    // Draw().
    annot->Draw();
    const CRect label = annot->GetRectLabelDrawn();
    ASSERT_FALSE(label.IsRectEmpty());
    EXPECT_EQ(annot->GetDistanceSquare(CPoint(label.left, label.top)), 0u);
    // The left edge belongs to the label and the pixel before it does not. From there the distance
    // to the outline counts again.
    EXPECT_GT(annot->GetDistanceSquare(CPoint(label.left - 1, label.top)), 0u) << "just beside it";
}

// The line starts from (50, 60) to (90, 60), and three steps of (10, 4) add (30, 12). A grabbed
// vertex 1 ends at (120, 72) while vertex 0 stays; a whole move takes vertex 0 to (80, 72) as
// well. The start (70, 60) is 20 pixels from both ends and so outside the grab distance, whereas
// the freehand case starts right on vertex 1 and still moves the whole.
TEST(AnnotImpl, DragsKeepTheirVertexOrMoveTheWhole) {
    NTest::CShownImage shown;
    struct CCase {
        const char* name;
        const NVAnnot::INFO* info;
        CPoint start;
        CPoint vertex0, vertex1; // after three steps of (10, 4)
    } const cases[] = {
        // Starts 5 pixels from vertex 1, then leaves its old place: still vertex 1.
        {"near a vertex", &NTest::kDistanceInfo, CPoint(85, 60), CPoint(50, 60), CPoint(120, 72)},
        // On the edge, far from the ends: the whole line.
        {"on the edge", &NTest::kDistanceInfo, CPoint(70, 60), CPoint(80, 72), CPoint(120, 72)},
        // A freehand outline never grabs a single vertex.
        {"freehand", &NTest::kFreehandInfo, CPoint(90, 60), CPoint(80, 72), CPoint(120, 72)},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto line = NTest::Line(*c.info);
        line->SetInitialScreenPos(shown.context.get(), CPoint(50, 60), 0);
        // The annotation owns the recorder once SetCallback() has taken it. The raw pointer is
        // kept for reading the counts and is valid while the line holds its callback, so it must
        // not be deleted here.
        auto* recorder = new CRecorder;
        line->SetCallback(std::unique_ptr<CVAnnot::ICallback>(recorder));
        // Cleared after the placing, so that the flag found set below stems from the moves.
        line->SetModifiedFlag(false);
        CPoint at = c.start;
        for (int step = 0; step < 3; ++step) {
            // Move() takes the mouse point before the step, so the point is advanced afterwards,
            // as a window does with its last mouse position.
            line->Move(CSize(10, 4), at);
            at.Offset(10, 4);
        }
        EXPECT_EQ(line->GetScreenPosition(0, false), c.vertex0);
        EXPECT_EQ(line->GetScreenPosition(1, false), c.vertex1);
        EXPECT_TRUE(line->IsModified());
        EXPECT_EQ(recorder->moves, 3);
        // An assertion that ends the test, because the next line reads element 1 of the list.
        ASSERT_EQ(recorder->last.size(), 2u);
        EXPECT_DOUBLE_EQ(recorder->last[1].GetPositionImg().x, line->GetImagePosition(1).x);
        // The drag's end is reported by its own call, once, and separately from the three steps.
        line->OnMoveCompleted();
        EXPECT_EQ(recorder->completed, 1);
    }
}

TEST(AnnotImpl, MovesThatChangeNothing) {
    NTest::CShownImage shown;
    auto line = NTest::Line();
    line->SetInitialScreenPos(shown.context.get(), CPoint(50, 60), 0);
    line->SetModifiedFlag(false);
    line->Move(CSize(0, 0), CPoint(50, 60));
    EXPECT_FALSE(line->IsModified()) << "a zero step only touches the access time";
    EXPECT_EQ(line->GetScreenPosition(0, false), CPoint(50, 60));

    // A point is not editable: nothing moves, nothing is marked.
    auto point = NTest::Line(NTest::kPointInfo);
    point->SetInitialScreenPos(shown.context.get(), CPoint(50, 60), 0);
    point->SetModifiedFlag(false);
    // The mouse is exactly on vertex 0 and the step is not zero, so the kind alone is the reason
    // that nothing moves.
    point->Move(CSize(10, 10), CPoint(50, 60));
    EXPECT_EQ(point->GetScreenPosition(0, false), CPoint(50, 60));
    EXPECT_FALSE(point->IsModified());
}

TEST(AnnotImpl, CopiesAreDeepAndEqualityComparesKindAndPositions) {
    NTest::CShownImage shown;
    auto line = NTest::Line();
    line->SetInitialScreenPos(shown.context.get(), CPoint(50, 60), 0);
    line->Settings().users = {L"creator", L"$MODIFIED$"};
    ref_ptr<CVAnnot> copy = line->CreateCopy();
    auto* impl = dynamic_cast<CTestAnnot*>(copy.get());
    ASSERT_TRUE(impl);
    // Compared in both directions, since each object runs its own Equals() on the other.
    EXPECT_TRUE(line->Equals(copy.get()));
    EXPECT_TRUE(copy->Equals(line.get()));
    EXPECT_EQ(impl->GetSettings().users, line->GetSettings().users) << "the history goes along";
    EXPECT_TRUE(impl->GetRectDrawn().IsRectEmpty()) << "a copy is not drawn yet";
    EXPECT_EQ(impl->GetImageContext(), nullptr);
    // Its vertices are its own: moving them leaves the original.
    impl->SetImagePosition(1, NVTransform::CPointImg{89.5, 60});
    EXPECT_FALSE(line->Equals(copy.get())) << "positions compare exactly";
    // Taking the state brings the shifted vertex back to its exact position, which makes the two
    // equal again.
    impl->CopyStateFrom(line.get());
    EXPECT_TRUE(line->Equals(copy.get()));
    EXPECT_TRUE(impl->IsModified());

    // Transformed copies map every vertex through the transform.
    const CVTransform twice(NVTransform::CScale{2, 2, false}, {0, 0}, {0, 0}, {0, 0});
    ref_ptr<CVAnnot> scaled = line->CreateCopyTransformed(twice);
    auto* s = dynamic_cast<CAnnotImpl*>(scaled.get());
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->GetImagePosition(1).x, 2 * line->GetImagePosition(1).x);

    struct CCase {
        const char* name;
        ref_ptr<CVAnnot> other;
        bool equal;
    };
    // Static, so that it outlives the annotations built on it.
    static const NVAnnot::INFO profileInfo{NVAnnot::TYPE_PROFILE, 125, true, false};
    auto profile = NTest::Line(profileInfo);
    auto shorter = ref_ptr<CTestAnnot>(new CTestAnnot(NTest::kDistanceInfo, NVAnnot::ROI_NONE, 0,
                                                      {{NAnnot::VX_CROSS, NAnnot::ACTION_MOVE, CPoint()}}));
    auto shutter = NTest::Triangle(NVAnnot::ROI_SHUTTER);
    auto region = NTest::Triangle(NVAnnot::ROI_MEASURE);
    // All of them get the same starting point as the line. The profile then has the line's
    // positions too, and its type is what tells them apart.
    for (auto* a : {profile.get(), shorter.get(), shutter.get(), region.get()})
        a->SetInitialScreenPos(shown.context.get(), CPoint(50, 60), 0);
    const CCase cases[] = {
        {"another type", ref_ptr<CVAnnot>(profile.get()), false},
        {"fewer vertices", ref_ptr<CVAnnot>(shorter.get()), false},
        {"another role", ref_ptr<CVAnnot>(shutter.get()), false},
        {"not an annotation of this library", ref_ptr<CVAnnot>(new NTest::CFakeAnnot), false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(line->Equals(c.other.get()), c.equal);
    }
    // Both are the same triangle at the same place and differ in the role alone, so here the role
    // decides by itself. The comparison with the line also involves another shape.
    EXPECT_FALSE(region->Equals(shutter.get()));
    EXPECT_TRUE(region->Equals(region->CreateCopy().get()));
}

using NTest::MenuItems;

// Each case builds the menu from a mask, the bits disabled in the settings and the kind, then
// compares it with the complete list, so an extra item, a wrong order or a stray separator fails
// as well. In the list, ">" opens a submenu, two blanks indent its items and "*" marks the checked
// one.
TEST(AnnotImpl, PopupMenuItemsFollowTheMask) {
    struct CCase {
        const char* name;
        unsigned long mask;
        const NVAnnot::INFO* info;
        int disabled;
        const char* items;
    } const cases[] = {
        {"measurement", NVAnnot::kMenuMeasure, &NTest::kDistanceInfo, 0,
         "27123:Font/Color...\n>:Line Style\n  27111:Solid\n  27112:Dash *\n  27113:Dot\n  27114:Dash Dot\n"
         "  27115:Dash Dot Dot\n>:Keep Settings\n  27126:For All\n  27127:Distance\n-\n27105:Cut\n27120:Copy\n"
         "27104:Delete\n"},
        {"profile adds show info", NVAnnot::kMenuProfile, &NTest::kDistanceInfo, 0x004 | 0x080,
         "27123:Font/Color...\n>:Keep Settings\n  27126:For All\n  27127:Distance\n-\n27101:Show Info\n"
         "27120:Copy\n27104:Delete\n"},
        {"keep settings needs font or line style", NVAnnot::kMenuCutlineSet, &NTest::kDistanceInfo, 0, ""},
        {"point: font only, no separator after it", NVAnnot::kMenuPoint, &NTest::kPointInfo, 0,
         "27123:Font/Color...\n"},
        {"edit text only where the text is editable", 0x040 | 0x800, &NTest::kDistanceInfo, 0, "27104:Delete\n"},
        {"edit text", 0x040 | 0x100, &NTest::kTextInfo, 0, "27120:Copy\n27103:Edit Text\n"},
        {"bits without items", 0x001 | 0x020 | 0x200 | 0x400 | 0x1000, &NTest::kDistanceInfo, 0, ""},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One vertex and no image context are enough, as the menu must be available without the
        // annotation having been placed.
        ref_ptr<CTestAnnot> annot(new CTestAnnot(*c.info, NVAnnot::ROI_NONE, c.mask,
                                                 {{NAnnot::VX_NONE, NAnnot::ACTION_MOVE, CPoint()}}));
        // Style 1 is the second entry of the submenu, which is why the star stands at Dash
        // wherever Line Style is offered.
        annot->SetLineStyle(1);
        annot->Settings().disabledMenuItems = c.disabled;
        std::unique_ptr<CMenu> menu = annot->CreatePopupMenu();
        // A mask without any items still yields a menu object, an empty one, and not null.
        ASSERT_TRUE(menu);
        EXPECT_EQ(MenuItems(menu.get()), c.items);
    }
    // The observer may add items to the finished menu.
    auto line = NTest::Line();
    line->SetCallback(std::make_unique<CRecorder>());
    std::unique_ptr<CMenu> menu = line->CreatePopupMenu();
    ASSERT_TRUE(menu);
    // The added item is the last one, so the observer is called when the built-in items are
    // already in place.
    EXPECT_EQ(menu->GetMenuItemID(menu->GetMenuItemCount() - 1), 1u);
}

// Separators at the start, at the end and doubled ones go, at every level. The main menu shrinks
// from a separator, a, two separators, sub and a separator to a, one separator and sub; the
// submenu keeps just b.
TEST(AnnotImpl, SeparatorsAreTidiedInEveryMenu) {
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, 1, L"a");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_SEPARATOR);
    auto sub = std::make_unique<CMenu>();
    sub->CreatePopupMenu();
    sub->AppendMenu(MF_SEPARATOR);
    sub->AppendMenu(MF_STRING, 2, L"b");
    sub->AppendMenu(MF_SEPARATOR);
    // The move gives the submenu to the parent and leaves sub empty, so its items have to be
    // appended before this line.
    menu.AppendMenu(MF_POPUP, std::move(sub), L"sub");
    menu.AppendMenu(MF_SEPARATOR);
    CAnnotMenu::TidySeparators(&menu);
    EXPECT_EQ(MenuItems(&menu), "1:a\n-\n>:sub\n  2:b\n");
}

} // namespace
