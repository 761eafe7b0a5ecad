// The protocol manager of a module view: its sets and options, the
// selection program it generates over three studies that DCMTK's dump2dcm
// wrote (compared with a golden file) and runs in the VBScript engine, and
// the manager dialog's changes saved through a double of the dialog.
#include "hptest.h"
#include "layouttest.h"

#include "layoutrules/hpmgr.h"
#include "layoutrules/hpmgrdialog.h"
#include "layoutrules/hpmgrimpl.h"
#include "modelcore/image.h"
#include "modelcore/study.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

// Named: the unity build joins the tests' anonymous namespaces.
namespace hpmgr_test {

using NTest::MakeHP;

// The second number is the columns, and ToString gives "1x2". The set names stored below end in
// that text, so a change here needs the same change in "Automated 1x2" and "Buttons 1x2".
const CCtlMonitorConfig kOneByTwo{1, 2};

// A body that accepts when an entry of the data selection has the value.
CString Criteria(const CString& function, const wchar_t* descr, const wchar_t* value) {
    // The result starts as false and no later line resets it, so one matching entry anywhere is
    // enough. An empty description ends the entries of a series, and Exit For leaves the innermost
    // loop alone, so the next series is still searched. descr goes in unquoted, as the variable
    // the generated program declares for an attribute ("Body Part Examined" becomes
    // Body_Part_Examined), while value goes in as a string literal.
    return L"\t" + function + L" = false\r\n"
           L"\tFor study = LBound(data_selection, 1) To UBound(data_selection, 1)\r\n"
           L"\t\tFor series = LBound(data_selection, 2) To UBound(data_selection, 2)\r\n"
           L"\t\t\tFor tag = LBound(data_selection, 3) To UBound(data_selection, 3)\r\n"
           L"\t\t\t\tIf data_selection(study, series, tag, 0) = \"\" Then\r\n\t\t\t\t\tExit For\r\n\t\t\t\tEnd If\r\n"
           L"\t\t\t\tIf data_selection(study, series, tag, 0) = " + descr +
           L" And data_selection(study, series, tag, 1) = \"" + value + L"\" Then\r\n"
           L"\t\t\t\t\t" + function + L" = true\r\n\t\t\t\tEnd If\r\n"
           L"\t\t\tNext\r\n\t\tNext\r\n\tNext\r\n";
}

// Stands in for the real dialog: DoModal returns at once with a preset answer, and the manager
// then collects options, edited sets and protocol lists from the fields a test has filled in.
class CDialogDouble : public IUIDlgHPMgr {
public:
    // 1 is taken as OK and 2 as Cancel, so a double that is not told otherwise cancels.
    int result = 2;
    // The middle value is false on purpose: it comes back as UseFunctionality, whose default is
    // true, so reading false from the key proves that it was written.
    bool options[3] = {true, false, true};
    // A bit for each set: 1 is the automated set, 2 the default set and 3 both.
    unsigned edited = 0;
    // Lets a test fill the lists; the first argument is true when the default set is asked for.
    std::function<void(bool, RGQ<CVHangingProtocol>*, RGQ<CVHangingProtocol>*, RG<CVHangingProtocol*>*)> lists;
    int DoModal() override { return result; }
    void GetOptions(bool* a, bool* b, bool* c) const override {
        *a = options[0];
        *b = options[1];
        *c = options[2];
    }
    unsigned GetEditedSets() const override { return edited; }
    void GetHPLists(bool defaultSet, RGQ<CVHangingProtocol>* added, RGQ<CVHangingProtocol>* changed,
                    RG<CVHangingProtocol*>* removed) override {
        // Calling an empty std::function throws, so a double without a callback leaves the lists
        // as they came.
        if (lists) lists(defaultSet, added, changed, removed);
    }
};

// Counts the announcements that the default set has changed. The fixture attaches it for the
// length of a test.
class CObserver : public TIObserver<CMsgHPDefaultChanged> {
public:
    void OnNotify(const CMsgHPDefaultChanged&) override { ++count; }
    int count = 0;
};

// Each test stores sets under the configuration key, builds a manager from Info() and looks at its
// answers, its log entries or the key. The fixture owns the studies and the observer, so both
// outlive the managers a test creates.
class HPManager : public NTest::CHPRegistryTest {
protected:
    void SetUp() override {
        CHPRegistryTest::SetUp();
        TMsg<CMsgHPDefaultChanged>::AttachObserver(&m_observer);
    }
    void TearDown() override {
        // The observer is a member of this fixture, so it must be detached before the fixture is
        // destroyed, or the message would keep a pointer to a dead object.
        TMsg<CMsgHPDefaultChanged>::DetachObserver(&m_observer);
        // The factories the tests set capture their local variables by reference. Those are gone
        // by now, so the factory must not stay behind for the next test.
        NHPUtils::SetManagerDialogFactory(nullptr);
        CHPRegistryTest::TearDown();
    }
    // Built anew from the same key at each call. The tests change an option first and construct
    // the manager afterwards, so that the new manager works with the new value.
    CUIHPMgrInfo Info() { return CUIHPMgrInfo(ConfigKey(), kOneByTwo, nullptr, L"Viewing", 0); }

