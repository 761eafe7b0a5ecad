// The thumbnail index selector with the real thumbnail index control on a
// real X display (Xvfb): docked at the bottom of a desktop window over two
// studies of pydicom's CT_small and MR_small, it fills in over idle passes
// and its grab matches a committed picture; hidden it empties, shown again
// it fills itself once more. Over a CT series whose instance numbers are
// shuffled, xdotool sorts it by Slice Location from the control's popup
// menu, reverses it, and the viewer's undo takes the last sort back. On a
// fresh data root the English translation file beside the program gives a
// 200-image series the header "200 Images", and no file or key is missing.
#include "deskonx_fixture.h"
#include "editors_fixture.h"
#include "hanging_fixture.h"
#include "viewarea_fixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include "basecraft/appmessages.h"
#include "basecraft/guserinfo.h"
#include "modelcore/series.h"
#include "paneforge/viewing/thumbnails/pictorialctrl.h"
#include "paneforge/viewing/thumbnails/pictorialids.h"
#include "paneforge/viewing/thumbnails/pictorialserieshook.h"
#include "paneforge/viewing/thumbnails/risdataprovider.h"
#include "paneforge/viewing/thumbnails/risitem.h"
#include "paneforge/viewing/thumbnails/thumbsheetselector.h"
#include "paneforge/viewing/viewcmd.h"
#include "paneforge/viewing/viewingmgr.h"
#include "platform/classreg.h"
#include "platform/module.h"
#include "tagwidgets/username.h"
#include "platform/ui/dockframe.h"
#include "testsupport/logcapture.h"
#include "testsupport/shotcompare.h"
#include "testsupport/uipump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs one of the control module's registration exports, as an installer does.
HRESULT RunExport(const char* name) {
    // The module is loaded by the name built into LV_THUMBSHEET_MODULE; without it there is
    // nothing to call, so the result is E_FAIL and no handle is left to free.
    HINSTANCE module = NPlat::LoadLibrary(CString(LV_THUMBSHEET_MODULE));
    if (!module) return E_FAIL;
    const auto fn = reinterpret_cast<HRESULT (*)()>(NPlat::GetProcAddress(module, name));
    // The export has to run while the library is still loaded, so its result is kept in hr before
    // FreeLibrary. An export that isn't found gives E_FAIL instead of a call through a null
    // pointer.
    const HRESULT hr = fn ? fn() : E_FAIL;
    NPlat::FreeLibrary(module);
    return hr;
}

