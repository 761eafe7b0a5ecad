// The leave step through one, two and three viewed studies on Qt's
// offscreen platform, as one table: what changed, "MultiStudySaveMode", a
// special command's save behaviour and the user's right to save decide the
// Save Data questions (recorded with their captions and answered by the
// case), what the local database double receives ("DUpd" for a stored
// study, an added work folder that dcmdump reads for a new one) and
// whether the viewer may go on.
// Without Qt's "slots" macro, which the message layouts would meet.
#pragma push_macro("slots")
#undef slots
#include "svcbridge/database/tests/localserverdouble.h"
#include "svcbridge/tests/sessiontesting.h"
#pragma pop_macro("slots")

#include "boxreader.h"
#include "desk_fixture.h"
#include "deskclose.h"
#include "hostdouble.h"
#include "offscreendesk.h"
#include "storedstudies.h"
#include "viewarea_fixture.h"

#include "authority/audittrail.h"
#include "authority/authority.h"
#include "authority/noauthority.h"
#include "basecraft/guidgen.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/patient.h"
#include "modelcore/studystate.h"
#include "modelcore/studystateengine.h"
#include "svcbridge/database/autowritelock.h"
#include "tagwidgets/displayconv.h"
#include "tagwidgets/username.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "modelcore/structuredreport.h"
#include "orderlink/risaccess.h"
#include "paneforge/framework/permissiondb.h"
#include "orderlink/risdll.h"
#include "orderlink/rislists.h"
#include "orderlink/rismanager.h"
#include "orderlink/risresult.h"
#include "modelcore/studyloader.h"
#include "orderlink/studydeleter.h"
#include "queuegrid/control/queuegrid.h"
#include "tagstream/tags.h"
#include "testsupport/tempdir.h"
#include "viewing/core/viewchanges.h"
#include "viewing/ui/specialcommand.h"
#include "viewing/core/savedataquestion.h"
#include "viewing/core/viewedpatients.h"
#include "viewing/core/vieweventhandler.h"
#include "viewing/core/viewleave.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/core/viewnavigate.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>
#include <regex>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the leave step and the closing of a viewer desktop against scripted doubles, then compares
// what the doubles recorded with what a case expects. OpenDesk builds studies on disk and shows
// them, the case queues its answers (6, 7 and 2 are the Windows values of Yes, No and Cancel), and
// the step runs. Questions, audit records and database calls collect in members of the fixture, to
// which the doubles hold pointers. These outlast a case, so they must be emptied after OpenDesk
// and before the step, or the traffic of opening and locking would count too.
constexpr int kAnswerYes = 6, kAnswerNo = 7, kAnswerCancel = 2;

// One question as it stood when DoModal ran. The caption and mask come from the setters, the
// read-only flag from the factory call that made the question.
struct SAsked {
    std::string caption;
    unsigned long mask;
    bool readOnly;
    bool operator==(const SAsked&) const = default;
};

// Lets gtest print a differing question legibly. The mask is written in hex, and the stream is put
// back to decimal because gtest goes on writing its own numbers to it.
std::ostream& operator<<(std::ostream& os, const SAsked& a) {
    return os << "[" << a.caption << "] mask " << std::hex << a.mask << std::dec << (a.readOnly ? " read-only" : "");
}

// The Save Data question: what it was given is recorded, its answer is the case's next one.
class CRecordedQuestion : public ISaveDataQuestion {
public:
    // The factory makes a question whenever the step wants one, so whatever must last from one
    // question to the next lives in the fixture and is only pointed to here. The read-only flag
    // and the chosen status are taken at creation: changing the fixture's choice afterwards
    // doesn't reach a question already made.
    CRecordedQuestion(std::vector<SAsked>* asked, std::deque<int>* answers, bool readOnly, CString chosen)
        : m_asked(asked), m_answers(answers), m_readOnly(readOnly), m_chosen(std::move(chosen)) {}
    // Keeps the status offered, which GetStatus and GetChangeFlags measure the user's choice
    // against. The list of selectable statuses is ignored, so a case may choose one that was not
    // in it.
    void SetLabels(const CString& current, const RG<CString>&) override { m_current = current; }
    void SetCaption(const CString& caption) override { m_caption = caption; }
    void SetChangeFlags(unsigned long mask) override { m_mask = mask; }
    void SetPresentationStatesChanged(bool) override {}
    void SetNewKeyNotes(bool) override {}
    bool CanSkip() override { return false; }
    // The question is recorded before the answer is looked up, so one the case did not foresee
    // still shows in the comparison. With the queue used up it answers Cancel, which stops the
    // step and avoids reading the front of an empty deque.
    int DoModal() override {
        m_asked->push_back({m_caption.ToUtf8(), m_mask, m_readOnly});
        if (m_answers->empty()) return kAnswerCancel;
        const int answer = m_answers->front();
        m_answers->pop_front();
        return answer;
    }
    // As the dialog's Save: the status bit says whether the chosen status differs from the one offered.
    unsigned long GetChangeFlags() const override {
        // The bit is relative to the status offered, not to the study's own. If AUTHORIZED is
        // offered for a study that is READ and the user picks nothing else, the bit goes off
        // although the study would change; picking READ turns it on. The other bits of the mask
        // pass through as they came.
        return m_chosen.IsEmpty() || m_chosen == m_current ? m_mask & ~static_cast<unsigned long>(VC_NEW_STATUS)
                                                           : m_mask | VC_NEW_STATUS;
    }
    CString GetPresentationLabel() const override { return CString(); }
    CString GetPresentationDescription() const override { return CString(); }
    // With no choice made, the user is taken to keep what was offered. Both values are display
    // strings, so a case has to convert a status through GetDisplayString before setting it.
    CString GetStatus() const override { return m_chosen.IsEmpty() ? m_current : m_chosen; }
    CString GetKeyNoteText() const override { return CString(); }
    CDCodedItem GetKeyNoteLabel() const override { return CDCodedItem(); }

private:
    // Neither container is owned; both belong to the fixture and have to outlive the question.
    std::vector<SAsked>* m_asked;
    std::deque<int>* m_answers;
    bool m_readOnly;
    CString m_caption, m_current, m_chosen;
    unsigned long m_mask = 0;
};

