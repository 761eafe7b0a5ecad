// The presentation-state commands over a viewer desktop on a real X display:
// a distance drawn by xdotool is saved as a new group (30398) whose state
// dcmpschk accepts, whose graphic pydicom reads at the drawn points, and
// which the viewports of its series show (those of another study keep
// theirs) and show again when read back from the file; the group
// relabelled (30404) keeps its new label in what is saved; a cancelled
// delete (30405) removes nothing.
#include "viewerdesk.h"

#include "toolsuite/commands/commoncommandhandler.h"
#include "toolsuite/dialogs/dlgmodifypresentationlabel.h"

#include "authority/tests/rolesauthority.h"
#include "basecraft/guidts.h"
#include "common/desktop/lvaccessors.h"
#include "common/desktop/lvwndpresstatelabel.h"
#include "common/imagesettings/lvviewcmds.h"
#include "inkmarks/annotimpl.h"
#include "modelcore/presentationstate.h"
#include "paneforge/viewing/viewportids.h"
#include "pixelvane/annot.h"
#include "pixelvane/psgroup.h"
#include "widgetry/messagebox.h"
#include "widgetry/msgstr.h"

#include <QTimer>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// These ids go through the command handler in Run, unlike the distance tool's command, which is
// sent to the viewport's own window.
constexpr UINT kSave = 30398, kRelabel = 30404, kDelete = 30405;

// The two Answer helpers share one timer and one string, so only the latest one armed is in force.
// Arm the answer before calling Run: the tests read m_answered as soon as Run returns, without
// pumping, so the dialog must have been dealt with while the command was still running.
class PresentationStatesOnX : public NTest::CToolSuiteDeskTest {
protected:
    void SetUp() override {
        NTest::CToolSuiteDeskTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the rest would run on a half-built desk.
        if (HasFatalFailure()) return;
        ASSERT_EQ(NTest::Run("command -v dcmpschk dcmdump xdotool >/dev/null"), 0)
            << "DCMTK and xdotool are needed: scripts/deps.sh installs them";
        NTest::LogOnWithRoles({L"StudyModifier"});
    }
    // The timer stops before the desk goes down, because its callback captures this and looks
    // through live windows. The log-off comes before the authority implementation is set to null,
    // while one is still installed.
    void TearDown() override {
        m_timer.stop();
        NTest::CToolSuiteDeskTest::TearDown();
        CAuthority::Instance()->LogOff();
        CAuthority::Instance()->SetAuthorityImpl(nullptr);
    }
    // The handler's result is dropped, so a command that did nothing shows up only in the
    // expectations that follow.
    static void Run(UINT id) { CCommonCommandHandler::Instance()->OnCmdMsg(id, 0, nullptr, nullptr); }

