// The calibration dialog over Qt's offscreen platform: the measured length
// shows cut to two decimals in the user's unit, lengths outside 1 to 500
// are refused with the range message and the text selected, 500 is taken
// and handed back in millimetres.
#include "bundle_fixture.h"
#include "qt_dialog_fixture.h"

#include "paneforge/framework/dlgcalibration.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the dialog under a loaded English bundle, because the label and message texts the test
// compares come from it. The bundle is taken out again before the base class tears down.
class CalibrationDialog : public NTest::CQtDialogTest {
protected:
    void SetUp() override {
        CQtDialogTest::SetUp();
        m_bundle = std::make_unique<NTest::CPaneForgeBundle>();
        ASSERT_TRUE(m_bundle->IsLoaded());
    }
    void TearDown() override {
        // The measurement system belongs to a shared instance, so it goes back to metric here even
        // when an assertion ended the test early in inches.
        CGUserInfo::Instance()->SetMeasurementSystem(IMEASURE_METRIC);
        m_bundle.reset();
        CQtDialogTest::TearDown();
    }
    // Posts the click instead of sending it, so the calling step returns first. OK on a bad length
    // opens a modal box, and a sent message would not come back until that box closed, which is
    // the work of the next step.
    static void PressLater(CWnd* dialog, int id) {
        dialog->PostMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                            reinterpret_cast<LPARAM>(dialog->GetDlgItem(id)->m_hWnd));
    }

    std::unique_ptr<NTest::CPaneForgeBundle> m_bundle;
};

TEST_F(CalibrationDialog, ShowsTheLengthCutInTheUsersUnitRefusesOutOfRangeAndTakes500) {
    // 123.456 mm would round to 123.46, so 123.45 proves the cut. In inches it is 123.456 / 25.4 =
    // 4.8604, shown as 4.86, and 500 in comes back as 12700 mm.
    const struct {
        EIMeasure measure;
        const char* shown;
        const char* label;
        double accepted; // 500 in the unit, in millimetres
    } cases[] = {
        {IMEASURE_METRIC, "123.45", "True length of the line (mm):", 500.0},
        {IMEASURE_US, "4.86", "True length of the line (in):", 500.0 * 25.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        CGUserInfo::Instance()->SetMeasurementSystem(c.measure);
        CUIDlgCalibration dialog(123.456, nullptr);
        std::string shown, label;
        std::vector<std::string> boxes;
        std::vector<bool> selectedAll;
        CWnd* dlg = nullptr;
        CEdit* edit = nullptr;
        // Builds the three steps for one refused length: type and press, read and close the box,
        // then check the selection. The steps run later, so typed is captured by value; the other
        // captures are locals of the loop body that outlive DoModal.
        auto refuse = [&](const char* typed) {
            return std::vector<std::function<bool()>>{
                [&, typed] {
                    edit->SetWindowText(CString::FromUtf8(typed));
                    PressLater(dlg, IDOK); // the message box runs inside
                    return true;
                },
                [&] {
                    CWnd* box = NTest::VisibleMessageBox();
                    if (!box) return false;
                    boxes.push_back(NTest::MessageBoxText(box));
                    box->SendMessage(WM_CLOSE);
                    return true;
                },
                [&] {
                    if (NTest::VisibleMessageBox()) return false;
                    int start = -1, end = -1;
                    edit->GetSel(start, end);
                    selectedAll.push_back(CWnd::GetFocus() == edit && start == 0 &&
                                          end == edit->GetWindowTextLength());
                    return true;
                }};
        };
        std::vector<std::function<bool()>> steps{[&] {
            dlg = NTest::ShownDialog(10533);
            if (!dlg) return false;
            edit = static_cast<CEdit*>(dlg->GetDlgItem(1086));
            shown = NTest::WindowTextOf(edit);
            label = NTest::WindowTextOf(dlg->GetDlgItem(1085));
            return true;
        }};
        // The limits hold for the number as typed, so the same three lengths are refused in both
        // units; 0.99 lies just under the lower one.
        for (const char* typed : {"0.5", "501", "0.99"})
            for (auto& step : refuse(typed)) steps.push_back(step);
        steps.push_back([&] {
            edit->SetWindowText(L"500");
            PressLater(dlg, IDOK);
            return true;
        });
        // The steps are queued before DoModal, which blocks until the accepted 500 closes the
        // dialog.
        Steps(steps);
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(label, c.label);
        const std::string refused = "Calibration: Type a length within the range [1, 500]";
        EXPECT_EQ(boxes, std::vector<std::string>(3, refused));
        EXPECT_EQ(selectedAll, std::vector<bool>(3, true)) << "the edit has the focus and all its text selected";
        EXPECT_DOUBLE_EQ(dialog.GetLength(), c.accepted);
    }
    CGUserInfo::Instance()->SetMeasurementSystem(IMEASURE_METRIC);
    EXPECT_DOUBLE_EQ(CUIDlgCalibration(0, nullptr).GetShownLength(), 0.0) << "an image without pixel spacing";
}

} // namespace
