// The cine, zoom, annotation, mask and cutlines cards of a viewer desktop
// on a real X display (frame numbers typed, the zoom slider dragged and a
// distance drawn with xdotool; the annotation and cutlines cards left alone
// by a running cine) over pydicom's CT_small, common's pydicom multi-frames
// and a study of crossing series that pydicom writes.
#include "viewerdesk.h"

#include "authority/authority.h"
#include "authority/noauthority.h"

#include "toolsuite/cards/lvtabannotation.h"
#include "toolsuite/cards/lvtabcine.h"
#include "toolsuite/cards/lvtabcutlines.h"
#include "toolsuite/cards/lvtabfliprot.h"
#include "toolsuite/cards/lvtabmask.h"
#include "toolsuite/cards/zoomscale.h"

#include "paneforge/viewing/viewcmd.h"
#include "paneforge/viewing/viewcmds.h"
#include "paneforge/viewing/viewingarea.h"
#include "pixelvane/annot.h"
#include "pixelvane/annotcls.h"
#include "pixelvane/cinecontext.h"
#include "platform/ui/input.h"
#include "platform/ui/trackbar.h"
#include "shots.h"
#include "testsupport/shotcompare.h"

namespace {

using NTest::Xdo;

constexpr UINT kUndo = 10974;

class CardsOnX : public NTest::CToolSuiteDeskTest {
protected:
    void SetUp() override {
        NTest::CToolSuiteDeskTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(WriteViewportFixture());
    }
    // The card's tab chosen and the card the active one.
    template <class TCard>
    TCard* Front() {
        auto* card = Card<TCard>();
        EXPECT_NE(card, nullptr);
        if (!card) return nullptr;
        CLVTabCtrl* tabs = m_tooltabs->GetTabCtrl();
        for (int i = 0; i < tabs->GetItemCount(); ++i)
            if (tabs->GetChildWindowAt(i)->GetControl()->GetWindow(GW_CHILD) == card) tabs->ActivateAt(i, false);
        tabs->SetActiveToolTab(card);
        EXPECT_TRUE(Pump([&] { return card->IsWindowVisible() != FALSE; }));
        return card;
    }
    static CString TextOf(CWnd* card, UINT id) {
        CString text;
        if (CWnd* control = card->GetDlgItem(static_cast<int>(id))) control->GetWindowText(text);
        return text;
    }
    static bool Enabled(CWnd* card, UINT id) {
        CWnd* control = card->GetDlgItem(static_cast<int>(id));
        return control && control->IsWindowEnabled();
    }
    static int Checked(CWnd* card, UINT id) {
        auto* button = dynamic_cast<CButton*>(card->GetDlgItem(static_cast<int>(id)));
        return button ? button->GetCheck() : -1;
    }
    bool Command(UINT id) { return m_desk->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr) != FALSE; }
    static std::string At(CPoint p) { return std::to_string(p.x) + " " + std::to_string(p.y); }
    // Presses the left button at from (screen), moves through the points and lets go at the last, by xdotool.
    void Drag(CPoint from, const std::vector<CPoint>& through) {
        // (--sync waits for a move: a pointer already there would wait in vain.)
        ASSERT_TRUE(Xdo("mousemove --sync " + At(CPoint(from.x + 3, from.y + 3)) + " mousemove --sync " + At(from)));
        ASSERT_TRUE(Xdo("mousedown 1"));
        for (const CPoint& p : through) ASSERT_TRUE(Xdo("mousemove --sync " + At(p)));
        ASSERT_TRUE(Xdo("mouseup 1"));
    }
    // Clicks the control's middle by xdotool.
    void ClickOn(CWnd* control) {
        CRect r;
        control->GetWindowRect(&r);
        const CPoint c = r.CenterPoint();
        ASSERT_TRUE(Xdo("mousemove --sync " + At(CPoint(c.x + 3, c.y + 3)) + " mousemove --sync " + At(c) + " click 1"));
    }
    // The card as the screen shows it against its committed picture
    // (LV_UPDATE_REFERENCE=1 takes the grab as the new picture).
    void ExpectPicture(CLVTabCard* card, CUIViewport* viewport, const std::string& name) {
        card->UpdateFromViewport(viewport);
        // Out of the way, and nothing hovered (no --sync: the pointer may be there already).
        ASSERT_TRUE(Xdo("mousemove 3000 1100"));
        Pump([] { return false; }, 0.5);
        CRect r;
        card->GetWindowRect(&r);
        const std::string grab = m_dir / name;
        ASSERT_EQ(NTest::Run("import -window root -crop " + std::to_string(r.Width()) + "x" + std::to_string(r.Height()) +
                             "+" + std::to_string(r.left) + "+" + std::to_string(r.top) + " +repage '" + grab + "'"),
                  0);
        const std::string reference = std::string(LV_TOOLSUITE_TESTS) + "/shots/" + name;
        if (NToolSuiteTest::UpdatingReferences()) {
            ASSERT_EQ(NTest::Run("cp '" + grab + "' '" + reference + "'"), 0);
        }
        std::string why;
        const int apart = NTest::PixelsApart(grab, reference, &why);
        EXPECT_GE(apart, 0) << why;
        EXPECT_LE(apart, 20) << name << ": " << grab;
    }
};