    // The label dialog, once it shows: its label and description set, then the button pressed.
    void AnswerLabel(UINT button, const CString& label = CString(), const CString& description = CString()) {
        // Cleared on arming, so that an empty string after the command means the dialog never
        // showed.
        m_answered.clear();
        // Drops the handler of an earlier call. Otherwise every timeout would run the old answer
        // as well as the new one.
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        // The button and texts are captured by value because the callback runs after this function
        // has returned.
        QObject::connect(&m_timer, &QTimer::timeout, [this, button, label, description] {
            CDialog* dialog = NTest::ShownDialog(CLVDlgModifyPresentationLabel::kTemplate);
            CWnd* labels = nullptr;
            // The label controls sit in a child window of the dialog, so the direct children are
            // searched for the one that owns the label combo. With no dialog yet, the loop ends at
            // once and labels stays null.
            for (CWnd* c = dialog ? dialog->GetWindow(GW_CHILD) : nullptr; c && !labels; c = c->GetWindow(GW_HWNDNEXT))
                if (c->GetDlgItem(CLVWndPresstateLabel::kLabelCombo)) labels = c;
            // Not ready yet: the timer keeps running and tries again at the next tick, 20 ms
            // later. OK has to be enabled even when the answer is Cancel.
            if (!labels || !dialog->GetDlgItem(IDOK)->IsWindowEnabled()) return;
            // Stopped before anything is touched, so that a later tick cannot answer the same
            // dialog twice.
            m_timer.stop();
            CString caption, shownLabel;
            dialog->GetWindowText(caption);
            // Read before the new label is typed in. For a group labelled FIRST that is answered
            // with NEVER, m_answered therefore ends in " | FIRST".
            labels->GetDlgItem(CLVWndPresstateLabel::kLabelCombo)->GetWindowText(shownLabel);
            m_answered = caption.ToUtf8() + " | " + shownLabel.ToUtf8();
            // An empty argument leaves the field as the dialog filled it in; it does not clear it.
            if (!label.IsEmpty()) labels->GetDlgItem(CLVWndPresstateLabel::kLabelCombo)->SetWindowText(label);
            if (!description.IsEmpty())
                labels->GetDlgItem(CLVWndPresstateLabel::kDescriptionEdit)->SetWindowText(description);
            // Posted rather than sent, so this callback returns before the dialog handles the
            // button and closes.
            dialog->PostMessage(WM_COMMAND, button);
        });
        m_timer.start(20);
    }
    // The message box, once it shows: its text noted, then the button pressed.
    void AnswerBox(UINT button) {
        m_answered.clear();
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        QObject::connect(&m_timer, &QTimer::timeout, [this, button] {
            for (CWnd* w : NUi::GetTopLevelWindows()) {
                // Top-level windows of other kinds, such as the desk itself, fail the cast and are
                // skipped, as are message boxes not yet visible. If none fits, the timer keeps
                // polling.
                auto* box = dynamic_cast<CUIMessageBox*>(w);
                if (!box || !box->IsWindowVisible()) continue;
                m_timer.stop();
                CString caption, text;
                box->GetWindowText(caption);
                // Without this control the text stays empty and m_answered ends in " | ", which
                // still tells a box that showed from one that never did.
                if (CWnd* shown = box->GetDlgItem(1001)) shown->GetWindowText(text);
                m_answered = caption.ToUtf8() + " | " + text.ToUtf8();
                box->PostMessage(WM_COMMAND, button);
                return;
            }
        });
        m_timer.start(20);
    }

    // Press at from, drag through the middle to to and release (client points of the viewport).
    void Drag(CUIViewport* viewport, CPoint from, CPoint to) {
        // xdotool works in screen coordinates. The points were passed by value, so converting them
        // in place leaves the caller's alone.
        viewport->ClientToScreen(&from);
        viewport->ClientToScreen(&to);
        const auto at = [](CPoint p) { return std::to_string(p.x) + " " + std::to_string(p.y) + " "; };
        // Stopping halfway makes the pointer travel with the button down instead of jumping to the
        // end. For (50,60) to (170,140) the stop is at (110,100), counted from the viewport's
        // corner.
        const CPoint middle((from.x + to.x) / 2, (from.y + to.y) / 2);
        // A move to where the pointer already is would wait for nothing.
        for (const std::string& step : std::vector<std::string>{"mousemove --sync " + at(CPoint(from.x + 1, from.y + 1)) + "mousemove --sync " + at(from), "mousedown 1",
              "mousemove --sync " + at(middle), "mousemove --sync " + at(to), "mouseup 1"}) {
            // A failure here leaves Drag but not its caller; DrawDistance then finds that no
            // annotation has appeared.
            ASSERT_TRUE(NTest::Xdo(step)) << step;
            // The condition never holds, so the pump runs for its full time and the application
            // can take in this step's events before the next one is sent.
            Pump([] { return false; }, 0.1);
        }
    }

    // A distance drawn by the command and the mouse; the new annotation.
    ref_ptr<CVAnnot> DrawDistance(CUIViewport* viewport) {
        CVImageContext* context = viewport->GetImageContext();
        // The new annotation is expected at the end of the list, so the old count is also its
        // index.
        const int before = context->GetImageAnnots().GetSize();
        // The tool has to be chosen before the button goes down, or the drag would not draw a
        // distance.
        viewport->SendMessage(WM_COMMAND, NViewportIds::ANNOT_DISTANCE);
        Drag(viewport, CPoint(50, 60), CPoint(170, 140));
        EXPECT_TRUE(Pump([&] { return context->GetImageAnnots().GetSize() == before + 1; })) << "no distance drawn";
        // The expectation above doesn't stop the function, so this guards the index below. Callers
        // must check the returned pointer for null.
        if (context->GetImageAnnots().GetSize() != before + 1) return {};
        ref_ptr<CVAnnot> drawn(context->GetImageAnnots()[before]);
        EXPECT_EQ(drawn->GetType(), NVAnnot::TYPE_DISTANCE);
        return drawn;
    }