// The audit records of modified studies, as the trail hands them on.
class CModifiedAudits : public IAuditTrailListener {
public:
    // The vector belongs to the fixture, so TearDown takes the listener off the trail before the
    // vector is destroyed.
    explicit CModifiedAudits(std::vector<std::string>* seen) : m_seen(seen) {}
    void Write(const CAuditTrailMessage& message) override {
        if (message.GetAuditTrailMessageType() == AUDIT_STUDY_MODIFIED)
            m_seen->push_back(message.GetReason().ToUtf8() + " " + message.GetStudyGuid().ToUtf8());
    }

private:
    std::vector<std::string>* m_seen;
};

// The database double that grants every write lock.
class CGrantingServer : public NLocalServerTest::CRecordingServer {
public:
    using CRecordingServer::CRecordingServer;

protected:
    // The base class runs first and its return value is passed on. Its outputs are then
    // overwritten, so the grant has to come after the call, or the base class could replace it.
    bool GetWriteLock(CGUID s, CString req, CString user, CString computer, EDB_LockType type, EDB_LockResult* result,
                      bool* granted, EDBError* error, CString* hu, CString* hc, CString* time, CString* x) override {
        const bool ok = CRecordingServer::GetWriteLock(s, req, user, computer, type, result, granted, error, hu, hc,
                                                       time, x);
        *result = EDB_LockResult{2};
        *granted = true;
        *error = EDBError{0};
        return ok;
    }
};

// The "Unread" worklist the studies were opened from.
class CUnreadList : public CRRisStudyList {
public:
    CString GetDescription() override { return L"Unread"; }
    CGUID GetUID() override { return CGUID(L"1.2.826.0.1.3680043.158.2"); }
    // Goes with the notifications the tests expect: studies saved while a list of this type is
    // active are reported to the plug-in as kind 18.
    ERisListType GetListType() override { return RIS_LIST_WORKLIST_UNREAD; }
    // This list has no loader, saver or deleter to give: all three factories return null, and
    // FetchStudy merely reports success.
    std::unique_ptr<CDStudyLoader> CreateStudyLoader(ref_ptr<IRisBase>) override { return nullptr; }
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy&) override { return nullptr; }
    std::unique_ptr<CRStudyDeleter> CreateStudyDeleter(ref_ptr<IRisBase>) override { return nullptr; }
    bool FetchStudy(const RGR<IRisStudy>&) override { return true; }
};

// GetList makes a new list at each call and the returned ref_ptr holds it. That works because the
// list has no state; code that needs the same object twice has to keep the pointer.
class CUnreadGrid : public CUIQueueGrid {
public:
    ref_ptr<IRisList> GetList() const override { return ref_ptr<IRisList>(new CUnreadList); }
};

// New is a study as just built from an image, without a path and with its change marks left alone.
// Stored has a folder and cleared marks, as if it had come from the database.
enum EStudy { New, Stored };

