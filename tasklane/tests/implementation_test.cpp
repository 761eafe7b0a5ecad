// The implementation object: loaded by OrderLink by file name on a fresh
// store, its settings and their defaults, the definitions it offers and
// keeps, and its answers to the RIS functions.
#include "listfixture.h"

#include "orderlink/internalmetalistitem.h"
#include "orderlink/risdll.h"
#include "orderlink/risplugin.h"
#include "orderlink/rislist.h"
#include "orderlink/rispatient.h"
#include "orderlink/risseries.h"
#include "orderlink/risstudy.h"
#include "tagstream/set.h"
#include "tasklane/lists/implementation.h"
#include "tasklane/lists/metalistpsl.h"
#include "tasklane/lists/queryinterfaces.h"
#include "tasklane/lists/riscodes.h"
#include "tasklane/sources/source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

using NTest::CListTest;

// The tests work on a store of their own: they build a CImplementation on KeyPath(), change
// settings or definitions, and then look at the result through a second object, a child process or
// plain SQL. The second reader matters because an object reads its definitions once and keeps
// them. The patient prior state settings are static and shared by all objects of the process, so
// tests that change them have to put them back. The last tests pass items and definitions of other
// classes to the query functions and check the refusals and reference counts.
constexpr const char* kTodayUid = "1.2.999.31.4107.1.19990617012.100.16.19990709.9122319374";

