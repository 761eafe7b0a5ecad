// The viewer's automation handler over a host double: the fan-out of its
// events to the advised sinks inside the automation module's event count,
// the refusals of its entry checks, the items it says are viewed, Query and
// GetInfo over a loaded patient, and GetInfo's values of pydicom's files
// read from disk against what DCMTK's dcmdump shows of the same files.
#include "appeventsdouble.h"
#include "hostdouble.h"
#include "offscreendesk.h"

#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/study.h"
#include "orderlink/rispatient.h"
#include "orderlink/risstudy.h"
#include "platform/comvariant.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "testsupport/tempdir.h"
#include "viewing/core/comviewhandler.h"
#include "viewing/core/viewcommandhandler.h"
#include "viewing/core/viewedpatients.h"
#include "viewing/core/viewentry.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/ui/viewdesktop.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A sink that notes what reaches it and gives a preset answer to the three clicks. UserNavigated
// and StudyChanged both add to depths, so a test that wants to tell them apart has to clear the
// list in between.
class CSink : public ILVComViewEventDispatcher {
public:
    // The app double is only borrowed and must outlive the sink.
    CSink(NTest::CComAppDouble* app, bool answer) : m_app(app), m_answer(answer) {}
    void UserNavigated() override {
        // The event count is noted at the moment of the call, which shows whether the handler had
        // raised it before calling. It is noted ahead of the throw, so a failing call leaves an
        // entry too.
        depths.push_back(m_app->depth);
        if (throws) throw std::runtime_error("sink failed");
    }
    bool UserClickedNext() override {
        calls.push_back("next");
        return m_answer;
    }
    bool UserClickedPrev() override {
        calls.push_back("prev");
        return m_answer;
    }
    bool UserClickedBack() override {
        calls.push_back("back");
        return m_answer;
    }
    void StudyChanged(SLVComStudyChange) override { depths.push_back(m_app->depth); }
    void ComNavigated() override { calls.push_back("com"); }
    void SetAnswer(bool answer) { m_answer = answer; }
    std::vector<std::string> calls;
    std::vector<int> depths;
    // Makes UserNavigated throw, to show what the handler does to its event count when a sink
    // fails.
    bool throws = false;

private:
    NTest::CComAppDouble* m_app;
    bool m_answer;
};

// A desktop of another module, never shown.
class COtherDesk : public CLVDeskTop {
public:
    // Takes a plain int so that a test can write the module's number directly. The tests use 4 for
    // a desktop from which View is refused at once and 3 for one from which it goes on to check
    // its items.
    explicit COtherDesk(int origin) : CLVDeskTop(static_cast<EModuleOrigin>(origin)) {}
    CUIDeskTopWnd* NewDeskTopWnd(CUIMonitorWnd*) override { return nullptr; }

protected:
    void CreateViewingArea() override {}
};

// An automation string argument.
class CBstr {
public:
    // SysAllocString copies the text, so the object owns its string and frees it at its end.
    explicit CBstr(const wchar_t* text = L"") : m_text(SysAllocString(text)) {}
    ~CBstr() { SysFreeString(m_text); }
    // A copy would hold the same pointer, and the string would be freed twice.
    CBstr(const CBstr&) = delete;
    CBstr& operator=(const CBstr&) = delete;
    // Lets the object stand directly for a BSTR argument. A temporary such as CBstr(L"STUDY")
    // lives until the whole call expression has ended, so the handler can read it throughout.
    operator BSTR() const { return m_text; }

private:
    BSTR m_text;
};

std::vector<std::string> Strings(const VARIANT& array) {
    std::vector<std::string> out;
    // Anything but an array gives an empty list. A refused Query that leaves its result untouched
    // therefore compares equal to an expected {}.
    if (!(array.vt & VT_ARRAY) || !array.parray) return out;
    // The upper bound starts below the lower one, so the loop does not run if the bounds cannot be
    // read. Both bounds are inclusive: three elements lie at 0 to 2.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array.parray, 1, &lower);
    SafeArrayGetUBound(array.parray, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        // A new variant for each element, because SafeArrayGetElement puts a copy into it that
        // must be released before the next.
        CComVariant element;
        SafeArrayGetElement(array.parray, &i, &element);
        // An element of another type becomes "?" and keeps its place, so it shows up as a mismatch
        // and does not shift the values after it.
        out.push_back(element.vt == VT_BSTR ? CString(element.bstrVal).ToUtf8() : std::string("?"));
    }
    return out;
}

