// Expanding the worklist tree's items over the scripted RIS plug-in, whose
// children come from pydicom's files: what each kind of item queries and
// shows, how each failure of a query shows, that loaded children are never
// queried again, and the expansion operations of the control.
#include "qt_offscreen.h"

#include "files_fixture.h"

#include "basecraft/locks.h"
#include "orderlink/risresult.h"
#include "orderlink/risstudy.h"
#include "queuegrid/control/wlview.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace NTreeExpandTest {


constexpr NDcm::CTag kSeriesUid(0x0020, 0x000E);
constexpr NDcm::CTag kSopUid(0x0008, 0x0018);
// A failure the RIS layer reports as no answer, and its code for a list that must be queried again.
constexpr DWORD kFails = 0x80040005u;
constexpr DWORD kNotConnected = 0x80040017u;

class TreeExpansion : public NTest::CQueueGridFilesTest {
protected:
    // Sets (or, with no value, removes) a value of the plug-in's key; the
    // plug-in reads them at each query.
    void Script(const wchar_t* name, std::optional<DWORD> value) {
        CGKey key = Implementation(L"Scripted", CString());
        if (value)
            ASSERT_TRUE(key.SetTagDWORD(name, *value));
        else
            key.DeleteTag(name);
    }
    // Every query answers, a study has one result and a result two interpretations.
    void ScriptDefaults() {
        for (const wchar_t* query : {L"AnswerQueryPatient", L"AnswerQueryStudy", L"AnswerQuerySeries", L"AnswerQueryImage",
                                     L"AnswerQueryResult", L"AnswerQueryInterpretation"})
            Script(query, static_cast<DWORD>(RIS_S_OK));
        Script(L"Studies", std::nullopt);
        Script(L"Results", 1);
        Script(L"Interpretations", 2);
    }
    static std::vector<std::string> Children(CUIWLTreeCtrl* tree, HTREEITEM item) {
        std::vector<std::string> ids;
        for (HTREEITEM child = tree->GetChildItem(item); child; child = tree->GetNextSiblingItem(child))
            ids.push_back(tree->GetItemIdentifier(child).ToUtf8());
        return ids;
    }
    static std::vector<std::string> Sorted(std::vector<std::string> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // The platform's child count: the children, or the flag when it has none.
    static int ChildCount(CUIWLTreeCtrl* tree, HTREEITEM item) {
        TVITEMW record;
        record.mask = TVIF_HANDLE | TVIF_CHILDREN;
        record.hItem = item;
        return static_cast<SECTreeBaseC*>(tree)->GetItem(&record) ? record.cChildren : -2;
    }
};

TEST_F(TreeExpansion, EachKindLoadsItsOwnLevelsAndShowsTheChildrenItGot) {
    struct CCase {
        const char* what;
        const wchar_t* list;
        std::vector<std::string> path;
        std::string queries;
        std::vector<std::string> children;
    };
    const std::vector<CCase> cases = {
        {"a study: its series, then its results", NTest::kStudyListUid, {kMrStudy}, "QuerySeries;QueryResult;",
         {Series1(), Series2(), "1"}},
        {"a series: its images", NTest::kStudyListUid, {kMrStudy, Series1()}, "QueryImage;", {Image1(), Image2()}},
        {"a second series: its one image", NTest::kStudyListUid, {kMrStudy, Series2()}, "QueryImage;",
         {FileValue("mr-series2.dcm", kSopUid)}},
        {"a result: its interpretations", NTest::kStudyListUid, {kMrStudy, "1"}, "QueryInterpretation;", {"1.1", "1.2"}},
        {"a patient: its studies", NTest::kPatientListUid, {"123DOE^JOHN"}, "QueryStudy;", {kMrStudy}},
        {"a work-list item: its patient, then its study", NTest::kWorkListUid, {kMrStudy}, "QueryPatient;QueryStudy;",
         {kMrStudy}},
        {"a work-list item's study: its series and results", NTest::kWorkListUid, {kMrStudy, kMrStudy},
         "QuerySeries;QueryResult;", {Series1(), Series2(), "1"}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptDefaults();
        CUIWLTreeCtrl* tree = ShowTree(c.list);
        ASSERT_NE(tree, nullptr);
        const HTREEITEM item = Reach(tree, c.path);
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(tree->GetChildItem(item), nullptr);
        const std::string mark = Calls(0);
        EXPECT_TRUE(tree->Expand(item, TVE_EXPAND));
        EXPECT_EQ(QueriesSince(mark), c.queries);
        EXPECT_TRUE(tree->IsExpanded(item));
        EXPECT_EQ(Sorted(Children(tree, item)), Sorted(c.children));
        EXPECT_EQ(ChildCount(tree, item), static_cast<int>(c.children.size()));
    }
}

TEST_F(TreeExpansion, AFailedQueryShowsWhatLoadedAndTheButtonOnlyWhereMoreMayCome) {
    struct CCase {
        const char* what;
        const wchar_t* list;
        std::vector<std::pair<const wchar_t*, DWORD>> script;
        std::vector<std::string> path;
        std::string queries;
        std::vector<std::string> children;
        bool button;
    };
    const std::vector<CCase> cases = {
        {"series fail, results answer: the results alone", NTest::kStudyListUid, {{L"AnswerQuerySeries", kFails}},
         {kMrStudy}, "QuerySeries;QueryResult;", {"1"}, true},
        {"results fail, series answer: the series alone", NTest::kStudyListUid, {{L"AnswerQueryResult", kFails}},
         {kMrStudy}, "QuerySeries;QueryResult;", {Series1(), Series2()}, true},
        {"series and results fail: the study loses its button", NTest::kStudyListUid,
         {{L"AnswerQuerySeries", kFails}, {L"AnswerQueryResult", kFails}}, {kMrStudy}, "QuerySeries;QueryResult;", {},
         false},
        {"images fail: the series keeps its button", NTest::kStudyListUid, {{L"AnswerQueryImage", kFails}},
         {kMrStudy, Series1()}, "QueryImage;", {}, true},
        {"interpretations fail: the result keeps its button", NTest::kStudyListUid,
         {{L"AnswerQueryInterpretation", kFails}}, {kMrStudy, "1"}, "QueryInterpretation;", {}, true},
        {"a patient without studies loses its button", NTest::kPatientListUid, {{L"Studies", 0}}, {"123DOE^JOHN"},
         "QueryStudy;", {}, false},
        {"a patient whose study query fails loses its button", NTest::kPatientListUid, {{L"AnswerQueryStudy", kFails}},
         {"123DOE^JOHN"}, "QueryStudy;", {}, false},
        {"a work-list item whose patient query fails: no study query, no button", NTest::kWorkListUid,
         {{L"AnswerQueryPatient", kFails}}, {kMrStudy}, "QueryPatient;", {}, false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptDefaults();
        CUIWLTreeCtrl* tree = ShowTree(c.list);
        ASSERT_NE(tree, nullptr);
        const HTREEITEM item = Reach(tree, c.path);
        ASSERT_NE(item, nullptr);
        for (const auto& [name, value] : c.script) Script(name, value);
        const std::string mark = Calls(0);
        tree->Expand(item, TVE_EXPAND);
        EXPECT_EQ(QueriesSince(mark), c.queries);
        EXPECT_EQ(Sorted(Children(tree, item)), Sorted(c.children));
        EXPECT_EQ(tree->ItemHasChildren(item) != FALSE, c.button);
        // The tree stays whole: every root is still there.
        EXPECT_EQ(Find(tree, TVI_ROOT, c.path.front()) != nullptr, true);
    }
}

TEST_F(TreeExpansion, AnItemThatCannotBeLoadedLosesItsButtonWithoutAQuery) {
    ScriptDefaults();
    CUIWLTreeCtrl* tree = ShowTree(NTest::kStudyListUid);
    ASSERT_NE(tree, nullptr);
    const ref_ptr<IRisList> list = m_ctrls.back()->GetList();
    ASSERT_TRUE(list);
    const HTREEITEM study = Find(tree, TVI_ROOT, kMrStudy);
    ASSERT_NE(study, nullptr);
    const std::string mark = Calls(0);
    {
        // Another thread holds the list's mutex for longer than a load waits for it.
        std::atomic<bool> held{false}, release{false};
        std::thread holder([&] {
            CGVestralSingleLock lock(&list->GetMutex(), false);
            lock.Lock(INFINITE_TICK, false);
            held = true;
            while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        while (!held.load()) std::this_thread::yield();
        tree->Expand(study, TVE_EXPAND);
        release = true;
        holder.join();
    }
    EXPECT_EQ(QueriesSince(mark), "");
    EXPECT_EQ(tree->GetChildItem(study), nullptr);
    EXPECT_FALSE(tree->ItemHasChildren(study));
    EXPECT_EQ(tree->GetCount(), 2u);

    // A row without a RIS item behind it has nothing to load.
    TVINSERTSTRUCTW insert;
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_PARAM;
    insert.item.pszText = const_cast<wchar_t*>(L"");
    insert.item.cChildren = I_CHILDRENUNKNOWN;
    insert.item.lParam = 0;
    const HTREEITEM empty = static_cast<SECTreeBaseC*>(tree)->InsertItem(&insert);
    ASSERT_NE(empty, nullptr);
    ASSERT_TRUE(tree->ItemHasChildren(empty));
    EXPECT_FALSE(tree->Expand(empty, TVE_EXPAND));
    EXPECT_FALSE(tree->ItemHasChildren(empty));
    EXPECT_EQ(QueriesSince(mark), "");
}

TEST_F(TreeExpansion, TheRisAskingForANewQueryEmptiesTheTreeAndTheListIsQueriedAgain) {
    struct CCase {
        const char* what;
        const wchar_t* list;
        std::vector<const wchar_t*> failing;
        std::vector<std::string> path;
        // Through OpenAll, which then stops: the other roots are gone too.
        bool all = false;
    };
    const std::vector<CCase> cases = {
        {"a patient's study query", NTest::kPatientListUid, {L"AnswerQueryStudy"}, {"123DOE^JOHN"}},
        {"a study's series and result queries", NTest::kStudyListUid, {L"AnswerQuerySeries", L"AnswerQueryResult"},
         {kMrStudy}},
        {"a work-list item's patient query", NTest::kWorkListUid, {L"AnswerQueryPatient"}, {kMrStudy}},
        {"the first root OpenAll expands", NTest::kStudyListUid, {L"AnswerQuerySeries", L"AnswerQueryResult"},
         {kMrStudy}, true},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptDefaults();
        CUIWLTreeCtrl* tree = ShowTree(c.list);
        ASSERT_NE(tree, nullptr);
        IRisListCtrl* ctrl = m_ctrls.back().get();
        const HTREEITEM item = Reach(tree, c.path);
        ASSERT_NE(item, nullptr);
        for (const wchar_t* name : c.failing) Script(name, kNotConnected);
        const int queries = ctrl->GetQueryNumber();
        // The expansion is refused: the item is gone with the rest of the tree.
        if (c.all)
            EXPECT_TRUE(tree->OpenAll());
        else
            EXPECT_FALSE(tree->Expand(item, TVE_EXPAND));
        EXPECT_EQ(tree->GetCount(), 0u);
        ScriptDefaults();
        // The controller queries the list again and the tree shows it anew.
        EXPECT_TRUE(Pump([&] { return ctrl->GetQueryNumber() > queries && tree->GetCount() == 2 && !tree->IsProcessingCommand(); }));
        EXPECT_NE(Find(tree, TVI_ROOT, c.path.front()), nullptr);
    }
}

TEST_F(TreeExpansion, AChildRestoredExpandedThatEmptiesTheTreeEndsItsParentsLoadToo) {
    ScriptDefaults();
    CUIWLTreeCtrl* tree = ShowTree(NTest::kPatientListUid);
    ASSERT_NE(tree, nullptr);
    IRisListCtrl* ctrl = m_ctrls.back().get();
    const HTREEITEM patient = Find(tree, TVI_ROOT, "123DOE^JOHN");
    ASSERT_NE(patient, nullptr);
    // The shared state has the patient's study expanded, so that it expands as it goes in; its queries
    // then tell that the list must be queried again.
    ASSERT_NE(ctrl->GetSelection(), nullptr);
    ctrl->GetSelection()->first.Add(CString::FromUtf8(kMrStudy));
    Script(L"AnswerQuerySeries", kNotConnected);
    Script(L"AnswerQueryResult", kNotConnected);
    const int queries = ctrl->GetQueryNumber();
    const std::string mark = Calls(0);
    EXPECT_FALSE(tree->Expand(patient, TVE_EXPAND));
    EXPECT_EQ(QueriesSince(mark), "QueryStudy;QuerySeries;QueryResult;");
    EXPECT_EQ(tree->GetCount(), 0u);
    ScriptDefaults();
    EXPECT_TRUE(Pump([&] { return ctrl->GetQueryNumber() > queries && tree->GetCount() == 2 && !tree->IsProcessingCommand(); }));
}

TEST_F(TreeExpansion, LoadedChildrenAreShownAgainWithoutAQueryAndImagesAndInterpretationsAreNeverQueried) {
    ScriptDefaults();
    CUIWLTreeCtrl* tree = ShowTree(NTest::kStudyListUid);
    ASSERT_NE(tree, nullptr);
    HTREEITEM study = Find(tree, TVI_ROOT, kMrStudy);
    ASSERT_NE(study, nullptr);
    std::string mark = Calls(0);
    ASSERT_TRUE(tree->Expand(study, TVE_EXPAND));
    ASSERT_EQ(QueriesSince(mark), "QuerySeries;QueryResult;");
    const std::vector<std::string> children = Children(tree, study);
    ASSERT_EQ(children.size(), 3u);
    // The study's state icon follows its expansion (2 open, 3 closed).
    const auto icon = [&](HTREEITEM item) { return static_cast<int>(tree->GetItemState(item, TVIS_STATEIMAGEMASK) >> 12); };
    EXPECT_EQ(icon(study), 2);

    // Collapsed and expanded again: the same children, nothing asked.
    mark = Calls(0);
    ASSERT_TRUE(tree->Expand(study, TVE_COLLAPSE));
    EXPECT_EQ(icon(study), 3);
    ASSERT_TRUE(tree->Expand(study, TVE_EXPAND));
    EXPECT_EQ(Children(tree, study), children);
    // Rebuilt: the RIS study still holds its series and results, which come back without a query.
    tree->Rebuild(true);
    study = Find(tree, TVI_ROOT, kMrStudy);
    ASSERT_NE(study, nullptr);
    ASSERT_EQ(tree->GetChildItem(study), nullptr);
    ASSERT_TRUE(tree->Expand(study, TVE_EXPAND));
    EXPECT_EQ(Children(tree, study), children);
    EXPECT_EQ(QueriesSince(mark), "");

    // An image and an interpretation have no button, and even asked directly they query nothing.
    const HTREEITEM series = Find(tree, study, Series1());
    const HTREEITEM result = Find(tree, study, "1");
    ASSERT_TRUE(series && result);
    ASSERT_TRUE(tree->Expand(series, TVE_EXPAND));
    ASSERT_TRUE(tree->Expand(result, TVE_EXPAND));
    for (const HTREEITEM leaf : {tree->GetChildItem(series), tree->GetChildItem(result)}) {
        ASSERT_NE(leaf, nullptr);
        mark = Calls(0);
        EXPECT_FALSE(tree->ItemHasChildren(leaf));
        EXPECT_FALSE(tree->Expand(leaf, TVE_EXPAND));
        EXPECT_FALSE(tree->NotifyItemExpanding(leaf, TVE_EXPAND));
        EXPECT_EQ(tree->GetChildItem(leaf), nullptr);
        EXPECT_EQ(QueriesSince(mark), "");
    }
}

TEST_F(TreeExpansion, OpenAllPassesHiddenRootsAndTheOtherOperationsFollowSelectionAndIdentity) {
    ScriptDefaults();
    CUIWLTreeCtrl* tree = ShowTree(NTest::kStudyListUid);
    ASSERT_NE(tree, nullptr);
    CUIQueueGrid* grid = m_grids.back().get();
    const ref_ptr<IRisBase> mr = tree->GetItemRef(Find(tree, TVI_ROOT, kMrStudy));
    ASSERT_TRUE(mr);
    // Unchecking MR drops the MR study; the list's update brings it back, hidden.
    grid->GetView()->FilterClear(0x00080061, L"MR");
    grid->OnNotify(CRRisListEvent(RLE_ITEM_ADDED, mr));
    const HTREEITEM hidden = Find(tree, TVI_ROOT, kMrStudy);
    const HTREEITEM ct = Find(tree, TVI_ROOT, kCtStudy);
    ASSERT_TRUE(hidden && ct);
    ASSERT_TRUE(tree->IsHidden(hidden));

    const std::string mark = Calls(0);
    EXPECT_TRUE(tree->OpenAll());
    EXPECT_TRUE(tree->IsExpanded(ct));
    EXPECT_FALSE(tree->IsExpanded(hidden));
    EXPECT_EQ(QueriesSince(mark), "QuerySeries;QueryResult;");
    EXPECT_TRUE(tree->CloseAll());
    EXPECT_FALSE(tree->IsExpanded(ct));

    // Open and Close act on the selected items only.
    tree->ClearSelection();
    tree->SetItemState(hidden, TVIS_SELECTED, TVIS_SELECTED);
    EXPECT_TRUE(tree->Open());
    EXPECT_TRUE(tree->IsExpanded(hidden));
    EXPECT_FALSE(tree->IsExpanded(ct));
    EXPECT_TRUE(tree->Close());
    EXPECT_FALSE(tree->IsExpanded(hidden));

    // OpenItem finds the RIS item's row by its identity, hidden or not.
    EXPECT_TRUE(tree->OpenItem(mr.get(), true));
    EXPECT_TRUE(tree->IsExpanded(Find(tree, TVI_ROOT, kMrStudy)));
    EXPECT_TRUE(tree->OpenItem(mr.get(), false));
    EXPECT_FALSE(tree->IsExpanded(Find(tree, TVI_ROOT, kMrStudy)));
    ref_ptr<IRisBase> stranger(new CRRisStudy);
    stranger->GetDcmSet().InsertValue(NDcm::CTag(0x0020, 0x000D), L"1.2.3.4");
    EXPECT_FALSE(tree->OpenItem(stranger.get(), true));
}

TEST_F(TreeExpansion, TheOrderedUidsComeFromTheTreeAndNeverFromAQuery) {
    ScriptDefaults();
    CUIWLTreeCtrl* tree = ShowTree(NTest::kStudyListUid);
    ASSERT_NE(tree, nullptr);
    const CGUID studyKey{CString::FromUtf8(kMrStudy)};
    const CGUID series1{CString::FromUtf8(Series1())};
    const auto texts = [](const RG<CGUID>& uids) {
        std::vector<std::string> out;
        for (const CGUID& uid : uids) out.push_back(uid.ToString().ToUtf8());
        return out;
    };
    const auto ordered = [&](HTREEITEM parent, NDcm::CTag tag) {
        std::vector<std::string> out;
        for (HTREEITEM child = tree->GetChildItem(parent); child; child = tree->GetNextSiblingItem(child))
            if (tree->GetItemRef(child)->GetItemType() != RIS_ITEM_RESULT)
                out.push_back(tree->GetItemRef(child)->GetDcmSet().GetString(tag).ToUtf8());
        return out;
    };

    // A study never loaded: no series, nothing asked.
    std::string mark = Calls(0);
    RG<CGUID> uids;
    tree->GetOrderedSeries(&uids, studyKey);
    EXPECT_TRUE(uids.IsEmpty());
    // A series whose images were never loaded: no images, nothing asked.
    const HTREEITEM study = Find(tree, TVI_ROOT, kMrStudy);
    ASSERT_NE(study, nullptr);
    ASSERT_TRUE(tree->Expand(study, TVE_EXPAND));
    mark = Calls(0);
    tree->GetOrderedImages(&uids, studyKey, series1);
    EXPECT_TRUE(uids.IsEmpty());
    EXPECT_EQ(tree->GetChildItem(Find(tree, study, Series1())), nullptr);
    EXPECT_EQ(QueriesSince(mark), "");
    // The study kept its button and can still be expanded after asking for its order.
    EXPECT_TRUE(tree->ItemHasChildren(study));

    ASSERT_TRUE(tree->Expand(Find(tree, study, Series1()), TVE_EXPAND));
    // Rebuilt, the tree holds no children; the RIS items do, and they go in without a query, in the tree's order.
    tree->Rebuild(true);
    mark = Calls(0);
    tree->GetOrderedSeries(&uids, studyKey);
    const HTREEITEM rebuilt = Find(tree, TVI_ROOT, kMrStudy);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(texts(uids), ordered(rebuilt, kSeriesUid));
    EXPECT_EQ(Sorted(texts(uids)), Sorted({Series1(), Series2()}));
    uids.RemoveAll();
    tree->GetOrderedImages(&uids, studyKey, series1);
    EXPECT_EQ(texts(uids), ordered(Find(tree, rebuilt, Series1()), kSopUid));
    EXPECT_EQ(Sorted(texts(uids)), Sorted({Image1(), Image2()}));
    EXPECT_EQ(QueriesSince(mark), "");
}

} // namespace NTreeExpandTest
