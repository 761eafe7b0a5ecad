// Leaving and stepping through the worklist without a viewer desktop on
// show: the refusal text of a special command, the RIS notification chosen
// by the worklist's list type (as OrderLink's scripted plug-in records it),
// and the previous/next move with no worklist, a busy worklist, the end of
// the list and an archived next item.
#include "boxreader.h"
#include "hostdouble.h"
#include "offscreendesk.h"

#include "basecraft/gkey.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "modelcore/patient.h"
#include "modelcore/study.h"
#include "modelcore/studyloader.h"
#include "orderlink/studydeleter.h"
#include "orderlink/risdll.h"
#include "orderlink/risaccess.h"
#include "orderlink/rislists.h"
#include "orderlink/rismanager.h"
#include "orderlink/risresult.h"
#include "orderlink/risstudy.h"
#include "platform/ui/wnd.h"
#include "queuegrid/control/queuegrid.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagwidgets/displayconv.h"
#include "testsupport/logcapture.h"
#include "viewing/ui/specialcommand.h"
#include "viewing/core/savemodified.h"
#include "viewing/core/viewcommandhandler.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/core/viewnavigate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

// The tests put a scripted worklist in front of the viewer's navigation and saving code and
// compare what it recorded with what was expected. A CStepGrid made active through CLVListFacade
// answers as the worklist control, hands out a CStepList and an item from StepItem, and both
// doubles note the calls that matter. The fixture readies the module information and collects
// message boxes; the RIS test also registers a plug-in whose own log is read back as text. The
// active control is a shared setting, so a test must clear it before its grid goes away, and
// TearDown clears it once more.
constexpr RISRESULT kScriptedLog = RisCode(0x7FFF0000u);
// The DICOM attribute Instance Availability; the items below carry ONLINE or NEARLINE in it, and
// the latter marks a study that has to be fetched first.
constexpr NDcm::CTag kStepAvailability{0x0008, 0x0056};

// The patient owns its one study after the move, so the pointer from GetStudy(0) is good just as
// long as the returned patient lives. An empty name is allowed and leads to the "(no name)" text
// in the refusal.
std::unique_ptr<CDPatient> StepPatient(const wchar_t* name, const wchar_t* uid, const wchar_t* status) {
    auto patient = std::make_unique<CDPatient>();
    patient->InsertValue(NDcm::tagPatientName, name);
    auto study = std::make_unique<CDStudy>();
    study->InsertValue(NDcm::tagStudyInstanceUID, CGUID(uid));
    study->SetStatusID(status);
    patient->AddStudy(std::move(study));
    return patient;
}

// A list with a fixed type and no way to load, save or delete: those three factories answer null.
// What the tests need from it is the type, which picks the notification, and the record of fetched
// studies.
class CStepList : public CRRisStudyList {
public:
    explicit CStepList(ERisListType type) : m_type(type) {}
    CString GetDescription() override { return L"step list"; }
    CGUID GetUID() override { return CGUID(L"1.2.826.0.1.3680043.158.1"); }
    ERisListType GetListType() override { return m_type; }
    std::unique_ptr<CDStudyLoader> CreateStudyLoader(ref_ptr<IRisBase>) override { return nullptr; }
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy&) override { return nullptr; }
    std::unique_ptr<CRStudyDeleter> CreateStudyDeleter(ref_ptr<IRisBase>) override { return nullptr; }
    // Nothing is transferred: the UIDs are noted in the order given and success is reported, so
    // the caller goes on as if the fetch had begun.
    bool FetchStudy(const RGR<IRisStudy>& studies) override {
        for (const ref_ptr<IRisStudy>& study : studies)
            fetched.push_back(study->GetDcmSet().GetString(NDcm::tagStudyInstanceUID).ToUtf8());
        return true;
    }
    std::vector<std::string> fetched;

private:
    ERisListType m_type;
};