CComVariant Texts(const std::vector<const wchar_t*>& texts) {
    CComVariant out;
    // The array is built by hand as an array of variants. An empty list still gives a real array
    // with no elements, which the tests pass for "no items" and "no filter".
    out.vt = VT_ARRAY | VT_VARIANT;
    out.parray = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(texts.size()));
    for (LONG i = 0; i < static_cast<LONG>(texts.size()); ++i) {
        const CComVariant text(texts[static_cast<std::size_t>(i)]);
        // The element is copied into the array, so the local variant may end with each pass.
        SafeArrayPutElement(out.parray, &i, static_cast<const VARIANT*>(&text));
    }
    return out;
}

CComVariant Numbers(const std::vector<long>& numbers) {
    CComVariant out;
    out.vt = VT_ARRAY | VT_VARIANT;
    out.parray = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(numbers.size()));
    for (LONG i = 0; i < static_cast<LONG>(numbers.size()); ++i) {
        CComVariant number;
        // The type is set explicitly to a 32-bit integer. The numbers are DICOM tags with the
        // group in the upper half: 0x00080060 is (0008,0060), the modality.
        number.vt = VT_I4;
        number.lVal = numbers[static_cast<std::size_t>(i)];
        SafeArrayPutElement(out.parray, &i, static_cast<const VARIANT*>(&number));
    }
    return out;
}

std::string LastError(CComViewCommandHandler* handler) {
    wchar_t* text = nullptr;
    // The handler allocates the text and the caller frees it, hence SysFreeString after copying. A
    // null text is given back as an empty string.
    handler->GetLastError(&text);
    const std::string out = text ? CString(text).ToUtf8() : std::string();
    SysFreeString(text);
    return out;
}

std::unique_ptr<CDImage> Image(const wchar_t* series, const wchar_t* instance, const wchar_t* modality,
                               bool referencing = false) {
    auto set = std::make_unique<NDcm::CSet>();
    // Nests one item in the sequence (0008,1140). It names instance 1.2.160.1.1.1, the first image
    // of the Query test, so that the test can look for this UID in the XML it gets from GetInfo.
    if (referencing) {
        auto item = std::make_unique<NDcm::CSet>();
        item->InsertValue(NDcm::CTag(0x0008, 0x1155), CString(L"1.2.160.1.1.1"));
        auto sequence = std::make_unique<NDcm::CSequence>();
        sequence->InsertSet(0, std::move(item));
        set->InsertValue(NDcm::CTag(0x0008, 0x1140), std::move(sequence));
    }
    // The class is CT Image Storage whatever the modality argument says; the filters in these
    // tests look at the modality element only.
    set->InsertValue(NDcm::tagSOPClassUID, CString(L"1.2.840.10008.5.1.4.1.1.2"));
    // Fixed to the one study the images are added to; only series and instance vary between calls.
    set->InsertValue(NDcm::tagStudyInstanceUID, CString(L"1.2.160.1"));
    set->InsertValue(NDcm::tagSeriesInstanceUID, CString(series));
    set->InsertValue(NDcm::tagSOPInstanceUID, CString(instance));
    set->InsertValue(NDcm::tagModality, CString(modality));
    set->InsertValue(NDcm::tagPatientName, CString(L"Doe^Jane"));
    return std::make_unique<CDImage>(std::move(set));
}

