// A compose job on a real X display of two RandR monitors (Xvfb), one
// desktop on each: a job sits on top over its desktop window's top-left
// corner; with a job open on the left desktop, an xdotool double
// click on its viewport that shows pydicom's CT slice adds that image, one
// on its empty viewport beeps, one on the right desktop's viewport adds
// nothing (that viewport pins, as without a job); a second job on the left
// desktop is refused with message 10004, one on the right desktop takes
// that desktop's double clicks alone; " *" marks a modified job once, a
// modified job asks before it closes, an unmodified one closes at once.
// Before all that, the viewing timing ends at the first real paint of a viewport.
#include "bundle_fixture.h"
#include "deskonx_fixture.h"
#include "viewarea_fixture.h"

#include "paneforge/framework/composejob.h"
#include "paneforge/framework/viewingtiming.h"
#include "modelcore/patient.h"
#include "testsupport/uipump.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using NTest::CTestDeskTop;
using NTest::CTestViewingArea;
using NTest::CTestViewport;

// Any dialog template of the library will do for a job of the test.
constexpr unsigned int kJobTemplate = 10367;

class CTestJob : public CUIComposeJob {
public:
    std::vector<CDImage*>* added = nullptr;
    void Adopt(std::unique_ptr<CDPatient> patient) { GetPatients().push_back(std::move(patient)); }

protected:
    void AddImageContext(CVImageContext* context) override { added->push_back(context->GetImage()); }
};