    // The three automated protocols, two of them with criteria, and the
    // attribute set the criteria use.
    void StoreAutomated(bool disableAll = false) {
        // The number holds group and element of the attribute: 0x00180015 below is the (0018,0015)
        // that the dumped studies fill in.
        Tag(L"Default", L"Modality", 0x00080060);
        Tag(L"CT", L"Body Part Examined", 0x00180015);
        Tag(L"CR", L"View Position", 0x00185101);
        // No variable can be named after these two; the program must still run.
        Tag(L"MR", L"2D Echo", 0x00180081);
        Tag(L"MR", L"Next", 0x00181030);
        // Quotation marks in a name must not break the generated program text. This name is not
        // one of the two logged as unusable for a variable.
        Tag(L"MR", L"Coil \"Head\"", 0x00181250);
        std::vector<std::unique_ptr<CVHangingProtocol>> hps;
        // A body answers by assigning to its own function, so the name passed here must be the one
        // generated from the protocol: "CT Chest" gives CheckSelectionCriteria_CT_Chest, the blank
        // turned into an underscore.
        hps.push_back(MakeHP(L"CT Chest", 0, false,
                             Criteria(L"CheckSelectionCriteria_CT_Chest", L"Body_Part_Examined", L"CHEST")));
        hps.push_back(
            MakeHP(L"CR two views", 1, false, Criteria(L"CheckSelectionCriteria_CR_two_views", L"View_Position", L"LAT")));
        // Without criteria it fits any study, and with the last priority it comes after the
        // protocols that match by their criteria.
        hps.push_back(MakeHP(L"Any", 2, false));
        // The status has to be set before the protocols are moved into StoreSet, since hps gives
        // them up there.
        for (auto& hp : hps) hp->ModifyStatus(!disableAll);
        StoreSet(L"Automated 1x2", std::move(hps));
    }

    // One study of images written by dump2dcm.
    CDStudy* Study(const std::vector<std::string>& images) {
        // The study is added before its UID is formed, so the count already includes it: the first
        // study gets 2.25.61, the second 2.25.62. The fixture keeps ownership and the caller gets
        // a plain pointer.
        m_studies.push_back(std::make_unique<CDStudy>());
        for (const std::string& lines : images) {
            const std::string sop = "2.25." + std::to_string(5000 + m_count++);
            std::unique_ptr<NDcm::CSet> set = m_dumped.Dump(sop, lines + "(0020,000d) UI [2.25.6" +
                                                                       std::to_string(m_studies.size()) + "]\n");
            EXPECT_TRUE(set);
            // ASSERT_TRUE cannot be used in a function that returns a value, so a failed dump is
            // recorded above and the study is returned with the images it has so far.
            if (!set) return m_studies.back().get();
            auto* image = new CDImage(std::move(set));
            EXPECT_TRUE(image->AddToStudy(m_studies.back().get()));
        }
        return m_studies.back().get();
    }
    CDStudy* CtChest() {
        // The value is in lower case while the criteria ask for CHEST. The protocol is still
        // expected to match, so this study also covers the difference in case.
        return Study({"(0008,0060) CS [CT]\n(0018,0015) CS [chest]\n(0020,000e) UI [2.25.71]\n"});
    }
    CDStudy* MrHead() {
        return Study({"(0008,0060) CS [MR]\n(0018,0015) CS [HEAD]\n(0020,000e) UI [2.25.72]\n"});
    }
    CDStudy* CrTwoViews() {
        // Two series, and LAT stands in the second one only: the criteria match only if the
        // selection carries both series and the loop goes past the first.
        return Study({"(0008,0060) CS [CR]\n(0018,5101) CS [PA]\n(0020,000e) UI [2.25.73]\n",
                      "(0008,0060) CS [CR]\n(0018,5101) CS [LAT]\n(0020,000e) UI [2.25.74]\n"});
    }