TEST_F(CardsOnX, TheFiveCardsMatchTheirPictures) {
    ASSERT_NO_FATAL_FAILURE(NewDesk({m_dir / "ct.dcm"}));
    CLVViewport* viewport = Show(2, 0);
    ASSERT_TRUE(m_lastSeries->StartCine(viewport));
    viewport->GetCineContext()->SetSpeed(12);
    Command(10023);
    ASSERT_NO_FATAL_FAILURE(ExpectPicture(Front<CLVTabCine>(), viewport, "card_cine.png"));
    Command(10024);
    ASSERT_NO_FATAL_FAILURE(ExpectPicture(Front<CLVTabFlipRot>(), viewport, "card_zoom.png"));
    ASSERT_NO_FATAL_FAILURE(ExpectPicture(Front<CLVTabAnnotation>(), viewport, "card_annotation.png"));
    ASSERT_NO_FATAL_FAILURE(ExpectPicture(Front<CLVTabMask>(), viewport, "card_mask.png"));
    ASSERT_NO_FATAL_FAILURE(ExpectPicture(Front<CLVTabCutlines>(), viewport, "card_cutlines.png"));
}

TEST_F(CardsOnX, CineCardRangeSpeedsPauseTagAndNotifications) {
    ASSERT_NO_FATAL_FAILURE(NewDesk({m_dir / "ct.dcm", m_dir / "xa.dcm", m_dir / "ct12.dcm"}));
    // The measured speed's text at the ends of its clamp.
    EXPECT_EQ(CLVTabCine::FormatMeasuredSpeed(0), L"Measured:  0.0 fps");
    EXPECT_EQ(CLVTabCine::FormatMeasuredSpeed(123.4), L"Measured: 100.0 fps");
    EXPECT_EQ(CLVTabCine::FormatMeasuredSpeed(7.25), L"Measured:  7.3 fps");

    CLVViewport* xa = Show(3, 1);
    CUISeriesArea* xaSeries = m_lastSeries;
    CLVViewport* ct = Show(2, 0);
    ASSERT_TRUE(m_lastSeries->StartCine(ct));
    CVCineContext* cine = ct->GetCineContext();
    ASSERT_NE(cine, nullptr);
    ASSERT_EQ(cine->GetFrameCount(), 6);
    CLVTabCine* card = Front<CLVTabCine>();
    ASSERT_NE(card, nullptr);
    card->UpdateFromViewport(ct);
    EXPECT_TRUE(Enabled(card, 10540)) << "six frames, no link";

    // Leaving an edit applies the range; a first after the last meets it,
    // a last before the first too.
    FocusFrame();
    struct SEdit {
        UINT edit;
        const char* typed;
        int first;
        int last;
    };
    // Types into the edit by xdotool and leaves it: the keyboard goes to the stack-mode button.
    auto leave = [&](CVCineContext* context, const SEdit& e) {
        SCOPED_TRACE(std::to_string(context->GetFrameCount()) + " frames, typed " + e.typed);
        CWnd* edit = card->GetDlgItem(static_cast<int>(e.edit));
        edit->SetFocus();
        ASSERT_TRUE(Pump([&] { return CWnd::GetFocus() && CWnd::GetFocus()->m_hWnd == edit->m_hWnd; }));
        static_cast<CEdit*>(edit)->SetSel(0, -1);
        ASSERT_TRUE(Xdo(std::string("type --delay 50 ") + e.typed));
        ASSERT_TRUE(Pump([&] { return TextOf(card, e.edit) == CString::FromUtf8(e.typed); }));
        card->GetDlgItem(10754)->SetFocus();
        int first = -1;
        int last = -1;
        EXPECT_TRUE(Pump([&] {
            context->GetFrameMinMax(&first, &last);
            return first == e.first && last == e.last;
        })) << first << ".." << last;
    };
    const SEdit edits[] = {{30015, "5", 0, 4}, {30013, "6", 4, 4}, {30013, "4", 3, 4}, {30015, "3", 3, 3},
                           // A number past the frames does not read: the first falls back to frame 1.
                           {30013, "9", 0, 3}};
    for (const SEdit& e : edits) ASSERT_NO_FATAL_FAILURE(leave(cine, e));
    // A paused cine: the pause button carries the mark and the text says so.
    EXPECT_TRUE(Command(10023));
    card->UpdateFromViewport(ct);
    EXPECT_EQ(Checked(card, 10023), 1);
    EXPECT_EQ(TextOf(card, 30009), L"Measured: paused");

    // Frame notifications: only while the cine card is the active tab.
    EXPECT_TRUE(Command(10021));
    card->UpdateFromViewport(ct);
    ASSERT_NE(TextOf(card, 30009), L"Measured: paused");
    card->GetDlgItem(30009)->SetWindowText(L"-");
    m_tooltabs->GetTabCtrl()->SetActiveToolTab(m_card);
    (new CVMsgCineContext(CVMsgCineContext::eFrameChanged, cine))->Send();
    EXPECT_EQ(TextOf(card, 30009), L"-") << "another card is the active tab";
    m_tooltabs->GetTabCtrl()->SetActiveToolTab(card);
    ASSERT_TRUE(xaSeries->StartCine(xa));
    (new CVMsgCineContext(CVMsgCineContext::eFrameChanged, xa->GetCineContext()))->Send();
    EXPECT_EQ(TextOf(card, 30009), L"-") << "not the active viewport's cine";
    ct->Activate(true);
    (new CVMsgCineContext(CVMsgCineContext::eFrameChanged, cine))->Send();
    EXPECT_NE(TextOf(card, 30009), L"-");

    // Under a cine link the tag button is off; without a cine everything but play/pause/stop.
    ASSERT_TRUE(Command(10105));
    ASSERT_NE(m_desk->area->GetCineLink(), nullptr);
    card->UpdateFromViewport(ct);
    EXPECT_FALSE(Enabled(card, 10540));
    Command(10103);
    CLVViewport* still = Show(0, 2);
    card->UpdateFromViewport(still);
    EXPECT_FALSE(Enabled(card, 10540));
    EXPECT_FALSE(Enabled(card, 650));
    EXPECT_FALSE(Enabled(card, 30013));

    // Over twelve frames: a first of 9 left with the last at 5 gives 5 to 5,
    // a last of 3 left with the first at 4 gives 4 to 4.
    {
        CLVViewport* twelve = Show(4, 3);
        ASSERT_TRUE(m_lastSeries->StartCine(twelve));
        CVCineContext* longer = twelve->GetCineContext();
        ASSERT_EQ(longer->GetFrameCount(), 12);
        card->UpdateFromViewport(twelve);
        const SEdit twelveEdits[] = {{30015, "5", 0, 4}, {30013, "9", 4, 4}, {30013, "4", 3, 4}, {30015, "3", 3, 3}};
        for (const SEdit& e : twelveEdits) ASSERT_NO_FATAL_FAILURE(leave(longer, e));
    }
}