// A worklist control whose next item, list and business the test sets.
class CStepGrid : public CUIQueueGrid {
public:
    // Shares the test's own list object, so what the viewer fetches through this reference shows
    // up in list->fetched. An unset list gives a null reference.
    ref_ptr<IRisList> GetList() const override { return ref_ptr<IRisList>(list.get()); }
    bool IsWorking() override { return working; }
    // Succeeds with a null item although the selection count below is 1; code under test therefore
    // gets no selected study from here.
    bool GetCurrentSelection(ref_ptr<IRisBase>* item) override {
        *item = ref_ptr<IRisBase>();
        return true;
    }
    int GetSelectionCount() override { return 1; }
    // The starting item is ignored and the prepared one handed out. With next unset the result is
    // false, which is how a test plays the end of the list; the direction is recorded in that case
    // too.
    bool GetItem(ref_ptr<IRisBase>* out, IRisBase*, bool forward) override {
        *out = next;
        asked.push_back(forward);
        return bool(next);
    }
    // Notes the UID and leaves next as it is, so a second step would be offered the same item
    // again. The item must not be null.
    bool SetActiveItem(IRisBase* item) override {
        activated.push_back(item->GetDcmSet().GetString(NDcm::tagStudyInstanceUID).ToUtf8());
        return true;
    }
    ref_ptr<CStepList> list;
    ref_ptr<IRisBase> next;
    bool working = false;
    std::vector<bool> asked;
    std::vector<std::string> activated;
};

// Builds a RIS study whose data set holds a UID, a fixed patient ID and the availability. The
// returned reference is taken before the local one is released, which keeps the study alive across
// the return.
ref_ptr<IRisBase> StepItem(const wchar_t* uid, const wchar_t* availability) {
    ref_ptr<IRisStudy> study(new CRRisStudy);
    auto* set = new NDcm::CSet;
    set->InsertValue(NDcm::tagStudyInstanceUID, CString(uid));
    set->InsertValue(NDcm::tagPatientID, CString(L"P158"));
    set->InsertValue(kStepAvailability, CString(availability));
    study->SetDcmSet(set);
    return ref_ptr<IRisBase>(study.get());
}

class LeaveAndStep : public NViewTest::COffscreenViewerTest {
protected:
    void SetUp() override {
        COffscreenViewerTest::SetUp();
        // A fatal assertion leaves just the function it stands in, so a failure in the base SetUp
        // has to be asked for here before its desk is used.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(CViewModuleInfo::Instance()->Init(0, m_host.Host()));
        m_reader = std::make_unique<NViewTest::CBoxReader>();
    }
    // The order matters: the worklist is detached first, the manager ends before the key it was
    // initialised from is closed, and the base class comes last because it removes the Qt backend.
    void TearDown() override {
        m_reader.reset();
        CLVListFacade::Config()->SetActive(nullptr);
        if (CRRisManager* manager = CRRisManager::Instance()) manager->Terminate();
        m_ris.Close();
        COffscreenViewerTest::TearDown();
    }
    // OrderLink's scripted plug-in as the one notification implementation.
    void InstallScriptedRis() {
        // The plug-in is described in two places: under Implementation with its file and
        // functions, and under Functionality\Notification, which refers to it by the name Plain.
        // Both must be written before Init is handed the key.
        ASSERT_TRUE(m_ris.OpenVestral(L"HIS_RIS", true));
        CGKey key;
        ASSERT_TRUE(key.Open(m_ris, L"Implementation\\Plain", true));
        ASSERT_TRUE(key.SetTagCString(L"FileName", CString::FromUtf8(ORDERLINK_SCRIPTED)));
        ASSERT_TRUE(key.SetTagCString(L"ShortName", L"Plain"));
        ASSERT_TRUE(key.SetTagRGCString(L"Functions", {L"10"}));
        CGKey function;
        ASSERT_TRUE(function.Open(m_ris, L"Functionality\\Notification", true));
        ASSERT_TRUE(function.SetTagRGCString(L"Implementation", {L"Plain"}));
        ASSERT_TRUE(CRRisManager::Instance()->Init(m_ris));
    }
    // The viewing notifications (18 to 20) the plug-in was given, in order.
    std::vector<int> ViewingNotifications() {
        CRRisDll* dll = CRRisManager::Instance()->GetDll(0);
        // A plug-in that did not load gives -1, which matches no expected list and so cannot pass
        // for an empty log.
        if (!dll || !dll->Implementation()) return {-1};
        // The plug-in hands out its log as the error text of this special result code. The text is
        // kept in a named string because the regex iterators below point into it.
        const std::string log = dll->Implementation()->Access()->GetErrorText(kScriptedLog).ToUtf8();
        std::vector<int> kinds;
        const std::regex notification(R"(Notification\((\d+))");
        for (auto it = std::sregex_iterator(log.begin(), log.end(), notification); it != std::sregex_iterator(); ++it) {
            const int kind = std::stoi((*it)[1]);
            // Other notifications in the log are passed over: "Notification(19" adds 19, while a
            // number such as 10 is dropped.
            if (kind >= 18 && kind <= 20) kinds.push_back(kind);
        }
        return kinds;
    }