// SetUp builds the surroundings in order of need: work folder and host, authority, database
// listener and client, question factory, plug-in, worklist grid and audit listener. TearDown
// undoes them and closes a desk that a test left open. The desk itself is made by the test,
// through OpenDesk.
class LeaveStep : public NViewTest::COffscreenViewerTest {
protected:
    void SetUp() override {
        COffscreenViewerTest::SetUp();
        // An ASSERT that fails in the base class only returns from that function, so the failure
        // has to be asked for here before going on.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"158"));
        // The work root has to be in the host's record before the module info is initialised with
        // that host. The "Viewing" folder below it is created first as well.
        m_host.record.workRoot = CString::FromUtf8(m_dir.Path());
        std::filesystem::create_directories(std::filesystem::path(m_dir.Path()) / "Viewing");
        ASSERT_TRUE(CViewModuleInfo::Instance()->Init(0, m_host.Host()));
        CAuthority::Instance()->SetAuthorityImpl(new CNoAuthority);
        ASSERT_TRUE(CAuthority::Instance()->Authenticate());
        // The process id in the pipe's name keeps test programs running side by side from
        // answering one another's clients.
        const CString pipe = CString::FromUtf8("\\\\.\\pipe\\LvLeave" + std::to_string(::getpid()));
        // The lambda holds its own copy of the shared pointer, so every server the listener makes
        // records into the same state, and the state lives as long as the listener can still make
        // one.
        m_listener = new NLocalServerTest::CListener(pipe, [state = m_state] { return new CGrantingServer(state); });
        ASSERT_TRUE(NSessionTest::StartListening(m_listener.get(), pipe));
        ref_ptr<CSDB_Local_Client> client(new CSDB_Local_Client(L"work"));
        ASSERT_EQ(client->Open(CSProtocol::typeNamedPipe, pipe, 10000), 1);
        Manager()->LocalClientSlot() = client;
        // The status is read from the fixture each time a question is made, so a case sets
        // m_chosen before it starts the step. The lambda keeps a pointer to this fixture, which is
        // why TearDown has to remove it before the next test gets a new one.
        NViewLeave::SetSaveDataFactory([this](CWnd*, bool readOnly) {
            return std::make_unique<CRecordedQuestion>(&m_asked, &m_answers, readOnly, m_chosen);
        });
        // OrderLink's scripted plug-in takes the notifications.
        ASSERT_TRUE(m_ris.OpenVestral(L"HIS_RIS", true));
        // Three links have to agree before Init reads them: the implementation "Plain" names the
        // scripted plug-in's file, it lists its functions, and the Notification functionality
        // points back to "Plain". They are written first because Init is handed this key.
        CGKey plain;
        ASSERT_TRUE(plain.Open(m_ris, L"Implementation\\Plain", true));
        ASSERT_TRUE(plain.SetTagCString(L"FileName", CString::FromUtf8(ORDERLINK_SCRIPTED)));
        ASSERT_TRUE(plain.SetTagCString(L"ShortName", L"Plain"));
        ASSERT_TRUE(plain.SetTagRGCString(L"Functions", {L"10"}));
        CGKey function;
        ASSERT_TRUE(function.Open(m_ris, L"Functionality\\Notification", true));
        ASSERT_TRUE(function.SetTagRGCString(L"Implementation", {L"Plain"}));
        ASSERT_TRUE(CRRisManager::Instance()->Init(m_ris));
        m_grid = new CUnreadGrid;
        ASSERT_TRUE(CLVListFacade::Config()->SetActive(m_grid.get()));
        CAuditTrail::Instance()->SetListener(new CModifiedAudits(&m_audits));
        m_reader = std::make_unique<NViewTest::CBoxReader>();
    }
    // gtest calls this even when SetUp stopped halfway, hence the tests for a missing manager,
    // client and listener. The desk is closed while the client is still open, because the write
    // locks kept in its record were made on that client; the listener goes after both.
    void TearDown() override {
        m_reader.reset();
        CAuditTrail::Instance()->SetListener(nullptr);
        CLVListFacade::Config()->SetActive(nullptr);
        m_grid = ref_ptr<CUnreadGrid>();
        if (CRRisManager* manager = CRRisManager::Instance()) manager->Terminate();
        m_ris.Close();
        NViewLeave::SetSaveDataFactory(nullptr);
        CloseDesk();
        if (Manager()->LocalClientSlot()) Manager()->LocalClientSlot()->Close();
        Manager()->LocalClientSlot() = ref_ptr<CSDB_Local_Client>();
        if (m_listener) m_listener->TerminateThread(COstrelTick(0));
        m_listener = ref_ptr<NLocalServerTest::CListener>();
        CAuthority::Instance()->LogOff();
        CAuthority::Instance()->SetAuthorityImpl(nullptr);
        COffscreenViewerTest::TearDown();
    }
    static CLVQueueGridMgr* Manager() { return dynamic_cast<CLVQueueGridMgr*>(CLVListFacade::Config()); }