TEST_F(CardsOnX, ZoomCardPresetsKindsSliderDragAndTrueSize) {
    ASSERT_NO_FATAL_FAILURE(NewDesk({m_dir / "ct.dcm"}));
    CLVViewport* viewport = Show(0, 0);
    CLVTabFlipRot* card = Front<CLVTabFlipRot>();
    ASSERT_NE(card, nullptr);
    auto zoom = [&] { return viewport->GetImageContext()->GetZoom(); };

    // Factors near a preset check it.
    const struct {
        double factor;
        UINT preset;
        const wchar_t* text;
    } marks[] = {{1.96, 505, L"Zoom 2.0"}, {2.04, 505, L"Zoom 2.0"}, {2.1, 0, L"Zoom 2.1"}, {1.0, 504, L"Zoom 1.0"},
                 {4.0, 507, L"Zoom 4.0"}};
    for (const auto& m : marks) {
        viewport->ProcessScopedCommand(std::make_unique<CUIViewCmdZoom>(CVZoom(CVZoom::RELATIVE, m.factor), false));
        card->UpdateFromViewport(viewport);
        for (UINT id = 504; id <= 507; ++id) EXPECT_EQ(Checked(card, id), id == m.preset ? 1 : 0) << m.factor << " " << id;
        EXPECT_EQ(TextOf(card, 509), m.text);
    }

    // Preset 3x under absolute zoom: the absolute command, after the click.
    card->SendMessage(WM_COMMAND, 502);
    card->UpdateFromViewport(viewport);
    ASSERT_EQ(zoom().GetType(), CVZoom::ABSOLUTE);
    card->SendMessage(WM_COMMAND, 506);
    EXPECT_TRUE(Pump([&] { return zoom() == CVZoom(CVZoom::ABSOLUTE, 3.0); })) << zoom().GetFactor();
    card->UpdateFromViewport(viewport);
    EXPECT_EQ(Checked(card, 502), 1);
    EXPECT_EQ(Checked(card, 506), 1);

    // A slider drag by the pointer: the zoom follows, one undo step, undone to the zoom before it.
    const CVZoom before = zoom();
    auto* slider = static_cast<CSliderCtrl*>(card->GetDlgItem(508));
    const int startPos = slider->GetPos();
    CRect thumb;
    slider->GetThumbRect(&thumb);
    CPoint from = thumb.CenterPoint();
    slider->ClientToScreen(&from);
    ASSERT_NO_FATAL_FAILURE(Drag(from, {CPoint(from.x - 10, from.y), CPoint(from.x - 25, from.y), CPoint(from.x - 40, from.y)}));
    EXPECT_TRUE(Pump([&] { return CWnd::GetCapture() == nullptr && slider->GetPos() < startPos; }))
        << "the slider stays at " << slider->GetPos();
    EXPECT_EQ(zoom().GetType(), CVZoom::ABSOLUTE);
    EXPECT_LT(zoom().GetFactor(), before.GetFactor());
    EXPECT_DOUBLE_EQ(zoom().GetFactor(), NLVZoomScale::ToFactor(slider->GetPos()));
    ASSERT_TRUE(m_desk->area->GetViewCmdProcessor()->CanUndoLastCommand());
    viewport->SendMessage(WM_COMMAND, kUndo);
    EXPECT_TRUE(zoom() == before) << "undo gives back " << zoom().GetFactor();
    EXPECT_FALSE(m_desk->area->GetViewCmdProcessor()->CanUndoLastCommand()) << "one step only";

    // True size: presets and slider off, its text; presets post nothing.
    viewport->ProcessScopedCommand(std::make_unique<CUIViewCmdZoom>(CVZoom(CVZoom::TRUE_SIZE, 1.0), false));
    card->UpdateFromViewport(viewport);
    EXPECT_EQ(TextOf(card, 509), L"True size");
    EXPECT_FALSE(Enabled(card, 504));
    EXPECT_FALSE(Enabled(card, 508));
    card->SendMessage(WM_COMMAND, 507);
    Pump([] { return false; }, 0.3);
    EXPECT_EQ(zoom().GetType(), CVZoom::TRUE_SIZE);
    // The test's monitors carry no calibration.
    EXPECT_FALSE(Enabled(card, 10090));

    // Calibrated monitors: true size for an image with a pixel spacing only
    // (CT_small has one, the pydicom multi-frame none).
    CCtlMonitorSystem* monitors = CCtlMonitorSystem::Instance();
    for (int i = 0; i < monitors->GetMonitorCount(); ++i)
        ASSERT_TRUE(monitors->GetMonitor(i).SetCalibrationTime(CCtlMonitorSystem::Now()));
    card->UpdateFromViewport(viewport);
    EXPECT_TRUE(Enabled(card, 10090));
    CLVViewport* plain = Show(2, 1);
    card->UpdateFromViewport(plain);
    EXPECT_FALSE(Enabled(card, 10090)) << "an image without a pixel spacing";
}

