// Saving how the reading screen shows its images: two CT studies stored as
// presentation states that dcmpschk and dciodvfy accept, the question about
// a window/level no state can hold and its remembered answer (read back
// with sqlite3), and the filter and context-loader commands with their undo.
#include "hostdouble.h"
#include "langbundles.h"
#include "qt_dialog_fixture.h"

#include "basecraft/guidgen.h"
#include "basecraft/guidts.h"
#include "common/imagesettings/lvsavecontexts.h"
#include "common/imagesettings/lvviewcmds.h"
#include "common/imagesettings/xaspatialfilters.h"
#include "common/services/commonmoduleinfo.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/presentationstate.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "modelcore/windowlevel.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/seriesarea.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingareawnd.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/psgroup.h"
#include "tagstream/tags.h"
#include "testsupport/dciodvfy.h"
#include "testsupport/tempdir.h"

#include <QAbstractButton>
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A viewing area that is never shown: the saver only asks it for its manager.
class CSaverViewingArea : public CUIViewingArea {
public:
    // The three factories return null, so this area can hand out its manager but never a window, a
    // series area or a viewport. A test that shows the area would need real ones.
    std::unique_ptr<CUIViewingAreaWnd> CreateViewingAreaWnd(CWnd*, CUIViewingArea*) override { return nullptr; }
    std::unique_ptr<CUISeriesArea> CreateSeriesArea(CString) override { return nullptr; }
    std::unique_ptr<CUIViewport> CreateViewport(CUISeriesArea*, int) override { return nullptr; }
};

// The fixture's two CT studies of two slices each, with the patient and
// study attributes a stored state takes from above.
struct CSaverStudies {
    // Checks here are EXPECT because gtest's fatal assertions cannot be used in a constructor. If
    // the script fails, building goes on and the images name files that were not written, so look
    // at this message first when later checks fail as well.
    explicit CSaverStudies(const std::string& dir) {
        std::string out;
        EXPECT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " " + LV_CT_STUDIES + " make " + dir + " 2>&1", &out), 0)
            << "pydicom is needed: " << out;
        // The number runs through every identifier. For s = 1 the patient is P1081, the study UID
        // ends in 108.1, its series UID in 108.1.1, and the slices are s1_1.dcm and s1_2.dcm. Both
        // studies therefore differ in each attribute that could mix them up.
        for (int s = 1; s <= 2; ++s) {
            const std::string n = std::to_string(s);
            auto patient = std::make_unique<CDPatient>();
            patient->SetPatientName(CString::FromUtf8("Ct^Saver" + n));
            patient->SetPatientID(CString::FromUtf8("P108" + n));
            // Birth date and sex, set by tag number; the study below gets its date, time,
            // referring physician, study ID and accession number in the same way.
            patient->InsertValue(NDcm::CTag(0x0010, 0x0030), L"19700101");
            patient->InsertValue(NDcm::CTag(0x0010, 0x0040), L"O");
            auto study = std::make_unique<CDStudy>();
            study->SetInstanceUID(CGUID(CString::FromUtf8("1.2.826.0.1.3680043.108." + n)));
            study->InsertValue(NDcm::CTag(0x0008, 0x0020), L"20261217");
            study->InsertValue(NDcm::CTag(0x0008, 0x0030), L"120000");
            study->InsertValue(NDcm::CTag(0x0008, 0x0090), L"Referrer^Rita");
            study->InsertValue(NDcm::CTag(0x0020, 0x0010), CString::FromUtf8("108" + n));
            study->InsertValue(NDcm::CTag(0x0008, 0x0050), CString::FromUtf8("A108" + n));
            auto series = std::make_unique<CDSeries>();
            series->SetInstanceUID(CGUID(CString::FromUtf8("1.2.826.0.1.3680043.108." + n + ".1")));
            for (int i = 1; i <= 2; ++i)
                series->AddImage(
                    std::make_unique<CDImage>(CString::FromUtf8(dir + "/s" + n + "_" + std::to_string(i) + ".dcm")));
            study->AddSeries(std::move(series));
            // The plain pointer is taken before the move. Moving the unique_ptr empties the local
            // variable but leaves the study at the same address, so the pointer stays good.
            studies.push_back(study.get());
            patient->AddStudy(std::move(study));
            patients.push_back(std::move(patient));
        }
    }
    // The patients own the whole tree down to the images. The list of studies below only borrows
    // from it and must not outlive it.
    std::vector<std::unique_ptr<CDPatient>> patients;
    std::vector<CDStudy*> studies;
};