    // Joins the names of the layouts in the order of the answer. An empty text can mean that
    // nothing matched or that the selection failed; ok tells the two apart.
    static std::string Names(CUIHPMgr& manager, CDStudy* study, bool* ok = nullptr) {
        RGR<CVLayout> layouts;
        RG<CDStudy*> studies;
        studies.Add(study);
        const bool result = manager.CalculateAutomatedHPs(&layouts, studies);
        if (ok) *ok = result;
        std::string names;
        for (int i = 0; i < layouts.GetSize(); ++i) names += (i ? "," : "") + layouts[i]->GetName().ToUtf8();
        return names;
    }

    CObserver m_observer;
    NTest::CDumpedImages m_dumped;
    // Held through unique_ptr so that a study keeps its address when the vector grows: one test
    // holds three of these pointers at once.
    std::vector<std::unique_ptr<CDStudy>> m_studies;
    // Runs on across all studies of a test, so no two images share an SOP instance UID: 2.25.5000,
    // 2.25.5001 and so on.
    int m_count = 0;
};

std::string ReadText(const std::string& path) {
    // Binary mode keeps the CR LF line ends that the generated script has. A file that cannot be
    // opened gives an empty text, which then fails the comparison.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(HPManager, TheMainScriptEqualsItsGoldenFile) {
    StoreAutomated();
    // The capture has to be in place before the script is generated, because the two entries
    // counted at the end are written on the way.
    NTest::CLogCapture log(m_dir / "log.txt");
    CUIHPMgrImpl impl(Info());
    ASSERT_EQ(impl.GetAutomatedSet().GetSize(), 3);
    const CVHPsDICOMInfo info(ConfigKey());
    const CString script = CUIHPMgrImpl::GetMainScript(impl.GetAutomatedSet(), info, false);
    const std::string golden = ReadText(LV_LAYOUTRULES_DATA "/main_script.vbs");
    EXPECT_EQ(script.ToUtf8(), golden);
    EXPECT_EQ(log.Logged(10709).size(), 2u) << "2D Echo and Next cannot name variables";
}

TEST_F(HPManager, TheEngineAnswersInPriorityOrder) {
    StoreAutomated();
    CUIHPMgr manager(Info());
    CDStudy* ct = CtChest();
    CDStudy* mr = MrHead();
    CDStudy* cr = CrTwoViews();
    // Both fit: the body part matches CT Chest, and Any has no criteria. Priority 0 comes before
    // priority 2.
    EXPECT_EQ(Names(manager, ct), "CT Chest,Any");
    // The body part is HEAD, so the CHEST criteria fail, and there is no view position for the CR
    // protocol to find.
    EXPECT_EQ(Names(manager, mr), "Any");
    EXPECT_EQ(Names(manager, cr), "CR two views,Any");

    ConfigKey().SetTagBool(L"CalculateBestOneOnly", true);
    CUIHPMgr best(Info());
    // The same study gave two names before; now the answer stops at the one with the best
    // priority.
    EXPECT_EQ(Names(best, cr), "CR two views");
    EXPECT_EQ(Names(best, mr), "Any");

    // CalculateBestOneOnly is still true in the key. Switching the functionality off overrides it.
    ConfigKey().SetTagBool(L"UseFunctionality", false);
    CUIHPMgr off(Info());
    bool ok = false;
    // This study matched two protocols above. Switched off, the selection gives none and still
    // reports success, since being off is not an error.
    EXPECT_EQ(Names(off, ct, &ok), "");
    EXPECT_TRUE(ok);
}

TEST_F(HPManager, DisabledProtocolsNeitherRunNorAnswer) {
    StoreAutomated(true);
    CUIHPMgrImpl impl(Info());
    const CVHPsDICOMInfo info(ConfigKey());
    const CString script = CUIHPMgrImpl::GetMainScript(impl.GetAutomatedSet(), info, false);
    EXPECT_EQ(script.Find(L"If CheckSelectionCriteria_"), -1);
    // Neither a call nor a function may be left in the program: a disabled protocol's body is not
    // even compiled, so an error in it could not stop the others.
    EXPECT_EQ(script.Find(L"Function "), -1);
    CUIHPMgr manager(Info());
    bool ok = false;
    // Even Any, which needs no criteria, stays out when disabled. An empty answer is a success
    // here.
    EXPECT_EQ(Names(manager, CtChest(), &ok), "");
    EXPECT_TRUE(ok);
}

TEST_F(HPManager, FailingBodiesFailTheSelection) {
    // One body for each way to fail: an error while running, an object the engine will not create
    // (429), and a block left open, which is a syntax error.
    const struct {
        const wchar_t* body;
        const char* error;
    } cases[] = {
        {L"	CheckSelectionCriteria_Broken = 1 / 0\r\n", "Division by zero"},
        {L"	Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n", "(429)"},
        {L"	If True Then\r\n", "Expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.body).ToUtf8());
        CGKey key = ConfigKey();
        // Removes the set of the previous round, so that the one broken protocol is all the
        // manager finds.
        key.DeleteSubKey(L"Automated 1x2", true);
        std::vector<std::unique_ptr<CVHangingProtocol>> hps;
        hps.push_back(MakeHP(L"Broken", 0, false, c.body));
        StoreSet(L"Automated 1x2", std::move(hps));
        CUIHPMgr manager(Info());
        // The index in the array gives each round its own log file, log0.txt to log2.txt. This
        // needs c to be a reference into cases; a copy would have an unrelated address.
        NTest::CLogCapture log(m_dir / ("log" + std::to_string(&c - cases) + ".txt"));
        // Starts as true, so the false expected below must come from the call.
        bool ok = true;
        EXPECT_EQ(Names(manager, CtChest(), &ok), "");
        EXPECT_FALSE(ok);
        const std::vector<std::string> failed = log.Logged(10720);
        // Must stop the test when it fails, because the next line reads the first element.
        ASSERT_EQ(failed.size(), 1u) << log.Text();
        EXPECT_NE(failed[0].find(c.error), std::string::npos) << failed[0];
        EXPECT_EQ(log.Logged(10710).size(), 1u);
    }
}

TEST_F(HPManager, WithoutAttributesTheProgramSaysSo) {
    // No attribute is stored in this test, so the generated program has nothing to look up. A
    // protocol without criteria must be offered all the same.
    std::vector<std::unique_ptr<CVHangingProtocol>> hps;
    hps.push_back(MakeHP(L"Any", 0, false));
    StoreSet(L"Automated 1x2", std::move(hps));
    NTest::CLogCapture log(m_dir / "log.txt");
    CUIHPMgr manager(Info());
    EXPECT_EQ(Names(manager, MrHead()), "Any");
    EXPECT_EQ(log.Logged(10718).size(), 1u);
    CUIHPMgrImpl impl(Info());
    const CVHPsDICOMInfo info(ConfigKey());
    const CString script = CUIHPMgrImpl::GetMainScript(impl.GetAutomatedSet(), info, true);
    EXPECT_NE(script.Find(L"' No DICOM Tags specified.\r\nSub Rule_Evaluate"), -1);
    EXPECT_NE(script.Find(L"\t\tExit Sub\r\n"), -1);
}

TEST_F(HPManager, DefaultLayoutsAndOptions) {
    std::vector<std::unique_ptr<CVHangingProtocol>> hps;
    hps.push_back(MakeHP(L"One", 0));
    hps.push_back(MakeHP(L"Two", 1));
    hps.push_back(MakeHP(L"Three", 2));
    // A disabled default protocol is left out of the layouts but still listed among the names, as
    // the two checks below show.
    hps[1]->ModifyStatus(false);
    StoreSet(L"Buttons 1x2", std::move(hps));
    CUIHPMgrImpl impl(Info());
    EXPECT_FALSE(impl.GetStartWithAutomatedSet());
    EXPECT_TRUE(impl.GetUseFunctionality());
    EXPECT_FALSE(impl.GetCalculateBestOneOnly());
    for (const wchar_t* tag : {L"StartWithAutomatedSet", L"UseFunctionality", L"CalculateBestOneOnly"})
        EXPECT_FALSE(ConfigKey().ExistsTag(tag)) << "construction writes no option";

    CUIHPMgr manager(Info());
    RGR<CVLayout> layouts;
    // A layout already in the list shows that GetDefaultHPs appends: this one stays at index 0,
    // and the two enabled protocols follow, which makes three.
    layouts.Add(new CVLayout(CString(), kOneByTwo));
    manager.GetDefaultHPs(&layouts);
    ASSERT_EQ(layouts.GetSize(), 3);
    EXPECT_EQ(layouts[1]->GetName(), L"One");
    EXPECT_EQ(layouts[2]->GetName(), L"Three");
    RG<CString> names;
    manager.GetDefaultHPNames(&names);
    EXPECT_EQ(names, (RG<CString>{L"One", L"Two", L"Three"}));
    EXPECT_EQ(manager.GetMonitorConfig().ToString(), L"1x2");
}

TEST_F(HPManager, TheDialogsChangesAreSavedAndAnnounced) {
    std::vector<std::unique_ptr<CVHangingProtocol>> hps;
    hps.push_back(MakeHP(L"One", 0));
    StoreSet(L"Buttons 1x2", std::move(hps));
    // Each row gives the dialog's answer and what must follow from it. In the last row no stored
    // protocol is called "Missing", so saving the set fails, while the options are written
    // nevertheless.
    const struct {
        int result;
        unsigned edited;
        const wchar_t* change; // the protocol the dialog hands back as changed
        bool ok;
        bool optionsWritten;
        int announced;
        int log10716;
    } cases[] = {
        {2, 3, L"One", true, false, 0, 0},      // cancelled: nothing written
        {1, 0, nullptr, true, true, 0, 0},      // OK, no set edited: the options only
        {1, 1, L"One", true, true, 0, 0},       // the automated set alone: no message
        {1, 2, L"One", true, true, 1, 0},       // the default set: saved and announced
        {1, 2, L"Missing", false, true, 0, 1},  // a change that cannot be saved
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result * 10 + c.edited);
        // Removed before each round, so that finding the tag afterwards proves this round wrote
        // it.
        ConfigKey().DeleteTag(L"StartWithAutomatedSet");
        CUIHPMgr manager(Info());
        NTest::CLogCapture log(m_dir / ("log" + std::to_string(&c - cases) + ".txt"));
        m_observer.count = 0;
        // Everything is captured by reference. That holds because the manager calls the factory
        // and the list callback within ShowDialog, in the same round of the loop.
        NHPUtils::SetManagerDialogFactory([&](const CUIDlgHPMgrArgs&) {
            auto made = std::make_unique<CDialogDouble>();
            made->result = c.result;
            made->edited = c.edited;
            made->lists = [&](bool isDefault, RGQ<CVHangingProtocol>*, RGQ<CVHangingProtocol>* changed,
                              RG<CVHangingProtocol*>*) {
                // Changes are given for the default set alone, so the row with edited 1 hands back
                // empty lists for the automated set and expects no announcement.
                if (c.change && isDefault) changed->Add(MakeHP(c.change, 0, true, L"\tx = 3\r\n"));
            };
            return made;
        });
        EXPECT_EQ(manager.ShowDialog(nullptr, L"Protocols"), c.ok);
        EXPECT_EQ(ConfigKey().ExistsTag(L"StartWithAutomatedSet"), c.optionsWritten);
        EXPECT_EQ(m_observer.count, c.announced);
        EXPECT_EQ(log.Logged(10716).size(), static_cast<std::size_t>(c.log10716));
        if (c.optionsWritten) {
            EXPECT_FALSE(ConfigKey().GetTagBool(L"UseFunctionality", true));
        }
    }
}

// A save the store refuses leaves the set held as the store keeps it: the
// next dialog is given the stored protocol, not the refused edit, and the
// same edit is saved once the store takes writes again.
TEST_F(HPManager, AnEditTheStoreRefusesIsNotTakenForSaved) {
    std::vector<std::unique_ptr<CVHangingProtocol>> hps;
    hps.push_back(MakeHP(L"One", 0, true, L"\tx = 1\r\n"));
    StoreSet(L"Buttons 1x2", std::move(hps));
    // Works on the user's store from outside, through the sqlite3 program. The long timeout waits
    // for a lock instead of failing at once. The SQL sits in double quotes for the shell, so its
    // own strings must use single ones.
    const auto sqlite = [this](const std::string& sql) {
        std::string out;
        EXPECT_EQ(NTest::Run("sqlite3 -cmd '.timeout 60000' '" + UserFile() + "' \"" + sql + "\" 2>&1", &out), 0)
            << out;
    };
    CUIHPMgr manager(Info());
    CString shown;
    NHPUtils::SetManagerDialogFactory([&](const CUIDlgHPMgrArgs& args) {
        // Taken when the dialog is made, before any edit is handed back: shown is the protocol the
        // manager holds at the moment of opening.
        shown = (*args.defaultSet)[0]->GetSelectionCriteria();
        auto made = std::make_unique<CDialogDouble>();
        made->result = 1;
        made->edited = 2;
        made->lists = [](bool isDefault, RGQ<CVHangingProtocol>*, RGQ<CVHangingProtocol>* changed,
                         RG<CVHangingProtocol*>*) {
            if (isDefault) changed->Add(MakeHP(L"One", 0, true, L"\tx = 3\r\n"));
        };
        return made;
    });
    // A value can reach the table as a new row or as a changed one, so both ways need a trigger
    // that aborts the statement.
    sqlite("CREATE TRIGGER refuse BEFORE INSERT ON vals BEGIN SELECT RAISE(ABORT, 'injected'); END;"
           "CREATE TRIGGER refuse2 BEFORE UPDATE ON vals BEGIN SELECT RAISE(ABORT, 'injected'); END");
    NTest::CLogCapture log(m_dir / "log.txt");
    EXPECT_FALSE(manager.ShowDialog(nullptr, L"Protocols"));
    EXPECT_EQ(log.Logged(10716).size(), 1u);
    EXPECT_EQ(shown, L"\tx = 1\r\n");
    sqlite("DROP TRIGGER refuse; DROP TRIGGER refuse2");
    // The refused edit is offered again as an edit of the stored protocol.
    EXPECT_TRUE(manager.ShowDialog(nullptr, L"Protocols"));
    // The save has just succeeded, but shown was taken at the opening of that dialog. The saved
    // text can be seen at the next opening at the earliest.
    EXPECT_EQ(shown, L"\tx = 1\r\n") << "the set held is the one stored";
    EXPECT_TRUE(manager.ShowDialog(nullptr, L"Protocols"));
    EXPECT_EQ(shown, L"\tx = 3\r\n") << "and the edit was stored";
    // A new manager has nothing held from before and must read the set from the store, which shows
    // that the edit did not just stay in memory.
    CUIHPMgr again(Info());
    EXPECT_TRUE(again.ShowDialog(nullptr, L"Protocols"));
    EXPECT_EQ(shown, L"\tx = 3\r\n");
}

} // namespace hpmgr_test
