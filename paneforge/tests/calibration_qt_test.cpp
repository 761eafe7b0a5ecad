// The calibration dialog over Qt's offscreen platform: the measured length
// shows cut to two decimals in the user's unit, lengths outside 1 to 500
// are refused with the range message and the text selected, 500 is taken
// and handed back in millimetres.
#include "qt_dialog_fixture.h"

#include "paneforge/framework/dlgcalibration.h"

#include <gtest/gtest.h>

#include <string>

namespace {

CWnd* ShownCalibrationBox() {
    for (CWnd* w : NUi::GetTopLevelWindows())
        if (w->IsWindowVisible() && w->GetDlgItem(1001)) return w;
    return nullptr;
}

std::string CalibrationTextOf(CWnd* wnd) {
    CString text;
    wnd->GetWindowText(text);
    return text.ToUtf8();
}

class CalibrationDialog : public NTest::CQtDialogTest {
protected:
    void SetUp() override {
        CQtDialogTest::SetUp();
        const std::filesystem::path lib =
            NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIResourceManager::IsLanguageCode))
                .ToUtf8();
        CString error;
        m_bundle = NUi::CResourceBundle::Load(
            CString::FromUtf8((lib.parent_path() / "PaneForge_en-us.lvlang").string()), &error);
        ASSERT_TRUE(m_bundle) << error.ToUtf8();
        NUi::AddResourceBundle(m_bundle);
    }
    void TearDown() override {
        CGUserInfo::Instance()->SetMeasurementSystem(IMEASURE_METRIC);
        if (m_bundle) NUi::RemoveResourceBundle(m_bundle.get());
        CQtDialogTest::TearDown();
    }
    static void PressLater(CWnd* dialog, int id) {
        dialog->PostMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                            reinterpret_cast<LPARAM>(dialog->GetDlgItem(id)->m_hWnd));
    }

    std::shared_ptr<const NUi::CResourceBundle> m_bundle;
};

TEST_F(CalibrationDialog, ShowsTheLengthCutInTheUsersUnitRefusesOutOfRangeAndTakes500) {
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
        auto refuse = [&](const char* typed) {
            return std::vector<std::function<bool()>>{
                [&, typed] {
                    edit->SetWindowText(CString::FromUtf8(typed));
                    PressLater(dlg, IDOK); // the message box runs inside
                    return true;
                },
                [&] {
                    CWnd* box = ShownCalibrationBox();
                    if (!box) return false;
                    boxes.push_back(CalibrationTextOf(box) + ": " + CalibrationTextOf(box->GetDlgItem(1001)));
                    box->SendMessage(WM_CLOSE);
                    return true;
                },
                [&] {
                    if (ShownCalibrationBox()) return false;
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
            shown = CalibrationTextOf(edit);
            label = CalibrationTextOf(dlg->GetDlgItem(1085));
            return true;
        }};
        for (const char* typed : {"0.5", "501", "0.99"})
            for (auto& step : refuse(typed)) steps.push_back(step);
        steps.push_back([&] {
            edit->SetWindowText(L"500");
            PressLater(dlg, IDOK);
            return true;
        });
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
