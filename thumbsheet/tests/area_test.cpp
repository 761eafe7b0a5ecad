// The area tree: hit tests on shared edges and under scrolling, painting
// clipped by subtree, commands travelling up, children by type, and areas
// forgotten by the control when they go.
#include "areafake.h"

#include <gtest/gtest.h>

namespace {

class PIArea : public testing::Test {
protected:
    // root (0,0)-(200,100) with two cells side by side and a header above them.
    void SetUp() override {
        // No child covers the ground right of x = 100 below the header, nor that right of the
        // lowest cell, so points there fall to the study itself.
        root.SetRect(CRect(0, 0, 200, 100));
        study = root.Add(kAreaStudy, "study", CRect(0, 0, 200, 100));
        header = study->Add(kAreaHeader, "header", CRect(0, 0, 200, 16));
        left = study->Add(kAreaFrame, "left", CRect(0, 16, 50, 66));
        right = study->Add(kAreaFrame, "right", CRect(50, 16, 100, 66));
        below = study->Add(kAreaFrame, "below", CRect(0, 66, 50, 100));
    }
    // host and log stand before root, which keeps pointers to both. Members are destroyed in
    // reverse order, so both still exist when root's destructor removes its children and the host
    // is told.
    CFakeHost host;
    std::string log;
    CRootArea root{&host, &log};
    CBoxArea *study, *header, *left, *right, *below;
};

} // namespace

// A rectangle holds its left and top edges but not its right and bottom ones: x = 50 is in right,
// 49 still in left, and 200 hits nothing. The scroll position is added along the layout's
// direction: 20 in a vertical layout takes window y 0 to 20, inside left, and y 80 to 100, past
// the end. In a horizontal one, -5 takes x 7 to 2 and x 3 to -2, outside.
TEST_F(PIArea, PointsOnSharedEdgesHitTheAreaRightOrBelowAndScrollingMovesAreasBack) {
    const struct {
        int scroll;
        bool vertical;
        int x, y;
        const char* hit; // null: nothing
    } cases[] = {
        {0, true, 50, 30, "right"},    {0, true, 49, 30, "left"},   {0, true, 10, 66, "below"},
        {0, true, 10, 16, "left"},     {0, true, 10, 15, "header"}, {0, true, 150, 50, "study"},
        {0, true, 200, 50, nullptr},   {0, true, -1, 50, nullptr},  {0, true, 199, 99, "study"},
        {20, true, 10, 0, "left"},     {20, true, 10, 80, nullptr}, {20, false, 30, 30, "right"},
        {20, false, 190, 30, nullptr}, {-5, false, 7, 30, "left"},  {-5, false, 3, 30, nullptr},
    };
    for (const auto& c : cases) {
        host.scroll = c.scroll;
        host.vertical = c.vertical;
        CPIArea* hit = root.HitTest(c.x, c.y);
        std::string name = "nothing";
        for (auto [area, n] : {std::pair<CPIArea*, const char*>{&root, "root"},
                               {study, "study"},
                               {header, "header"},
                               {left, "left"},
                               {right, "right"},
                               {below, "below"}})
            if (hit == area) name = n;
        EXPECT_EQ(name, c.hit ? c.hit : "nothing") << c.scroll << (c.vertical ? "v " : "h ") << c.x << "," << c.y;
    }
    // The opposite conversion, from content to window: x 50 to 100 less the scroll of 20 gives 30
    // to 80, and y stays.
    host.scroll = 20;
    host.vertical = false;
    EXPECT_EQ(right->GetScrolledRect(), CRect(30, 16, 80, 66));
}

TEST_F(PIArea, PaintingSkipsSubtreesOutsideTheClipAndOverlaysFollowTheChildren) {
    root.PaintTree(nullptr, CRect(0, 0, 200, 100));
    EXPECT_EQ(log, "root study header header' left left' right right' below below' study' root' ");
    log.clear();
    root.PaintTree(nullptr, CRect(55, 20, 60, 30));
    EXPECT_EQ(log, "root study right right' study' root' ");
    log.clear();
    // Window rows 0 to 5 are now content rows 90 to 95, which among the cells only below (66 to
    // 100) reaches.
    host.scroll = 90;
    root.PaintTree(nullptr, CRect(0, 0, 200, 5)); // only what reaches the window's top
    EXPECT_EQ(log, "root study below below' study' root' ");
    log.clear();
    // The scroll of 90 still holds, so the clip covers content rows 190 to 210 and not even the
    // root paints.
    root.PaintTree(nullptr, CRect(0, 100, 200, 120)); // below everything
    EXPECT_EQ(log, "");
}

TEST_F(PIArea, CommandsTravelToTheRootAndChildrenAreFoundAndRemovedByType) {
    right->OnCommand(50001);
    header->OnCommand(100);
    EXPECT_EQ(root.commands, (std::vector<UINT>{50001, 100}));

    std::vector<CPIArea*> cells;
    study->GetChildren(kAreaFrame, &cells);
    EXPECT_EQ(cells, (std::vector<CPIArea*>{left, right, below}));
    EXPECT_EQ(study->FindChild(kAreaFrame), left);
    EXPECT_EQ(study->FindLastChild(kAreaFrame), below);
    EXPECT_EQ(study->FindChild(kAreaSummary), nullptr);
    EXPECT_EQ(below->GetRoot(), &root);

    study->RemoveChildren(kAreaFrame);
    // These areas are gone, so the pointers serve only as addresses to compare. Removal by type
    // runs from the last child to the first and leaves the header in place.
    EXPECT_EQ(host.forgotten, (std::vector<CPIArea*>{below, right, left}));
    EXPECT_EQ(study->GetChildren().size(), 1u);
    study->RebuildAndRelayout();
    EXPECT_EQ(log, "rebuild:study ");
    EXPECT_EQ(host.relayouts, 1);
}

TEST_F(PIArea, AGoingAreaIsForgottenAfterItsOwnChildrenAndBeforeItsParentIs) {
    root.RemoveAllChildren();
    // The study comes first, then its children in the order in which they were added.
    EXPECT_EQ(host.forgotten, (std::vector<CPIArea*>{study, header, left, right, below}));
}
