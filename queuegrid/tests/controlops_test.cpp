// The worklist control's own operations over the scripted RIS plug-in and
// pydicom's files (CT, MR and an angiography study): what QueryWorklist
// answers and queries, the selection and the ordered children it gives the
// thumbnail index, selecting by a series' or an image's UIDs, and the child
// queries with the angiography images' extra keys.
#include "qt_offscreen.h"

#include "files_fixture.h"

#include "orderlink/listctrl/riscmd.h"
#include "orderlink/risitems.h"
#include "orderlink/risseries.h"
#include "paneforge/viewing/thumbnails/risitem.h"
#include "queuegrid/header/wlfilter.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace NControlOpsTest {

using Texts = std::vector<std::string>;

constexpr NDcm::CTag kStudyUid(0x0020, 0x000D);
constexpr NDcm::CTag kSeriesUid(0x0020, 0x000E);
constexpr NDcm::CTag kSopUid(0x0008, 0x0018);
// This is the packed form of a tag, with the group in the high 16 bits and the element in the low
// 16, so this one is (0008,0061). The view's filters and key lists take tags this way, while data
// sets take an NDcm::CTag.
constexpr unsigned long kModalitiesInStudy = 0x00080061;
// Protocol Name: no column of the default study view, so only a filter on it asks for it.
constexpr unsigned long kProtocolName = 0x00181030;

class ControlOps : public NTest::CQueueGridFilesTest {
protected:
    // Set in the constructor, so the list is in place before googletest calls SetUp.
    ControlOps() { m_listFiles = {"ct.dcm", "mr.dcm", "xa.dcm"}; }

    // A control of its own controller showing the study list's three studies.
    CUIQueueGrid* Show() {
        const auto ctrl = MakeController();
        CUIQueueGrid* grid = MakeGrid(CRect(0, 0, 800, 600));
        // A null grid stops the check before ShowList is called. Null comes back for either
        // failure, so tests assert on the result before they use it.
        return grid && ShowList(grid, ctrl.get(), NTest::kStudyListUid, 3) ? grid : nullptr;
    }
    // The return keys of the plug-in's last series or image query.
    std::string Asked() {
        CRRisDll* dll = Manager()->GetDll(0);
        return dll && dll->Implementation() ? dll->Implementation()->Access()->GetErrorText(NTest::kScriptedAsked).ToUtf8()
                                            : std::string("<none>");
    }
    // The tags keep their order, so comparing with Asked() checks the order of the keys as well as
    // their presence. 0x00080070 and 0x00081090 give "00080070 00081090".
    static std::string Keys(const RG<unsigned long>& tags) {
        std::string out;
        char text[16];
        for (unsigned long tag : tags) {
            std::snprintf(text, sizeof text, "%08lX", tag);
            out += (out.empty() ? "" : " ") + std::string(text);
        }
        return out;
    }
    // Null for a null item and for a row of another type. The reference taken here ends with the
    // statement, so the raw pointer is good only while something else, such as the tree's row,
    // holds the object.
    template <class T>
    static T* Ris(CUIWLTreeCtrl* tree, HTREEITEM item) {
        return item ? dynamic_cast<T*>(tree->GetItemRef(item).get()) : nullptr;
    }
    // An empty item adds an entry too, so a leftover in the list makes the comparison fail.
    static Texts Uids(const RG<CRisItem>& items) {
        Texts out;
        for (const CRisItem& item : items) out.push_back(item.GetInstanceUID().ToString().ToUtf8());
        return out;
    }
    // The UIDs of the children the tree shows under the item.
    static Texts Shown(CUIWLTreeCtrl* tree, HTREEITEM item, NDcm::CTag tag) {
        // Direct children only, in the tree's order. Result rows can stand among them and are
        // skipped, as the tests compare series and images.
        Texts out;
        for (HTREEITEM child = tree->GetChildItem(item); child; child = tree->GetNextSiblingItem(child))
            if (tree->GetItemRef(child)->GetItemType() != RIS_ITEM_RESULT)
                out.push_back(tree->GetItemRef(child)->GetDcmSet().GetString(tag).ToUtf8());
        return out;
    }
    static Texts Sorted(Texts texts) {
        std::sort(texts.begin(), texts.end());
        return texts;
    }
    static Texts Selected(CUIWLTreeCtrl* tree) {
        Texts out;
        for (HTREEITEM s = tree->GetFirstSelectedItem(); s; s = tree->GetNextSelectedItem(s)) out.push_back(tree->GetItemIdentifier(s).ToUtf8());
        return out;
    }
    // A missing filter and a filter without values both give an empty list, so an empty answer
    // means that nothing is restricted, not that no filter object exists.
    static Texts FilterValues(IUIWLView* view, unsigned long tag) {
        Texts values;
        if (const ref_ptr<CUIWLFilter> filter = view->GetFilter(tag, false))
            for (const CUIWLFilterElm& element : filter->GetFilterElements()) values.push_back(element.GetDescription().ToUtf8());
        return values;
    }
};