    // pydicom's reading of the state's graphics: "TYPE x1 y1 x2 y2 ..." a line each.
    static std::string Graphics(const std::string& path) {
        std::string out;
        // The script stands in double quotes for the shell and so uses single quotes itself; the
        // path is in single quotes and must not contain one. Annotation items without graphic
        // objects, such as text alone, add no line. Error output is merged into out, so a failure
        // explains itself.
        EXPECT_EQ(NTest::Run("/usr/bin/python3 -c \"import pydicom,sys\n"
                             "ds = pydicom.dcmread(sys.argv[1])\n"
                             "for a in ds.GraphicAnnotationSequence:\n"
                             "  for g in a.get('GraphicObjectSequence', []):\n"
                             "    print(g.GraphicType, g.GraphicAnnotationUnits, g.NumberOfGraphicPoints,"
                             " ' '.join('%.2f' % v for v in g.GraphicData))\" '" +
                                 path + "' 2>&1",
                             &out),
                  0)
            << "pydicom is needed: " << out;
        return out;
    }
    // Builds the line Graphics would print for this annotation, for example "POLYLINE PIXEL 2
    // 10.00 20.00 30.00 40.00" for two vertices. Comparing the two for equality also demands that
    // the state holds exactly one graphic object.
    static std::string Points(const CVAnnot* annot) {
        const auto* impl = dynamic_cast<const CAnnotImpl*>(annot);
        if (!impl) return "not a drawn annotation";
        std::ostringstream text;
        text << "POLYLINE PIXEL " << impl->GetVertexCount();
        char value[32];
        for (int i = 0; i < impl->GetVertexCount(); ++i) {
            const NVTransform::CPointImg p = impl->GetImagePosition(i);
            // Narrowed to float first because that is how the file stores graphic data. A double
            // close to a rounding boundary could otherwise print a different second decimal than
            // the value read back.
            std::snprintf(value, sizeof value, " %.2f %.2f", static_cast<double>(static_cast<float>(p.x)),
                          static_cast<double>(static_cast<float>(p.y)));
            text << value;
        }
        text << "\n";
        return text.str();
    }
    static std::string Dump(const std::string& path) {
        std::string out;
        EXPECT_EQ(NTest::Run("dcmdump '" + path + "' 2>&1", &out), 0) << out;
        return out;
    }
    // Null when the viewport shows no loader or one of another kind. The pointer returned does not
    // keep the group alive, so a test that deletes the group must hold its own reference.
    static CVPresentationStateGroup* GroupOf(const CUIViewport* viewport) {
        return dynamic_cast<CVPresentationStateGroup*>(NLVAccessors::GetContextLoader(viewport).get());
    }
    // Counts the loaders the viewing manager has for one study. Tests compare it with an earlier
    // count, because the study's images may have loaders of their own.
    int Loaders(std::size_t study = 0) const {
        RGR<IVContextLoader> loaders;
        m_desk->area->GetViewingMgr()->GetContextLoaders(&loaders, m_studies[study]->GetInstanceUID());
        return loaders.GetSize();
    }
    // Compares addresses and never dereferences the loader passed in.
    bool Holds(std::size_t study, const IVContextLoader* loader) const {
        RGR<IVContextLoader> loaders;
        m_desk->area->GetViewingMgr()->GetContextLoaders(&loaders, m_studies[study]->GetInstanceUID());
        for (const ref_ptr<IVContextLoader>& each : loaders)
            if (each.get() == loader) return true;
        return false;
    }
    // The group's states as the viewer's save writes them into the study, the first saved to the path.
    std::string Saved(std::size_t index, const CVPresentationStateGroup* group, const std::string& name) {
        CDStudy* study = m_studies[index].get();
        // The count before writing is also the index of the state that WriteTo appends.
        const int before = study->GetPresentationStateCount();
        EXPECT_TRUE(group->WriteTo(study));
        EXPECT_EQ(study->GetPresentationStateCount(), before + 1);
        // The empty path tells the caller that nothing was written; callers assert on it before
        // running any tool on the file.
        if (study->GetPresentationStateCount() <= before) return {};
        const std::string path = m_dir / name;
        // An uncompressed transfer syntax, which dcmpschk, dcmdump and pydicom can read without a
        // codec.
        EXPECT_TRUE(study->GetPresentationState(before)->Save(CString::FromUtf8(path), NDcm::uidTSExplicitLittleEndian));
        return path;
    }