// The values of the data set's top-level elements as dcmdump shows them in
// UTF-8 ("+U8", which names the new character set in its place: the file's
// own is kept), in full ("+L"), UIDs as numbers ("-Un"), by "ggggeeee".
std::map<std::string, std::string> DumpedValues(const std::string& file) {
    std::string out;
    // Two dumps run one after the other. The first shows all values in UTF-8, with the character
    // set replaced; the second prints only (0008,0005) of the unchanged file. Coming later in the
    // output, its line overwrites the first one in the map.
    EXPECT_EQ(NTest::Run("dcmdump -q +U8 +L -Un '" + file + "' && dcmdump -q +P 0008,0005 '" + file + "' 2>&1", &out),
              0)
        << out;
    std::map<std::string, std::string> values;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // "(gggg,eeee) VR value  # length, vm Name"; nested items are indented.
        if (line.size() < 16 || line[0] != '(' || line[5] != ',' || line[10] != ')') continue;
        // The last " #" starts the trailing length and name, as a value may contain the same
        // characters itself. The test against 15 keeps the subtraction below from wrapping around.
        const std::size_t hash = line.rfind(" #");
        if (hash == std::string::npos || hash < 15) continue;
        // The tag takes 11 characters, then come a space, two for the VR and another space, so the
        // value starts at 15. From "(0008,0060) CS [MR]  # 2, 1 Modality" this cuts "[MR]" with
        // its padding, which the next steps reduce to "MR".
        std::string value = line.substr(15, hash - 15);
        while (!value.empty() && value.back() == ' ') value.pop_back();
        // An element without a value is kept as an empty string, so it can be told from one
        // missing in the file. Only text comes in brackets; numbers stay as they are.
        if (value.rfind("(no value available)", 0) == 0)
            value.clear();
        else if (value.size() >= 2 && value.front() == '[' && value.back() == ']')
            value = value.substr(1, value.size() - 2);
        // "(0008,0060)" gives the key "00080060". dcmdump prints hexadecimal letters in lower
        // case, so a lookup has to use lower case as well.
        values[line.substr(1, 4) + line.substr(6, 4)] = value;
    }
    return values;
}

// The host double, the handler and the module information are shared by all tests of the process,
// while the app double, sinks and desktops belong to one test. TearDown therefore has to take
// everything of this test out of the shared objects again.
class ComViewHandler : public NViewTest::COffscreenViewerTest {
protected:
    static NTest::CHostDouble& SharedHost() {
        // Held by a pointer that is not deleted, so the host lasts until the process ends: the
        // viewer is started against it just once.
        static NTest::CHostDouble* s_host = new NTest::CHostDouble({L"Common", L"Viewing"});
        return *s_host;
    }
    void SetUp() override {
        SharedHost().record.ReopenKeys();
        COffscreenViewerTest::SetUp();
        // A failed ASSERT in the base method only returns from that method, so without this check
        // the set-up would carry on.
        if (HasFatalFailure()) return;
        SharedHost().SetCOMApp(&m_app);
        SharedHost().SetActiveDeskTop(nullptr);
        // A static initialiser runs once, so only the first test starts the viewer. Later ones
        // assert the stored result, and all of them fail if that one start did.
        static const int s_started = NViewEntry::Start(1, SharedHost().Host(), nullptr);
        ASSERT_EQ(s_started, 1);
        m_handler = CComViewCommandHandler::Instance();
    }
    void TearDown() override {
        // The handler outlives the test, and a sink left in it would receive the events of the
        // next one.
        for (CSink* sink : m_advised) m_handler->Unadvise(sink);
        CViewModuleInfo* info = CViewModuleInfo::Instance();
        for (CViewDeskTop* desk : m_desks) {
            // The desktop leaves the module information before it is deleted, so that no pointer
            // to a deleted desktop stays registered there.
            info->RemoveDeskTop(desk);
            delete desk;
        }
        SharedHost().SetActiveDeskTop(nullptr);
        // m_app ends with this fixture while the host lives on.
        SharedHost().SetCOMApp(nullptr);
        COffscreenViewerTest::TearDown();
    }
    void Advise(CSink* sink) {
        // A failed ASSERT leaves only this helper, which is why the tests wrap their calls in
        // ASSERT_NO_FATAL_FAILURE. The sink is listed for TearDown only once it has been advised.
        ASSERT_TRUE(m_handler->Advise(sink));
        m_advised.push_back(sink);
    }
    // A viewer desktop, made active, whose record holds the patient.
    CViewedPatients* AddViewer(std::unique_ptr<CDPatient> patient = nullptr) {
        // Each call adds one more desktop and makes it the active one; two calls leave two viewers
        // registered together.
        auto* desk = m_desks.emplace_back(new CViewDeskTop);
        auto record = std::make_unique<CViewedPatients>();
        // Taken before the record is moved, so that a test can still add patients to it while the
        // module information owns it.
        CViewedPatients* raw = record.get();
        if (patient) {
            EXPECT_TRUE(record->AddPatient(std::move(patient)));
        }
        CViewModuleInfo::Instance()->AddDeskTop(desk, std::move(record));
        SharedHost().SetActiveDeskTop(desk);
        return raw;
    }