CDWindowLevel LinearWindow(double center, double width) {
    return CDWindowLevel(CDMinMaxPrime::FromCW(center, width), WT_USER, L"user");
}
// A curve of the display that DICOM's VOI LUT Function cannot name.
CDWindowLevel CurvedWindow(double center, double width) {
    return CDWindowLevel(CDMinMaxPrime::FromCW(center, width), WF_EXPONENTIAL, 1.0, 0.0, WT_USER, L"curve");
}

// Every image context of the study's stacks, in stack order.
std::vector<CVImageContext*> ContextsOf(CUIViewingMgr* manager, CDStudy* study) {
    // The local list drops its references on return, so the plain pointers handed back last only
    // as long as the manager keeps the stacks. The tests ask again rather than store them across
    // fixtures.
    RGR<CUIContextStack> stacks;
    manager->GetStudyInfo(*study).GetOriginalContextStacks(&stacks);
    std::vector<CVImageContext*> contexts;
    for (const ref_ptr<CUIContextStack>& stack : stacks)
        for (const ref_ptr<CVImageContext>& context : stack->GetImageContexts()) contexts.push_back(context.get());
    return contexts;
}

// The result of GetWindowLevel is thrown away on purpose: the call is made for its effect on the
// context, so it must not be removed as unused.
void SetWindow(CVImageContext* context, const CDWindowLevel& window) {
    context->GetWindowLevel(true); // shown first, then levelled
    context->SetWindowLevel(window);
}

// Tests compare this number before and after a save instead of expecting a fixed value, so loaders
// that were registered earlier do not matter.
int LoaderCount(const CUIViewingMgr* manager, const CDStudy* study) {
    RGR<IVContextLoader> loaders;
    manager->GetContextLoaders(&loaders, study->GetInstanceUID());
    return loaders.GetSize();
}

// Compares by address, not by label: two saves under the label SAVED give two groups, and only the
// very one asked for counts.
bool HasLoader(const CUIViewingMgr* manager, const CDStudy* study, const IVContextLoader* loader) {
    RGR<IVContextLoader> loaders;
    manager->GetContextLoaders(&loaders, study->GetInstanceUID());
    for (const ref_ptr<IVContextLoader>& each : loaders)
        if (each.get() == loader) return true;
    return false;
}

// Looks through all widgets of the application, so it needs no handle on the dialog. The text must
// match exactly, with the ampersand of the shortcut, and the first visible match wins.
QAbstractButton* SaverButton(const QString& text) {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isVisible() && b->text() == text) return b;
    return nullptr;
}