    NTest::CHostDouble m_host{{L"Viewing"}};
    std::unique_ptr<NViewTest::CBoxReader> m_reader;
    CGKey m_ris;
};

TEST_F(LeaveAndStep, TheRefusalOfASpecialCommandNamesEachRefusedStudy) {
    // The expected status names come from the same conversion as the viewer's display texts, so
    // the test does not depend on their wording.
    const CString read = NVevavAzo::GetDisplayString(NDcm::tagStudyStatusID, L"READ");
    const CString seen = NVevavAzo::GetDisplayString(NDcm::tagStudyStatusID, L"SEEN");
    std::vector<std::unique_ptr<CDPatient>> patients;
    patients.push_back(StepPatient(L"Doe^Jane", L"1.158.1", L"READ"));
    patients.push_back(StepPatient(L"", L"1.158.2", L"SEEN"));
    patients.push_back(StepPatient(L"Roe^Ann", L"1.158.3", L"READ"));
    // Plain pointers to studies that the patients own; the vector above has to outlive both
    // collections.
    RG<CDStudy*> three, second;
    for (const auto& p : patients) three.Add(p->GetStudy(0));
    second.Add(patients[1]->GetStudy(0));
    const std::string head = "The command cannot be given for the studies on show.";
    const std::string list = "These studies have a status for which the command is not meant:";
    const std::string saves = "The changes were not saved.";
    // With READ as the permitted status, the studies READ, SEEN, READ leave just the second
    // refused, and it is listed as "2.", its place among all three and not among the refused. The
    // same study alone gets one sentence with its status instead of a list.
    struct SCase {
        const char* what;
        const RG<CDStudy*>* studies;
        int saveBehaviour;
        bool restricted;
        bool passes;
        std::string text;
    } const cases[] = {
        {"one refused among three: its position among all three", &three, 2, true, false,
         head + "\r\n" + list + "\r\n2. (no name): " + seen.ToUtf8() + "\r\n\r\n" + saves},
        {"behaviour 0 gets no note that the command saves", &three, 0, true, false,
         head + "\r\n" + list + "\r\n2. (no name): " + seen.ToUtf8() + "\r\n"},
        {"a single study names its status", &second, 2, true, false,
         head + "\r\nTheir status is \"" + seen.ToUtf8() + "\".\r\n" + saves},
        {"an unrestricted command passes every status", &three, 2, false, true, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CSpecialCommand command(c.restricted);
        command.SetSaveBehaviour(c.saveBehaviour);
        RG<CString> statuses;
        // READ is the one permitted status in all cases; the unrestricted command passes SEEN
        // although the same list is set.
        statuses.Add(read);
        command.SetCurrentStatuses(statuses);
        CString text;
        // On a pass the text must stay empty, as the last case expects.
        EXPECT_EQ(NViewNavigate::CheckSpecialCommand(*c.studies, command, &text), c.passes);
        EXPECT_EQ(text.ToUtf8(), c.text);
    }
}

TEST_F(LeaveAndStep, TheRisIsToldByTheListTypeOfTheActiveWorklist) {
    InstallScriptedRis();
    // The assertions in InstallScriptedRis end that helper but not this test, hence the question
    // here.
    if (HasFatalFailure()) return;
    std::unique_ptr<CDPatient> patient = StepPatient(L"Doe^Jane", L"1.158.9", L"READ");
    // Unread gives 18, Unverified 20 and Review 19. A list of another type, or no control, falls
    // back to 19 and logs a message whose number tells the two apart.
    struct SCase {
        const char* what;
        int listType; // -2: no worklist control
        int notification;
        int logId;
    } const cases[] = {
        {"Unread", RIS_LIST_WORKLIST_UNREAD, 18, 0},
        {"Unverified", RIS_LIST_WORKLIST_UNVERIFIED, 20, 0},
        {"Review", RIS_LIST_WORKLIST_REVIEW, 19, 0},
        {"a patient list", RIS_LIST_PATIENTS_LOCAL, 19, 32248},
        {"no worklist control", -2, 19, 32250},
    };
    // The plug-in's log is not emptied between cases, so the expectation grows with it: 18, then
    // 18 20, then 18 20 19, up to 18 20 19 19 19.
    std::vector<int> expected;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        ref_ptr<CStepGrid> grid;
        if (c.listType != -2) {
            grid = new CStepGrid;
            grid->list = new CStepList(ERisListType(c.listType));
        }
        // For the case without a control the grid is null, and null is what gets set as active.
        CLVListFacade::Config()->SetActive(grid.get());
        const std::string logFile = ::testing::TempDir() + "notify158-" + std::to_string(c.listType) + ".log";
        // A log left by an earlier run would add to the count of messages, so it is removed before
        // the capture starts.
        std::filesystem::remove(logFile);
        NTest::CLogCapture log(logFile);
        EXPECT_EQ(CSaveModifiedStudies::NotifyStudySaved(patient->GetStudy(0)), c.notification);
        expected.push_back(c.notification);
        EXPECT_EQ(ViewingNotifications(), expected);
        // Zero means that the log is not looked at, not that it is expected to be empty.
        if (c.logId) {
            EXPECT_EQ(log.Logged(c.logId).size(), 1u);
        }
        // Detached while the grid still exists, as its reference ends with this round of the loop.
        CLVListFacade::Config()->SetActive(nullptr);
    }
}