    NTest::CComAppDouble m_app;
    CComViewCommandHandler* m_handler = nullptr;
    std::vector<CSink*> m_advised;
    // Owned by the fixture: TearDown deletes these desktops.
    std::vector<CViewDeskTop*> m_desks;
};

TEST_F(ComViewHandler, EventsReachEverySinkInsideTheEventCount) {
    // Opposite answers, to show how the handler combines them.
    CSink first(&m_app, true), second(&m_app, false);
    EXPECT_FALSE(m_handler->UserClickedNext()) << "no sink, nobody received it";
    ASSERT_NO_FATAL_FAILURE(Advise(&first));
    EXPECT_FALSE(m_handler->Advise(&first)) << "a sink is advised once";
    ASSERT_NO_FATAL_FAILURE(Advise(&second));
    // One true answer makes the result true; the false of the second sink does not take it back.
    EXPECT_TRUE(m_handler->UserClickedNext());
    EXPECT_EQ(first.calls, std::vector<std::string>{"next"});
    EXPECT_EQ(second.calls, std::vector<std::string>{"next"}) << "asked although the first answered true";

    m_handler->UserNavigated();
    // The sink saw a count of 1 while it was being called, and the count is back at 0 once the
    // handler returns.
    EXPECT_EQ(first.depths, std::vector<int>{1});
    EXPECT_EQ(m_app.depth, 0);
    first.throws = true;
    // The sink's exception passes through the handler to the caller, so the count has to be
    // lowered while the stack unwinds. Otherwise it would stay at 1.
    EXPECT_THROW(m_handler->UserNavigated(), std::runtime_error);
    EXPECT_EQ(m_app.depth, 0) << "the count ends also when a sink throws";
    // The throwing call noted its depth as well, so the list is emptied before the next event is
    // checked.
    first.depths.clear();
    m_handler->StudyChanged(SLVComStudyChange{0, CGUID(L"1.2"), CGUID(), CGUID(), CGUID()});
    EXPECT_EQ(first.depths, std::vector<int>{0}) << "a study change is no counted event";

    CSink stranger(&m_app, false);
    // A sink that was not advised is refused with false, and the others stay advised.
    EXPECT_FALSE(m_handler->Unadvise(&stranger));
    EXPECT_TRUE(m_handler->Unadvise(&second));
    // The second sink was advised last, so it is the last in the list. It is dropped here because
    // the test has already unadvised it, and TearDown would do so again.
    m_advised.pop_back();
}

// While an automation server's client listens, the user's next and previous
// clicks are only told, and its true answer to the back click keeps the viewer.
TEST_F(ComViewHandler, AListeningServerClientSteersTheUsersClicks) {
    AddViewer();
    CSink sink(&m_app, true);
    ASSERT_NO_FATAL_FAILURE(Advise(&sink));
    // Set after the sink is advised: the test needs both a server mode and a listening client.
    m_app.serverMode = true;
    CViewCommandHandler* viewer = CViewCommandHandler::Instance();
    // The commands go in through the viewer's command handler, so this covers the way from there
    // to the sink as well as the fan-out.
    viewer->OnCmdMsg(CViewCommandHandler::kCmdNextItem, CN_COMMAND, nullptr, nullptr);
    viewer->OnCmdMsg(CViewCommandHandler::kCmdPreviousItem, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"next", "prev"})) << "only told, nothing moved";
    EXPECT_EQ(m_app.depth, 0);

    sink.calls.clear();
    // The sink still answers true, which means that the client handles the back click itself, so
    // leaving is refused.
    EXPECT_FALSE(viewer->MayLeave(false, 0)) << "the client keeps the viewer";
    sink.SetAnswer(false);
    EXPECT_TRUE(viewer->MayLeave(false, 0));
    EXPECT_TRUE(viewer->MayLeave(true, 0)) << "a leave the client asked for is not asked about";
    // Two entries for three calls of MayLeave: the call with true as its first argument did not
    // reach the sink.
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"back", "back"}));
}

