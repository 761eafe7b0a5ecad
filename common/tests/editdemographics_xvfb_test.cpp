// The patient information dialog on a real X display (Xvfb) over two CT
// images made by pydicom: opened by a viewport's information command it
// shows, read-only, the caller's tree with the viewport's image selected
// and that image's page; editing, a field typed into by xdotool changes
// only that image of the caller's tree (also in a series out of instance
// order), as dcmdump reads the images saved afterwards; Return in the
// field asks before storing, the OK button does not; with no patient it
// says so.
#include "common/desktop/lveditdemographicsdlg.h"
#include "common/desktop/lvinfoarea.h"
#include "common/desktop/lvinfodlgarea.h"
#include "common/desktop/lvreadonlyarea.h"
#include "common/desktop/lvviewport.h"

#include "dcmtkstudy.h"
#include "langbundles.h"
#include "qt_dialog_fixture.h"

#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "pixelvane/imagecontext.h"
#include "platform/ui/controls.h"
#include "platform/ui/dlgtemplate.h"
#include "platform/ui/treectrl.h"
#include "platform/ui/webbrowser.h"
#include "queuegrid/tree/wltreectrlex.h"
#include "tagwidgets/displayconv.h"
#include "testsupport/uipump.h"
#include "widgetry/msgstr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr UINT kEditDemoAreaTemplate = 39901;
constexpr UINT kEditDemoField = 1100;
// Derivation Description: not in the images, so the field starts empty.
const NDcm::CTag kEditDemoComments(0x0008, 0x2111);
constexpr auto kEditDemoPatience = std::chrono::seconds(180); // Chromium starts slowly on a loaded machine

std::string Text(unsigned id) { return CUIMsgStr(id, 0).ToString().ToUtf8(); }

std::string TextOf(CWnd* wnd) {
    CString text;
    wnd->GetWindowText(text);
    return text.ToUtf8();
}

// An editable area as a module supplies one: one field with the
// Derivation Description of the shown object, written into it when the dialog applies.
class CEditDemoArea : public CLVInfoDlgArea {
public:
    CDDicomIOD* shown = nullptr;
    CString text;

    bool Create(CWnd* parent) override {
        const std::shared_ptr<const CDialogTemplate> t = NUi::FindDialogTemplate(kEditDemoAreaTemplate);
        return t && CreateIndirect(*t, parent) != FALSE;
    }
    bool Update(const CDDicomIOD* object) override {
        UpdateData(TRUE);
        shown = const_cast<CDDicomIOD*>(object);
        text = shown ? shown->GetString(kEditDemoComments) : CString();
        UpdateData(FALSE);
        return true;
    }
    bool Update(const CDSeries*) override { return Leave(); }
    bool Update(const CDStudy*) override { return Leave(); }
    bool Update(const CDPatient*) override { return Leave(); }
    void ApplyChanges() override {
        if (shown && text != shown->GetString(kEditDemoComments)) shown->InsertValue(kEditDemoComments, text);
    }
    CWnd* Field() { return GetDlgItem(kEditDemoField); }

protected:
    void DoDataExchange(CDataExchange* dx) override {
        CLVInfoDlgArea::DoDataExchange(dx);
        DDX_Text(dx, kEditDemoField, text);
    }

private:
    bool Leave() {
        shown = nullptr;
        return true;
    }
};