class SaveContexts : public NTest::CQtDialogTest {
protected:
    void SetUp() override {
        NTest::CQtDialogTest::SetUp();
        MachineKey();
        // The saved groups get series UIDs of their own, so the generator has its root before any
        // test saves. A fatal failure in SetUp makes gtest skip the test body, while TearDown
        // still runs.
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"108"));
        ASSERT_NE(CCommonModuleInfo::Instance()->Init(0, m_host.Host()), 0);
        NTagWidgetsTest::AddBundles(m_bundles, {"Common_en-us.lvlang"});
        m_studies = std::make_unique<CSaverStudies>(m_dir.Path());
        // ContextsOf reads these stacks, so they are created here for both studies before any test
        // asks for an image context.
        for (CDStudy* study : m_studies->studies) m_area.GetViewingMgr()->GetStudyInfo(*study).CreateStacks();
    }
    void TearDown() override {
        // The timer's handler writes to members of this fixture, so it is stopped before anything
        // is taken down.
        m_timer.stop();
        NTagWidgetsTest::RemoveBundles(m_bundles);
        NTest::CQtDialogTest::TearDown();
    }

    // Answers each question that shows with the button, ticking "Do not
    // ask again" first when told, and counts the questions.
    void AnswerQuestions(const char* button, bool dontAskAgain) {
        // Call this before Save: the question runs a modal loop inside Save, and only the timer
        // ticking in that loop can press the button. Each call starts the count and the captions
        // afresh.
        m_questions = 0;
        m_captions.clear();
        // Removes the handler of an earlier call. Otherwise, after a "&No" round and then a "&Yes"
        // round, both handlers would run on each tick and the older one could answer first.
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        QObject::connect(&m_timer, &QTimer::timeout, [this, button, dontAskAgain] {
            CDialog* box = NTest::ShownDialog();
            QAbstractButton* press = SaverButton(QString::fromLatin1(button));
            // The box stays up until its modal loop looks again: answer it once.
            if (!box || !press || box->GetProp(L"SaverAnswered")) return;
            // Marked before the click, so a tick that comes while the box is still closing neither
            // presses again nor counts it twice. Any non-null value serves as the mark.
            box->SetProp(L"SaverAnswered", box);
            ++m_questions;
            CString caption;
            box->GetWindowText(caption);
            m_captions.push_back(caption.ToUtf8());
            // The tick has to come first, because pressing the answer ends the dialog and its
            // state is taken with it.
            if (dontAskAgain) {
                QAbstractButton* skip = SaverButton(QStringLiteral("&Do not ask again"));
                ASSERT_NE(skip, nullptr);
                skip->click();
            }
            press->click();
        });
        m_timer.start(10);
    }

    // Reads the stored answer from outside, through a second process, so it proves what reached
    // the file and not what the program holds in memory. Each value gives one "name=data" line,
    // sorted by name, which keeps the expected text stable.
    std::string RememberedAnswer() {
        std::string out;
        // The database is opened read-only so that the check cannot change it. Error text is sent
        // to the same output and so appears in the failure message.
        EXPECT_EQ(NTest::Run("sqlite3 -readonly '" + UserFile() +
                                 "' \"SELECT v.name || '=' || v.data FROM vals v JOIN keys k ON v.key = k.id"
                                 " JOIN keys p ON k.parent = p.id WHERE k.name = 'NonLinearWindowType'"
                                 " AND p.name = 'Dialog' ORDER BY v.name;\" 2>&1",
                             &out),
                  0)
            << out;
        return out;
    }

    NTest::CHostDouble m_host;
    NTagWidgetsTest::BundleList m_bundles;
    // Declared before the viewing area, and so destroyed after it: the area's manager refers to
    // these studies and has to go first.
    std::unique_ptr<CSaverStudies> m_studies;
    CSaverViewingArea m_area;
    // Questions answered since the last AnswerQuestions call, not since the start of the test.
    int m_questions = 0;
    std::vector<std::string> m_captions;
};

