// The worklist control on a real X display (Xvfb) over a real list
// controller and the scripted RIS plug-in, its lists filled with the data
// sets of pydicom's CT_small and MR_small: root kinds and identifiers, a
// filtered root, the wait dialog of a command cancelled by an xdotool click,
// a failed command's error shown once, and two controls on one controller.
#include "command_fixture.h"
#include "xvfb_fixture.h"

#include "queuegrid/control/wlwaitdlg.h"
#include "queuegrid/header/wlcaption.h"
#include "queuegrid/header/wlheaderctrl.h"

#include <QTimer>

#include <cstdlib>
#include <set>
#include <tuple>
#include <utility>

namespace {

using NTest::CRootRow;
using NTest::CWaitCmd;

class QueueGridOnX : public NTest::CQueueGridOnXTest {
protected:
    static std::vector<int> Kinds(const std::vector<CRootRow>& rows) {
        std::vector<int> kinds;
        for (const CRootRow& r : rows) kinds.push_back(r.kind);
        return kinds;
    }
    // Two controls on the controller, the first showing the study list, the second bound to it.
    std::pair<CUIQueueGrid*, CUIQueueGrid*> TwoGrids(IRisListCtrl* ctrl) {
        CUIQueueGrid* first = MakeGrid(CRect(0, 0, 800, 280));
        CUIQueueGrid* second = MakeGrid(CRect(0, 290, 800, 570));
        if (!first || !second || !ShowList(first, ctrl, NTest::kStudyListUid)) return {nullptr, nullptr};
        second->SetListCtrl(ctrl);
        return {first, second};
    }
    static bool HasIdentifier(const std::vector<CRootRow>& rows, const std::string& identifier) {
        for (const CRootRow& r : rows)
            if (r.identifier == identifier) return true;
        return false;
    }
};

TEST_F(QueueGridOnX, StudyPatientAndWorkListsShowTheirRootKinds) {
    const auto studies = MakeController();
    const auto patients = MakeController();
    const auto work = MakeController();
    CUIQueueGrid* studyGrid = MakeGrid(CRect(0, 0, 800, 180));
    CUIQueueGrid* patientGrid = MakeGrid(CRect(0, 190, 800, 370));
    CUIQueueGrid* workGrid = MakeGrid(CRect(0, 380, 800, 560));
    ASSERT_TRUE(studyGrid && patientGrid && workGrid);
    ASSERT_TRUE(ShowList(studyGrid, studies.get(), NTest::kStudyListUid));
    ASSERT_TRUE(ShowList(patientGrid, patients.get(), NTest::kPatientListUid));
    ASSERT_TRUE(ShowList(workGrid, work.get(), NTest::kWorkListUid));

    EXPECT_EQ(Kinds(Roots(studyGrid)), (std::vector<int>{9, 9}));
    EXPECT_EQ(Kinds(Roots(patientGrid)), (std::vector<int>{8, 8}));
    EXPECT_EQ(Kinds(Roots(workGrid)), (std::vector<int>{5, 5}));
    // A patient's identifier is its ID and name run together; a study's its UID.
    EXPECT_TRUE(HasIdentifier(Roots(patientGrid), "123DOE^JOHN"));
    EXPECT_TRUE(HasIdentifier(Roots(studyGrid), "1.3.6.1.4.1.5962.1.2.4.20040826185059.5457"));
    // The header shows the root kind's columns; the caption the view and the count.
    ASSERT_NE(patientGrid->GetHeader()->GetShownHeader(), nullptr);
    EXPECT_EQ(patientGrid->GetHeader()->GetShownHeader()->GetKind(), RIS_ITEM_PATIENT);
    EXPECT_EQ(workGrid->GetHeader()->GetShownHeader()->GetKind(), RIS_ITEM_WORKLISTITEM);
    EXPECT_EQ(studyGrid->GetCaptionLine()->GetTitleText().ToUtf8(), "Local studies");
    EXPECT_EQ(studyGrid->GetCaptionLine()->GetStatusText().ToUtf8(), "(2) ");
    EXPECT_EQ(studyGrid->GetCaptionLine()->GetLedMode(), CUILed::kOk);
    // What the user sees of the patient list's rows: the two patients, a cell a column.
    EXPECT_EQ(DiffersFromShot(patientGrid->GetTree(), "patient_rows"), 0);
}

TEST_F(QueueGridOnX, ARootAViewFilterRefusesIsPresentButHidden) {
    const auto ctrl = MakeController();
    CUIQueueGrid* grid = MakeGrid();
    ASSERT_TRUE(grid && ShowList(grid, ctrl.get(), NTest::kStudyListUid));
    const std::string mr = "1.3.6.1.4.1.5962.1.2.4.20040826185059.5457";
    ref_ptr<IRisBase> study;
    {
        const ref_ptr<IRisList> list = ctrl->GetList();
        auto* studies = dynamic_cast<IRisStudyList*>(list.get());
        ASSERT_NE(studies, nullptr);
        for (int i = 0; i < studies->GetSize(); ++i)
            if (const ref_ptr<IRisStudy> s = studies->GetAt(i)->GetStudy())
                if (s->GetDcmSet().GetString(NDcm::CTag(0x0020, 0x000D)).ToUtf8() == mr) study = ref_ptr<IRisBase>(s.get());
    }
    ASSERT_TRUE(study);
    // Unchecking MR rebuilds the tree without the MR study ...
    grid->GetView()->FilterClear(0x00080061, L"MR");
    ASSERT_EQ(Roots(grid).size(), 1u);
    // ... and the study added again by the list's update stays in the tree, hidden.
    grid->OnNotify(CRRisListEvent(RLE_ITEM_ADDED, study));
    const std::vector<CRootRow> rows = Roots(grid);
    ASSERT_EQ(rows.size(), 2u);
    for (const CRootRow& r : rows) EXPECT_EQ(r.hidden, r.identifier == mr) << r.identifier;
    EXPECT_EQ(grid->GetCaptionLine()->GetStatusText().ToUtf8(), "(1) (filtered) ");
}

TEST_F(QueueGridOnX, ACancelClickOnTheWaitDialogCancelsTheCommand) {
    const auto ctrl = MakeController();
    CUIQueueGrid* grid = MakeGrid();
    ASSERT_TRUE(grid && ShowList(grid, ctrl.get(), NTest::kStudyListUid));
    ref_ptr<CWaitCmd> command(new CWaitCmd(ctrl.get(), 3));
    ASSERT_TRUE(ctrl->PostCommand(command.get()));
    CUIWLTreeCtrl* tree = grid->GetTree();
    auto waitDlg = [&]() -> CWnd* {
        CUIWLWaitDlg* dlg = tree->GetWaitDlg();
        return dlg && dlg->GetSafeHwnd() && dlg->IsWindowVisible() ? dlg : nullptr;
    };
    ASSERT_TRUE(Pump([&] { return waitDlg() && command->m_running; }));
    EXPECT_TRUE(grid->GetTree()->IsProcessingCommand());
    CWnd* cancel = waitDlg()->GetDlgItem(IDCANCEL);
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(cancel->IsWindowVisible());
    CRect r;
    cancel->GetWindowRect(&r);
    const CPoint c = r.CenterPoint();
    ASSERT_EQ(NTest::Run("xdotool mousemove --sync " + std::to_string(c.x) + " " + std::to_string(c.y) + " click 1 2>&1"),
              0);
    ASSERT_TRUE(Pump([&] { return command->m_ended && !tree->IsProcessingCommand(); }));
    EXPECT_EQ(command->GetState()->GetState(), CMD_CANCELED);
    EXPECT_EQ(tree->GetWaitDlg(), nullptr);
    EXPECT_TRUE(tree->IsWindowEnabled());
    // A cancelled command shows no error.
    EXPECT_TRUE(ShownWith(1001).empty());
}

TEST_F(QueueGridOnX, AFailedCommandShowsItsErrorOnceForTwoControls) {
    const auto ctrl = MakeController();
    CUIQueueGrid* first = nullptr;
    CUIQueueGrid* second = nullptr;
    std::tie(first, second) = TwoGrids(ctrl.get());
    ASSERT_TRUE(first && second);
    std::set<CWnd*> boxes;
    std::vector<std::string> texts;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (CWnd* box : ShownWith(1001)) {
            if (!boxes.insert(box).second) continue;
            CString text;
            box->GetDlgItem(1001)->GetWindowText(text);
            texts.push_back(text.ToUtf8());
            box->SendMessage(WM_CLOSE);
        }
    });
    timer.start(20);
    ref_ptr<CWaitCmd> command(new CWaitCmd(ctrl.get(), 1, L"The archive could not be read."));
    ASSERT_TRUE(ctrl->PostCommand(command.get()));
    ASSERT_TRUE(Pump([&] {
        return command->m_ended && !first->GetTree()->IsProcessingCommand() && !second->GetTree()->IsProcessingCommand();
    }));
    Pump([] { return false; }, 0.2);
    timer.stop();
    EXPECT_EQ(texts, std::vector<std::string>{"The archive could not be read."});
}