TEST_F(CardsOnX, AnnotationCardFollowsTheDisplaySwitches) {
    // The anonymous user holds every role: annotations may be made.
    CAuthority::Instance()->SetAuthorityImpl(new CNoAuthority);
    ASSERT_TRUE(CAuthority::Instance()->Authenticate());
    struct SLogOff {
        ~SLogOff() {
            CAuthority::Instance()->LogOff();
            CAuthority::Instance()->SetAuthorityImpl(nullptr);
        }
    } logOff;
    ASSERT_NO_FATAL_FAILURE(NewDesk({m_dir / "ct.dcm"}));
    // (The third column lies clear of the tool tabs, where the pointer reaches it.)
    CLVViewport* viewport = Show(0, 2);
    CLVTabAnnotation* card = Front<CLVTabAnnotation>();
    ASSERT_NE(card, nullptr);
    CVImageContext* context = viewport->GetImageContext();
    card->UpdateFromViewport(viewport);
    EXPECT_TRUE(Enabled(card, 10036));

    // Image annotations off: labels and user information off on the next update.
    context->SetShowImageAnnots(true);
    card->UpdateFromViewport(viewport);
    EXPECT_EQ(Checked(card, 10046), 1);
    EXPECT_TRUE(Enabled(card, 10536));
    context->SetShowImageAnnots(false);
    card->UpdateFromViewport(viewport);
    EXPECT_EQ(Checked(card, 10046), 0);
    EXPECT_FALSE(Enabled(card, 10536));
    EXPECT_FALSE(Enabled(card, 10553));

    // The distance button pressed, then the line pressed out on the image, by the pointer.
    context->SetShowImageAnnots(true);
    card->UpdateFromViewport(viewport);
    ASSERT_EQ(context->GetImageAnnots().GetSize(), 0);
    ASSERT_NO_FATAL_FAILURE(ClickOn(card->GetDlgItem(10036)));
    ASSERT_TRUE(Pump([&] { return viewport->GetState() == CUIViewport::stateAnnotWaiting; })) << viewport->GetState();
    CRect client;
    viewport->GetClientRect(&client);
    CPoint start(client.Width() / 4, client.Height() * 2 / 5);
    CPoint end(client.Width() * 3 / 4, client.Height() * 3 / 5);
    viewport->ClientToScreen(&start);
    viewport->ClientToScreen(&end);
    CRect tooltabs;
    m_tooltabs->GetWindowRect(&tooltabs);
    ASSERT_GT(start.x, tooltabs.right) << "the image lies under the tool tabs";
    ASSERT_NO_FATAL_FAILURE(Drag(start, {CPoint((start.x + end.x) / 2, (start.y + end.y) / 2), end}));
    ASSERT_TRUE(Pump([&] { return viewport->GetState() == CUIViewport::stateIdle; })) << viewport->GetState();
    const RGR<CVAnnot>& annots = context->GetImageAnnots();
    ASSERT_EQ(annots.GetSize(), 1);
    EXPECT_EQ(annots[0]->GetType(), NVAnnot::TYPE_DISTANCE);
    const NVTransform::CSizeImg size = annots[0]->GetSizeImg();
    EXPECT_GT(size.cx, 0);
    EXPECT_GT(size.cy, 0);

    // A running cine leaves the card as it was, also when its viewport becomes
    // the active one; paused, the viewport is still and the card follows it.
    CLVViewport* running = Show(2, 1);
    ASSERT_TRUE(m_lastSeries->StartCine(running));
    ASSERT_TRUE(Command(10021));
    ASSERT_FALSE(running->IsStatic());
    running->GetImageContext()->SetShowImageAnnots(false);
    viewport->Activate(true);
    card->UpdateFromViewport(viewport);
    ASSERT_EQ(Checked(card, 10046), 1);
    running->Activate(true);
    card->UpdateFromViewport(running);
    EXPECT_EQ(Checked(card, 10046), 1) << "a running cine";
    EXPECT_TRUE(Enabled(card, 10536)) << "a running cine";
    ASSERT_TRUE(Command(10023));
    card->UpdateFromViewport(running);
    EXPECT_EQ(Checked(card, 10046), 0) << "paused";
    EXPECT_FALSE(Enabled(card, 10536)) << "paused";
}