    // Two slices of one series, CT_small's pixels in a study of their own.
    void WriteSlices() {
        std::string out;
        // Both files share one new study and series UID, so they load as one series apart from the
        // other CT_small studies. Each gets its own instance UID, set in the file meta header too
        // because the two must agree. Instance number, slice location and z position are all n,
        // which keeps the slices distinct and in order.
        ASSERT_EQ(NTest::Run("/usr/bin/python3 -c \"import pydicom,sys\n"
                             "from pydicom.uid import generate_uid\n"
                             "ds = pydicom.dcmread(sys.argv[1])\n"
                             "ds.StudyInstanceUID, ds.SeriesInstanceUID = generate_uid(), generate_uid()\n"
                             "for n in (1, 2):\n"
                             "  ds.SOPInstanceUID = ds.file_meta.MediaStorageSOPInstanceUID = generate_uid()\n"
                             "  ds.InstanceNumber = n\n"
                             "  ds.SliceLocation = ds.ImagePositionPatient[2] = n\n"
                             "  ds.save_as('%s/slice%d.dcm' % (sys.argv[2], n))\" '" +
                                 NTest::kPydicomTestFiles + "CT_small.dcm' '" + m_dir.Path() + "' 2>&1",
                             &out),
                  0)
            << "pydicom is needed: " << out;
    }
    // The slices' series in one series area of two viewports, the first made active.
    void ShowSlices(CLVViewport* (&viewports)[2]) {
        auto* series = new CUISeriesArea;
        m_desk->area->GetViewingSubArea(0)->AddSeriesArea(series);
        // Two viewports of 240 by 240 with a gap of 20 between them. DrawDistance's points, up to
        // (170,140), fit inside either one.
        ASSERT_TRUE(series->Create(CRect(), {CRect(400, 200, 640, 440), CRect(660, 200, 900, 440)}));
        RGR<CUIContextStack> stacks;
        m_desk->area->GetViewingMgr()->GetStudyInfo(*m_studies[kSlices]).GetStacks(&stacks);
        // One stack of two images is what puts a different slice in each viewport; the tests rely
        // on the second one having no annotation.
        ASSERT_EQ(stacks.GetSize(), 1);
        ASSERT_EQ(stacks[0]->GetCount(), 2);
        series->DisplayStack(ref_ptr<CUIContextStack>(stacks[0]), 0);
        for (int i = 0; i < 2; ++i) {
            viewports[i] = static_cast<CLVViewport*>(series->GetViewportAt(i));
            ASSERT_NE(viewports[i], nullptr);
            ASSERT_NE(viewports[i]->GetImageContext(), nullptr);
        }
        // The commands sent through Run name no viewport, so the one they should work on has to be
        // active.
        viewports[0]->Activate(true);
        ASSERT_EQ(m_desk->GetActiveViewport(), viewports[0]);
        // Waits until the second viewport is really on screen before any mouse input is sent.
        ASSERT_TRUE(Pump([&] { return viewports[1]->IsWindowVisible() != FALSE; }));
    }
    // NewDesk's studies: CT_small, its VOI LUT copy, then the slices.
    static constexpr std::size_t kSlices = 2;

    // Polls every 20 ms for the awaited window and is stopped by the callback once it has found
    // it.
    QTimer m_timer;
    // What the answered window showed, as "caption | text"; empty until a window has been
    // answered.
    std::string m_answered;
};