TEST_F(ControlOps, QueryWorklistAnswersWhyNothingWasDoneAndOtherwiseQueriesWithTheKeysAndEmptiedFilters) {
    NDcm::CSet patient;
    patient.InsertValue(NDcm::CTag(0x0010, 0x0020), L"123");
    NDcm::CSet unwritable;
    unwritable.InsertValue(NDcm::CTag(0x0008, 0x1030), L"smile \U0001F600");
    // One command object serves both the started event and the finished event sent after the
    // check, each with the number 7.
    CRCmdState scan(0, INFINITE_TICK, L"Scan", 0, 0);
    scan.SetFinished(true);
    // A null list also switches off the checks on filter values below, because the view then has
    // no studies that could have filled them.
    const struct {
        const char* name;
        // The list the control first shows, or none.
        const wchar_t* list;
        std::function<void(CUIQueueGrid*)> prepare;
        CUIQueueGrid::EQueryError result;
    } cases[] = {
        {"no list controller", nullptr, [](CUIQueueGrid*) {}, CUIQueueGrid::queryNoList},
        {"a controller without a list", nullptr, [&](CUIQueueGrid* grid) { grid->SetListCtrl(MakeController().get()); },
         CUIQueueGrid::queryNoList},
        {"a command runs", NTest::kStudyListUid, [&](CUIQueueGrid* grid) { grid->OnNotify(CRRisListEvent(RLE_CMD_STARTED, 7, &scan)); },
         CUIQueueGrid::queryBusy},
        {"values no character set can write", NTest::kStudyListUid, [&](CUIQueueGrid* grid) { grid->GetView()->SetInitialQuery(unwritable); },
         CUIQueueGrid::queryCharset},
        {"the view's initial query", NTest::kStudyListUid,
         [&](CUIQueueGrid* grid) { grid->GetView()->SetInitialQuery(patient); }, CUIQueueGrid::queryStarted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new grid for every case, since a case leaves its list, filters and initial query
        // behind.
        CUIQueueGrid* grid = MakeGrid();
        ASSERT_NE(grid, nullptr);
        if (c.list) {
            // The temporary controller ends with this statement. From here on it is reached
            // through the grid, which is why ctrl is fetched from there below.
            ASSERT_TRUE(ShowList(grid, MakeController().get(), c.list, 3));
        }
        c.prepare(grid);
        // Fetched after prepare has run, so that it is the view the control has at the moment of
        // the query.
        const ref_ptr<IUIWLView> view = grid->GetView();
        // Without a dialog the view's initial query is the query.
        view->SetQueryAllowed(false);
        // This value must survive a refused query. A started one must empty it and still send its
        // tag as a key.
        if (c.list) view->GetFilter(kProtocolName, true)->Add(CString(L"Chest"));
        const Texts before = FilterValues(view.get(), kModalitiesInStudy);
        // The modalities the shown studies brought.
        if (c.list) {
            // Were the filter empty already, finding it empty after the query would prove nothing.
            ASSERT_FALSE(before.empty());
        }
        IRisListCtrl* ctrl = grid->GetListCtrl();
        // The first case has no controller, so 0 only fills the place and is not compared there.
        const int queries = ctrl ? ctrl->GetQueryNumber() : 0;

        EXPECT_EQ(grid->QueryWorklist(), c.result);
        if (c.result != CUIQueueGrid::queryStarted) {
            EXPECT_EQ(FilterValues(view.get(), kModalitiesInStudy), before);
            if (ctrl) {
                EXPECT_EQ(ctrl->GetQueryNumber(), queries);
            }
            if (c.list) {
                EXPECT_EQ(FilterValues(view.get(), kProtocolName), Texts{"Chest"});
            }
            // Ends the command that prepare started, so the grid is not left busy when the case is
            // over.
            if (c.result == CUIQueueGrid::queryBusy) grid->OnNotify(CRRisListEvent(RLE_CMD_FINISHED, 7, &scan));
            continue;
        }
        // Checked before any pumping: the filters are emptied by the call itself, not when the
        // answer arrives.
        EXPECT_TRUE(FilterValues(view.get(), kModalitiesInStudy).empty());
        EXPECT_TRUE(FilterValues(view.get(), kProtocolName).empty());
        // The old list is valid too, so without the risen query number the wait could end at once
        // and the checks below would read the previous query.
        ASSERT_TRUE(Pump([&] { return ctrl->GetQueryNumber() > queries && ctrl->IsValid() && !grid->GetTree()->IsProcessingCommand(); }));
        // The initial value, every return key of a study and the filters' tags.
        const NDcm::CSet& sent = ctrl->GetList()->GetQueryDefinition();
        EXPECT_EQ(sent.GetString(NDcm::CTag(0x0010, 0x0020)).ToUtf8(), "123");
        RG<unsigned long> keys;
        ASSERT_TRUE(view->GetTagItemType(&keys, RIS_ITEM_STUDY));
        // Makes sure that only the filter can have brought this tag. If the view asked for it
        // anyway, finding it in the query would say nothing about filters.
        EXPECT_EQ(std::find(keys.begin(), keys.end(), kProtocolName), keys.end());
        keys.Add(kProtocolName);
        for (unsigned long tag : keys) {
            SCOPED_TRACE(tag);
            // Only the presence of the tag counts; a return key may well be empty.
            EXPECT_NE(sent.FindTag(NDcm::CTag(static_cast<unsigned int>(tag))), sent.end());
        }
        EXPECT_EQ(Roots(grid).size(), 3u);
    }
}

TEST_F(ControlOps, AnAngiographyStudysImagesAskForThreeMoreKeysAndLoadedChildrenAreNeverAskedAgain) {
    CUIQueueGrid* grid = Show();
    ASSERT_NE(grid, nullptr);
    CUIWLTreeCtrl* tree = grid->GetTree();
    RG<unsigned long> seriesKeys, imageKeys;
    ASSERT_TRUE(grid->GetView()->GetTagItemType(&seriesKeys, RIS_ITEM_SERIES));
    ASSERT_TRUE(grid->GetView()->GetTagItemType(&imageKeys, RIS_ITEM_IMAGE));
    // Works on a copy of the image keys and appends the extra tags in the order given. A tag the
    // view already asks for is not added twice, so the expected text stays right if the default
    // columns come to include one.
    const auto with = [&](std::vector<unsigned long> extra) {
        RG<unsigned long> keys = imageKeys;
        for (unsigned long tag : extra)
            if (std::find(keys.begin(), keys.end(), tag) == keys.end()) keys.Add(tag);
        return Keys(keys);
    };
    const struct {
        const char* name;
        std::string study;
        std::string imageKeys;
    } cases[] = {
        {"CT", kCtStudy, Keys(imageKeys)},
        {"MR", kMrStudy, Keys(imageKeys)},
        {"CT and XA", FileValue("xa.dcm", kStudyUid), with({0x00080070, 0x00081090, 0x001911DE})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IRisStudy* ris = Ris<IRisStudy>(tree, Find(tree, TVI_ROOT, c.study));
        ASSERT_NE(ris, nullptr);
        CRisItem study(ris);
        // The mark is taken anew right before each step, so that QueriesSince reports the queries
        // of that step alone.
        std::string mark = Calls(0);
        grid->QueryForSeries(&study);
        // Nothing is pumped in between: the plug-in has been asked and the children are there when
        // QueryForSeries returns.
        EXPECT_EQ(QueriesSince(mark), "QuerySeries;");
        // Has to be read before the image query below, which replaces the recorded keys.
        EXPECT_EQ(Asked(), Keys(seriesKeys));
        ASSERT_GT(study.GetChildCount(), 0);
        CRisItem series = study.GetChild(0);
        mark = Calls(0);
        grid->QueryForImages(&series);
        EXPECT_EQ(QueriesSince(mark), "QueryImage;");
        EXPECT_EQ(Asked(), c.imageKeys);
        // Loaded once, never asked again; a study is no series.
        mark = Calls(0);
        grid->QueryForSeries(&study);
        grid->QueryForImages(&series);
        grid->QueryForImages(&study);
        grid->QueryForSeries(&series);
        EXPECT_EQ(QueriesSince(mark), "");
    }
}

TEST_F(ControlOps, SelectingAnItemSelectsItsImageAlongTheExpandedWayAndAnImageWithoutUidChangesNothing) {
    CUIQueueGrid* grid = Show();
    ASSERT_NE(grid, nullptr);
    CUIWLTreeCtrl* tree = grid->GetTree();
    tree->Activate();
    IRisSeries* series = Ris<IRisSeries>(tree, Reach(tree, {kMrStudy, Series1()}));
    ASSERT_NE(series, nullptr);
    tree->Expand(Reach(tree, {kMrStudy, Series1()}), TVE_EXPAND);
    IRisImage* image2 = Ris<IRisImage>(tree, Reach(tree, {kMrStudy, Series1(), Image2()}));
    ASSERT_NE(image2, nullptr);
    ref_ptr<CRRisImage> unnamed(new CRRisImage);
    // The image knows its series, so the missing UID is the only thing that can keep it from being
    // selected.
    unnamed->SetSeries(ref_ptr<IRisSeries>(series));
    // Every case starts with the CT study selected and all rows collapsed. An empty selected list
    // therefore means the old selection was cleared, and kCtStudy means it was left alone.
    const struct {
        const char* name;
        CRisItem item;
        Texts expanded, selected;
    } cases[] = {
        {"an image", CRisItem(image2), {kMrStudy, Series1()}, {Image2()}},
        {"an image without a SOP Instance UID", CRisItem(unnamed.get()), {}, {kCtStudy}},
        {"a series", CRisItem(series), {kMrStudy, Series1()}, {}},
        {"a study", CRisItem(Ris<IRisStudy>(tree, Find(tree, TVI_ROOT, kMrStudy))), {kMrStudy}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Children are collapsed before their parent. Collapsing only the studies could leave
        // Series1 marked as expanded from the image case, and the study case, which expects just
        // kMrStudy, would then find it again once the study opens.
        const std::function<void(HTREEITEM)> collapse = [&](HTREEITEM parent) {
            for (HTREEITEM child = tree->GetChildItem(parent); child; child = tree->GetNextSiblingItem(child)) {
                collapse(child);
                tree->Expand(child, TVE_COLLAPSE);
            }
        };
        collapse(TVI_ROOT);
        tree->ClearSelection();
        tree->SetItemState(Find(tree, TVI_ROOT, kCtStudy), TVIS_SELECTED, TVIS_SELECTED);
        grid->SetSelection(c.item, 0, false);
        Texts expanded;
        // Goes down only into expanded rows and notes a parent before its children, so the result
        // reads as the way from the root, such as study, then series.
        const std::function<void(HTREEITEM)> walk = [&](HTREEITEM parent) {
            for (HTREEITEM child = tree->GetChildItem(parent); child; child = tree->GetNextSiblingItem(child))
                if (tree->IsExpanded(child)) {
                    expanded.push_back(tree->GetItemIdentifier(child).ToUtf8());
                    walk(child);
                }
        };
        walk(TVI_ROOT);
        EXPECT_EQ(expanded, c.expanded);
        EXPECT_EQ(Selected(tree), c.selected);
    }
}

TEST_F(ControlOps, TheProviderSelectionHoldsOnlyImagesAndTheStudiesWaitForAViewSwitchToEnd) {
    CUIQueueGrid* grid = Show();
    ASSERT_NE(grid, nullptr);
    CUIWLTreeCtrl* tree = grid->GetTree();
    tree->Activate();
    ASSERT_NE(Reach(tree, {kMrStudy, Series1(), Image1()}), nullptr);
    const std::string xaStudy = FileValue("xa.dcm", kStudyUid);
    // Studies come from rows of any level, once each: in the last case three rows lie under
    // kMrStudy and it is expected a single time. The selected series adds nothing to the images.
    const struct {
        const char* name;
        std::vector<Texts> selected;
        Texts images, studies;
    } cases[] = {
        {"two studies", {{kMrStudy}, {xaStudy}}, {}, {kMrStudy, xaStudy}},
        {"a study and an image", {{kCtStudy}, {kMrStudy, Series1(), Image2()}}, {Image2()}, {kCtStudy, kMrStudy}},
        {"a series and two images", {{kMrStudy, Series2()}, {kMrStudy, Series1(), Image1()}, {kMrStudy, Series1(), Image2()}},
         {Image1(), Image2()}, {kMrStudy}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tree->ClearSelection();
        for (const Texts& path : c.selected) tree->SetItemState(Reach(tree, path), TVIS_SELECTED, TVIS_SELECTED);
        RG<CRisItem> items;
        // A leftover item that the call must drop. In the case of two studies the expected list is
        // empty, so appending instead of replacing would show at once.
        items.Add(CRisItem());
        grid->GetSelection(&items);
        EXPECT_EQ(Uids(items), c.images);
        RG<CRisItem> studies;
        EXPECT_TRUE(grid->GetStudySelection(&studies));
        Texts keys;
        for (const CRisItem& study : studies) keys.push_back(study.GetString(kStudyUid).ToUtf8());
        EXPECT_EQ(keys, c.studies);
    }

    // Another view of the list: until its query ends no study is given,
    // even of a row the tree shows and selects.
    const ref_ptr<IRisBase> ct = tree->GetItemRef(Find(tree, TVI_ROOT, kCtStudy));
    ASSERT_TRUE(ct);
    const ref_ptr<IUIWLView> other = CUIWLView::NewDefault(MetaItem(NTest::kStudyListUid).get());
    other->SetInitialQuery(NDcm::CSet());
    ASSERT_TRUE(grid->SetView(other.get()));
    // Nothing may be pumped from here until the empty selection is checked, as the query could end
    // meanwhile and the switch with it.
    ASSERT_TRUE(grid->IsViewSwitchPending());
    tree->ClearSelection();
    // Put in by hand, so that the tree has a study to select while the switch is pending. The
    // reference in ct keeps the study alive whatever the switch does to its old row.
    const HTREEITEM shown = tree->InsertRisItem(TVI_ROOT, ct);
    ASSERT_NE(shown, nullptr);
    tree->SetItemState(shown, TVIS_SELECTED, TVIS_SELECTED);
    RGR<IRisBase> treeStudies;
    // The tree itself does give a selection here, so the control's empty answer below comes from
    // the pending switch and not from a lack of selected rows.
    ASSERT_TRUE(tree->GetStudySelection(&treeStudies));
    RG<CRisItem> studies;
    studies.Add(CRisItem());
    // The result is true although no study is given: callers must look at the list, not at the
    // return value, to learn whether there is one.
    EXPECT_TRUE(grid->GetStudySelection(&studies));
    EXPECT_TRUE(studies.IsEmpty());
    // Three rows also show that the row inserted by hand has not stayed as a fourth.
    ASSERT_TRUE(Pump([&] { return !grid->IsViewSwitchPending() && Roots(grid).size() == 3u; }));
    tree->ClearSelection();
    tree->SetItemState(Find(tree, TVI_ROOT, kCtStudy), TVIS_SELECTED, TVIS_SELECTED);
    EXPECT_TRUE(grid->GetStudySelection(&studies));
    EXPECT_EQ(studies.GetSize(), 1);

    // A switch refused while a command runs changes nothing: the study is still given.
    tree->CommandStart(1, nullptr);
    const ref_ptr<IUIWLView> third = CUIWLView::NewDefault(MetaItem(NTest::kStudyListUid).get());
    EXPECT_FALSE(grid->SetView(third.get()));
    EXPECT_FALSE(grid->IsViewSwitchPending());
    EXPECT_TRUE(grid->GetStudySelection(&studies));
    EXPECT_EQ(studies.GetSize(), 1);
    // Pairs with CommandStart above, so the tree does not stay busy after the test.
    tree->CommandEnd(nullptr);
}

TEST_F(ControlOps, OrderedChildrenAreThoseTheTreeShowsInItsOrder) {
    CUIQueueGrid* grid = Show();
    ASSERT_NE(grid, nullptr);
    CUIWLTreeCtrl* tree = grid->GetTree();
    const HTREEITEM studyItem = Reach(tree, {kMrStudy});
    IRisStudy* ris = Ris<IRisStudy>(tree, studyItem);
    ASSERT_NE(ris, nullptr);
    const CRisItem study(ris);

    // Never loaded: nothing, and nothing asked.
    const std::string mark = Calls(0);
    RG<CRisItem> out;
    // Must come before the series row is reached below, since that needs the study's children
    // loaded.
    grid->GetOrderedSeries(&out, study);
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(QueriesSince(mark), "");

    const HTREEITEM seriesItem = Reach(tree, {kMrStudy, Series1()});
    ASSERT_NE(seriesItem, nullptr);
    // The image rows have to be in the tree, as the ordered images are compared with them.
    ASSERT_TRUE(tree->Expand(seriesItem, TVE_EXPAND));
    out.Add(CRisItem());
    grid->GetOrderedSeries(&out, study);
    EXPECT_EQ(Uids(out), Shown(tree, studyItem, kSeriesUid));
    // Fixes the count as well, because two empty lists would also be equal.
    EXPECT_EQ(out.GetSize(), 2);
    IRisSeries* series = Ris<IRisSeries>(tree, seriesItem);
    ASSERT_NE(series, nullptr);

    // Sorted on both sides: here only the members matter, and the tree's own order is taken as it
    // is.
    ASSERT_EQ(Sorted(Shown(tree, seriesItem, kSopUid)), Sorted({Image1(), Image2()}));
    // An image the series gained after the tree showed its images is not
    // shown, nor one whose row was taken out of the tree.
    ref_ptr<CRRisImage> late(new CRRisImage);
    late->GetDcmSet().InsertValue(kSopUid, L"1.2.999.97.77");
    // The cases run in this order and build on each other. The Shown calls are evaluated while the
    // table is built, before any change, so the second case expects the two original images. In
    // the third the series has gained a third image and Image1's row is gone, which leaves Image2
    // alone.
    const struct {
        const char* name;
        std::function<void()> change;
        Texts images;
    } cases[] = {
        {"all shown", [] {}, Shown(tree, seriesItem, kSopUid)},
        {"an image the tree does not show",
         [&] {
             series->ImageAdd(ref_ptr<IRisImage>(late.get()));
             late->SetSeries(ref_ptr<IRisSeries>(series));
         },
         Shown(tree, seriesItem, kSopUid)},
        {"a row taken out", [&] { tree->DeleteItem(Find(tree, seriesItem, Image1())); }, {Image2()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        out.Add(CRisItem());
        grid->GetOrderedImages(&out, CRisItem(series));
        EXPECT_EQ(Uids(out), c.images);
        // The check above uses the list fixed beforehand, this one the tree as it is now, so an
        // unexpected change of the rows is noticed too.
        EXPECT_EQ(Uids(out), Shown(tree, seriesItem, kSopUid));
    }
}

} // namespace NControlOpsTest