TEST_F(CardsOnX, MaskCardKeepsAnOpenListAndFollowsTheShutterState) {
    ASSERT_NO_FATAL_FAILURE(NewDesk());
    CLVViewport* viewport = Show(0, 0);
    CLVTabMask* card = Front<CLVTabMask>();
    ASSERT_NE(card, nullptr);
    CVImageContext* context = viewport->GetImageContext();
    auto* list = static_cast<CComboBox*>(card->GetDlgItem(622));
    ASSERT_EQ(list->GetCount(), 2);

    const struct {
        NVAnnot::EShutterState state;
        UINT checked;
        bool creates;
    } states[] = {{NVAnnot::SHUTTER_SHOW, 10546, true},
                  {NVAnnot::SHUTTER_ACTIVATE, 10547, true},
                  {NVAnnot::SHUTTER_NONE, 10545, false}};
    for (const auto& s : states) {
        context->SetShutterState(s.state);
        card->UpdateFromViewport(viewport);
        for (UINT id = 10545; id <= 10547; ++id) EXPECT_EQ(Checked(card, id), id == s.checked ? 1 : 0) << s.state;
        EXPECT_EQ(Enabled(card, 622), s.creates) << s.state;
        for (UINT id = 10541; id <= 10544; ++id) EXPECT_EQ(Enabled(card, id), s.creates) << s.state << " " << id;
        for (UINT id = 10545; id <= 10547; ++id) EXPECT_TRUE(Enabled(card, id)) << "state buttons stay";
    }

    // The list follows the viewport's mask type, but not while it is open.
    context->SetShutterState(NVAnnot::SHUTTER_SHOW);
    viewport->SetMaskType(maskInvertedWindowROI);
    card->UpdateFromViewport(viewport);
    EXPECT_EQ(list->GetCurSel(), 1);
    viewport->SetMaskType(maskShutter);
    list->ShowDropDown(TRUE);
    card->UpdateFromViewport(viewport);
    EXPECT_EQ(list->GetCurSel(), 1) << "an open list is left alone";
    list->ShowDropDown(FALSE);
    card->UpdateFromViewport(viewport);
    EXPECT_EQ(list->GetCurSel(), 0);
}