class ComposeJobOnX : public NTest::CDeskOnXTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v xdotool >/dev/null"), 0) << "xdotool is needed: scripts/deps.sh installs it";
    }
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 1");
        MonitorsKey(L"Group 1").SetTagCString(L"MonitorLayout", L"1 1");
        StartOnX();
        m_bundle = std::make_unique<NTest::CPaneForgeBundle>();
        ASSERT_TRUE(m_bundle->IsLoaded());
        m_previousBeep = NUi::SetBeepListener([this](UINT) { ++m_beeps; });
        // One desktop on each monitor.
        m_desk = NewRoot(DeskKey(L"1"));
        m_other = NewRoot(DeskKey(L"2"));
        ASSERT_EQ(m_desk->GetDeskTopWndCount(), 1);
        ASSERT_EQ(m_other->GetDeskTopWndCount(), 1);
        for (CTestDeskTop* desk : {m_desk, m_other}) {
            desk->GetKeyUser().SetTagInt(L"ShowScrollButtons", 0);
            auto* area = new CTestViewingArea;
            ASSERT_TRUE(area->Create(desk, NTest::ParentsOf(desk)));
        }
        ASSERT_TRUE(Pump([&] { return Visible(m_desk->GetDeskTopWnd(0)) && Visible(m_other->GetDeskTopWnd(0)); }));
        m_study = NTest::CtStudy();
        m_image = NTest::FirstImage(m_study.get());
        m_left = Viewports(m_desk);
        m_right = Viewports(m_other);
    }
    void TearDown() override {
        m_timer.stop();
        if (m_other) m_other->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
        NUi::SetBeepListener(m_previousBeep);
        m_bundle.reset();
        NTest::CDeskOnXTest::TearDown();
    }
    // Two 200 x 150 viewports on the desktop, the first showing the CT slice.
    std::vector<CTestViewport*> Viewports(CUIDeskTop* desk) {
        CUIViewingSubArea* subArea = desk->GetViewingArea()->GetViewingSubArea(0);
        const CRect monitor = subArea->GetVirtualRect();
        auto* series = new CUISeriesArea;
        subArea->AddSeriesArea(series);
        RG<CRect> rects;
        for (int i = 0; i < 2; ++i)
            rects.Add(CRect(monitor.left + 100 + 250 * i, 200, monitor.left + 300 + 250 * i, 350));
        CRect area(rects[0].left, rects[0].top, rects[1].right, rects[1].bottom);
        area.InflateRect(3, 3);
        EXPECT_TRUE(series->Create(area, rects));
        std::vector<CTestViewport*> viewports;
        for (int i = 0; i < 2; ++i) viewports.push_back(static_cast<CTestViewport*>(series->GetViewportAt(i)));
        viewports[0]->SetImageContext(
            ref_ptr<CVImageContext>(new CVImageContext(m_image, 0, static_cast<IVContextLoader*>(nullptr))).get());
        viewports[0]->Invalidate(FALSE);
        EXPECT_TRUE(Pump([&] { return viewports[0]->GetSurface() != nullptr; }));
        return viewports;
    }
    // A double click by xdotool in the middle of the viewport, then a pause for what it brings.
    void DoubleClick(CWnd* viewport, const std::function<bool()>& done) {
        CRect client;
        viewport->GetClientRect(&client);
        viewport->ClientToScreen(&client);
        CPoint at = client.CenterPoint();
        at.x += m_nudge++; // a move to where the pointer is would wait for nothing
        ASSERT_EQ(NTest::Run("xdotool mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) +
                             " click --repeat 2 --delay 80 1"),
                  0);
        if (done) {
            EXPECT_TRUE(Pump(done, 10));
        }
        Pump([] { return false; }, 0.3);
    }
    // Closes the next message box that shows (WM_CLOSE: no "Yes"), noting its caption and text.
    void CloseNextBox(std::string* shown) {
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        QObject::connect(&m_timer, &QTimer::timeout, [this, shown] {
            CWnd* box = NTest::VisibleMessageBox();
            if (!box) return;
            m_timer.stop();
            *shown = NTest::MessageBoxText(box);
            box->SendMessage(WM_CLOSE);
        });
        m_timer.start(20);
    }
    CTestJob* NewJob(CTestDeskTop* desk, std::vector<CDImage*>* added) {
        auto job = std::make_unique<CTestJob>();
        job->added = added;
        if (!job->Create(kJobTemplate, static_cast<CUIDeskTopWnd*>(desk->GetDeskTopWnd(0)))) return nullptr;
        return job.release(); // its own from now on
    }

    CTestDeskTop* m_other = nullptr;
    std::unique_ptr<NTest::CPaneForgeBundle> m_bundle;
    NUi::BeepListener m_previousBeep;
    int m_beeps = 0;
    int m_nudge = 0;
    std::unique_ptr<CDStudy> m_study;
    CDImage* m_image = nullptr;
    std::vector<CTestViewport*> m_left, m_right;
    QTimer m_timer;
};