class Implementation : public CListTest {
protected:
    // The RIS layer's key of the implementation exists before the object is made.
    void SetUp() override {
        CListTest::SetUp();
        Sub(CString());
    }
    // Sorted, so that comparisons do not depend on the order in which definitions are offered.
    // Duplicates stay in the result and would make a comparison fail.
    static std::vector<std::string> Descriptions(const RGR<IRisMetaListItem>& lists) {
        std::vector<std::string> out;
        for (const auto& item : lists) out.push_back(item->GetDescription().ToUtf8());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(Implementation, OrderLinkLoadsItByFileNameAndAFreshStoreGetsTheDefaults) {
    {
        // The key and the loaded library are released at the end of this block, before the SQL
        // below looks at the store.
        CGKey key;
        ASSERT_TRUE(key.OpenVestral(L"HIS_RIS\\Implementation\\Lumivue Default", true));
        ASSERT_TRUE(key.SetTagCString(L"FileName", CString::FromUtf8(TASKLANE_PLUGIN)));
        CRRisDll dll;
        // The key must already hold FileName, since that is how the library to open is named.
        ASSERT_TRUE(dll.Init(key, nullptr));
        ASSERT_TRUE(dll.Open()) << m_log->Text();
        IRisImplementation* implementation = dll.Implementation();
        EXPECT_EQ(implementation->GetShortName(), L"Lumivue Default");
        EXPECT_EQ(implementation->GetDescription(), L"Default HIS/RIS Implementation");
        RGR<IRisMetaListItem> lists;
        // The store held no definitions until now, so these five are the built-in defaults.
        EXPECT_EQ(implementation->Access()->QueryMetaList(&lists), RIS_S_FOUND);
        EXPECT_EQ(Descriptions(lists), (std::vector<std::string>{"Local Patients", "Local Studies", "Today", "Unread",
                                                                  "Unverified"}));
    }

    // The settings read with their defaults were written back.
    EXPECT_EQ(Sql("SELECT v.name || '=' || v.data FROM vals v JOIN keys k ON v.key = k.id "
                  "WHERE k.name = 'Lumivue Default' AND v.name <> 'FileName' ORDER BY v.name"),
              "AuditLog=0\nCheckAccess=0\nCheckAccessScript=\nPatientPriorState=AUTHORIZED\nTranslate=0\n"
              "UsePatientPriorState=1\n");
    // The five definitions under their fixed UIDs.
    EXPECT_EQ(Sql("SELECT k.name || ' ' || v.name || '=' || replace(v.data, char(0), '|') FROM keys k "
                  "JOIN vals v ON v.key = k.id WHERE k.parent = (SELECT id FROM keys WHERE name = 'Worklists') "
                  "AND v.name IN ('Description', 'Type', 'QueryActive', 'Source') ORDER BY k.name, v.name"),
              std::string(kTodayUid) + " Description=Today\n" + kTodayUid +
                  " QueryActive=(0008, 0020) %TODAY%-%TODAY+1%\n" + kTodayUid +
                  " Type=9\n"
                  "1.2.999.31.4107.1.19990617012.100.16.19990709.9122319384 Description=Unread\n"
                  "1.2.999.31.4107.1.19990617012.100.16.19990709.9122319384 QueryActive=(0032, 000A) CREATED\n"
                  "1.2.999.31.4107.1.19990617012.100.16.19990709.9122319384 Type=9\n"
                  "1.2.999.31.4107.1.19990617012.100.16.19990709.9122319394 Description=Unverified\n"
                  "1.2.999.31.4107.1.19990617012.100.16.19990709.9122319394 QueryActive=(0032, 000A) REPORTED\n"
                  "1.2.999.31.4107.1.19990617012.100.16.19990709.9122319394 Type=9\n"
                  "1.2.999.31.4107.3.1 Description=Local Patients\n"
                  "1.2.999.31.4107.3.1 Source=Local\n"
                  "1.2.999.31.4107.3.1 Type=0\n"
                  "1.2.999.31.4107.3.2 Description=Local Studies\n"
                  "1.2.999.31.4107.3.2 Source=Local\n"
                  "1.2.999.31.4107.3.2 Type=1\n");
    // Each definition repeats its key name in the value ListUID; all five must agree for the count
    // to be 5.
    EXPECT_EQ(Sql("SELECT count(*) FROM vals v JOIN keys k ON v.key = k.id WHERE k.name = v.data AND "
                  "v.name = 'ListUID'"),
              "5\n");
}

TEST_F(Implementation, AFactoryCallWithoutKeyPathWritesNothing) {
    // The loader asks a plug-in for its names with an empty key path.
    std::unique_ptr<IRisImplementation> probe(PNewIRisImplementation(CString(), nullptr));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->GetShortName(), L"Lumivue Default");
    RGR<IRisMetaListItem> lists;
    // Having nothing to offer is no failure: the result is still RIS_S_FOUND, with an empty list.
    EXPECT_EQ(probe->Access()->QueryMetaList(&lists), RIS_S_FOUND);
    EXPECT_EQ(lists.GetSize(), 0);
    // Destroyed before the count, so that anything written on destruction would be counted too.
    probe.reset();
    // SetUp made the implementation's key but no values in it, so a single default written back
    // would already show here.
    EXPECT_EQ(Sql("SELECT count(*) FROM vals"), "0\n");
}

TEST_F(Implementation, SavedDefinitionsReadBackInANewProcess) {
    {
        // The block ends this object's life before the child process reads the store.
        CImplementation implementation(KeyPath());
        RGR<IRisMetaListItem> lists;
        EXPECT_EQ(implementation.QueryMetaList(&lists), RIS_S_FOUND);
        ASSERT_EQ(lists.GetSize(), 5);
        // The user keeps "Today", drops the rest and adds a list.
        RGR<IRisMetaListItem> kept;
        for (const auto& item : lists)
            if (item->GetDescription() == L"Today") kept.Add(item.get());
        ref_ptr<CMetaListItemPSL> added(new CMetaListItemPSL());
        added->SetDescription(L"Node");
        added->SetType(RIS_LIST_STUDIES_REMOTE);
        RGQ<CSource> node;
        node.Add(std::make_unique<CSource>(L"AE", L"node", 104u));
        added->SetSource(node);
        kept.Add(added.get());
        // This replaces the whole set and does not add to it: four of the five defaults are
        // missing from kept and must be gone when read back.
        implementation.SetWorklists(kept);
        // Replacing the definitions marks the object as changed, just as changing a setting does.
        EXPECT_TRUE(implementation.IsModified());
        EXPECT_TRUE(implementation.SaveWorklists());
        // With no definition held, the stored ones stay.
        implementation.SetWorklists(RGR<IRisMetaListItem>());
        EXPECT_TRUE(implementation.SaveWorklists());
    }
    // A separate process has none of this object's memory, so what it offers can only come from
    // the store. It reports by string: empty for success, otherwise what it saw.
    const std::string failure = NTest::RunInChild([] {
        CImplementation implementation(KeyPath());
        RGR<IRisMetaListItem> lists;
        implementation.QueryMetaList(&lists);
        std::string seen;
        // Descriptions() sorts, which puts "Node" before "Today" whatever the order in the store.
        for (const auto& item : Descriptions(lists)) seen += item + ";";
        return seen == "Node;Today;" ? std::string() : "read back: " + seen;
    });
    EXPECT_EQ(failure, "");
}

TEST_F(Implementation, DefinitionsThatCannotLoadAreLeftOutAndTheOthersOffered) {
    CImplementation first(KeyPath());
    RGR<IRisMetaListItem> lists;
    // Makes this object read its definitions before the bad one is added.
    first.QueryMetaList(&lists);
    ASSERT_EQ(lists.GetSize(), 5);
    // A sixth definition, with a type that is not supported.
    Sub(L"Worklists\\bad").SetTagDWORD(L"Type", 40);
    // Definitions are read once per object.
    lists.RemoveAll();
    // The list was emptied first, so the size counts this query alone. The object answers from
    // what it holds: five definitions, and no message about type 40, because it never meets the
    // new key.
    first.QueryMetaList(&lists);
    EXPECT_EQ(lists.GetSize(), 5);
    EXPECT_TRUE(m_log->Logged(12741).empty());

    // A new object reads the store afresh and finds six definitions, of which it offers five.
    CImplementation second(KeyPath());
    lists.RemoveAll();
    EXPECT_EQ(second.QueryMetaList(&lists), RIS_S_FOUND);
    EXPECT_EQ(lists.GetSize(), 5);
    // Comparing the whole vector also checks that the bad definition is reported exactly once.
    EXPECT_EQ(m_log->Logged(12741), std::vector<std::string>{"Unsupported worklist type: 40"});
}

TEST_F(Implementation, ConcurrentFirstQueriesReadTheDefinitionsOnce) {
    // All four threads share this one object, whose definitions have not been read yet, so any of
    // them may be the one to load.
    CImplementation implementation(KeyPath());
    std::vector<int> sizes(4, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            // Each thread fills a list of its own and writes only its own element of sizes, so the
            // test itself needs no lock. The index is captured by value because the loop goes on
            // changing i.
            RGR<IRisMetaListItem> lists;
            implementation.QueryMetaList(&lists);
            sizes[static_cast<std::size_t>(i)] = lists.GetSize();
        });
    // The sizes may be read only after every thread has been joined.
    for (auto& t : threads) t.join();
    // A thread that saw a half-finished load would report fewer than 5, and definitions loaded
    // twice would give more.
    EXPECT_EQ(sizes, (std::vector<int>{5, 5, 5, 5}));
}