class EditDemographicsOnX : public NTest::CQtDialogTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v xdotool dcmdump >/dev/null"), 0)
            << "xdotool and DCMTK are needed: scripts/deps.sh installs them";
    }
    void SetUp() override {
        NTest::CQtDialogTest::SetUp();
        if (HasFatalFailure()) return;
        NTagWidgetsTest::AddBundles(m_bundles, {"Common_en-us.lvlang"});
        if (HasFatalFailure()) return;
        UseScreens({CRect(0, 0, 1280, 1024)});

        CDialogTemplate area;
        area.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
        area.rect = CRect(0, 0, 200, 40);
        CDialogItemTemplate field;
        field.className = L"Edit";
        field.id = kEditDemoField;
        field.style = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
        field.rect = CRect(4, 4, 190, 18);
        area.items.push_back(field);
        NUi::RegisterDialogTemplate(kEditDemoAreaTemplate, area);

        std::string out;
        ASSERT_EQ(NTest::Run("/usr/bin/python3 '" LV_CT_STUDIES "' make '" + m_files.Path() + "' 2>&1", &out), 0)
            << out;
        // Message boxes: read, answered with OK, counted.
        QObject::connect(&m_boxTimer, &QTimer::timeout, [this] {
            for (CWnd* w : NUi::GetTopLevelWindows()) {
                CWnd* text = w->IsWindowVisible() ? w->GetDlgItem(1001) : nullptr;
                if (!text || !m_seen.insert(w->GetSafeHwnd()).second) continue;
                m_boxes.push_back(TextOf(text));
                w->PostMessage(WM_COMMAND, IDOK);
            }
        });
        m_boxTimer.start(10);
    }
    void TearDown() override {
        m_boxTimer.stop();
        NTagWidgetsTest::RemoveBundles(m_bundles);
        NTest::CQtDialogTest::TearDown();
    }

    // The first study of ct_studies.py: one series of its two images, as
    // loaded and not changed since.
    // With reversed, the series lies out of instance order, as a series may.
    std::unique_ptr<CDPatient> LoadPatient(bool reversed = false) {
        auto series = std::make_unique<CDSeries>();
        const std::vector<const char*> files = reversed ? std::vector<const char*>{"s1_2.dcm", "s1_1.dcm"}
                                                        : std::vector<const char*>{"s1_1.dcm", "s1_2.dcm"};
        for (const char* file : files) {
            std::unique_ptr<CDDicomIOD> object = NTest::ReadObject(m_files / file);
            auto* image = dynamic_cast<CDImage*>(object.get());
            EXPECT_TRUE(image) << file;
            if (!image) return nullptr;
            object.release();
            series->AddImageAtEnd(std::unique_ptr<CDImage>(image), CGUID());
        }
        auto study = std::make_unique<CDStudy>();
        study->AddSeriesAtEnd(std::move(series));
        auto patient = std::make_unique<CDPatient>();
        patient->AddStudy(std::move(study));
        CDSeries* s = patient->GetStudy(0)->GetSeries(0);
        for (int k = 0; k < s->GetImageCount(); ++k) s->GetImage(k)->MarkChanged(false);
        s->MarkChanged(false);
        patient->GetStudy(0)->MarkChanged(false);
        patient->MarkChanged(false);
        return patient;
    }
    // Runs the steps one per tick while the dialog is modal; a step that
    // never holds fails the test and cancels the dialog.
    void Drive(std::vector<std::function<bool()>> steps) {
        const auto deadline = std::chrono::steady_clock::now() + kEditDemoPatience;
        m_drive = std::move(steps);
        m_driveStep = 0;
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        QObject::connect(&m_timer, &QTimer::timeout, [this, deadline] {
            if (m_driveStep >= m_drive.size()) return;
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "step " << m_driveStep << " never held";
                m_driveStep = m_drive.size();
                if (auto* shown = dynamic_cast<CLVEditDemographicsDlg*>(NTest::ShownDialog()))
                    shown->EndDialog(IDCANCEL);
                return;
            }
            if (m_drive[m_driveStep]()) ++m_driveStep;
        });
        m_timer.start(20);
    }
    // A step that holds once the script in the page gives the expected text.
    std::function<bool()> PageSays(CLVReadOnlyArea* const* area, std::string script, std::string expected) {
        auto waiting = std::make_shared<bool>(false);
        auto last = std::make_shared<std::string>();
        return [=] {
            if (!*waiting && *last == expected) return true;
            if (!*waiting && *area && (*area)->GetBrowser() &&
                (*area)->GetBrowser()->RunScript(CString::FromUtf8(script), [=](const CString& r) {
                    *last = r.ToUtf8();
                    *waiting = false;
                }))
                *waiting = true;
            return false;
        };
    }
    static std::string Cell(const char* tag) {
        return std::string("(function() { var r = document.querySelector('tr[data-tag=\"") + tag +
               "\"]'); return r ? r.querySelector('td.value').textContent : '<none>'; })()";
    }
    static void Click(CWnd* wnd) {
        CRect r;
        wnd->GetWindowRect(&r);
        NTest::Run("xdotool mousemove " + std::to_string(r.CenterPoint().x) + " " + std::to_string(r.CenterPoint().y) +
                   " click 1");
    }
    static DWORD_PTR Selected(CLVEditDemographicsDlg& dialog) {
        SECTreeCtrl* tree = dialog.GetTree()->GetTree();
        return tree->GetItemData(tree->GetSelectedItem());
    }
    struct SEditCase {
        const char* name;
        bool wrap; // the area below the read-only page
        bool byButton; // else Return in the field
        std::vector<std::string> asked;
    };
    // One image's field changed and OK pressed: only that image of the
    // caller's tree takes the value and counts as changed.
    void EditOneImage(const SEditCase& c) {
        SCOPED_TRACE(c.name);
        // Out of instance order: the edit goes back to the image it was made on.
        std::unique_ptr<CDPatient> patient = LoadPatient(true);
        ASSERT_TRUE(patient);
        CDSeries* series = patient->GetStudy(0)->GetSeries(0);
        CDImage* first = series->GetImage(0);
        CDImage* second = series->GetImage(1);
        CEditDemoArea area;
        CLVEditDemographicsDlg dialog(nullptr, nullptr, &area, c.wrap);
        ASSERT_TRUE(dialog.InitFromPatient(patient.get(), first));
        ASSERT_EQ(dialog.GetShownPatients().size(), 1u);
        EXPECT_NE(dialog.GetShownPatients()[0], patient.get()) << "editing works on a copy";

        Drive({
            [&] { return dialog.GetSafeHwnd() && dialog.IsWindowVisible() && area.Field(); },
            [&] {
                if (c.wrap)
                    EXPECT_TRUE(dynamic_cast<CLVInfoArea*>(dialog.GetShownArea()));
                else
                    EXPECT_EQ(dialog.GetShownArea(), &area);
                // The copy of the current image is selected and shown.
                EXPECT_TRUE(area.shown);
                EXPECT_NE(area.shown, static_cast<CDDicomIOD*>(first));
                EXPECT_EQ(Selected(dialog), reinterpret_cast<DWORD_PTR>(area.shown));
                if (area.shown) {
                    EXPECT_EQ(area.shown->GetInstanceUID(), first->GetInstanceUID());
                }
                Click(area.Field());
                return true;
            },
            [&] { return CWnd::GetFocus() == area.Field(); },
            [&] {
                NTest::Run("xdotool type --delay 30 EDITED");
                return true;
            },
            [&] { return TextOf(area.Field()) == "EDITED"; },
            [&] {
                if (c.byButton)
                    Click(dialog.GetDlgItem(IDOK));
                else
                    NTest::Run("xdotool key Return");
                return true;
            },
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(m_driveStep, m_drive.size());
        EXPECT_EQ(TakeBoxes(), c.asked);

        EXPECT_EQ(first->GetString(kEditDemoComments).ToUtf8(), "EDITED");
        EXPECT_EQ(first->GetDataStatus(), NDcm::dataChanged);
        EXPECT_EQ(second->GetString(kEditDemoComments).ToUtf8(), "");
        EXPECT_EQ(second->GetDataStatus(), NDcm::dataUnchanged);
        EXPECT_EQ(series->GetDataStatus(), NDcm::dataUnchanged);
        EXPECT_EQ(patient->GetStudy(0)->GetDataStatus(), NDcm::dataUnchanged);
        EXPECT_EQ(patient->GetDataStatus(), NDcm::dataUnchanged);

        // As the images would be stored: DCMTK reads the value in the first only.
        for (int k = 0; k < 2; ++k) {
            const std::string file = m_files / ("saved" + std::to_string(k) + ".dcm");
            ASSERT_TRUE(series->GetImage(k)->Save(CString::FromUtf8(file), CGUID(L"1.2.840.10008.1.2.1")));
            std::string dump;
            ASSERT_EQ(NTest::Run("dcmdump -q +P 0008,2111 '" + file + "' 2>&1", &dump), 0) << dump;
            EXPECT_EQ(dump.find("[EDITED]") != std::string::npos, k == 0) << dump;
        }
    }
    std::vector<std::string> TakeBoxes() { return std::exchange(m_boxes, {}); }

    NTagWidgetsTest::BundleList m_bundles;
    NTest::CTempDir m_files;
    QTimer m_boxTimer;
    std::set<HWND> m_seen;
    std::vector<std::string> m_boxes;
    std::vector<std::function<bool()>> m_drive;
    std::size_t m_driveStep = 0;
};

TEST_F(EditDemographicsOnX, AViewportShowsItsImageReadOnlyAndAnAreaEditsBelowThePage) {
    // Nothing to show: said so, and closed as cancelled.
    {
        CLVEditDemographicsDlg empty(nullptr, nullptr, nullptr, true);
        EXPECT_FALSE(empty.InitFromPatient(nullptr, nullptr));
        EXPECT_EQ(empty.DoModal(), IDCANCEL);
        EXPECT_EQ(TakeBoxes(), std::vector<std::string>{Text(30658)});
    }

    std::unique_ptr<CDPatient> patient = LoadPatient();
    ASSERT_TRUE(patient);
    CDImage* second = patient->GetStudy(0)->GetSeries(0)->GetImage(1);
    CWnd host;
    ASSERT_TRUE(
        host.CreateEx(0, nullptr, L"Viewer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(40, 40, 440, 440), nullptr, 0));
    CLVViewport viewport;
    ASSERT_EQ(viewport.Create(CRect(0, 0, 300, 300), &host), 1);
    EXPECT_FALSE(viewport.ShowInfo()) << "no image shown";
    ref_ptr<CVImageContext> context(new CVImageContext(second, 0, static_cast<IVContextLoader*>(nullptr)));
    viewport.SetImageContext(context.get());

    CLVEditDemographicsDlg* dialog = nullptr;
    CLVReadOnlyArea* area = nullptr;
    const std::string name = NVevavAzo::GetDisplayString(NDcm::CTag(0x0010, 0x0010), CString(L"Ct^Saver1")).ToUtf8();
    Drive({
        [&] {
            dialog = dynamic_cast<CLVEditDemographicsDlg*>(NTest::ShownDialog(CLVEditDemographicsDlg::IDD_READONLY));
            return dialog && dialog->GetTree();
        },
        [&] {
            // Read-only: the caller's own tree, nothing copied.
            EXPECT_EQ(dialog->GetShownPatients(), std::vector<CDPatient*>{patient.get()});
            EXPECT_TRUE(dialog->GetTree()->IsWindowVisible());
            EXPECT_EQ(Selected(*dialog), reinterpret_cast<DWORD_PTR>(static_cast<CDDicomIOD*>(second)));
            area = dynamic_cast<CLVReadOnlyArea*>(dialog->GetShownArea());
            EXPECT_TRUE(area);
            return true;
        },
        PageSays(&area, "document.body && document.body.dataset.ready || ''", "1"),
        PageSays(&area, Cell("00200013"), "2"),
        PageSays(&area, Cell("00100010"), name),
        [&] {
            dialog->PostMessage(WM_COMMAND, IDOK);
            return true;
        },
    });
    EXPECT_TRUE(viewport.ShowInfo());
    EXPECT_EQ(m_driveStep, m_drive.size());
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_EQ(second->GetDataStatus(), NDcm::dataUnchanged);
    viewport.SetImageContext(nullptr);
    viewport.DestroyWindow();
    host.DestroyWindow();

    // While the web engine runs: an editing area below the page.
    EditOneImage({"the area below the page", true, true, {}});
}

// Return in the field asks first; the OK button does not.
TEST_F(EditDemographicsOnX, OkMergesOnlyTheEditedImage) {
    // The area itself, not below a page: the web engine starts once per
    // process (the first test has it below the page).
    const SEditCase cases[] = {
        {"the OK button", false, true, {}},
        {"Return in the field", false, false, {Text(30779)}},
    };
    for (const SEditCase& c : cases) EditOneImage(c);
}

} // namespace
