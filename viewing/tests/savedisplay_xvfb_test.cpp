// The save display settings dialog on a real X display (Xvfb), driven by
// xdotool and its own controls while it runs modal: the values it proposes,
// what OK stores under the modality or the specific settings ID, and the
// removal it asks for; the stores read with sqlite3.
#include "modal_xvfb_fixture.h"
#include "storesql.h"

#include "../../tagwidgets/tests/langbundles.h"
#include "common/imagesettings/lvfiltermgr.h"
#include "common/imagesettings/palettecolorlutrepository.h"
#include "modelcore/image.h"
#include "paneforge/viewing/zoompresets.h"
#include "pixelvane/displaysettings.h"
#include "platform/ui/controls.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "testsupport/deadline.h"
#include "viewing/ui/dlgsavedisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NSaveDisplayTest {

using V = std::vector<std::string>;
using D = CSaveDisplaySettings;

CWnd* Shown(UINT templateId) {
    for (CWnd* w : NUi::GetTopLevelWindows()) {
        void* id = w->GetProp(L"ID");
        if (id && w->IsWindowVisible() && reinterpret_cast<std::uintptr_t>(id) == templateId) return w;
    }
    return nullptr;
}

// The visible message box (its text is control 1001), or null.
CWnd* Box() {
    for (CWnd* w : NUi::GetTopLevelWindows())
        if (w->IsWindowVisible() && w->GetDlgItem(1001)) return w;
    return nullptr;
}

std::string Text(CWnd* wnd) {
    CString text;
    wnd->GetWindowText(text);
    return text.ToUtf8();
}

void Xdo(const std::string& args) {
    std::string out;
    EXPECT_EQ(NTest::Run("xdotool " + args + " 2>&1", &out), 0) << out;
}

// Check boxes and radio buttons take clicks on their box: near the left end.
void ClickOn(CWnd* dialog, int id) {
    CRect r;
    dialog->GetDlgItem(id)->GetWindowRect(&r);
    Xdo("mousemove " + std::to_string(r.left + 6) + " " + std::to_string(r.CenterPoint().y) + " click 1");
}

CComboBox* List(CWnd* dialog, int id) { return static_cast<CComboBox*>(dialog->GetDlgItem(id)); }

V Labels(CWnd* dialog, int id) {
    V out;
    CComboBox* box = List(dialog, id);
    for (int i = 0; i < box->GetCount(); ++i) {
        CString text;
        box->GetLBText(i, text);
        out.push_back(text.ToUtf8());
    }
    return out;
}

std::string Selected(CWnd* dialog, int id) {
    CComboBox* box = List(dialog, id);
    CString text;
    if (box->GetCurSel() >= 0) box->GetLBText(box->GetCurSel(), text);
    return text.ToUtf8();
}

std::unique_ptr<CDImage> CtImage() {
    auto set = std::make_unique<NDcm::CSet>();
    set->InsertValue(NDcm::tagSOPClassUID, CString(L"1.2.840.10008.5.1.4.1.1.2"));
    set->InsertValue(NDcm::tagSOPInstanceUID, CString(L"1.2.3.4.5"));
    set->InsertValue(NDcm::tagModality, CString(L"CT"));
    set->InsertValue(NDcm::CTag(0x0008, 0x0070), CString(L"ACME"));
    set->InsertValue(NDcm::CTag(0x0008, 0x1090), CString(L"X1"));
    return std::make_unique<CDImage>(std::move(set));
}