TEST_F(SaveContexts, TwoLevelledCtStudiesBecomeStatesThatDcmpschkAndDciodvfyAccept) {
    CUIViewingMgr* manager = m_area.GetViewingMgr();
    EXPECT_FALSE(CLVSaveContexts(&m_area, nullptr).HasChanged()) << "no studies, no change";

    CLVSaveContexts saver(&m_area, m_studies->studies[0]);
    // The second study is new; the first is given again to show that a study added twice yields
    // one group.
    saver.AddStudy(m_studies->studies[1]);
    saver.AddStudy(m_studies->studies[0]);
    EXPECT_FALSE(saver.HasChanged());
    std::vector<CVImageContext*> first = ContextsOf(manager, m_studies->studies[0]);
    std::vector<CVImageContext*> second = ContextsOf(manager, m_studies->studies[1]);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    // Both slices of the first study are levelled, but only the second slice of the other. The
    // loop below relies on this difference to tell changed images from untouched ones.
    SetWindow(first[0], LinearWindow(40, 400));
    SetWindow(first[1], LinearWindow(40, 400));
    SetWindow(second[1], LinearWindow(300, 1500));
    // The same saver that said no above now says yes, so it looks at the contexts when asked and
    // not when it is built.
    EXPECT_TRUE(saver.HasChanged());

    // No question is expected, but the handler is armed all the same: an unexpected box would then
    // be declined and counted, and the test would fail instead of waiting for a user.
    AnswerQuestions("&No", false);
    RGR<CVPresentationStateGroup> groups;
    ASSERT_TRUE(saver.Save(&groups, L"SAVED", L"Saved views", nullptr));
    EXPECT_EQ(m_questions, 0) << "linear windows need no question";
    // The groups come in the order in which the studies were added, which lets the loop pair
    // groups[s] with studies[s].
    ASSERT_EQ(groups.GetSize(), 2) << "one group per study, the study added twice counted once";

    NTest::CTempDir out;
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        CDStudy* study = m_studies->studies[static_cast<std::size_t>(s)];
        CVPresentationStateGroup* group = groups[s];
        EXPECT_EQ(group->GetStudyUID(), study->GetInstanceUID());
        EXPECT_EQ(group->GetLabel(), L"SAVED");
        EXPECT_EQ(group->GetDescription(), L"Saved views");
        EXPECT_TRUE(HasLoader(manager, study, group)) << "registered with the viewing manager";
        EXPECT_TRUE(group->GetSeriesUID().IsValid()) << "a series of its own";
        EXPECT_NE(group->GetSeriesUID(), study->GetSeries(0)->GetInstanceUID());
        EXPECT_EQ(group->GetSeriesNo(), 2) << "after the study's image series";
        EXPECT_EQ(group->GetSeriesDescription(), L"SAVED") << "its series is known by the label";
        ASSERT_EQ(group->GetPresentationStateCount(), 1);
        // Saving leaves the state in the group; WriteTo puts it into the study, from where it can
        // be looked at and stored as a file.
        ASSERT_TRUE(group->WriteTo(study));
        ASSERT_EQ(study->GetPresentationStateCount(), 1);
        CDPresentationState* state = study->GetPresentationState(0);
        const CGUID series = study->GetSeries(0)->GetInstanceUID();
        // The changed images only.
        EXPECT_EQ(state->RefersImage(series, study->GetSeries(0)->GetImage(0)->GetInstanceUID(), 0), s == 0);
        // The second slice was levelled in both studies, so this holds for each; the check above
        // holds for the first study only.
        EXPECT_TRUE(state->RefersImage(series, study->GetSeries(0)->GetImage(1)->GetInstanceUID(), 0));

        const std::string path = out / ("state" + std::to_string(s) + ".dcm");
        ASSERT_TRUE(state->Save(CString::FromUtf8(path), NDcm::uidTSExplicitLittleEndian));
        std::string text;
        // Asked for separately, so that a missing tool is reported as such and is not taken for a
        // state that dcmpschk rejects.
        ASSERT_EQ(NTest::Run("command -v dcmpschk >/dev/null"), 0) << "DCMTK's dcmpschk is needed";
        EXPECT_EQ(NTest::Run("dcmpschk " + path + " 2>&1", &text), 0) << text;
        EXPECT_EQ(text.find("Error"), std::string::npos) << text;
        const NTest::SIodVerdict verdict = NTest::Dciodvfy(path);
        EXPECT_TRUE(verdict.errors.empty()) << verdict.ErrorText();
        // dcmdump prints text values in square brackets, which makes the searches below exact:
        // "[40]" for the center cannot be satisfied by the width "[400]".
        ASSERT_EQ(NTest::Run("dcmdump +P 0020,000d +P 0028,1050 +P 0028,1051 +P 0008,103e " + path + " 2>&1", &text),
                  0)
            << text;
        EXPECT_NE(text.find(study->GetInstanceUID().ToString().ToUtf8()), std::string::npos) << text;
        EXPECT_NE(text.find("[SAVED]"), std::string::npos) << text;
        EXPECT_NE(text.find(s == 0 ? "[40]" : "[300]"), std::string::npos) << text;
        EXPECT_NE(text.find(s == 0 ? "[400]" : "[1500]"), std::string::npos) << text;
    }

    // Without a list the groups are still registered.
    const int before = LoaderCount(manager, m_studies->studies[1]);
    // The count was taken after the first save, so the one loader more comes from this save alone.
    ASSERT_TRUE(saver.Save(nullptr, L"AGAIN", L"", nullptr));
    EXPECT_EQ(LoaderCount(manager, m_studies->studies[1]), before + 1);
}