    // A viewer desktop with a viewing area whose record shows the studies.
    void OpenDesk(const std::vector<EStudy>& kinds) {
        // The record is built in full and handed over only with AddDeskTop at the end. The ASSERTs
        // in between leave just this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        auto record = std::make_unique<CViewedPatients>();
        int n = 0;
        for (EStudy kind : kinds) {
            ++n;
            auto patient = std::make_unique<CDPatient>();
            patient->InsertValue(NDcm::tagPatientName, CString::FromUtf8("Doe^P" + std::to_string(n)));
            auto study = std::make_unique<CDStudy>();
            const std::string uid = "1.2.158." + std::to_string(n);
            const std::string medium = std::filesystem::path(m_dir.Path()) / ("medium" + std::to_string(n));
            // The same folder names come back in every case of a test, since the temporary folder
            // lasts for the whole test; create_directories accepts one that is already there.
            std::filesystem::create_directories(medium);
            ASSERT_NO_FATAL_FAILURE(
                NViewTest::CStoredStudies::MakeImage(medium, "I1", uid.c_str(), (uid + ".1").c_str(), 1));
            ASSERT_TRUE(study->AddIOD(std::make_unique<CDImage>(CString::FromUtf8(medium + "/I1"))));
            study->InsertValue(NDcm::tagStudyInstanceUID, CGUID(CString::FromUtf8(uid)));
            if (kind == Stored) {
                const std::filesystem::path folder = std::filesystem::path(m_dir.Path()) / ("store" + std::to_string(n));
                std::filesystem::create_directories(folder);
                study->SetPath(CString::FromUtf8(folder.string()));
                study->SetSummaryStatus(L"NEW");
                // The marks go off at all four levels, study, series, image and patient, once the
                // values are set. One left on would give the step a change of its own, and the
                // case table expects a stored study to need nothing but SEEN.
                study->MarkChanged(false);
                study->GetSeries(0)->MarkChanged(false);
                study->GetSeries(0)->GetImage(0)->MarkChanged(false);
                patient->MarkChanged(false);
            }
            patient->AddStudy(std::move(study));
            ASSERT_TRUE(record->AddPatient(std::move(patient)));
        }
        m_desk = NewRoot(DeskKey());
        m_area = new NTest::CTestViewingArea;
        ASSERT_TRUE(m_area->Create(m_desk, NTest::ParentsOf(m_desk)));
        // Ownership of the record passes to the module info here. From now on it is reached
        // through GetViewedPatients(nullptr), as the tests and LockAll do.
        CViewModuleInfo::Instance()->AddDeskTop(m_desk, std::move(record));
    }
    // Every viewed study locked for this viewer, as the load takes the locks.
    void LockAll() {
        // Needs an open desk, whose record it fills. Without these locks the table expects the
        // question to come up read-only and a stored study to get no more than its SEEN marking.
        CViewedPatients* record = CViewModuleInfo::Instance()->GetViewedPatients(nullptr);
        RG<CDStudy*> studies;
        record->GetStudies(&studies);
        for (CDStudy* study : studies) {
            auto lock = std::make_unique<CAutoWriteLock>(ref_ptr<CSDB_QR_Client>(Manager()->LocalClientSlot().get()),
                                                         study->GetInstanceUID(), EDB_LockType{2});
            EDB_LockResult result{};
            ASSERT_TRUE(lock->GetWriteLock(&result));
            // The record takes the lock over, so it is held beyond this loop. Only a lock that was
            // really obtained gets this far.
            record->AddLock(std::move(lock));
        }
    }
    void CloseDesk() {
        // May be called twice: a case closes its own desk and TearDown calls again, for tests that
        // leave one open.
        if (!m_desk) return;
        // The module info forgets the desktop before it is destroyed, so it keeps no entry for a
        // window that is gone.
        CViewModuleInfo::Instance()->RemoveDeskTop(m_desk);
        NTest::CloseDeskTopAnsweringOk(m_desk);
        m_desk = nullptr;
        DestroyTopLevelWindows();
    }
    CGKey DeskKey() {
        CGKey key;
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
        // function has to return a key.
        EXPECT_TRUE(key.OpenApp(L"Desk", true));
        return key;
    }
    // The database calls, by name, without the folder arguments.
    std::vector<std::string> Calls() {
        // The listener's servers write to the same list, so it is read and emptied under the lock.
        // Emptying makes each result cover only the time since the last call; a bare Calls() is
        // used to throw away what came before.
        std::lock_guard guard(m_state->lock);
        std::vector<std::string> names;
        for (const std::string& call : m_state->calls) {
            const std::string name = call.substr(0, call.find(':'));
            // These two are passed on whole, with their arguments parted by bars, because the
            // tests take folder names out of them. Calls of other names, apart from the triggers,
            // are left out.
            if (name == "AddData" || name == "UpdateData") names.push_back(call);
            // The auto-routing trigger by its kind.
            if (name == "Trigger") {
                // The kind is the third argument. In "Trigger:a|b|3|c" the bars are at 9, 11 and
                // 13, so the kind starts at 12 and is 13 - 12 = 1 character long, giving
                // "Trigger:3". Were there no bar after it, find would return npos and substr would
                // take the rest.
                const std::size_t kind = call.find('|', call.find('|') + 1) + 1;
                names.push_back("Trigger:" + call.substr(kind, call.find('|', kind) - kind));
            }
        }
        m_state->calls.clear();
        return names;
    }

    // The viewing notifications (18 to 20) the plug-in has been given.
    std::vector<int> Notified() {
        CRRisDll* dll = CRRisManager::Instance()->GetDll(0);
        // A plug-in that did not load gives -1, which matches no expected list. An empty list
        // would pass for "nothing was notified".
        if (!dll || !dll->Implementation()) return {-1};
        // The scripted plug-in hands out its log as the error text of this one code. The log grows
        // through a test, so the case table compares with the number seen before.
        const std::string log = dll->Implementation()->Access()->GetErrorText(RisCode(0x7FFF0000u)).ToUtf8();
        std::vector<int> kinds;
        const std::regex notification(R"(Notification\((\d+))");
        // In "Notification(18" the group catches 18. Notifications of other kinds may be in the
        // log too and are skipped.
        for (auto it = std::sregex_iterator(log.begin(), log.end(), notification); it != std::sregex_iterator(); ++it)
            if (const int kind = std::stoi((*it)[1]); kind >= 18 && kind <= 20) kinds.push_back(kind);
        return kinds;
    }

    NTest::CHostDouble m_host{{L"Viewing"}};
    NTest::CTempDir m_dir;
    CGKey m_ris;
    ref_ptr<CUnreadGrid> m_grid;
    std::vector<std::string> m_audits;
    CString m_chosen; // the status the user picks, if any
    std::shared_ptr<NLocalServerTest::SServerState> m_state = std::make_shared<NLocalServerTest::SServerState>();
    ref_ptr<NLocalServerTest::CListener> m_listener;
    std::unique_ptr<NViewTest::CBoxReader> m_reader;
    // Null means that no desk is open; CloseDesk goes by it.
    NTest::CTestDeskTop* m_desk = nullptr;
    NTest::CTestViewingArea* m_area = nullptr;
    std::vector<SAsked> m_asked;
    std::deque<int> m_answers;
};