TEST_F(Implementation, AMissingKeyGivesDefaultSettingsAndNoDefinitions) {
    // Both static values are first moved off their defaults. Otherwise the checks below would pass
    // even if the constructor left them alone.
    CImplementation::SetPatientPriorState(L"OTHER");
    CImplementation::SetUsePatientPriorState(false);
    CImplementation implementation(L"SOFTWARE\\Nowhere\\Lumivue Default");
    // One check covers three switches: it fails as soon as any of them is on.
    EXPECT_FALSE(implementation.GetAuditLog() || implementation.GetCheckAccess() || implementation.GetTranslate());
    EXPECT_EQ(implementation.GetCheckAccessScript(), L"");
    EXPECT_EQ(CImplementation::GetPatientPriorState(), L"AUTHORIZED");
    EXPECT_TRUE(CImplementation::GetUsePatientPriorState());
    RGR<IRisMetaListItem> lists;
    EXPECT_EQ(implementation.QueryMetaList(&lists), RIS_S_FOUND);
    EXPECT_EQ(lists.GetSize(), 0);
    CGKey probe;
    // Looking for settings under a missing path must not create that path.
    EXPECT_FALSE(probe.OpenTBR(L"SOFTWARE\\Nowhere"));
}

TEST_F(Implementation, SettingsDecideWhatIsOffered) {
    const struct {
        bool audit, check, translate;
        // The position in the string is the function id. With every switch off, ids 1 to 9 and 15
        // are offered. AuditLog adds id 10, while Translate and CheckAccess each add id 11, so
        // their two strings are the same.
        const char* functions;  // ids 0 to 16 implemented, as 0/1
        bool auditNotification, translateTransaction, checkTransaction;
    } cases[] = {
        {false, false, false, "01111111110000010", false, false, false},
        {true, false, false, "01111111111000010", true, false, false},
        {false, false, true, "01111111110100010", false, true, false},
        {false, true, false, "01111111110100010", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.functions);
        // The key is written before the object is made, because the switches are read on
        // construction. All three are set in each round, so nothing carries over from the previous
        // case.
        CGKey key = Sub(CString());
        key.SetTagBool(L"AuditLog", c.audit);
        key.SetTagBool(L"CheckAccess", c.check);
        key.SetTagBool(L"Translate", c.translate);
        CImplementation implementation(KeyPath());
        std::string functions;
        for (int id = 0; id <= 16; ++id)
            functions += implementation.IsFunctionImplemented(static_cast<ERisFunction>(id)) == RIS_S_IMPLEMENTED ? '1' : '0';
        EXPECT_EQ(functions, c.functions);
        EXPECT_EQ(implementation.IsNotificationImplemented(RIS_N_AUDIT_LOG),
                  c.auditNotification ? RIS_S_NOTIFICATION_IMPLEMENTED : RIS_S_NOTIFICATION_NOT_IMPLEMENTED);
        // Holds with AuditLog on as well: the switch brings in the audit notification and not this
        // one.
        EXPECT_EQ(implementation.IsNotificationImplemented(RIS_N_STUDY_DELETED), RIS_S_NOTIFICATION_NOT_IMPLEMENTED);
        // This check and the next tell Translate from CheckAccess, which the function string
        // cannot do: each switch offers its own transaction only.
        EXPECT_EQ(implementation.IsTransactionImplemented(RIS_T_PROCESS_DCMSET),
                  c.translateTransaction ? RIS_S_TRANSACTION_IMPLEMENTED : RIS_S_TRANSACTION_NOT_IMPLEMENTED);
        EXPECT_EQ(implementation.IsTransactionImplemented(RIS_T_CHECK_ACCESS),
                  c.checkTransaction ? RIS_S_TRANSACTION_IMPLEMENTED : RIS_S_TRANSACTION_NOT_IMPLEMENTED);
    }
}