// Each test builds a fresh desktop and viewing area in SetUp, then creates the selector itself
// with NewSelector, so that it can write user keys beforehand. Studies are announced through the
// viewing manager's select message, and Settle must come before anything is measured, grabbed or
// clicked.
class ThumbSheetOnX : public NTest::CDeskOnXTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v import compare >/dev/null"), 0)
            << "ImageMagick is needed: scripts/deps.sh installs it";
    }
    void SetUp() override {
        // The step above the direct base is called here, and StartOnX follows further down, so the
        // user name and the monitor keys are already written when the X side starts and the
        // desktop root is created.
        NTest::CDeskTest::SetUp();
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        // The reader's name, which a study's new key note carries, lives in
        // the user's own layer and is asked for once: known here.
        NVevavAzo::SetUserName(L"Reader^Ruth");
        NVevavAzo::SetUserOrganization(L"Lumivue");
        MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 1");
        MonitorsKey(L"Group 0").SetTagBool(L"IsColor", true);
        StartOnX();
        CString error;
        m_bundle = NEditorsTest::AddPaneForgeBundle(&error);
        ASSERT_TRUE(m_bundle) << error.ToUtf8();
        ASSERT_EQ(RunExport("DllRegisterServer"), S_OK);
        m_desk = NewRoot(DeskKey(L"1"));
        ASSERT_GE(m_desk->GetDeskTopWndCount(), 1);
        m_area = new NTest::CTestViewingArea;
        ASSERT_TRUE(m_area->Create(m_desk, NTest::ParentsOf(m_desk)));
        // The window must be visible before a test docks a bar in it, because the tests grab
        // pixels and send real pointer events to screen positions.
        ASSERT_TRUE(Pump([&] { return Visible(m_desk->GetDeskTopWnd(0)); }));
    }
    void TearDown() override {
        // googletest runs TearDown even after a fatal failure in SetUp, so the selector and the
        // bundle may still be null. The order matters: the selector window goes first, then the
        // desktop, and only then the studies whose raw pointers were handed out in messages.
        if (m_selector) m_selector->DestroyWindow();
        NTest::CDeskOnXTest::TearDown();
        m_studies.clear();
        if (m_bundle) NUi::RemoveResourceBundle(m_bundle.get());
    }
    // The selector docked at the bottom of the first desktop window, shown.
    void NewSelector() {
        // The desktop window is used here as a docking frame; the cast gives null if it is some
        // other kind of window, and the helper then stops before creating the bar.
        auto* frame = dynamic_cast<SECFrameWnd*>(m_desk->GetDeskTopWnd(0));
        ASSERT_NE(frame, nullptr);
        CGKey key = m_desk->GetKeyUser();
        m_selector = new CUIThumbSheetSelector(nullptr, &key, CRect(), frame, m_area);
        frame->ShowControlBar(m_selector, TRUE, FALSE);
        frame->RecalcLayout();
    }
    void SelectStudies() {
        m_studies.push_back(NTest::FileStudy("CT_small.dcm"));
        m_studies.push_back(NTest::FileStudy("MR_small.dcm"));
        // The message carries raw pointers while m_studies keeps ownership. It goes out through
        // the manager's subject and not by a call on the selector, so the selector should already
        // exist when this runs.
        m_area->GetViewingMgr()->TSubject<CUIMsgSelectStudy>::NotifyObservers(
            CUIMsgSelectStudy{{m_studies[0].get(), m_studies[1].get()}});
    }
    // Messages and idle passes (the test's loop makes none of its own) until
    // the selector has had nothing left to do for a while.
    bool Settle() {
        // Counts passes in a row with no queued command and no pending request. One busy pass sets
        // it back to 0, so 20 quiet passes followed by a busy one start the count afresh, and the
        // 21st quiet pass in a row ends the wait. A single quiet pass wouldn't do, since an idle
        // pass can queue further work.
        int quiet = 0;
        return Pump([&] {
            (new CGMsgIdle(0))->Send();
            const bool idle =
                m_selector->GetCmdProcessor()->GetCount() == 0 && m_selector->GetPendingRequestCount() == 0;
            quiet = idle ? quiet + 1 : 0;
            return quiet > 20;
        });
    }
    static QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
    // The text must match exactly. A null menu gives null, which lets the timer below poll with
    // whatever OpenMenu returns, even while no popup is up.
    static QAction* Action(QMenu* menu, const QString& text) {
        if (menu)
            for (QAction* a : menu->actions())
                if (a->text() == text) return a;
        return nullptr;
    }
    void MoveTo(QMenu* menu, QAction* action, bool click) {
        // actionGeometry is in the menu's own coordinates, while xdotool needs screen coordinates.
        // With --sync the pointer has arrived before the click in the same command is sent, so the
        // click can't land on the old position.
        const QPoint c = menu->mapToGlobal(menu->actionGeometry(action).center());
        ASSERT_EQ(NTest::Run("xdotool mousemove --sync " + std::to_string(c.x()) + " " + std::to_string(c.y()) +
                             (click ? " click 1" : "")),
                  0);
    }
    // A right click on the control's first thumbnail opens its popup menu;
    // then "Sort Images" and the entry named; the entry's check state is
    // reported before it is clicked (an empty name only reads and closes).
    bool SortFromMenu(const QString& entry, const QString& probe, bool* probeChecked) {
        CRect control;
        m_selector->GetControl()->GetWindowRect(&control);
        QMenu* sort = nullptr;
        int step = 0;
        // The limit of 30 seconds is shorter than the 40 given to Pump below, so a stall is
        // reported with its step and the menu's entries before the wait itself gives up.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The handler of an earlier call captured that call's locals by reference. It has to be
        // disconnected before the timer starts again, or it would run on a stack frame that is
        // gone.
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        QObject::connect(&m_timer, &QTimer::timeout, [&] {
            if (std::chrono::steady_clock::now() > deadline) {
                m_timer.stop();
                std::string shown;
                if (QMenu* menu = OpenMenu())
                    for (QAction* a : menu->actions()) shown += "[" + a->text().toStdString() + "]";
                ADD_FAILURE() << "stalled at step " << step << " with " << (OpenMenu() ? shown : "no menu");
                // Closing a submenu leaves its parent as the active popup, so the close is
                // repeated. The bound of four keeps a popup that won't close from holding the loop
                // for good.
                for (int i = 0; i < 4 && QApplication::activePopupWidget(); ++i) QApplication::activePopupWidget()->close();
                return;
            }
            // Step 0 repeats on each tick until the popup is up and has the entry. The pointer
            // only hovers over it, which opens the submenu; step 1 then waits until that submenu
            // is really visible.
            if (step == 0 && Action(OpenMenu(), "Sort Images")) {
                QAction* item = Action(OpenMenu(), "Sort Images");
                sort = item->menu();
                MoveTo(OpenMenu(), item, false);
                step = 1;
            } else if (step == 1 && sort && sort->isVisible() && Action(sort, probe)) {
                *probeChecked = Action(sort, probe)->isChecked();
                if (entry.isEmpty()) {
                    for (int i = 0; i < 4 && QApplication::activePopupWidget(); ++i)
                        QApplication::activePopupWidget()->close();
                } else {
                    // The probe's check state was read just above, before this click can change
                    // it. Choosing "Reverse Order" as both entry and probe therefore reports the
                    // order as it was before the click.
                    MoveTo(sort, Action(sort, entry), true);
                }
                step = 2;
            }
        });
        m_timer.start(100);
        const int x = control.left + 90, y = control.top + 40;
        EXPECT_EQ(NTest::Run("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 3"), 0);
        // Both conditions are needed: step 2 says the click was sent, and the closed menu says it
        // was taken. After a stall step never reaches 2, so the result is false.
        const bool done = Pump([&] { return step == 2 && !OpenMenu(); }, 40);
        m_timer.stop();
        // The condition is never true, so this simply keeps the event loop turning for 0.3 seconds
        // and lets events left over from the closed menu be handled.
        Pump([] { return false; }, 0.3);
        return done;
    }
    // The screen rectangle of an image's cell in the control (empty when it has none).
    CRect CellRect(const CDImage* image) const {
        CString text;
        // The rectangle comes back through automation as text such as "10,20,110,120", in the
        // control's client coordinates. The parameter string declares a string and a long, so the
        // last argument must be a long literal to match it.
        m_selector->GetControl()->InvokeHelper(NUIPictorial::dispGetAreaRect, DISPATCH_METHOD, VT_BSTR, &text,
                                               reinterpret_cast<const BYTE*>(VTS_BSTR VTS_I4),
                                               image->GetInstanceUID().ToString(), 9L);
        // LONG is 32 bits: "%ld" would write 64 into each and overrun the rectangle.
        CRect r;
        // Fewer than four numbers, as in an empty answer, give an empty rectangle, which callers
        // test with IsRectEmpty before they use it as a drag point.
        if (std::swscanf(text.GetString(), L"%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom) != 4) return {};
        m_selector->GetControl()->ClientToScreen(&r);
        return r;
    }
    CRect BarRect() const {
        CRect r;
        m_selector->GetWindowRect(&r);
        return r;
    }

    NTest::CTestViewingArea* m_area = nullptr;
    CUIThumbSheetSelector* m_selector = nullptr;
    // Owns the studies for the whole test, as messages and tests hold raw pointers to them. Growth
    // of the vector moves only the owning pointers, so addresses already handed out stay good.
    std::vector<std::unique_ptr<CDStudy>> m_studies;
    std::shared_ptr<const NUi::CResourceBundle> m_bundle;
    // Drives gestures from inside whichever event loop is running, including the nested loop of a
    // menu or a drag. Its handlers refer to a test's locals, so it is stopped before those go out
    // of scope.
    QTimer m_timer;
};

TEST_F(ThumbSheetOnX, TheDockedBarFillsOverIdlePassesMatchesItsPictureAndRefillsWhenShownAgain) {
    NewSelector();
    SelectStudies();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(m_selector->IsStudyShown(m_studies[0]->GetInstanceUID()));
    EXPECT_TRUE(m_selector->IsStudyShown(m_studies[1]->GetInstanceUID()));
    const CRect bar = BarRect();
    EXPECT_EQ(bar.Height(), 180);
    const std::string grab = GrabRect(bar, "thumbsheet_bar");
    const std::string committed = std::string(LV_THUMBSHEET_SHOTS) + "/thumbsheet_bar.png";
    // A tolerance of 0 is why the bar must have settled first: one thumbnail still to be drawn
    // would make the grab differ from the committed picture.
    EXPECT_TRUE(NTest::ShotWithin(grab, committed, 0));

    auto* frame = dynamic_cast<SECFrameWnd*>(m_desk->GetDeskTopWnd(0));
    frame->ShowControlBar(m_selector, FALSE, FALSE);
    // Any news from the provider empties a hidden bar.
    m_area->GetViewingMgr()->TSubject<CUIMsgSelectStudy>::NotifyObservers(
        CUIMsgSelectStudy{{m_studies[0].get(), m_studies[1].get()}});
    // Read straight after the notice with no pumping between, so this also shows that a hidden bar
    // empties during the notification and not in a later idle pass.
    EXPECT_TRUE(m_selector->GetShownStudies().IsEmpty());
    frame->ShowControlBar(m_selector, TRUE, FALSE);
    frame->RecalcLayout();
    // Showing the bar doesn't refill it at once; the loop has to run so that the paint can happen.
    // The study count is awaited first, since Settle alone could find the queues quiet before the
    // refill has begun.
    ASSERT_TRUE(Pump([&] { return m_selector->GetShownStudies().GetSize() == 2; })) << "refilled at its paint";
    ASSERT_TRUE(Settle());
    const std::string again = GrabRect(BarRect(), "thumbsheet_bar_again");
    EXPECT_TRUE(NTest::ShotWithin(again, committed, 0)) << "shown again, the bar fills in as before";
}

TEST_F(ThumbSheetOnX, SortingBySliceLocationFromThePopupMenuReordersTheViewersStackUntilUndone) {
    CGKey root, ct;
    ASSERT_TRUE(root.OpenUser(CString(), true));
    ASSERT_TRUE(ct.Open(root, L"Modules\\Common\\Modalities\\CT", true));
    // With CT sorted by image number, the shuffled instance numbers decide the starting order. The
    // key is written before the selector and the study exist.
    ASSERT_TRUE(ct.SetTagCString(L"SortingOrder", L"Image Number"));
    const NTest::CGenerated& generated = NTest::Generated(10, 1);
    const std::vector<std::string>& pydicom = generated.order[0];
    NewSelector();
    m_studies.push_back(NTest::LoadGenerated(generated));
    m_area->GetViewingMgr()->TSubject<CUIMsgSelectStudy>::NotifyObservers(CUIMsgSelectStudy{{m_studies[0].get()}});
    ASSERT_TRUE(m_area->ApplyHangingProtocol(NTest::Layout({NTest::Area(1, 1, 1)}).get(), nullptr));
    RG<CUIViewport*> viewports;
    m_area->GetViewports(&viewports, false);
    ASSERT_EQ(viewports.GetSize(), 1);
    ASSERT_TRUE(Settle());
    // Asks the data provider afresh at each call, so Pump can use it to wait for a new order. It
    // compares instance UIDs as text, the form in which the generated order is kept.
    const auto listed = [&] {
        RG<CRisItem> images;
        m_selector->GetDataProvider()->GetOrderedImages(&images, CRisItem(m_studies[0]->GetSeries(0)));
        std::vector<std::string> uids;
        for (const CRisItem& image : images) uids.push_back(image.GetInstanceUID().ToString().ToUtf8());
        return uids;
    };
    // A guard for the rest of the test: if the images already stood in the expected order, the
    // sort below would prove nothing.
    ASSERT_NE(listed(), pydicom) << "shuffled instance numbers give another order first";

    // Starts as true so that the EXPECT_FALSE after the call can pass only if the menu entry's
    // state was really read.
    bool reversed = true;
    ASSERT_TRUE(SortFromMenu("Slice Location", "Reverse Order", &reversed)) << "menu driven by xdotool";
    EXPECT_FALSE(reversed);
    // The list in the selector and the image in the viewport are checked separately: the first
    // shows that the sort was made, the second that it reached the viewer.
    ASSERT_TRUE(Pump([&] { return listed() == pydicom; }, 10));
    EXPECT_TRUE(Pump([&] { return NTest::Shown(viewports[0]) == pydicom[0]; }, 10))
        << NTest::Shown(viewports[0]) << " shown, pydicom sorts " << pydicom[0] << " first";
    ASSERT_TRUE(Settle());

    ASSERT_TRUE(SortFromMenu("Reverse Order", "Reverse Order", &reversed));
    EXPECT_FALSE(reversed);
    // Once reversed, the stack begins with the last of the ten images, which is pydicom.back().
    ASSERT_TRUE(Pump([&] { return NTest::Shown(viewports[0]) == pydicom.back(); }, 10));
    ASSERT_TRUE(Settle());
    // The empty entry makes the helper read the check mark and close the menu, so no further
    // command is added before the undo below.
    ASSERT_TRUE(SortFromMenu("", "Reverse Order", &reversed));
    EXPECT_TRUE(reversed) << "51009 is checked while the order descends";

    // Undo takes back one command, the reversal. The stack returns to ascending slice location
    // with pydicom[0] in front, not to the shuffled order from before the first sort.
    ASSERT_TRUE(m_area->GetViewCmdProcessor()->UndoLastCommand());
    EXPECT_TRUE(Pump([&] { return NTest::Shown(viewports[0]) == pydicom[0]; }, 10)) << "undo restores the order";
}

TEST_F(ThumbSheetOnX, AFreshDataRootShowsTheCountInEnglishAndLogsNoMissingFileOrKey) {
    // The language the program's start reads from a fresh user key.
    const CString language = CGUserInfo::Instance()->GetLanguage();
    CGUserInfo::Instance()->SetLanguage(L"en-us");
    const char* out = std::getenv("LV_XVFB_OUT");
    const std::string logFile = std::string(out ? out : ".") + "/fresh.log";
    std::vector<std::string> missingFile, missingKey;
    {
        // The capture is opened before the selector is created, so messages logged while the bar
        // is built count too. The inner block ends it once both lists have been copied out.
        NTest::CLogCapture log(logFile);
        NewSelector();
        m_studies.push_back(NTest::LoadGenerated(NTest::Generated(200, 1)));
        m_area->GetViewingMgr()->TSubject<CUIMsgSelectStudy>::NotifyObservers(CUIMsgSelectStudy{{m_studies[0].get()}});
        ASSERT_TRUE(Settle());
        missingFile = log.Logged(11530);
        missingKey = log.Logged(10591);
    }
    CGUserInfo::Instance()->SetLanguage(language);
    EXPECT_EQ(missingFile, std::vector<std::string>{}) << "the translation file is missing";
    EXPECT_EQ(missingKey, std::vector<std::string>{}) << "a key is missing";
    // The series header reads "200 Images" under the series' description.
    CString text;
    // The same automation call as in CellRect, but given a series UID and another area number, so
    // it returns the series header and not an image's cell.
    m_selector->GetControl()->InvokeHelper(NUIPictorial::dispGetAreaRect, DISPATCH_METHOD, VT_BSTR, &text,
                                           reinterpret_cast<const BYTE*>(VTS_BSTR VTS_I4),
                                           m_studies[0]->GetSeries(0)->GetInstanceUID().ToString(), 4L);
    CRect header;
    ASSERT_EQ(std::swscanf(text.GetString(), L"%ld,%ld,%ld,%ld", &header.left, &header.top, &header.right,
                           &header.bottom),
              4)
        << text.ToUtf8();
    m_selector->GetControl()->ClientToScreen(&header);
    std::string why;
    const std::string grab = GrabRect(header, "thumbsheet_header_200");
    EXPECT_EQ(PixelsApart(grab, std::string(LV_THUMBSHEET_SHOTS) + "/thumbsheet_header_200.png", &why), 0)
        << grab << ": " << why;
}

// Takes every drop between series and counts its checks.
class CAcceptAll : public CUIPictorialSeriesHook {
public:
    // The counter belongs to the caller, as CheckSeries is const and the hook itself is handed
    // over to the selector. It must outlive every check the hook may still be asked for.
    explicit CAcceptAll(int* checks) : m_checks(checks) {}
    bool CheckSeries(const CRisItem&, const CRisItem&) const override {
        ++*m_checks;
        return true;
    }

private:
    int* m_checks;
};

TEST_F(ThumbSheetOnX, DraggingTwoSelectedImagesOntoAnotherSeriesMovesAndSelectsThemWithAHook) {
    const NTest::CGenerated& generated = NTest::Generated(10, 4);
    NewSelector();
    int checks = 0;
    m_selector->SetPictorialSeriesHook(std::make_unique<CAcceptAll>(&checks));
    m_selector->EnableDrag(true);
    m_studies.push_back(NTest::LoadGenerated(generated));
    m_area->GetViewingMgr()->TSubject<CUIMsgSelectStudy>::NotifyObservers(CUIMsgSelectStudy{{m_studies[0].get()}});
    ASSERT_TRUE(Settle());
    CDSeries* source = m_studies[0]->GetSeries(0);
    CDSeries* target = m_studies[0]->GetSeries(1);
    CDImage* first = source->GetImage(0);
    CDImage* second = source->GetImage(1);
    // SelectImages takes the UIDs as one comma-separated string. With both images selected, a drag
    // that starts on the first one carries the two together.
    const CString two = first->GetInstanceUID().ToString() + L"," + second->GetInstanceUID().ToString();
    m_selector->GetControl()->SelectImages(two, TRUE);
    const CRect from = CellRect(first);
    const CRect onto = CellRect(target->GetImage(0));
    ASSERT_FALSE(from.IsRectEmpty());
    ASSERT_FALSE(onto.IsRectEmpty());
    // Taken before the drag, because the result is judged by the change: if both series held 10
    // images, the target should end with 12 and the source with 8.
    const int sourceCount = source->GetImageCount(), targetCount = target->GetImageCount();

    // The drag runs the toolkit's own loop: the rest of the gesture comes from a timer inside it.
    int step = 0;
    const CPoint to = onto.CenterPoint();
    QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
    QObject::connect(&m_timer, &QTimer::timeout, [&] {
        if (step == 0) {
            NTest::Run("xdotool mousemove --sync " + std::to_string(to.x) + " " + std::to_string(to.y));
            step = 1;
        } else if (step == 1 && checks > 0) {
            NTest::Run("xdotool mouseup 1");
            step = 2;
        } else if (step < 40) {
            ++step;
        } else if (step == 40) {
            // At 150 ms a tick this step comes after about six seconds, well within the 30 seconds
            // waited below. It releases the button so that the drag loop can end; step 41 then
            // matches no branch, so later ticks do nothing.
            NTest::Run("xdotool mouseup 1");
            step = 41;
        }
    });
    m_timer.start(150);
    const CPoint at = from.CenterPoint();
    // Press and first move go out in one command, and the timer is already running by then, since
    // the drag's own loop takes over once the toolkit sees the 12 pixels of motion.
    ASSERT_EQ(NTest::Run("xdotool mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) +
                         " mousedown 1 mousemove --sync " + std::to_string(at.x + 12) + " " + std::to_string(at.y)),
              0);
    EXPECT_TRUE(Pump([&] { return target->GetImageCount() == targetCount + 2; }, 30)) << "step " << step;
    m_timer.stop();
    EXPECT_GT(checks, 0) << "the hook was asked";
    EXPECT_EQ(source->GetImageCount(), sourceCount - 2);
    ASSERT_TRUE(Settle());
    RG<CDImage*> selected;
    m_selector->GetSelectedImages(&selected);
    // Pointers are compared, not UIDs, so the moved images must still be the same objects, and
    // they must be listed in the order in which they were selected.
    EXPECT_EQ(selected.Vector(), (std::vector<CDImage*>{first, second})) << "the moved images are selected";
}

} // namespace