// Goes from the drawn line to the group, to the file, and back to the viewport. The cancelled save
// comes first, so that the loader count and the shown loader still serve as the baseline for the
// real one.
TEST_F(PresentationStatesOnX, ADrawnDistanceSavedAsAGroupIsAStateDcmpschkAcceptsThatTheViewportsShow) {
    ASSERT_NO_FATAL_FAILURE(WriteSlices());
    ASSERT_NO_FATAL_FAILURE(NewDesk({}, {m_dir / "slice1.dcm", m_dir / "slice2.dcm"}));
    // A viewport on a different study, there to show that the widened scope does not carry the new
    // group over to it.
    CLVViewport* elsewhere = Show(0, 2);
    ASSERT_NE(elsewhere, nullptr);
    const IVContextLoader* elsewhereShows = NLVAccessors::GetContextLoader(elsewhere).get();
    CLVViewport* viewports[2] = {};
    ASSERT_NO_FATAL_FAILURE(ShowSlices(viewports));
    CLVViewport* viewport = viewports[0];
    // Every study of the area in scope: the group still goes only to its own study's images.
    m_desk->SetScope(SCOPE_ALL, SCOPE_ALL);
    CVImageContext* context = viewport->GetImageContext();
    const ref_ptr<CVAnnot> drawn = DrawDistance(viewport);
    ASSERT_NE(drawn.get(), nullptr);
    const int loaders = Loaders(kSlices);
    const IVContextLoader* shown = NLVAccessors::GetContextLoader(viewport).get();

    // Cancelled: nothing saved, nothing shown anew.
    AnswerLabel(IDCANCEL);
    Run(kSave);
    EXPECT_FALSE(m_answered.empty()) << "the label dialog never showed";
    EXPECT_EQ(Loaders(kSlices), loaders);
    EXPECT_EQ(NLVAccessors::GetContextLoader(viewport).get(), shown);

    // OK with a label and a description: one new group, shown by both viewports of the series.
    AnswerLabel(IDOK, L"DISTANCE", L"One distance");
    Run(kSave);
    ASSERT_FALSE(m_answered.empty()) << "the label dialog never showed";
    EXPECT_EQ(Loaders(kSlices), loaders + 1);
    CVPresentationStateGroup* group = GroupOf(viewport);
    ASSERT_NE(group, nullptr);
    EXPECT_NE(group, shown);
    EXPECT_TRUE(Holds(kSlices, group)) << "registered with the viewing manager";
    EXPECT_EQ(GroupOf(viewports[1]), group);
    EXPECT_EQ(group->GetLabel(), L"DISTANCE");
    EXPECT_EQ(group->GetDescription(), L"One distance");
    const RGR<CVAnnot>& annots = context->GetImageAnnots();
    // One and not two: the group's copy has taken the place of the drawn annotation instead of
    // being added to it.
    ASSERT_EQ(annots.GetSize(), 1);
    EXPECT_TRUE(annots[0]->Equals(drawn.get())) << "the distance as the group gives it back";
    // Once saved, the distance no longer counts as an unsaved change.
    EXPECT_FALSE(annots[0]->IsModified());
    // The group reaches both viewports, but its graphic belongs to the first slice, so the second
    // slice shows none.
    EXPECT_EQ(viewports[1]->GetImageContext()->GetImageAnnots().GetSize(), 0);
    EXPECT_EQ(NLVAccessors::GetContextLoader(elsewhere).get(), elsewhereShows) << "another study keeps its own";

    const std::string path = Saved(kSlices, group, "distance.dcm");
    ASSERT_FALSE(path.empty());
    std::string checked;
    EXPECT_EQ(NTest::Run("dcmpschk '" + path + "' 2>&1", &checked), 0) << checked;
    // The output is searched as well as the exit code, so an error that is merely printed fails
    // the test too.
    EXPECT_EQ(checked.find("Error"), std::string::npos) << checked;
    EXPECT_EQ(Graphics(path), Points(drawn.get())) << "the distance's graphic is the line drawn";
    const std::string dump = Dump(path);
    const CString image = context->GetImage()->GetInstanceUID().ToString();
    // The label, the description and the UID of the image drawn on, which ties the state to the
    // right slice.
    for (const std::string& line : {std::string("(0070,0080) CS [DISTANCE]"), std::string("[One distance]"),
                                    std::string("(0008,1155) UI [") + image.ToUtf8() + "]"})
        EXPECT_NE(dump.find(line), std::string::npos) << line << " in\n" << dump;

    // Read back from the file, the state shows the distance again.
    CDPresentationState stored{CString::FromUtf8(path)};
    ASSERT_TRUE(stored.Load());
    ref_ptr<CVPresentationStateGroup> back(new CVPresentationStateGroup(&stored));
    back->AddPresentationState(&stored);
    // Shown through the viewing manager's scoped command for one series, without the save command
    // or its dialog, so what appears comes from the file.
    m_desk->area->GetViewingMgr()->ProcessScopedCommandImpl(std::make_unique<CLVViewCmdContextLoader>(back.get()),
                                                            viewport, SCOPE_ONE_SERIES);
    EXPECT_EQ(GroupOf(viewport), back.get());
    const RGR<CVAnnot>& again = context->GetImageAnnots();
    ASSERT_EQ(again.GetSize(), 1);
    // (Graphic data are single floats: the points come back as floats.)
    EXPECT_EQ(Points(again[0]), Points(drawn.get()));
}