TEST_F(Implementation, SettersMarkChangesAndSaveWritesThem) {
    CImplementation implementation(KeyPath());
    // Loading the settings, defaults included, does not count as a change.
    EXPECT_FALSE(implementation.IsModified());
    // This and the empty script equal the values already held, so the setters leave the object
    // unmodified.
    implementation.SetAuditLog(false);
    implementation.SetCheckAccessScript(L"");
    EXPECT_FALSE(implementation.IsModified());
    implementation.SetCheckAccessScript(L"function x() {}");
    EXPECT_TRUE(implementation.IsModified());
    implementation.SetTranslate(true);
    CImplementation::SetPatientPriorState(L"READ");
    implementation.SaveSettings();
    // Moves the shared value away from READ, so that the READ found below must have been loaded
    // from the store by the second object.
    CImplementation::SetPatientPriorState(L"AUTHORIZED");

    CImplementation again(KeyPath());
    EXPECT_TRUE(again.GetTranslate());
    EXPECT_FALSE(again.GetAuditLog());
    EXPECT_EQ(again.GetCheckAccessScript(), L"function x() {}");
    EXPECT_EQ(CImplementation::GetPatientPriorState(), L"READ");
    // Puts the default back for tests that run later in this process.
    CImplementation::SetPatientPriorState(L"AUTHORIZED");
}

// An item of this implementation: it answers its patient query itself.
class COwnPatient : public CRRisPatient, public IQueryPatient {
public:
    // The two answers depend on the argument, so a caller can tell that its tags really arrived
    // here.
    RISRESULT QueryPatient(const RG<unsigned long>& tags) override { return tags.IsEmpty() ? RIS_S_EMPTY : RIS_S_FOUND; }
};