// All rows run in one fixture, so settings, recordings and the desk are put back for each row
// inside the loop. Answers left over are not reported; a question too many shows in the recorded
// list.
TEST_F(LeaveStep, TheCaseTable) {
    constexpr int Y = kAnswerYes, N = kAnswerNo, C = kAnswerCancel;
    constexpr unsigned long kNew = VC_NEW_OBJECTS, kSeen = VC_MARK_SEEN;
    const std::string s1 = "UpdateData:1.2.158.1";
    struct SCase {
        const char* what;
        std::vector<EStudy> studies;
        // Matters only from two studies on: NONE over one new study still asks, over two it
        // neither asks nor saves. Upper and lower case are alike, as the row with "sequential"
        // shows.
        const wchar_t* mode; // null: not set
        int behaviour;       // -1: no special command
        bool mayModify;
        std::vector<int> answers;
        // False just in the rows with a Cancel. What was done before it stands: with Yes, Cancel
        // over three sequential studies the first is added, notified and audited, the third is not
        // asked about, and all three stay in the record.
        bool leaves;
        std::vector<SAsked> asked;
        std::vector<std::string> calls; // "AddData", "UpdateData:<uid>", "Trigger:<kind>"
        // Equals the number of "Trigger:3" entries in every row. An update that writes only SEEN
        // causes neither a trigger nor a notification.
        int notified;                   // notifications 18 ("Unread")
        // Not the number of saved studies: answering No to a new study causes no database call but
        // still one record. The study cancelled, mode NONE over two studies and a user who may not
        // save give none.
        int modified;                   // audit records "Study modified"
        bool locked = false;            // write locks granted to this viewer: not read-only
    } const cases[] = {
        {"one new study, saved", {New}, nullptr, -1, true, {Y}, true, {{"", kNew, true}}, {"AddData", "Trigger:3"}, 1, 1},
        {"one new study, not saved", {New}, nullptr, -1, true, {N}, true, {{"", kNew, true}}, {}, 0, 1},
        {"one new study, cancelled", {New}, nullptr, -1, true, {C}, false, {{"", kNew, true}}, {}, 0, 0},
        {"a stored study needing only SEEN is not asked", {Stored}, nullptr, -1, true, {}, true, {}, {s1}, 0, 1},
        {"a stored study not saved still gets SEEN", {Stored, New}, nullptr, -1, true, {N}, true,
         {{"", kSeen | kNew, true}}, {s1}, 0, 2},
        {"one study: the mode is not read", {New}, L"NONE", -1, true, {Y}, true, {{"", kNew, true}}, {"AddData", "Trigger:3"}, 1, 1},
        {"NONE: two studies, nothing", {New, New}, L"NONE", -1, true, {}, true, {}, {}, 0, 0},
        {"ALLCOMBINED: one question for two", {New, New}, L"ALLCOMBINED", -1, true, {Y}, true, {{"", kNew, true}},
         {"AddData", "Trigger:3", "AddData", "Trigger:3"}, 2, 2},
        {"an unknown mode counts as ALLCOMBINED", {New, New}, L"bogus", -1, true, {Y}, true, {{"", kNew, true}},
         {"AddData", "Trigger:3", "AddData", "Trigger:3"}, 2, 2},
        {"SEQUENTIAL: the second of three cancelled leaves the third unasked", {New, New, New}, L"sequential", -1,
         true, {Y, C}, false,
         {{"Save Changes: study 1 of 3, Doe, P1", kNew, true}, {"Save Changes: study 2 of 3, Doe, P2", kNew, true}},
         {"AddData", "Trigger:3"}, 1, 1},
        {"SEQUENTIAL: three asked in turn", {New, New, New}, L"SEQUENTIAL", -1, true, {Y, N, Y}, true,
         {{"Save Changes: study 1 of 3, Doe, P1", kNew, true},
          {"Save Changes: study 2 of 3, Doe, P2", kNew, true},
          {"Save Changes: study 3 of 3, Doe, P3", kNew, true}},
         {"AddData", "Trigger:3", "AddData", "Trigger:3"}, 2, 3},
        {"MOSTRECENTONLY without dates: the first", {New, New}, L"MOSTRECENTONLY", -1, true, {Y}, true,
         {{"Save Changes: Doe, P1", kNew, true}}, {"AddData", "Trigger:3"}, 1, 1},
        {"behaviour 0: no question, nothing saved", {New}, nullptr, 0, true, {}, true, {}, {}, 0, 1},
        {"behaviour 0 keeps the SEEN marking", {Stored}, nullptr, 0, true, {}, true, {}, {s1}, 0, 1},
        {"behaviour 1 asks", {New}, nullptr, 1, true, {Y}, true, {{"", kNew, true}}, {"AddData", "Trigger:3"}, 1, 1},
        {"behaviour 2 saves without asking", {New, New}, nullptr, 2, true, {}, true, {}, {"AddData", "Trigger:3", "AddData", "Trigger:3"}, 2, 2},
        {"a user who may not save: nothing", {New, Stored}, nullptr, -1, false, {}, true, {}, {}, 0, 0},
        {"locked studies are not read-only", {Stored, New}, nullptr, -1, true, {Y}, true, {{"", kSeen | kNew, false}},
         {s1, "Trigger:3", "AddData", "Trigger:3"}, 2, 2, true},
        {"SEQUENTIAL over locked studies", {New, New}, L"SEQUENTIAL", -1, true, {N, Y}, true,
         {{"Save Changes: study 1 of 2, Doe, P1", kNew, false}, {"Save Changes: study 2 of 2, Doe, P2", kNew, false}},
         {"AddData", "Trigger:3"}, 1, 2, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CGKey& module = CViewModuleInfo::Instance()->GetKeyModu();
        // The key outlasts the row, so a row without a mode has to delete the value, or the
        // previous row's mode would still apply.
        if (c.mode)
            module.SetTagCString(L"MultiStudySaveMode", c.mode);
        else
            module.DeleteTag(L"MultiStudySaveMode");
        // The argument works the other way round from the field: true takes the right to save
        // away. The row ends with false, so a denial doesn't reach the next one.
        CViewModuleInfo::Instance()->RefreshPermissions(!c.mayModify);
        ASSERT_NO_FATAL_FAILURE(OpenDesk(c.studies));
        if (c.locked) LockAll();
        m_asked.clear();
        m_audits.clear();
        const std::size_t notifiedBefore = Notified().size();
        m_answers.assign(c.answers.begin(), c.answers.end());
        Calls();
        // Made in every row, but passed on only when the behaviour is not negative; -1 stands for
        // a null command.
        CSpecialCommand command(false);
        command.SetSaveBehaviour(c.behaviour);
        EXPECT_EQ(NViewLeave::LeaveViewedStudies(c.behaviour < 0 ? nullptr : &command, false), c.leaves);
        EXPECT_EQ(m_asked, c.asked);
        std::vector<std::string> calls;
        for (const std::string& call : Calls()) {
            // The work folder's name differs from run to run, so the call is cut down to its name
            // for comparing. The folder begins at 8, the length of "AddData:", and ends at the
            // first bar.
            if (call.rfind("AddData:", 0) == 0) {
                calls.push_back("AddData");
                // The added work folder is a file set that dcmdump reads.
                const std::string folder = call.substr(8, call.find('|') - 8);
                EXPECT_EQ(NTest::Run("dcmdump -q '" + folder + "/DICOMDIR' >/dev/null 2>&1"), 0) << folder;
            } else {
                calls.push_back(call.substr(0, call.find('|')));
            }
        }
        EXPECT_EQ(calls, c.calls);
        // Parentheses matter: they make that many copies of 18, while braces would make a list of
        // two numbers. With 3 seen before and 2 expected, the log has to hold five times 18 and no
        // 19 or 20.
        EXPECT_EQ(Notified(), std::vector<int>(notifiedBefore + c.notified, 18));
        EXPECT_EQ(static_cast<int>(m_audits.size()), c.modified);
        for (const std::string& audit : m_audits) EXPECT_EQ(audit.rfind("Study modified 1.2.158.", 0), 0u) << audit;
        // Left: the record is empty; kept: the studies stay on show.
        EXPECT_EQ(CViewModuleInfo::Instance()->GetViewedPatients(nullptr)->GetCount(),
                  c.leaves ? 0 : static_cast<int>(c.studies.size()));
        EXPECT_TRUE(m_reader->Take().empty());
        CloseDesk();
        CViewModuleInfo::Instance()->RefreshPermissions(false);
    }
}

// Takes one stored, locked study from READ to AUTHORIZED through the question, with a new key note
// and an unverified report on it, then reads the change set that the database double received.
TEST_F(LeaveStep, AStudyTurnedAuthorisedSendsItsKeyImagesAndFiresBothTriggers) {
    CGKey states, permitted;
    // The statuses have to be in these keys before Load() is called, and the user's permitted ones
    // before SetPermissions. SEEN is known to the engine here but is not among those permitted to
    // the user.
    ASSERT_TRUE(states.OpenVestral(L"StudyStatuses\\DICOM", true));
    ASSERT_TRUE(states.SetTagCString(L"1", L"SEEN") && states.SetTagCString(L"2", L"READ") &&
                states.SetTagCString(L"3", L"AUTHORIZED"));
    CDStudyStateEngine::Instance().Load();
    ASSERT_TRUE(permitted.Open(CViewModuleInfo::Instance()->GetKeyUser(), L"StudyStatuses\\DICOM", true));
    ASSERT_TRUE(permitted.SetTagCString(L"1", L"READ") && permitted.SetTagCString(L"2", L"AUTHORIZED"));
    CDStudyStateProvider::SetPermissions(2, CViewModuleInfo::Instance()->GetKeyUser(), true);

    ASSERT_NO_FATAL_FAILURE(OpenDesk({Stored}));
    CViewedPatients* record = CViewModuleInfo::Instance()->GetViewedPatients(nullptr);
    CDStudy* study = record->GetPatient(0)->GetStudy(0);
    study->SetStatusID(L"READ");
    // Clears the mark that setting the status may have left, so READ counts as the stored status
    // and the key note added below as the new change.
    study->MarkChanged(false);
    std::unique_ptr<CDKeyNote> made = CDKeyNote::CreateInstance(0, 1);
    ASSERT_TRUE(made);
    // The study owns the note after AddKeyNote; this plain pointer stays usable for adding the
    // image reference.
    CDKeyNote* note = made.get();
    ASSERT_TRUE(study->AddKeyNote(std::move(made)));
    ASSERT_TRUE(note->InsertImageRef(study->GetSeries(0)->GetImage(0)));
    // The study's stored report, not yet verified.
    std::unique_ptr<CDStructuredReport> written = CDStructuredReport::CreateInstance(9, 1);
    ASSERT_TRUE(written);
    ASSERT_TRUE(written->SetSimpleReport(L"No acute findings."));
    CDStructuredReport* report = written.get();
    ASSERT_TRUE(study->AddStructuredReport(std::move(written)));
    report->MarkChanged(false);
    // Taken before the step, because the report goes with the study when the viewer leaves it.
    const CGUID storedUid = report->GetInstanceUID();
    auto lock = std::make_unique<CAutoWriteLock>(ref_ptr<CSDB_QR_Client>(Manager()->LocalClientSlot().get()),
                                                 study->GetInstanceUID(), EDB_LockType{2});
    EDB_LockResult result{};
    ASSERT_TRUE(lock->GetWriteLock(&result));
    record->AddLock(std::move(lock));
    // The dialog deals in display strings, so the code is converted. It has to be set before the
    // step, as the question takes its copy when it is made.
    m_chosen = NVevavAzo::GetDisplayString(NDcm::tagStudyStatusID, L"AUTHORIZED");
    m_answers.assign({kAnswerYes});
    Calls();

    ASSERT_FALSE(report->IsVerified());
    // The verifying observer as the user gave it once.
    NVevavAzo::SetUserName(L"Reader^Rita");
    NVevavAzo::SetUserOrganization(L"Radiology North");
    EXPECT_TRUE(NViewLeave::LeaveViewedStudies(nullptr, false));
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_FALSE(m_asked[0].readOnly) << "the study is locked for this viewer";
    std::vector<std::string> calls, asked = Calls();
    // The shortened copies serve the comparison; the full strings stay in asked, since the change
    // set's folder is read from them below.
    for (const std::string& call : asked) calls.push_back(call.substr(0, call.find('|')));
    // Trigger 2 is fired only for a study the new status made authorised.
    EXPECT_EQ(calls, (std::vector<std::string>{"UpdateData:1.2.158.1", "Trigger:3", "Trigger:2"}));

    // The main report went verified into the change set, under a new UID
    // since its stored copy stays as it was (the viewer has let it go).
    ASSERT_FALSE(asked.empty());
    // In "UpdateData:uid|folder|..." the first cut drops everything up to the first bar, the
    // second keeps what precedes the next one, which is the change set's folder.
    const std::string update = asked[0].substr(asked[0].find('|') + 1);
    const std::string changeSet = update.substr(0, update.find('|'));
    std::string dump;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(changeSet)) {
        if (!entry.is_regular_file() || entry.path().filename() == "DICOMDIR") continue;
        std::string out;
        // dsrdump fails on files that are not structured reports, such as images. The key note is
        // a report too, so the finding's text is what picks out the main one.
        if (NTest::Run("dsrdump -q '" + entry.path().string() + "' 2>&1", &out) == 0 &&
            out.find("No acute findings.") != std::string::npos)
            dump = out;
    }
    ASSERT_FALSE(dump.empty()) << "no report in " << changeSet;
    EXPECT_EQ(dump.find(storedUid.ToString().ToUtf8()), std::string::npos) << dump;
    // The colon and blank in front keep "UNVERIFIED" from matching.
    EXPECT_NE(dump.find(": VERIFIED\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("No acute findings."), std::string::npos) << dump;
    EXPECT_NE(dump.find("Reader^Rita"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Radiology North"), std::string::npos) << dump;
    EXPECT_EQ(Notified(), std::vector<int>{18});
    EXPECT_EQ(m_audits.size(), 1u);
    // The engine is the process's: later tests find no statuses again.
    for (const wchar_t* name : {L"1", L"2", L"3"}) states.DeleteTag(name);
    CDStudyStateEngine::Instance().Load();
}

// Shows that the status saved is the one GetStatus returns, not one inferred from the change bit.
// In "kept" the recorded question offers AUTHORIZED and clears the bit, as nothing differs from
// the offer, yet AUTHORIZED has to reach the change set.
TEST_F(LeaveStep, AStatusACommandOffersIsSavedWhenTheUserKeepsIt) {
    CGKey states, permitted;
    ASSERT_TRUE(states.OpenVestral(L"StudyStatuses\\DICOM", true));
    ASSERT_TRUE(states.SetTagCString(L"1", L"READ") && states.SetTagCString(L"2", L"AUTHORIZED"));
    CDStudyStateEngine::Instance().Load();
    ASSERT_TRUE(permitted.Open(CViewModuleInfo::Instance()->GetKeyUser(), L"StudyStatuses\\DICOM", true));
    ASSERT_TRUE(permitted.SetTagCString(L"1", L"READ") && permitted.SetTagCString(L"2", L"AUTHORIZED"));
    CDStudyStateProvider::SetPermissions(2, CViewModuleInfo::Instance()->GetKeyUser(), true);
    const CString authorized = NVevavAzo::GetDisplayString(NDcm::tagStudyStatusID, L"AUTHORIZED");

    // The command's status offered in the dialog: kept, changed back to the study's own, not saved.
    struct SCase {
        const char* what;
        const wchar_t* chosen;
        int answer;
        const char* stored; // the status in the change set's study record
    } const cases[] = {
        {"kept", L"", kAnswerYes, "AUTHORIZED"},
        {"changed back", L"READ", kAnswerYes, "READ"},
        // Only the SEEN marking is written, the status as it was.
        {"not saved", L"", kAnswerNo, "READ"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(OpenDesk({Stored}));
        CDStudy* study = CViewModuleInfo::Instance()->GetViewedPatients(nullptr)->GetPatient(0)->GetStudy(0);
        study->SetStatusID(L"READ");
        study->MarkChanged(false);
        ASSERT_NO_FATAL_FAILURE(LockAll());
        m_chosen = NVevavAzo::GetDisplayString(NDcm::tagStudyStatusID, c.chosen);
        m_asked.clear();
        m_answers.assign({c.answer});
        Calls();
        CSpecialCommand command(false);
        command.SetSaveBehaviour(CSpecialCommand::SAVE_ASK);
        command.SetNewStatus(authorized);
        EXPECT_TRUE(NViewLeave::LeaveViewedStudies(&command, false));
        EXPECT_EQ(m_asked.size(), 1u);
        const std::vector<std::string> calls = Calls();
        std::string status;
        // If no update was sent, the status stays empty and the comparison below fails with the
        // call received, or "no calls", in its message.
        if (!calls.empty() && calls[0].rfind("UpdateData:", 0) == 0) {
            const std::string update = calls[0].substr(calls[0].find('|') + 1);
            const std::string dicomdir = update.substr(0, update.find('|')) + "/DICOMDIR";
            std::string out;
            // With +P dcmdump prints just the Study Status ID from the directory's study record.
            // The value stands in square brackets, so "[READ]" gives the four characters between
            // them.
            ASSERT_EQ(NTest::Run("dcmdump -q +P 0032,000a '" + dicomdir + "' 2>&1", &out), 0) << out;
            if (const std::size_t open = out.find('['); open != std::string::npos)
                status = out.substr(open + 1, out.find(']', open) - open - 1);
        }
        EXPECT_EQ(status, c.stored) << (calls.empty() ? "no calls" : calls[0]);
        CloseDesk();
    }
    for (const wchar_t* name : {L"1", L"2"}) states.DeleteTag(name);
    CDStudyStateEngine::Instance().Load();
}

// The studies are left, and saved, before it turns out that there is no next item, so the failure
// does not bring them back. No answer is queued because a stored study that needs only SEEN raises
// no question.
TEST_F(LeaveStep, TheEndOfTheListLeavesTheStudiesAndFails) {
    ASSERT_NO_FATAL_FAILURE(OpenDesk({Stored}));
    Calls();
    // Starts as true so that the check below proves the call itself wrote false.
    bool end = true;
    EXPECT_FALSE(NViewNavigate::MoveToItem(true, &end, nullptr, false));
    EXPECT_FALSE(end);
    EXPECT_EQ(CViewModuleInfo::Instance()->GetViewedPatients(nullptr)->GetCount(), 0) << "the studies were left";
    std::vector<std::string> calls;
    for (const std::string& call : Calls()) calls.push_back(call.substr(0, call.find('|')));
    EXPECT_EQ(calls, std::vector<std::string>{"UpdateData:1.2.158.1"}) << "with their save protocol";
}

} // namespace

namespace {

// Closing a viewer desktop: the event handler asks the view command handler,
// which saves what changed through the Save Data question, once.
TEST_F(LeaveStep, ClosingTheViewerSavesItsChangedStudiesOnce) {
    constexpr int Y = kAnswerYes, N = kAnswerNo, C = kAnswerCancel;
    const SAsked newStudy{"", VC_NEW_OBJECTS, true};
    struct SCase {
        const char* what;
        int saveMode;        // what the closing desktop passes
        // That leave step uses up the answer and empties the record, so the close that follows
        // finds nothing to ask about. The single question and the single AddData expected in this
        // row both come from the first step.
        bool leftBefore;     // a special command's leave step ran first, answered yes
        std::vector<int> answers;
        bool closes;
        std::vector<SAsked> asked;
        std::vector<std::string> calls;
    } const cases[] = {
        {"saved when the user says yes", 1, false, {Y}, true, {newStudy}, {"AddData", "Trigger:3"}},
        {"left unsaved when the user says no", 1, false, {N}, true, {newStudy}, {}},
        {"cancelling keeps the viewer open", 1, false, {C}, false, {newStudy}, {}},
        {"without a save mode nothing is asked", 0, false, {}, true, {}, {}},
        {"after the leave step the close saves nothing again", 1, true, {Y}, true, {newStudy},
         {"AddData", "Trigger:3"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(OpenDesk({New}));
        m_asked.clear();
        m_answers.assign(c.answers.begin(), c.answers.end());
        // Emptied before the optional leave step, so that its calls are counted together with
        // those of the close.
        Calls();
        if (c.leftBefore) {
            ASSERT_TRUE(NViewLeave::LeaveViewedStudies(nullptr, false));
        }
        EXPECT_EQ(CViewEventHandler::Instance()->CanChange(MODULE_ORIGIN_VIEWER, nullptr, false, c.saveMode), c.closes);
        EXPECT_EQ(m_asked, c.asked);
        std::vector<std::string> calls;
        for (const std::string& call : Calls())
            calls.push_back(call.rfind("AddData:", 0) == 0 ? "AddData" : call.substr(0, call.find('|')));
        EXPECT_EQ(calls, c.calls);
        if (!c.closes) {
            // After Cancel the study has to remain in the record, or the viewer would stay open
            // without it.
            EXPECT_EQ(CViewModuleInfo::Instance()->GetViewedPatients(nullptr)->GetCount(), 1) << "still on show";
        }
        EXPECT_TRUE(m_reader->Take().empty());
        CloseDesk();
    }
    // Other modules' desktops go without a question.
    ASSERT_NO_FATAL_FAILURE(OpenDesk({New}));
    m_asked.clear();
    // Save mode 1 is passed, so the origin alone makes the difference. The rows have used up their
    // answers, so a question would be cancelled by the double as well as recorded. TearDown closes
    // this desk.
    EXPECT_TRUE(CViewEventHandler::Instance()->CanChange(MODULE_ORIGIN_VIEWER + 1, nullptr, false, 1));
    EXPECT_TRUE(m_asked.empty());
}

} // namespace