TEST_F(ComposeJobOnX, APaintEndsTheTimingAndDoubleClicksGoToTheJobOfTheirOwnDesktopOnly) {
    {
        CUIPerformanceObserver timing;
        (new CMsgNotifyViewingTiming(true))->Send();
        ASSERT_TRUE(timing.IsTiming());
        m_left[0]->Invalidate(FALSE);
        EXPECT_TRUE(Pump([&] { return !timing.IsTiming(); })) << "the first paint ends the timing";
    }
    std::vector<CDImage*> added, addedRight;
    EXPECT_FALSE(CUIComposeJob::IsShown(nullptr));
    CTestJob* job = NewJob(m_desk, &added);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->GetDeskTopParent(), m_desk);
    CRect placed, client;
    job->GetWindowRect(&placed);
    m_desk->GetDeskTopWnd(0)->GetClientRect(&client);
    m_desk->GetDeskTopWnd(0)->ClientToScreen(&client);
    EXPECT_EQ(placed.TopLeft(), client.TopLeft()) << "over the top-left corner of its desktop window";
    EXPECT_NE(job->GetExStyle() & WS_EX_TOPMOST, 0u) << "on top, with two monitors";
    EXPECT_EQ(CUIComposeJob::GetComposeJob(m_desk), job);
    EXPECT_TRUE(CUIComposeJob::IsShown(nullptr));
    EXPECT_FALSE(CUIComposeJob::IsShown(m_other));
    Pump([] { return false; }, 0.3);

    DoubleClick(m_left[0], [&] { return added.size() == 1; });
    EXPECT_EQ(added, std::vector<CDImage*>({m_image}));
    EXPECT_EQ(m_left[0]->GetType(), CUIViewport::typeImage) << "the job took the click, the viewport did not pin";
    EXPECT_EQ(m_beeps, 0);

    DoubleClick(m_left[1], [&] { return m_beeps == 1; });
    EXPECT_EQ(added.size(), 1u) << "an empty viewport adds nothing";

    DoubleClick(m_right[0], [&] { return m_right[0]->GetType() == CUIViewport::typePinned; });
    EXPECT_EQ(added.size(), 1u) << "another desktop's viewport adds nothing";
    EXPECT_EQ(m_beeps, 1);

    // A second job on the same desktop is refused; one on the other desktop is its own.
    std::string refusal;
    CloseNextBox(&refusal);
    std::vector<CDImage*> refused;
    EXPECT_EQ(NewJob(m_desk, &refused), nullptr);
    EXPECT_EQ(refusal, "Compose Job: A job is already being composed on this desktop. Finish it before you start "
                       "another one.");
    EXPECT_EQ(CUIComposeJob::GetComposeJob(m_desk), job);
    CTestJob* right = NewJob(m_other, &addedRight);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(CUIComposeJob::GetComposeJob(m_other), right);
    DoubleClick(m_right[0], [&] { return addedRight.size() == 1; });
    EXPECT_EQ(added.size(), 1u);
    EXPECT_EQ(m_right[0]->GetType(), CUIViewport::typePinned) << "the job took the click";

    // " *" once while modified; a modified job asks before it closes.
    CString title;
    job->GetWindowText(title);
    job->SetModified(true);
    job->SetModified(true);
    CString marked;
    job->GetWindowText(marked);
    EXPECT_EQ(marked, title + L" *");
    std::string question;
    CloseNextBox(&question);
    job->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
    EXPECT_EQ(question, "Compose Job: The job has changes that were not saved. Close it and lose them?");
    ASSERT_EQ(CUIComposeJob::GetComposeJob(m_desk), job) << "no \"Yes\": the job stays";
    job->SetModified(false);
    CString cleared;
    job->GetWindowText(cleared);
    EXPECT_EQ(cleared, title);

    // A series goes in image by image; an image of the job's own patients is taken out, another one is not.
    auto patient = std::make_unique<CDPatient>();
    patient->AddStudy(NTest::CtStudy());
    CDImage* ours = NTest::FirstImage(patient->GetStudy(0));
    CDSeries* series = ours->GetSeries();
    job->Adopt(std::move(patient));
    job->InsertSeries(series, m_left[0]->GetImageContext());
    EXPECT_EQ(added, std::vector<CDImage*>({m_image, ours}));
    EXPECT_FALSE(job->RemoveImage(m_image));
    EXPECT_FALSE(job->IsModified());
    EXPECT_TRUE(job->RemoveImage(ours));
    EXPECT_EQ(series->GetImageCount(), 0);
    EXPECT_TRUE(job->IsModified());
    job->SetModified(false);
    job->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
    EXPECT_EQ(CUIComposeJob::GetComposeJob(m_desk), nullptr) << "unmodified, it closed without asking";
    EXPECT_EQ(CUIComposeJob::GetComposeJob(nullptr), right);

    // Without a job on its desktop a double click does the viewport's own action again.
    DoubleClick(m_left[0], [&] { return m_left[0]->GetType() == CUIViewport::typePinned; });
    EXPECT_EQ(added.size(), 2u);
    right->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
    EXPECT_FALSE(CUIComposeJob::IsShown(nullptr));
}

} // namespace