class SaveDisplayOnX : public NTest::CModalOnX {
protected:
    void SetUp() override {
        CModalOnX::SetUp();
        if (HasFatalFailure()) return;
        NTagWidgetsTest::AddBundles(m_bundles, {"Viewing_en-us.lvlang"});
        m_mgr = CVDisplaySettingsMgr::Instance();
        m_mgr->Init(MachineKey(), CLVFilterMgr::Instance(), CPaletteColorLUTRepository::Instance());
        // The modality's set, and a specific one that the image gets applied.
        CVDisplaySettings& ct = m_mgr->CreateOrFindSettings(L"CT");
        ct.SetWindowLevel(CDWindowLevel(CDMinMaxPrime(10, 20), WT_FULL_RANGE, L"Full range"));
        ct.SetDefaultCineSpeed(7);
        CVDisplaySettings& model = m_mgr->CreateOrFindSettings(kSpecificId);
        model.SetWindowLevel(CDWindowLevel(CDMinMaxPrime(-100, 300), WT_NONE, L"Image"));
        model.SetQuality(QUALITY_REPLICATION);
        for (const wchar_t* id : {L"CT", kSpecificId})
            ASSERT_TRUE(m_mgr->WriteSettingToRegistry(id, *CLVFilterMgr::Instance(),
                                                      *CPaletteColorLUTRepository::Instance()));
        m_image = CtImage();
        // Auto from other numbers than the fixed Auto; no cine.
        m_now.windowLevel = CDWindowLevel(CDMinMaxPrime(0, 400), WT_AUTO, L"Auto");
    }
    void TearDown() override {
        m_mgr->Terminate();
        CModalOnX::TearDown();
    }
    INT_PTR Run(CSaveDisplaySettings& dialog, std::vector<SModalStep> steps) {
        return RunModalSteps([&] { return dialog.DoModal(); }, std::move(steps), [] {
            if (CWnd* box = Box()) box->SendMessage(WM_CLOSE);
            for (CWnd* w : NUi::GetTopLevelWindows())
                if (w->IsWindowVisible()) w->PostMessage(WM_COMMAND, IDCANCEL);
        });
    }
    static SModalStep Opened(CWnd** dialog) {
        return {[dialog] { return (*dialog = Shown(D::kTemplate)) != nullptr; }, [] {}};
    }
    V Stored() {
        V rows = NViewTest::Values(MachineFile(), "Modalities");
        for (const std::string& row : NViewTest::Values(UserFile(), "Modalities")) rows.push_back(row);
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    static bool Has(const V& rows, const std::string& row) {
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    }

    static constexpr const wchar_t* kSpecificId = L"CT;ACME;X1";
    CVDisplaySettingsMgr* m_mgr = nullptr;
    std::unique_ptr<CDImage> m_image;
    SSaveDisplayNow m_now;
};

TEST_F(SaveDisplayOnX, ProposesEachValueOnceAutoAndFullRangeByTypeAndWithoutCineNoneAndTheModalitySpeed) {
    CSaveDisplaySettings dialog(nullptr, m_image.get(), m_now);
    CWnd* d = nullptr;
    V windows, cines, speeds, qualities, zooms;
    std::string window, cine, speed, specificText, modalityText, id;
    bool specific = false, windowEnabled = true;
    const INT_PTR result = Run(dialog, {Opened(&d), {[] { return true; }, [&] {
                                            windows = Labels(d, D::kListWindow);
                                            window = Selected(d, D::kListWindow);
                                            cines = Labels(d, D::kListCine);
                                            cine = Selected(d, D::kListCine);
                                            speeds = Labels(d, D::kListSpeed);
                                            speed = Selected(d, D::kListSpeed);
                                            qualities = Labels(d, D::kListQuality);
                                            zooms = Labels(d, D::kListZoom);
                                            modalityText = Text(d->GetDlgItem(D::kModality));
                                            specificText = Text(d->GetDlgItem(D::kSpecific));
                                            id = Text(d->GetDlgItem(D::kSpecificId));
                                            specific = static_cast<CDialog*>(d)->IsDlgButtonChecked(D::kSpecific) ==
                                                       BST_CHECKED;
                                            windowEnabled = d->GetDlgItem(D::kListWindow)->IsWindowEnabled();
                                            d->PostMessage(WM_COMMAND, IDCANCEL);
                                        }}});
    EXPECT_EQ(result, IDCANCEL);
    // Current Auto, the modality's Full range, the applied type 0 and the
    // fixed type 0 of other numbers; the fixed Auto and Full range are not again.
    EXPECT_EQ(windows, V({"Auto", "Full range", "Image", "Image"}));
    EXPECT_EQ(window, "Auto");
    EXPECT_EQ(cines, V({"(none)", "On, Backward", "Manual", "On, Forward"}));
    EXPECT_EQ(cine, "(none)");
    EXPECT_EQ(speeds, V({"7", "4", "1", "15", "30"}));
    EXPECT_EQ(speed, "7") << "no cine: the first, the modality's speed";
    EXPECT_EQ(qualities, V({"INTERPOLATION", "REPLICATION"}));
    EXPECT_EQ(zooms.size(), 4u) << ::testing::PrintToString(zooms);
    EXPECT_EQ(modalityText, "All CT images (modality settings)");
    EXPECT_EQ(specificText, "CT images of this kind (specific settings)");
    EXPECT_EQ(id, "CT;ACME;X1");
    EXPECT_TRUE(specific);
    EXPECT_FALSE(windowEnabled) << "an unticked setting's list is disabled";
}

TEST_F(SaveDisplayOnX, OkStoresOnlyTheTickedSettingsUnderTheChosenIdAndNothingWhenNoneIsTicked) {
    const std::string zoom2 = CZoomPreset(CVZoom(CVZoom::ABSOLUTE, 2.0)).GetName().ToUtf8();
    const struct {
        bool modalityScope;
        int check, list;
        std::string item;
        std::vector<std::string> expected;
    } cases[] = {
        // The specific set keeps its own quality and window; only the zoom changes.
        {false, D::kCheckZoom, D::kListZoom, zoom2,
         {"modalities\\ct;acme;x1|ZoomType|ABSOLUTE", "modalities\\ct;acme;x1|ZoomFactor|2",
          "modalities\\ct;acme;x1|Quality|REPLICATION",
          "modalities\\ct|ZoomType|RELATIVE", "modalities\\ct|WindowLevel|FULLRANGE"}},
        {true, D::kCheckWindow, D::kListWindow, "Auto",
         {"modalities\\ct|WindowLevel|AUTO", "modalities\\ct;acme;x1|ZoomType|ABSOLUTE"}},
        {false, 0, 0, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const V before = Stored();
        CSaveDisplaySettings dialog(nullptr, m_image.get(), m_now);
        CWnd* d = nullptr;
        bool enabled = false;
        std::vector<SModalStep> steps = {Opened(&d)};
        if (c.modalityScope) {
            steps.push_back({[] { return true; }, [&] { ClickOn(d, D::kModality); }});
            steps.push_back({[&] { return static_cast<CDialog*>(d)->IsDlgButtonChecked(D::kModality) == BST_CHECKED; },
                             [] {}});
        }
        if (c.check) {
            steps.push_back({[] { return true; }, [&] { ClickOn(d, c.check); }});
            steps.push_back({[&] { return d->GetDlgItem(c.list)->IsWindowEnabled() != FALSE; }, [&] {
                                 enabled = true;
                                 CComboBox* box = List(d, c.list);
                                 box->SetCurSel(box->FindStringExact(-1, CString::FromUtf8(c.item)));
                             }});
        }
        steps.push_back({[] { return true; }, [&] { d->PostMessage(WM_COMMAND, IDOK); }});
        EXPECT_EQ(Run(dialog, std::move(steps)), IDOK);
        const V after = Stored();
        if (!c.check) {
            EXPECT_EQ(after, before) << "nothing ticked, nothing written";
            continue;
        }
        EXPECT_TRUE(enabled) << "ticking enables the list";
        for (const std::string& row : c.expected) EXPECT_TRUE(Has(after, row)) << row << ::testing::PrintToString(after);
    }
}

TEST_F(SaveDisplayOnX, RemoveAsksWithTheIdOfTheScopeAndRemovesOnlyOnYes) {
    const struct {
        bool modalityScope;
        int answer;
        std::string question, gone;
    } cases[] = {
        {false, IDNO, "Remove the stored display settings of CT;ACME;X1?", ""},
        {false, IDYES, "Remove the stored display settings of CT;ACME;X1?", "modalities\\ct;acme;x1|"},
        {true, IDYES, "Remove the stored display settings of All CT images (modality settings)?", "modalities\\ct|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        const V before = Stored();
        CSaveDisplaySettings dialog(nullptr, m_image.get(), m_now);
        CWnd* d = nullptr;
        std::string asked;
        std::vector<SModalStep> steps = {Opened(&d)};
        if (c.modalityScope) steps.push_back({[] { return true; }, [&] { ClickOn(d, D::kModality); }});
        steps.push_back({[&] { return !c.modalityScope ||
                                      static_cast<CDialog*>(d)->IsDlgButtonChecked(D::kModality) == BST_CHECKED; },
                         [&] {
                             d->PostMessage(WM_COMMAND, MAKEWPARAM(D::kRemove, BN_CLICKED),
                                            reinterpret_cast<LPARAM>(d->GetDlgItem(D::kRemove)->m_hWnd));
                         }});
        steps.push_back({[] { return Box() != nullptr; }, [&] {
                             asked = Text(Box()->GetDlgItem(1001));
                             Box()->PostMessage(WM_COMMAND, c.answer);
                         }});
        steps.push_back({[] { return Box() == nullptr; }, [&] { d->PostMessage(WM_COMMAND, IDCANCEL); }});
        EXPECT_EQ(Run(dialog, std::move(steps)), IDCANCEL);
        EXPECT_EQ(asked, c.question);
        const V after = Stored();
        if (c.gone.empty()) {
            EXPECT_EQ(after, before);
            continue;
        }
        for (const std::string& row : after) EXPECT_NE(row.rfind(c.gone, 0), 0u) << row;
        EXPECT_NE(after, before);
    }
}

} // namespace NSaveDisplayTest