TEST_F(QueueGridOnX, TwoControlsOnOneControllerShowOneViewAndRefuseASwitchDuringACommand) {
    const auto ctrl = MakeController();
    CUIQueueGrid* first = nullptr;
    CUIQueueGrid* second = nullptr;
    std::tie(first, second) = TwoGrids(ctrl.get());
    ASSERT_TRUE(first && second);
    const ref_ptr<IUIWLView> shown = first->GetView();
    ASSERT_NE(second->GetView(), shown);
    ASSERT_TRUE(first->ResetView());
    EXPECT_EQ(second->GetView(), shown);
    EXPECT_EQ(first->GetView(), shown);
    ASSERT_TRUE(Pump([&] { return Roots(second).size() == 2 && !first->GetTree()->IsProcessingCommand(); }));

    ref_ptr<CWaitCmd> command(new CWaitCmd(ctrl.get(), 0));
    ASSERT_TRUE(ctrl->PostCommand(command.get()));
    ASSERT_TRUE(Pump([&] { return command->m_running && second->GetTree()->IsProcessingCommand(); }));
    const ref_ptr<IUIWLView> other(new CUIWLView);
    EXPECT_FALSE(second->SetView(other.get()));
    EXPECT_EQ(second->GetView(), shown);
    EXPECT_EQ(m_log->Logged(11469).size(), 1u);
    ASSERT_TRUE(ctrl->CancelCommand(command->GetId()));
    ASSERT_TRUE(Pump([&] { return command->m_ended && !second->GetTree()->IsProcessingCommand(); }));
}

} // namespace