TEST_F(SaveContexts, AWindowNoStateCanHoldAsksOncePerStudyAndTheAnswerIsRemembered) {
    CUIViewingMgr* manager = m_area.GetViewingMgr();
    CLVSaveContexts saver(&m_area, m_studies->studies[0]);
    saver.AddStudy(m_studies->studies[1]);
    for (CVImageContext* context : ContextsOf(manager, m_studies->studies[0]))
        SetWindow(context, CurvedWindow(40, 400));
    // One linear window in the second study gives it something to save without a question, so a
    // missing state there can only come from the answer about the first.
    SetWindow(ContextsOf(manager, m_studies->studies[1])[0], LinearWindow(300, 1500));
    // Taken before any save; the checks below are offsets from these two numbers.
    const int loaders[] = {LoaderCount(manager, m_studies->studies[0]), LoaderCount(manager, m_studies->studies[1])};

    // No: nothing is saved, not even the second study's state.
    AnswerQuestions("&No", false);
    RGR<CVPresentationStateGroup> groups;
    // The first study is the one that asks, so declining it ends the save before the second is
    // reached.
    EXPECT_FALSE(saver.Save(&groups, L"SAVED", L"", nullptr));
    EXPECT_EQ(m_questions, 1) << "two curved windows, one question";
    ASSERT_EQ(m_captions.size(), 1u);
    EXPECT_EQ(m_captions[0], "Save presentation states");
    EXPECT_EQ(groups.GetSize(), 0);
    EXPECT_EQ(LoaderCount(manager, m_studies->studies[0]), loaders[0]);
    EXPECT_EQ(LoaderCount(manager, m_studies->studies[1]), loaders[1]);
    // An answer without the tick is stored too, but with ShowDialog=1 the question comes back the
    // next time.
    EXPECT_EQ(RememberedAnswer(), "IndexDefaultButton=256\nShowDialog=1\n");

    // Yes, not to be asked again: both studies are saved, and the next
    // save answers by itself.
    AnswerQuestions("&Yes", true);
    EXPECT_TRUE(saver.Save(&groups, L"SAVED", L"", nullptr));
    EXPECT_EQ(m_questions, 1);
    EXPECT_EQ(groups.GetSize(), 2);
    EXPECT_EQ(RememberedAnswer(), "IndexDefaultButton=0\nShowDialog=0\n");
    // AnswerQuestions is not called again, so the count still stands at 1 and the handler is still
    // active: a second question would raise it to 2.
    EXPECT_TRUE(saver.Save(&groups, L"SAVED", L"", nullptr));
    EXPECT_EQ(m_questions, 1) << "not asked again";
    // Save appends to the list it is given: two groups from the save before and two from this one
    // make four.
    EXPECT_EQ(groups.GetSize(), 4);
    // The declined save added nothing, and each of the two accepted saves added one loader.
    EXPECT_EQ(LoaderCount(manager, m_studies->studies[0]), loaders[0] + 2);
}

// The studies are saved in turn, so a refusal at the second does not take back the first. A false
// result therefore does not mean that the list is empty or that nothing was registered.
TEST_F(SaveContexts, ADeclinedSecondStudyKeepsTheGroupOfTheFirst) {
    CUIViewingMgr* manager = m_area.GetViewingMgr();
    CLVSaveContexts saver(&m_area, m_studies->studies[0]);
    saver.AddStudy(m_studies->studies[1]);
    SetWindow(ContextsOf(manager, m_studies->studies[0])[0], LinearWindow(40, 400));
    SetWindow(ContextsOf(manager, m_studies->studies[1])[1], CurvedWindow(300, 1500));
    AnswerQuestions("&No", false);
    RGR<CVPresentationStateGroup> groups;
    EXPECT_FALSE(saver.Save(&groups, L"SAVED", L"", nullptr));
    EXPECT_EQ(m_questions, 1);
    ASSERT_EQ(groups.GetSize(), 1);
    EXPECT_EQ(groups[0]->GetStudyUID(), m_studies->studies[0]->GetInstanceUID());
    EXPECT_TRUE(HasLoader(manager, m_studies->studies[0], groups[0]));
}

