// Monitor calibration on a real X display of two RandR monitors (Xvfb),
// driven by xdotool: each dialog covers its monitor, the typed widths give
// the spacings stored with one time, inches are turned into millimetres,
// and a cancelled run stores nothing; the store read with sqlite3.
#include "modal_xvfb_fixture.h"
#include "storesql.h"

#include "../../tagwidgets/tests/langbundles.h"
#include "basecraft/guserinfo.h"
#include "platform/ui/controls.h"
#include "viewing/core/viewcommandhandler.h"
#include "viewing/ui/dlgcalibration.h"
#include "widgetry/monitorsystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NCalibrationTest {

using V = std::vector<std::string>;
using D = CDlgMonitorCalibration;

CWnd* Shown(UINT templateId) {
    for (CWnd* w : NUi::GetTopLevelWindows()) {
        void* id = w->GetProp(L"ID");
        if (id && w->IsWindowVisible() && reinterpret_cast<std::uintptr_t>(id) == templateId) return w;
    }
    return nullptr;
}

void Xdo(const std::string& args) {
    std::string out;
    EXPECT_EQ(NTest::Run("xdotool " + args + " 2>&1", &out), 0) << out;
}

std::string Rect(const CRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.Width()) + "x" +
           std::to_string(r.Height());
}

class CalibrationOnX : public NTest::CModalOnX {
protected:
    void SetUp() override {
        CModalOnX::SetUp();
        if (HasFatalFailure()) return;
        NTagWidgetsTest::AddBundles(m_bundles, {"Viewing_en-us.lvlang"});
        CGKey vestral;
        ASSERT_TRUE(vestral.OpenVestral(CString(), true));
        // A system built by an earlier case holds that case's store.
        TerminateMonitors();
    }
    void TearDown() override {
        CGUserInfo::Instance()->SetMeasurementSystem(IMEASURE_METRIC);
        TerminateMonitors();
        CModalOnX::TearDown();
    }
    static void TerminateMonitors() {
        try {
            CCtlMonitorSystem::Instance()->Terminate();
        } catch (const CCtlMonitorException&) {}
    }
    // Runs the calibration; per dialog the length typed into the width
    // edit and confirmed with Enter, or null to cancel it.
    bool Calibrate(const std::vector<const char*>& widths, V* rects) {
        bool result = false;
        std::vector<SModalStep> steps;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            auto shown = std::make_shared<CWnd*>(nullptr);
            steps.push_back({[shown] {
                                 // A new dialog each time: the one handled is marked.
                                 CWnd* d = Shown(D::kTemplate);
                                 if (!d || d->GetProp(L"LvHandled")) return false;
                                 *shown = d;
                                 return true;
                             },
                             [shown, rects, width = widths[i]] {
                                 CWnd* d = *shown;
                                 d->SetProp(L"LvHandled", d);
                                 CRect r;
                                 d->GetWindowRect(&r);
                                 rects->push_back(Rect(r));
                                 if (!width) {
                                     d->PostMessage(WM_COMMAND, IDCANCEL);
                                     return;
                                 }
                                 CRect e;
                                 d->GetDlgItem(D::kWidth)->GetWindowRect(&e);
                                 Xdo("mousemove " + std::to_string(e.CenterPoint().x) + " " +
                                     std::to_string(e.CenterPoint().y) + " click 1 key ctrl+a type " + width);
                                 Xdo("key Return");
                             }});
        }
        RunModalSteps([&] {
            result = CViewCommandHandler::CalibrateMonitors(nullptr);
            return INT_PTR(0);
        }, std::move(steps), [] {
            for (CWnd* w : NUi::GetTopLevelWindows())
                if (w->IsWindowVisible()) w->PostMessage(WM_COMMAND, IDCANCEL);
        });
        return result;
    }
    // The spacings and calibration times stored, both stores.
    V Stored() {
        V rows;
        for (const std::string& store : {MachineFile(), UserFile()})
            if (NTest::Exists(store))
            for (const std::string& row : NTest::NonEmptyLines(NViewTest::Sql(
                     store, "SELECT name || '|' || data FROM vals WHERE name LIKE 'Monitor %' OR "
                            "name = 'Calibration time' ORDER BY key, name;")))
                rows.push_back(row);
        return rows;
    }
};

TEST_F(CalibrationOnX, EachMonitorInTurnAndBothStoredWithOneTimeAndInchesInMillimetres) {
    const struct {
        EIMeasure measure;
        const char* left;
        const char* right;
        V expected;
    } cases[] = {
        // Frames of 1280 and 1920 pixels (each monitor its own adapter); the
        // heights follow from square pixels.
        {IMEASURE_METRIC, "400", "500", {"Monitor 0|0.3125 0.3125", "Monitor 0|0.260417 0.260417"}},
        // 10 inches are 254 mm: 254 / 1280 and 254 / 1920.
        {IMEASURE_US, "10", "10", {"Monitor 0|0.198437 0.198437", "Monitor 0|0.132292 0.132292"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        CGUserInfo::Instance()->SetMeasurementSystem(c.measure);
        V rects;
        EXPECT_TRUE(Calibrate({c.left, c.right}, &rects));
        EXPECT_EQ(rects, V({"0,0 1280x1024", "1280,0 1920x1200"})) << "left column first, each covering its monitor";
        V spacings, times;
        for (const std::string& row : Stored()) (row.rfind("Monitor", 0) == 0 ? spacings : times).push_back(row);
        EXPECT_EQ(spacings, c.expected);
        ASSERT_EQ(times.size(), 2u) << ::testing::PrintToString(Stored());
        EXPECT_EQ(times[0], times[1]) << "one time for the run";
    }
}

TEST_F(CalibrationOnX, CancelOnTheSecondMonitorStoresNothingForEither) {
    CGUserInfo::Instance()->SetMeasurementSystem(IMEASURE_METRIC);
    const V before = Stored();
    V rects;
    EXPECT_FALSE(Calibrate({"400", nullptr}, &rects));
    EXPECT_EQ(rects.size(), 2u);
    EXPECT_EQ(Stored(), before);
}

} // namespace NCalibrationTest