TEST_F(ComViewHandler, ChecksRefuseWithTheirTexts) {
    CBstr empty;
    // SetUp left no desktop active, so the first check already refuses.
    EXPECT_EQ(m_handler->GoBack(0, empty), E_ABORT);
    EXPECT_EQ(LastError(m_handler), "Could not get viewing desktop");

    // A desktop of another module is active now. View says it cannot enter viewing, while NextItem
    // gives the same text as with no desktop at all.
    COtherDesk other(4);
    SharedHost().SetActiveDeskTop(&other);
    EXPECT_EQ(m_handler->View(Texts({L"1.2.160.1"}), empty, 0, empty), E_ABORT);
    EXPECT_EQ(LastError(m_handler), "Could not enter viewing");
    EXPECT_EQ(m_handler->NextItem(empty, 0, empty), E_ABORT);
    EXPECT_EQ(LastError(m_handler), "Could not get viewing desktop");

    AddViewer();
    // With a second viewer desktop registered, the handler answers as during a STAT exam and
    // refuses both methods, whatever items they were given.
    AddViewer();
    EXPECT_EQ(m_handler->GoBack(0, empty), E_ABORT);
    EXPECT_EQ(LastError(m_handler), "Can not use method GoBack while viewing STAT Exam");
    EXPECT_EQ(m_handler->View(Texts({L"1.2.160.1"}), empty, 0, empty), E_ABORT);
    EXPECT_EQ(LastError(m_handler), "Can not use method View while viewing STAT Exam");
}

TEST_F(ComViewHandler, ViewRefusesMixedWorklistsAndEmptySelections) {
    // From this desktop View passes the entry check that stopped it in the test before, so the
    // refusals below concern the items themselves.
    COtherDesk selector(3);
    SharedHost().SetActiveDeskTop(&selector);
    CBstr empty;
    // The part before the backslash names the worklist. "Today" and "today" count as two different
    // ones, so the comparison heeds case.
    EXPECT_EQ(m_handler->View(Texts({L"Today\\1.2.160.1", L"today\\1.2.160.2"}), empty, 0, empty), E_INVALIDARG);
    EXPECT_EQ(LastError(m_handler), "Cannot view multiple items from different worklists");
    EXPECT_EQ(m_handler->View(Texts({}), empty, 0, empty), E_INVALIDARG);
    // Only that there is a text is checked here, not its wording.
    EXPECT_FALSE(LastError(m_handler).empty());
}

TEST_F(ComViewHandler, ViewedItemsOfAPatientNameItsStudiesFromLast) {
    AddViewer();
    ref_ptr<IRisPatient> patient(new CRRisPatient);
    for (const wchar_t* uid : {L"1.2.160.10", L"1.2.160.11", L"1.2.160.12"}) {
        ref_ptr<IRisStudy> study(new CRRisStudy);
        auto* set = new NDcm::CSet;
        set->InsertValue(NDcm::tagStudyInstanceUID, CString(uid));
        study->SetDcmSet(set);
        patient->StudyAdd(study);
    }
    RGR<IRisBase> items;
    // The single active item is the patient, and it must be expanded into one entry for each of
    // its three studies.
    items.Add(patient.get());
    CViewModuleInfo::Instance()->SetActiveItems(items);
    CComVariant out;
    ASSERT_EQ(m_handler->GetCurrentlyViewedItems(&out), S_OK);
    // The studies were added as 10, 11, 12 and come back in reverse, the last one first.
    EXPECT_EQ(Strings(out), (std::vector<std::string>{"1.2.160.12", "1.2.160.11", "1.2.160.10"}));
    // The module information is shared with the other tests, so the patient is taken out again.
    CViewModuleInfo::Instance()->SetActiveItems(RGR<IRisBase>());
}