// The commands on one image context of the fixture's first study.
TEST_F(SaveContexts, AFilterCommandSwapsFiltersAndItsUndoRestoresThem) {
    CVImageContext* context = ContextsOf(m_area.GetViewingMgr(), m_studies->studies[0])[0];
    const RGR<const CVFilter>& filters = NXASpatialFilters::GetTamrixFilterSet();
    ASSERT_GE(filters.GetSize(), 2);
    const ref_ptr<const CVFilter> sharp(filters[1]);
    context->SetFilter(sharp);

    // A null filter removes; the processor's undo puts the filter back.
    CUIViewCmdProcessor processor;
    auto remove = std::make_unique<CLVViewCmdFilter>(context, nullptr);
    EXPECT_EQ(remove->GetUndoMode(), 1);
    // StoreCommand takes over the command and also runs it: the filter is gone right after, with
    // no call to Execute here. The local pointer is empty from then on.
    ASSERT_TRUE(processor.StoreCommand(std::move(remove)));
    EXPECT_FALSE(context->GetFilter());
    ASSERT_TRUE(processor.CanUndoLastCommand());
    ASSERT_TRUE(processor.UndoLastCommand());
    EXPECT_EQ(context->GetFilter().get(), sharp.get());

    // Execute, undo and execute again alternate the two filters.
    CLVViewCmdFilter swap(context, filters[0]);
    // Each run exchanges the context's filter with the one the command holds. It starts with
    // filters[1] shown and filters[0] held. The first Execute turns that round, Undo turns it
    // back, and the last Execute leaves filters[0] shown and filters[1] held.
    const struct {
        bool undo;
        const CVFilter* shown;
    } steps[] = {{false, filters[0]}, {true, sharp.get()}, {false, filters[0]}};
    for (const auto& step : steps) {
        EXPECT_TRUE(step.undo ? swap.Undo() : swap.Execute());
        EXPECT_EQ(context->GetFilter().get(), step.shown);
    }

    // A clone carries the filter the command holds now, for its own context.
    CVImageContext* other = ContextsOf(m_area.GetViewingMgr(), m_studies->studies[0])[1];
    std::unique_ptr<CUIViewContextCmdBase> clone = swap.Clone(other);
    EXPECT_EQ(clone->GetContext(), other);
    EXPECT_TRUE(clone->Execute());
    // After three exchanges the command holds the sharp filter, not the one it was built with, and
    // that is what the clone applied.
    EXPECT_EQ(other->GetFilter().get(), sharp.get());

    // Without a context both directions report failure instead of touching anything.
    CLVViewCmdFilter unbound(nullptr, sharp);
    EXPECT_FALSE(unbound.Execute());
    EXPECT_FALSE(unbound.Undo());
}

TEST_F(SaveContexts, AContextLoaderCommandActsOnlyThroughItsClonesAndIsNotUndone) {
    CVImageContext* context = ContextsOf(m_area.GetViewingMgr(), m_studies->studies[0])[0];
    // The test keeps its own reference, so the group outlives the commands, which are given a
    // plain pointer.
    ref_ptr<CVPresentationStateGroup> group(
        new CVPresentationStateGroup(m_studies->studies[0]->GetInstanceUID(), L"PICKED", L"", L"Tester"));
    CLVViewCmdContextLoader command(group.get());
    EXPECT_EQ(command.GetUndoMode(), 2);
    EXPECT_EQ(command.GetContext(), nullptr);
    EXPECT_FALSE(command.Execute()) << "no context yet";

    // The command itself is a pattern with a loader but no target; Clone supplies the context, and
    // the copy does the work.
    std::unique_ptr<CUIViewContextCmdBase> clone = command.Clone(context);
    ASSERT_EQ(clone->GetContext(), context);
    EXPECT_TRUE(clone->Execute());
    EXPECT_EQ(context->GetContextLoader(), group.get());
    // Undo says no and leaves the loader in place, which is why a caller must not count on it to
    // bring back the former one.
    EXPECT_FALSE(clone->Undo());
    EXPECT_EQ(context->GetContextLoader(), group.get());

    // The reverse of the case above: here the clone has a context but nothing to set, and fails as
    // well.
    CLVViewCmdContextLoader none(nullptr);
    EXPECT_FALSE(none.Clone(context)->Execute()) << "no loader";
}

} // namespace