// A new group shown by the active viewport, as 30398 leaves it.
TEST_F(PresentationStatesOnX, ARelabelledGroupIsSavedUnderItsNewLabel) {
    ASSERT_NO_FATAL_FAILURE(NewDesk());
    CLVViewport* viewport = Show(0, 0);
    ASSERT_NE(viewport, nullptr);
    // Something for the group to hold.
    ASSERT_NE(DrawDistance(viewport).get(), nullptr);
    AnswerLabel(IDOK, L"FIRST", L"Before");
    Run(kSave);
    CVPresentationStateGroup* group = GroupOf(viewport);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetLabel(), L"FIRST");

    // Cancelled: the group keeps its texts.
    AnswerLabel(IDCANCEL, L"NEVER", L"Never");
    Run(kRelabel);
    // The caption is the message with the group's current label filled in.
    EXPECT_EQ(m_answered, (CUIMsgStr(CLVDlgModifyPresentationLabel::kModifyCaption, 1) << L"FIRST").ToString().ToUtf8() +
                              " | FIRST")
        << "the dialog starts with the group's label";
    EXPECT_EQ(group->GetLabel(), L"FIRST");
    EXPECT_EQ(group->GetDescription(), L"Before");

    AnswerLabel(IDOK, L"SECOND", L"After");
    Run(kRelabel);
    EXPECT_FALSE(m_answered.empty()) << "the label dialog never showed";
    EXPECT_EQ(group->GetLabel(), L"SECOND");
    EXPECT_EQ(group->GetDescription(), L"After");
    // Relabelling changes the group in place; the viewport is not given a new one.
    EXPECT_EQ(GroupOf(viewport), group);

    // What the viewer's save writes carries the new texts.
    const std::string path = Saved(0, group, "relabelled.dcm");
    ASSERT_FALSE(path.empty());
    std::string checked;
    EXPECT_EQ(NTest::Run("dcmpschk '" + path + "' 2>&1", &checked), 0) << checked;
    const std::string dump = Dump(path);
    EXPECT_NE(dump.find("(0070,0080) CS [SECOND]"), std::string::npos) << dump;
    EXPECT_NE(dump.find("(0070,0081) LO [After]"), std::string::npos) << dump;
    // Index 0 is the state Saved has just added, as the study held none before it.
    EXPECT_TRUE(group->IsMemberOfGroup(m_studies[0]->GetPresentationState(0))) << "the saved state is still the group's";
}

TEST_F(PresentationStatesOnX, ACancelledDeleteRemovesNothingAndAConfirmedOneShowsWhatTheStudyShowedBefore) {
    ASSERT_NO_FATAL_FAILURE(NewDesk());
    CLVViewport* viewport = Show(0, 0);
    ASSERT_NE(viewport, nullptr);
    // Held by reference so that the loader outlives its replacement and can be compared after the
    // delete.
    const ref_ptr<IVContextLoader> before = NLVAccessors::GetContextLoader(viewport);
    // No distance is drawn here, so the group is saved without one. The empty description leaves
    // that field as it stands.
    AnswerLabel(IDOK, L"DOOMED", L"");
    Run(kSave);
    // Keeps the group alive after its removal, so Holds can still look for its address without
    // another object having taken it.
    const ref_ptr<CVPresentationStateGroup> group(GroupOf(viewport));
    ASSERT_NE(group.get(), nullptr);
    const int loaders = Loaders();
    // Built while the group is in place; the same question, naming DOOMED, is expected in both
    // rounds.
    const std::string question = (CUIMsgStr(30718, 1) << group->GetLabel()).ToString().ToUtf8();

    // Cancel has to come first, because the OK round needs the group that the cancelled one left
    // in place.
    for (UINT answer : {static_cast<UINT>(IDCANCEL), static_cast<UINT>(IDOK)}) {
        SCOPED_TRACE(answer == IDOK ? "OK" : "Cancel");
        AnswerBox(answer);
        Run(kDelete);
        EXPECT_EQ(m_answered, CUIMsgStr(30717, 0).ToString().ToUtf8() + " | " + question);
        if (answer == IDCANCEL) {
            EXPECT_EQ(Loaders(), loaders);
            EXPECT_TRUE(Holds(0, group.get()));
            EXPECT_EQ(GroupOf(viewport), group.get()) << "still shown";
        } else {
            // The baseline was taken after the save, so one fewer means that just the new group is
            // gone.
            EXPECT_EQ(Loaders(), loaders - 1);
            EXPECT_FALSE(Holds(0, group.get()));
            EXPECT_EQ(NLVAccessors::GetContextLoader(viewport), before) << "what the study showed before";
        }
    }
}

} // namespace