TEST_F(CardsOnX, CutlinesCardListsEverySetAndSwitchesOnlyTheFirstHundred) {
    std::string out;
    ASSERT_EQ(NTest::Run("/usr/bin/python3 '" + std::string(LV_TOOLSUITE_TESTS) + "/cutline_fixture.py' '" +
                             m_dir.Path() + "' 118 2>&1",
                         &out),
              0)
        << out;
    std::vector<std::string> files = {m_dir / "ax1.dcm", m_dir / "ax2.dcm", m_dir / "cor1.dcm", m_dir / "cor2.dcm",
                                      m_dir / "sag1.dcm", m_dir / "sag2.dcm"};
    for (int i = 1; i <= 118; ++i) files.push_back(m_dir / ("many" + std::to_string(i) + ".dcm"));
    ASSERT_NO_FATAL_FAILURE(NewDesk({m_dir / "ct.dcm"}, files));
    CLVViewport* viewport = Show(3, 0, 0, 0, 121);
    ASSERT_NE(viewport, nullptr);
    CVImageContext* context = viewport->GetImageContext();
    const RGR<CVAnnotCLS>& sets = context->GetCutlineSets();
    ASSERT_EQ(sets.GetSize(), 120);
    CLVTabCutlines* card = Front<CLVTabCutlines>();
    ASSERT_NE(card, nullptr);
    card->UpdateFromViewport(viewport);
    auto* list = static_cast<CUICheckListBoxEx*>(card->GetDlgItem(640));
    ASSERT_EQ(list->GetCount(), 120);
    for (int i = 0; i < 120; ++i) EXPECT_EQ(list->IsEnabled(i) != FALSE, i < 100) << i;
    EXPECT_TRUE(Enabled(card, 648));

    // A check change on line 105 sends nothing; on line 7 it hides set 7.
    list->SetCurSel(105);
    list->SendMessage(WM_UI_CHECKLISTBOX, 105, CUICheckListBoxEx::kUncheck);
    EXPECT_TRUE(sets[105]->GetVisibleFlag());
    list->SetCurSel(7);
    list->SendMessage(WM_UI_CHECKLISTBOX, 7, CUICheckListBoxEx::kUncheck);
    EXPECT_FALSE(sets[7]->GetVisibleFlag());

    // A refill keeps the first visible line and the selection.
    list->SetTopIndex(40);
    list->SetCurSel(45);
    card->UpdateFromViewport(viewport);
    EXPECT_EQ(list->GetTopIndex(), 40);
    EXPECT_EQ(list->GetCurSel(), 45);
    EXPECT_EQ(list->GetCheck(7), BST_UNCHECKED);

    // Every set hidden: the label is off.
    EXPECT_TRUE(Command(644));
    card->UpdateFromViewport(viewport);
    EXPECT_FALSE(Enabled(card, 648));
    EXPECT_TRUE(Enabled(card, 640));

    // A running cine of an image without sets leaves the list as it was,
    // also when its viewport becomes the active one; paused, the list
    // follows it and is empty.
    CLVViewport* running = Show(2, 1);
    ASSERT_TRUE(m_lastSeries->StartCine(running));
    ASSERT_TRUE(Command(10021));
    ASSERT_FALSE(running->IsStatic());
    viewport->Activate(true);
    card->UpdateFromViewport(viewport);
    ASSERT_EQ(list->GetCount(), 120);
    running->Activate(true);
    card->UpdateFromViewport(running);
    EXPECT_EQ(list->GetCount(), 120) << "a running cine";
    ASSERT_TRUE(Command(10023));
    card->UpdateFromViewport(running);
    EXPECT_EQ(list->GetCount(), 0) << "paused";
    EXPECT_FALSE(Enabled(card, 640));
}

} // namespace