TEST_F(ComViewHandler, QueryAndGetInfoReadTheLoadedPatient) {
    auto patient = std::make_unique<CDPatient>();
    patient->InsertValue(NDcm::tagPatientName, L"Doe^Jane");
    auto study = std::make_unique<CDStudy>();
    study->InsertValue(NDcm::tagStudyInstanceUID, CGUID(L"1.2.160.1"));
    // The first series holds a CT image followed by an MR image, the second a single MR image with
    // the sequence. The mixed first series is what makes the SERIES and IMAGE filters below give
    // different results.
    ASSERT_TRUE(study->AddIOD(Image(L"1.2.160.1.1", L"1.2.160.1.1.1", L"CT")));
    ASSERT_TRUE(study->AddIOD(Image(L"1.2.160.1.1", L"1.2.160.1.1.2", L"MR")));
    ASSERT_TRUE(study->AddIOD(Image(L"1.2.160.1.2", L"1.2.160.1.2.1", L"MR", true)));
    patient->AddStudy(std::move(study));
    CBstr empty;
    CComVariant out;
    // Asked before AddViewer, while no viewer record exists yet.
    EXPECT_EQ(m_handler->Query(CBstr(L"STUDY"), Texts({}), Texts({}), &out), E_FAIL) << "nothing viewed";
    EXPECT_EQ(LastError(m_handler), "Could not retrieve patient list, Viewing not in safe state");
    AddViewer(std::move(patient));

    struct SCase {
        // Compared with its case: "study" is refused although "STUDY" is a valid level.
        const wchar_t* level;
        std::vector<long> tags;
        // Each value belongs to the tag at the same position. With modality MR, SERIES finds only
        // 1.2.160.1.2, since the first object of 1.2.160.1.1 is CT; IMAGE also finds the MR image
        // inside that series.
        std::vector<const wchar_t*> values;
        HRESULT result;
        // The entries name the path down to the level asked for, joined by semicolons: the study
        // alone, study and series, or study, series and instance.
        std::vector<std::string> uids;
    };
    const SCase cases[] = {
        {L"STUDY", {}, {}, S_OK, {"1.2.160.1"}},
        {L"IMAGE", {}, {}, S_OK, {"1.2.160.1;1.2.160.1.1;1.2.160.1.1.1", "1.2.160.1;1.2.160.1.1;1.2.160.1.1.2",
                                  "1.2.160.1;1.2.160.1.2;1.2.160.1.2.1"}},
        // A series is listed by its first object only.
        {L"SERIES", {0x00080060}, {L"MR"}, S_OK, {"1.2.160.1;1.2.160.1.2"}},
        {L"IMAGE", {0x00080060}, {L"MR"}, S_OK, {"1.2.160.1;1.2.160.1.1;1.2.160.1.1.2",
                                                 "1.2.160.1;1.2.160.1.2;1.2.160.1.2.1"}},
        {L"study", {}, {}, E_INVALIDARG, {}},
        {L"PATIENT", {}, {}, E_INVALIDARG, {}},
    };
    for (const SCase& c : cases) {
        CComVariant uids;
        EXPECT_EQ(m_handler->Query(CBstr(c.level), Numbers(c.tags), Texts(c.values), &uids), c.result)
            << CString(c.level).ToUtf8();
        EXPECT_EQ(Strings(uids), c.uids) << CString(c.level).ToUtf8();
        if (c.result == E_INVALIDARG) {
            // The text repeats the level just as it was passed.
            EXPECT_EQ(LastError(m_handler), "Invalid Query level: " + CString(c.level).ToUtf8());
        }
    }

    CComVariant info;
    ASSERT_EQ(m_handler->GetInfo(CBstr(L"1.2.160.1;1.2.160.1.1;1.2.160.1.1.2"),
                                 Numbers({0x00080060, 0x00081140, 0x00080018}), &info),
              S_OK);
    // Values come in the order of the tags. The image has no (0008,1140), and its empty string
    // holds the second place so that the instance UID stays third.
    EXPECT_EQ(Strings(info), (std::vector<std::string>{"MR", "", "1.2.160.1.1.2"})) << "a missing sequence is empty";
    // A sequence comes as XML that xmllint reads, naming the referenced instance.
    CComVariant sequence;
    ASSERT_EQ(m_handler->GetInfo(CBstr(L"1.2.160.1;1.2.160.1.2;1.2.160.1.2.1"), Numbers({0x00081140, 0x00080060}),
                                 &sequence),
              S_OK);
    const std::vector<std::string> values = Strings(sequence);
    // An ASSERT, because both values are read by index below.
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[1], "MR");
    EXPECT_NE(values[0].find("1.2.160.1.1.1"), std::string::npos) << values[0];
    const std::string file = testing::TempDir() + "comview_sequence.xml";
    {
        // The inner block closes the stream, so the whole text is in the file before xmllint opens
        // it.
        std::ofstream out(file);
        out << values[0];
    }
    EXPECT_EQ(std::system(("xmllint --noout '" + file + "'").c_str()), 0) << values[0];

    // The first part is not a UID, so the entry is refused as a reference before any study is
    // looked up.
    EXPECT_EQ(m_handler->GetInfo(CBstr(L"A12;1.2.3"), Numbers({0x00080060}), &info), E_INVALIDARG);
    EXPECT_EQ(LastError(m_handler), "Cannot get info of PACS Study reference");
    // A proper study UID this time, but not one that was loaded.
    EXPECT_EQ(m_handler->GetInfo(CBstr(L"1.2.160.9"), Numbers({0x00080060}), &info), E_INVALIDARG);
    EXPECT_EQ(LastError(m_handler), "Cannot get info, study not loaded in viewing");
    // Study and series exist but hold no instance ending in 9. The text gives the whole entry
    // back, not just the part that was not found.
    EXPECT_EQ(m_handler->GetInfo(CBstr(L"1.2.160.1;1.2.160.1.1;1.2.160.1.1.9"), Numbers({0x00080060}), &info),
              E_INVALIDARG);
    EXPECT_EQ(LastError(m_handler), "GetInfo: Could not find item in study: 1.2.160.1;1.2.160.1.1;1.2.160.1.1.9");
}