TEST_F(Implementation, ItemQueriesGoToTheItemsOwnInterfaces) {
    CImplementation implementation(KeyPath());
    RG<unsigned long> tags;
    tags.Add(0x00100010);
    // These three are plain RIS-layer items without a query interface of their own, so each query
    // on them is refused.
    ref_ptr<CRRisPatient> foreign(new CRRisPatient());
    ref_ptr<CRRisStudy> study(new CRRisStudy());
    ref_ptr<CRRisSeries> series(new CRRisSeries());
    EXPECT_EQ(implementation.QueryPatient(ref_ptr<IRisBase>(foreign.get()), tags), RIS_E_NOT_SUPPORTED);
    EXPECT_EQ(implementation.QueryStudy(ref_ptr<IRisBase>(foreign.get()), tags), RIS_E_NOT_SUPPORTED);
    EXPECT_EQ(implementation.QuerySeries(ref_ptr<IRisStudy>(study.get()), tags), RIS_E_NOT_SUPPORTED);
    EXPECT_EQ(implementation.QueryImage(ref_ptr<IRisSeries>(series.get()), tags), RIS_E_NOT_SUPPORTED);
    EXPECT_EQ(implementation.QueryImageEx(ref_ptr<IRisSeries>(series.get()), NDcm::CSet()), RIS_E_NOT_SUPPORTED);
    // "Result" is offered while its query is not.
    EXPECT_EQ(implementation.IsFunctionImplemented(RIS_FUNC_RESULT), RIS_S_IMPLEMENTED);
    EXPECT_EQ(implementation.QueryResult(ref_ptr<IRisStudy>(study.get()), tags), RIS_E_NOT_IMPLEMENTED);
    // Every argument is released again.
    EXPECT_EQ(foreign->GetRefCount(), 1);
    // A count of 1 means that only the test's own pointer is left; a reference kept by a refused
    // query would make it 2.
    EXPECT_EQ(study->GetRefCount(), 1);
    EXPECT_EQ(series->GetRefCount(), 1);

    ref_ptr<COwnPatient> own(new COwnPatient());
    // The same call that refused the plain patient now returns the item's own result, and the next
    // one passes on its RIS_S_EMPTY for an empty tag list.
    EXPECT_EQ(implementation.QueryPatient(ref_ptr<IRisBase>(own.get()), tags), RIS_S_FOUND);
    EXPECT_EQ(implementation.QueryPatient(ref_ptr<IRisBase>(own.get()), RG<unsigned long>()), RIS_S_EMPTY);
    EXPECT_EQ(own->GetRefCount(), 1);
}

TEST_F(Implementation, ListsOfOtherImplementationsAreNotSupported) {
    CImplementation implementation(KeyPath());
    ref_ptr<IRisList> list;
    // The type, local studies, is one the implementation itself offers by default; the definition
    // is refused because of its class.
    ref_ptr<IRisMetaListItem> foreign(new CRRisMetaListItem(L"Other", CGUID(L"1.2.7"), RIS_LIST_STUDIES_LOCAL));
    EXPECT_EQ(implementation.QueryList(foreign, &list), RIS_E_NOT_SUPPORTED);
    EXPECT_EQ(foreign->GetRefCount(), 1);
    // A refused query leaves the caller's pointer null.
    EXPECT_FALSE(list);
    // A RIS-layer definition is this library's to make; without its
    // database server the list cannot connect and none is handed out.
    ref_ptr<IRisMetaListItem> internal(
        new CRInternalRisMetaListItem(true, true, L"Internal", CGUID(L"1.2.8"), RIS_LIST_PATIENTS_LOCAL));
    // The different code shows that the definition was accepted and that the attempt ended only at
    // the connection.
    EXPECT_EQ(implementation.QueryList(internal, &list), RIS_E_NOT_CONNECTED);
    EXPECT_FALSE(list);
    EXPECT_TRUE(m_log->Logged(12751).empty());
}

} // namespace
