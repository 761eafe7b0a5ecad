// The worklist control on a real X display: rows drawn as the cells of
// their level's columns, grabbed and compared with committed pictures. Two
// controls on the study list: one active with a study's series rows under
// the series columns and a selected series, one inactive with a selected
// study and one-line cells ending in an ellipsis (list style 0x80); both
// show a template column and right-aligned columns of format 0x1001.
#include "xvfb_fixture.h"

#include "orderlink/risseries.h"
#include "queuegrid/header/wlfont.h"
#include "queuegrid/header/wlheaderdata.h"
#include "tagstream/set.h"

namespace {

constexpr unsigned long kRightAligned = 0x1001;

class RowsOnX : public NTest::CQueueGridOnXTest {
protected:
    // The study and series columns of the pictures, and a blue font for series.
    static void Columns(IUIWLView* view) {
        const ref_ptr<CUIWLHeaderData> study = view->GetHeader(RIS_ITEM_STUDY);
        const ref_ptr<CUIWLHeaderData> series = view->GetHeader(RIS_ITEM_SERIES);
        ASSERT_TRUE(study && series);
        while (study->GetColumnCount() > 0) study->RemoveColumn(0);
        while (series->GetColumnCount() > 0) series->RemoveColumn(0);
        study->AddColumn(new CUIWLColumn(0x00100010, CString(), 190, 0));
        study->AddColumn(new CUIWLColumn(0x00100020, L"ID / modality@00100020@ / @00080060@", 150, 0));
        study->AddColumn(new CUIWLColumn(0x00200010, CString(), 70, kRightAligned));
        study->AddColumn(new CUIWLColumn(0x00081030, CString(), 170, 0));
        series->AddColumn(new CUIWLColumn(0x00200011, CString(), 60, kRightAligned));
        series->AddColumn(new CUIWLColumn(0x00080060, CString(), 150, 2));
        series->AddColumn(new CUIWLColumn(0x0008103E, CString(), 220, 0));
        for (const auto& font : view->GetFonts())
            if (font->m_kind == RIS_ITEM_SERIES) font->m_font.SetColor(RGB(0, 0, 176));
    }
    // The study rows with a long description, as a user's studies have.
    static void LongDescriptions(CUIWLTreeCtrl* tree) {
        for (HTREEITEM item = tree->GetRootItem(); item; item = tree->GetNextSiblingItem(item))
            tree->GetItemRef(item)->GetDcmSet().InsertValue(NDcm::CTag(0x0008, 0x1030),
                                                             L"Thorax and abdomen with contrast, follow-up");
    }
    // Two series under the study, put in through the tree's child-item
    // update, then the study expanded; the series rows.
    static std::vector<HTREEITEM> AddSeries(CUIWLTreeCtrl* tree, HTREEITEM study) {
        const NDcm::CSet& studySet = tree->GetItemRef(study)->GetDcmSet();
        const CString uid = studySet.GetString(NDcm::CTag(0x0020, 0x000D));
        const CString modality = studySet.GetString(NDcm::CTag(0x0008, 0x0060));
        const struct {
            const wchar_t* number;
            const wchar_t* description;
        } series[] = {{L"2", L"Scout"}, {L"12", L"Axial 5 mm soft tissue kernel, reconstructed twice"}};
        std::vector<HTREEITEM> rows;
        for (const auto& s : series) {
            const ref_ptr<IRisBase> item(new CRRisSeries);
            NDcm::CSet& set = item->GetDcmSet();
            set.InsertValue(NDcm::CTag(0x0020, 0x000E), uid + L"." + s.number);
            set.InsertValue(NDcm::CTag(0x0020, 0x0011), s.number);
            set.InsertValue(NDcm::CTag(0x0008, 0x0060), modality);
            set.InsertValue(NDcm::CTag(0x0008, 0x103E), s.description);
            HTREEITEM row = nullptr;
            EXPECT_TRUE(tree->AddRisItem(item, study, &row));
            rows.push_back(row);
        }
        tree->ExpandItem(study);
        return rows;
    }
};

TEST_F(RowsOnX, ActiveAndInactiveTreesShowTheirLevelsColumnsInTheirColours) {
    const auto activeCtrl = MakeController();
    const auto inactiveCtrl = MakeController();
    CUIQueueGrid* active = MakeGrid(CRect(0, 0, 720, 250));
    CUIQueueGrid* inactive = MakeGrid(CRect(0, 260, 720, 510));
    ASSERT_TRUE(active && inactive);
    ASSERT_TRUE(ShowList(active, activeCtrl.get(), NTest::kStudyListUid, 2, Columns));
    ASSERT_TRUE(ShowList(inactive, inactiveCtrl.get(), NTest::kStudyListUid, 2, Columns));
    CUIWLTreeCtrl* tree = active->GetTree();
    CUIWLTreeCtrl* other = inactive->GetTree();
    LongDescriptions(tree);
    LongDescriptions(other);

    // The active tree: the first study's series under it, the second series selected.
    const HTREEITEM study = tree->GetRootItem();
    const std::vector<HTREEITEM> series = AddSeries(tree, study);
    ASSERT_EQ(series.size(), 2u);
    ASSERT_TRUE(Pump([&] { return tree->IsExpanded(study) && tree->GetRowCount() == 4; }));
    tree->SelectItem(series[1]);
    // The other tree: its second study selected, one line per cell.
    other->SelectItem(other->GetNextSiblingItem(other->GetRootItem()));
    other->ModifyListCtrlStyle(0, LVS_NOLABELWRAP);
    tree->Activate();
    ASSERT_TRUE(tree->IsActiveTree());
    ASSERT_FALSE(other->IsActiveTree());
    tree->Invalidate();
    other->Invalidate();

    EXPECT_LT(DiffersFromShot(tree, "rows_active_series"), 300);
    EXPECT_LT(DiffersFromShot(other, "rows_inactive_ellipsis"), 300);
    // Drawing told each level's header data the indentation of its rows' tree part.
    EXPECT_LT(active->GetView()->GetHeader(RIS_ITEM_STUDY)->GetLeadingWidth(),
              active->GetView()->GetHeader(RIS_ITEM_SERIES)->GetLeadingWidth());
}

} // namespace