// GetInfo reads the object the model read from disk: each value, of many
// representations (several values, numbers signed and unsigned, private
// elements, a name in Latin-1, one in Cyrillic), as dcmdump shows it.
TEST_F(ComViewHandler, GetInfoGivesTheValuesDcmdumpShowsOfTheFilesRead) {
    // The place where the Debian package of pydicom puts its sample data.
    const std::string pydicom = "/usr/lib/python3/dist-packages/pydicom/data/";
    const struct {
        std::string file;
        // Hexadecimal text, because each tag serves twice: as a key into dcmdump's values and,
        // converted, as a number for GetInfo.
        std::vector<std::string> tags;
        // Binary floating-point values, true for FL, false for FD: dcmdump
        // rounds them to 8 and 17 digits, GetInfo writes them in full; the
        // same number.
        std::vector<std::pair<std::string, bool>> floats = {};
    } files[] = {
        {pydicom + "test_files/CT_small.dcm",
         {"00080008", "00080016", "00080020", "00080030", "00080060", "00100010", "00101010", "00101030", "00180050",
          "00200013", "00200032", "00200037", "00204000", "00280010", "00280030", "00280120", "00091027", "00211007",
          "00211015", "00080050"},
         {{"00271041", true}, {"00231070", false}}},
        {pydicom + "charset_files/chrFren.dcm", {"00080005", "00100010", "00100020", "00280010"}},
        {pydicom + "charset_files/chrRuss.dcm", {"00100010", "00080005"}},
    };
    auto* record = AddViewer();
    struct SLoaded {
        std::string entry;
        std::map<std::string, std::string> dumped;
    };
    std::vector<SLoaded> loaded;
    // All files are loaded before the first GetInfo call, so each lookup has to find the right
    // study among three patients.
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        SLoaded one{std::string(), DumpedValues(f.file)};
        // Indexing a map adds an empty string for a missing key, so this one check covers both a
        // missing and an empty study UID. Without the UID the entry built below would name
        // nothing.
        ASSERT_FALSE(one.dumped["0020000d"].empty()) << "dcmdump names the study";
        // Built from dcmdump's values and not from the model's, so the lookup also shows that the
        // model read the same three UIDs.
        one.entry = one.dumped["0020000d"] + ";" + one.dumped["0020000e"] + ";" + one.dumped["00080018"];
        auto study = std::make_unique<CDStudy>();
        ASSERT_TRUE(study->AddIOD(std::make_unique<CDImage>(CString::FromUtf8(f.file))));
        auto patient = std::make_unique<CDPatient>();
        patient->AddStudy(std::move(study));
        ASSERT_TRUE(record->AddPatient(std::move(patient)));
        loaded.push_back(std::move(one));
    }
    for (std::size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE(files[i].file);
        std::vector<long> tags;
        std::vector<std::string> expected;
        for (const std::string& tag : files[i].tags) {
            // Base 16 turns "00080060" into 0x00080060, which is 524384.
            tags.push_back(std::stol(tag, nullptr, 16));
            std::string lower = tag;
            // tolower is undefined for negative values, which a plain char may have; hence the
            // cast to unsigned char first.
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Checked before the map is indexed, since that would add an empty string, and a tag
            // missing on both sides would then pass as equal.
            ASSERT_TRUE(loaded[i].dumped.count(lower)) << tag << " is in the file";
            expected.push_back(loaded[i].dumped[lower]);
        }
        // Every level names the same object: image, series (its first object) and study.
        const std::string entry = loaded[i].entry;
        // Cutting at the last semicolon turns "study;series;instance" into "study;series", and
        // cutting at the first leaves "study". Each file holds one image, so all three must give
        // the same values.
        const std::string series = entry.substr(0, entry.rfind(';'));
        const std::string studyOnly = entry.substr(0, entry.find(';'));
        for (const std::string& uids : {entry, series, studyOnly}) {
            CComVariant info;
            ASSERT_EQ(m_handler->GetInfo(CBstr(CString::FromUtf8(uids).GetString()), Numbers(tags), &info), S_OK)
                << uids << ": " << LastError(m_handler);
            const std::vector<std::string> got = Strings(info);
            // Checked before the loop, which reads both lists by the same index.
            ASSERT_EQ(got.size(), expected.size()) << uids;
            for (std::size_t t = 0; t < expected.size(); ++t)
                EXPECT_EQ(got[t], expected[t]) << files[i].tags[t] << " of " << uids;
        }
        // These values are asked for one at a time, with the full image entry only.
        for (const auto& [tag, single] : files[i].floats) {
            CComVariant info;
            ASSERT_EQ(m_handler->GetInfo(CBstr(CString::FromUtf8(loaded[i].entry).GetString()),
                                         Numbers({std::stol(tag, nullptr, 16)}), &info),
                      S_OK);
            const std::vector<std::string> got = Strings(info);
            ASSERT_EQ(got.size(), 1u);
            // The tag is used as written, so it has to be in the lower case that dcmdump prints.
            // The two listed here contain digits only.
            const std::string& dumped = loaded[i].dumped[tag];
            // A single-precision value is parsed as float on both sides: the rounded text and the
            // full one then meet in the same float, while as doubles they could differ. For FD, 17
            // digits are enough to identify a double exactly.
            if (single)
                EXPECT_EQ(std::strtof(got[0].c_str(), nullptr), std::strtof(dumped.c_str(), nullptr)) << tag;
            else
                EXPECT_EQ(std::strtod(got[0].c_str(), nullptr), std::strtod(dumped.c_str(), nullptr)) << tag;
        }
    }
}

} // namespace