TEST_F(LeaveAndStep, PreviousAndNext) {
    std::vector<UINT> beeps;
    // The listener writes to the local vector, so the previous one is put back at the end of the
    // test.
    NUi::BeepListener previous = NUi::SetBeepListener([&](UINT type) { beeps.push_back(type); });
    // Set to true beforehand so that the check below shows the call clearing it.
    bool end = true;
    EXPECT_FALSE(NViewNavigate::MoveToItem(true, &end, nullptr, false)) << "no worklist control";
    EXPECT_FALSE(end);

    ref_ptr<CStepGrid> grid(new CStepGrid);
    grid->list = new CStepList(RIS_LIST_WORKLIST_UNREAD);
    ASSERT_TRUE(CLVListFacade::Config()->SetActive(grid.get()));
    {
        SCOPED_TRACE("a busy worklist only beeps and logs");
        const std::string logFile = ::testing::TempDir() + "step158.log";
        std::filesystem::remove(logFile);
        NTest::CLogCapture log(logFile);
        grid->working = true;
        EXPECT_FALSE(NViewNavigate::MoveToItem(true, &end, nullptr, false));
        EXPECT_EQ(beeps, std::vector<UINT>{0x30u});
        EXPECT_EQ(log.Logged(32254), std::vector<std::string>{"Prev/Next Item: Worklist busy, could not perform action"});
        // The busy state is found before the grid is asked for an item: no direction has been
        // recorded.
        EXPECT_TRUE(grid->asked.empty());
        grid->working = false;
    }
    {
        SCOPED_TRACE("the end of the list fails, the flag clear");
        // An item is put on show first, so that the empty set of active items further down is a
        // change made by the move.
        RGR<IRisBase> shown;
        shown.Add(StepItem(L"1.158.10", L"ONLINE").get());
        CViewModuleInfo::Instance()->SetActiveItems(shown);
        end = true;
        EXPECT_FALSE(NViewNavigate::MoveToItem(false, &end, nullptr, false));
        EXPECT_FALSE(end);
        EXPECT_EQ(CViewModuleInfo::Instance()->GetActiveItems().GetSize(), 0) << "the left item is no longer viewed";
        // One request, with false for backward: the first argument of MoveToItem reaches the grid
        // as the direction.
        EXPECT_EQ(grid->asked, std::vector<bool>{false});
        // MoveToItem itself shows no box at the end of the list; the message belongs to the
        // command that calls it.
        EXPECT_TRUE(m_reader->Take().empty());
        // The command says so.
        CViewCommandHandler::Instance()->OnCmdMsg(CViewCommandHandler::kCmdNextItem, CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(m_reader->Take(), (std::vector<NViewTest::SBox>{{"Viewer", "There is no next item in the worklist."}}));
    }
    {
        SCOPED_TRACE("an archived next item is made active and fetched");
        // Setting next ends the end-of-list state. NEARLINE makes this an item that is fetched
        // rather than opened from the store.
        grid->next = StepItem(L"1.158.20", L"NEARLINE");
        EXPECT_TRUE(NViewNavigate::MoveToItem(true, &end, nullptr, false));
        // The move counts as successful although no study is opened: the item becomes the active
        // one in the grid, and its UID goes to the list's FetchStudy.
        EXPECT_EQ(grid->activated, std::vector<std::string>{"1.158.20"});
        EXPECT_EQ(grid->list->fetched, std::vector<std::string>{"1.158.20"});
    }
    EXPECT_TRUE(m_reader->Take().empty());
    NUi::SetBeepListener(previous);
}

} // namespace
