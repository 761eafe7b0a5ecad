// The RIS manager: its registry below "HIS_RIS", the implementations of
// each function, and how each RIS call is dispatched to them.
#include "risfixture.h"

#include "basecraft/userinfo.h"
#include "orderlink/risfunction.h"
#include "orderlink/rismetalistitem.h"
#include "orderlink/rispatient.h"
#include "orderlink/risresults.h"
#include "orderlink/risstudy.h"
#include "tagstream/set.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using NTest::CRisTest;

class RisManager : public CRisTest {
protected:
    // The multi-string "Implementation" of a function as the machine layer's
    // SQLite file holds it, in hexadecimal, read by the sqlite3 program.
    std::string StoredList(const std::string& function) {
        std::string out;
        const std::string query = "SELECT hex(v.data) FROM vals v JOIN keys k ON v.key = k.id WHERE k.name = '" +
                                  function + "' AND v.name = 'Implementation'";
        const int status = NTest::Run("sqlite3 '" + MachineFile() + "' \"" + query + "\"", &out);
        EXPECT_EQ(status, 0) << "sqlite3 (package sqlite3) is missing or failed";
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }
    // The names as the store keeps a multi-string (UTF-8, each ended by a
    // zero byte), in hexadecimal.
    static std::string StoredForm(std::initializer_list<const char*> names) {
        static const char* digits = "0123456789ABCDEF";
        std::string hex;
        auto unit = [&](unsigned char c) {
            hex += digits[c >> 4];
            hex += digits[c & 15];
        };
        for (const char* n : names) {
            for (const char* p = n; *p; ++p) unit(static_cast<unsigned char>(*p));
            unit(0);
        }
        return hex;
    }
    std::vector<CString> Serving(ERisFunction function) {
        RG<CRRisDll*> dlls;
        EXPECT_TRUE(Manager()->GetFunctionDlls(function, &dlls));
        std::vector<CString> names;
        for (CRRisDll* d : dlls) names.push_back(d->GetShortName());
        return names;
    }
};

TEST_F(RisManager, FirstStartCreatesTheFunctionKeysAndLoadsNothing) {
    EXPECT_EQ(Manager()->GetFunctionCount(), 0);
    EXPECT_EQ(Manager()->QueryList(nullptr, nullptr), RIS_E_NOT_AVAILABLE);
    ASSERT_TRUE(Init());
    EXPECT_EQ(Manager()->GetFunctionCount(), 14);
    EXPECT_EQ(Manager()->GetDllCount(), 0);
    EXPECT_EQ(m_log->Logged(10795).size(), 1u);
    CGKey functionality;
    ASSERT_TRUE(functionality.Open(m_base, L"Functionality"));
    RG<CString> names;
    functionality.EnumSubKeys(&names);
    EXPECT_EQ(names.GetSize(), 14);
    for (int i = 0; i < 14; ++i) EXPECT_TRUE(Serving(Manager()->GetFunction(i)->GetFunction()).empty());
    // Once built, the table stays.
    EXPECT_TRUE(Init());
    EXPECT_EQ(Manager()->GetFunctionCount(), 14);
    RG<CRRisDll*> untouched;
    untouched.Add(nullptr);
    for (int f : {0, 1, 16}) {
        EXPECT_FALSE(Manager()->GetFunctionDlls(static_cast<ERisFunction>(f), &untouched));
        EXPECT_EQ(Manager()->IsFunctionImplemented(static_cast<ERisFunction>(f)), RIS_E_NOT_AVAILABLE);
    }
    EXPECT_EQ(untouched.GetSize(), 1);
}

TEST_F(RisManager, OlderNamesAreUpgradedInTheRegistryAndNamesMatchExactly) {
    Scripted(L"A1", L"Lumivue Default", {3});
    Scripted(L"B2", L"Other", {3});
    Scripted(L"C3", L"other", {3});
    Scripted(L"C4", L"Other", {3});
    Assign(L"List", {L"Internal", L"Other"});
    Assign(L"Patient", {L"Local Worklist", L"Lumivue Default"});
    Assign(L"Study", {L"Other", L"Gone"});
    Implementation(L"D5", L"/nonexistent/gone.so");
    Assign(L"Series", {L"Other"});
    ASSERT_TRUE(Init());
    EXPECT_EQ(Manager()->GetDllCount(), 4);
    EXPECT_EQ(m_log->Logged(10792), std::vector<std::string>{"D5: could not open HIS/RIS implementation DLL"});
    EXPECT_EQ(m_log->Logged(10793).size(), 4u);

    EXPECT_EQ(StoredList("List"), StoredForm({"Other", "Lumivue Default"}));
    EXPECT_EQ(StoredList("Patient"), StoredForm({"Lumivue Default", "Lumivue Default"}));
    const auto upgraded = m_log->Logged(10798);
    EXPECT_EQ(upgraded, (std::vector<std::string>{"Upgrade implementations for feature: List",
                                                  "Upgrade implementations for feature: Patient"}));
    // Load order, whatever the order of the names; "other" is not "Other";
    // two implementations named alike both serve a name listed once.
    EXPECT_EQ(Serving(RIS_FUNC_LIST), (std::vector<CString>{L"Lumivue Default", L"Other", L"Other"}));
    EXPECT_EQ(Serving(RIS_FUNC_PATIENT), std::vector<CString>{L"Lumivue Default"});
    EXPECT_EQ(Serving(RIS_FUNC_STUDY), (std::vector<CString>{L"Other", L"Other"}));
    EXPECT_EQ(Serving(RIS_FUNC_SERIES), (std::vector<CString>{L"Other", L"Other"}));
    EXPECT_EQ(m_log->Logged(10799), (std::vector<std::string>{"Not all Implementations could be found for function List",
                                                              "Not all Implementations could be found for function Patient",
                                                              "Not all Implementations could be found for function Study",
                                                              "Not all Implementations could be found for function Series"}));
    EXPECT_TRUE(Manager()->LacksImplementation(RIS_FUNC_STUDY));
    EXPECT_FALSE(Manager()->LacksImplementation(RIS_FUNC_PATIENT));
}

TEST_F(RisManager, InstallRemoveAndAssign) {
    ASSERT_TRUE(Init());
    EXPECT_FALSE(Manager()->InstallDll(L"/nonexistent/x.so", L"Broken"));
    CGKey broken;
    ASSERT_TRUE(broken.Open(m_base, L"Implementation\\Broken"));
    EXPECT_EQ(broken.GetTagCString(L"FileName", CString()), L"/nonexistent/x.so");
    EXPECT_EQ(Manager()->GetDllCount(), 0);

    ASSERT_TRUE(Manager()->InstallDll(CString::FromUtf8(ORDERLINK_SCRIPTED), L"Fresh"));
    ASSERT_EQ(Manager()->GetDllCount(), 1);
    CRRisDll* dll = Manager()->GetDll(0);
    RG<CRRisDll*> dlls;
    dlls.Add(dll);
    EXPECT_TRUE(Manager()->SetFunctionDlls(RIS_FUNC_LIST, dlls));
    EXPECT_EQ(StoredList("List"), StoredForm({"Scripted"}));
    EXPECT_FALSE(Manager()->SetFunctionDlls(static_cast<ERisFunction>(16), dlls));

    CRRisDll stranger;
    EXPECT_FALSE(Manager()->RemoveDll(&stranger));
    EXPECT_EQ(Manager()->GetDllCount(), 1);
    EXPECT_TRUE(Manager()->RemoveDll(dll));
    EXPECT_EQ(Manager()->GetDllCount(), 0);
    EXPECT_TRUE(Serving(RIS_FUNC_LIST).empty());
    CGKey gone;
    EXPECT_FALSE(gone.OpenIfExists(m_base, L"Implementation\\Fresh"));
    // The function's list still names it.
    EXPECT_EQ(StoredList("List"), StoredForm({"Scripted"}));
}

// What each dispatch answers, with two scripted implementations A and B
// (load order) set up per case.
TEST_F(RisManager, DispatchRulesWithTwoImplementations) {
    struct SCase {
        const char* name;
        std::function<void(CGKey& a, CGKey& b)> setup;
        std::function<RISRESULT(CRRisManager*)> call;
        RISRESULT expected;
        std::string callsA, callsB;
    };
    const RG<unsigned long> tags;
    NDcm::CSet set;
    const auto retrieve = [](CRRisManager* m) {
        ref_ptr<IRisSafeResult> out;
        return m->RetrieveResult(new CRRisStudy, 0, &out);
    };
    const auto answer = [](CGKey& k, RISRESULT r) { k.SetTagDWORD(L"Answer", static_cast<DWORD>(r)); };
    const auto claims = [](CGKey& k, const wchar_t* kind) {
        RG<CString> kinds;
        kinds.Add(kind);
        k.SetTagRGCString(L"Transactions", kinds);
    };
    const SCase cases[] = {
        {"first not connected ends the search", [&](CGKey& a, CGKey&) { answer(a, RIS_E_NOT_CONNECTED); },
         [&](CRRisManager* m) { return m->QueryPatient(nullptr, tags); }, RIS_E_NOT_CONNECTED, "QueryPatient;", ""},
        {"first not implemented passes on", [&](CGKey& a, CGKey& b) {
             answer(a, RIS_E_NOT_IMPLEMENTED);
             answer(b, RIS_S_FOUND);
         },
         [&](CRRisManager* m) { return m->QueryPatient(nullptr, tags); }, RIS_S_FOUND, "QueryPatient;", "QueryPatient;"},
        {"a throwing query passes on", [&](CGKey& a, CGKey&) { a.SetTagDWORD(L"Throws", 1); },
         [&](CRRisManager* m) { return m->QueryList(nullptr, nullptr); }, RIS_S_OK, "QueryList;", "QueryList;"},
        {"nobody answers", [&](CGKey& a, CGKey& b) {
             answer(a, RIS_E_NOT_IMPLEMENTED);
             answer(b, RIS_E_NOT_IMPLEMENTED);
         },
         [&](CRRisManager* m) { return m->QueryList(nullptr, nullptr); }, RIS_E_NO_ANSWER, "QueryList;", "QueryList;"},
        {"both implement the function", [](CGKey&, CGKey&) {},
         [](CRRisManager* m) { return m->IsFunctionImplemented(RIS_FUNC_LIST); }, RIS_S_IMPLEMENTED_MANY, "", ""},
        {"two claim a transaction", [&](CGKey& a, CGKey& b) {
             claims(a, L"99");
             claims(b, L"99");
         },
         [&](CRRisManager* m) { return m->Transaction(static_cast<ERisTransaction>(99), set, &set); },
         RIS_E_TRANSACTION_FAILED, "", ""},
        {"two claims count as none", [&](CGKey& a, CGKey& b) {
             claims(a, L"99");
             claims(b, L"99");
         },
         [](CRRisManager* m) { return m->IsTransactionImplemented(static_cast<ERisTransaction>(99)); },
         RIS_S_TRANSACTION_NOT_IMPLEMENTED, "", ""},
        {"one claim runs", [&](CGKey&, CGKey& b) { claims(b, L"99"); },
         [&](CRRisManager* m) { return m->Transaction(static_cast<ERisTransaction>(99), set, &set); },
         RIS_S_TRANSACTION_DONE, "", "Transaction(99);"},
        {"a refused notification still reaches the other", [&](CGKey& a, CGKey&) {
             a.SetTagDWORD(L"Notify", static_cast<DWORD>(RIS_E_NOT_IMPLEMENTED));
         },
         [&](CRRisManager* m) { return m->Notification(RIS_N_KEY_IMAGES, set); }, RIS_E_NOTIFICATION_FAILED,
         "Notification(23);", "Notification(23);"},
        {"both take a notification", [](CGKey&, CGKey&) {},
         [&](CRRisManager* m) { return m->Notification(RIS_N_KEY_IMAGES, set); }, RIS_S_NOTIFIED_MANY,
         "Notification(23);", "Notification(23);"},
        {"not connected retrieve is audited as failed", [&](CGKey& a, CGKey&) { answer(a, RIS_E_NOT_CONNECTED); },
         retrieve, RIS_E_NOT_CONNECTED, "RetrieveResult;Notification(33|ERROR|Report load|" + NGUserInfo::GetUserNameW().ToUtf8() + ");",
         "Notification(33|ERROR|Report load|" + NGUserInfo::GetUserNameW().ToUtf8() + ");"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGKey a = Scripted(L"A", L"A", {3, 4, 10, 11, 12});
        CGKey b = Scripted(L"B", L"B", {3, 4, 10, 11, 12});
        c.setup(a, b);
        for (const wchar_t* f : {L"List", L"Patient", L"Notification", L"Transaction", L"ResultRetrieve"})
            Assign(f, {L"A", L"B"});
        ASSERT_TRUE(Init());
        EXPECT_EQ(c.call(Manager()), c.expected);
        EXPECT_EQ(Calls(0), c.callsA);
        EXPECT_EQ(Calls(1), c.callsB);
        if (std::string(c.name) == "a throwing query passes on") {
            EXPECT_EQ(m_log->Count({"HIS/RIS::QueryList()"}), 1) << m_log->Text();
        }
        Manager()->Terminate();
        m_base.DeleteSubKey(L"Implementation", true);
    }
}

TEST_F(RisManager, NoImplementationAnswers) {
    ASSERT_TRUE(Init());
    const RG<unsigned long> tags;
    NDcm::CSet set;
    RGR<IRisMetaListItem> lists;
    EXPECT_EQ(Manager()->QueryList(nullptr, nullptr), RIS_E_NO_ANSWER);
    EXPECT_EQ(Manager()->QueryStudy(nullptr, tags), RIS_E_NO_ANSWER);
    EXPECT_EQ(Manager()->IsFunctionImplemented(RIS_FUNC_LIST), RIS_E_NOT_AVAILABLE);
    EXPECT_EQ(Manager()->QueryMetaList(&lists), RIS_S_OK);
    EXPECT_EQ(lists.GetSize(), 0);
    EXPECT_EQ(Manager()->Notification(RIS_N_KEY_IMAGES, set), 0);
    EXPECT_EQ(Manager()->IsNotificationImplemented(RIS_N_KEY_IMAGES), RIS_S_NOTIFICATION_NOT_IMPLEMENTED);
    EXPECT_EQ(Manager()->IsTransactionImplemented(RIS_T_CHECK_ACCESS), RIS_S_TRANSACTION_NOT_IMPLEMENTED);
    EXPECT_EQ(Manager()->Transaction(RIS_T_CHECK_ACCESS, set, &set), RIS_S_TRANSACTION_NOT_IMPLEMENTED);
    EXPECT_EQ(Manager()->GetErrorText(RIS_E_NO_ANSWER), L"");
}

TEST_F(RisManager, AQueriedPatientsStudiesAreCompletedInOrderAndErrorTextsComeFromTheIndexedImplementation) {
    CGKey a = Scripted(L"A", L"A", {5, 11});
    a.SetTagDWORD(L"Studies", 3);
    RG<CString> kinds;
    kinds.Add(L"10");
    a.SetTagRGCString(L"Transactions", kinds);
    Scripted(L"B", L"B", {5});
    Assign(L"Study", {L"A"});
    Assign(L"Transaction", {L"A"});
    ASSERT_TRUE(Init());
    const RG<unsigned long> tags;
    const ref_ptr<CRRisPatient> patient(new CRRisPatient);
    EXPECT_EQ(Manager()->QueryStudy(patient.get(), tags), RIS_S_OK);
    EXPECT_EQ(Calls(0), "QueryStudy;Process(0);Process(1);Process(2);");
    EXPECT_EQ(Manager()->QueryStudy(new CRRisStudy, tags), RIS_S_OK);
    EXPECT_EQ(Calls(0), "QueryStudy;Process(0);Process(1);Process(2);QueryStudy;");

    EXPECT_EQ(Manager()->GetErrorText(RIS_E_NO_ANSWER), L"");
    EXPECT_EQ(Manager()->GetErrorText(RisCode(0x80040400u | 0x20u)), L"B error");
    EXPECT_EQ(Manager()->GetErrorText(RisCode(0x80040800u)), L"");
}

TEST_F(RisManager, EventsReachTheObserversInAttachOrder) {
    struct CObserver : TIObserver<CRRisEvent> {
        void OnNotify(const CRRisEvent& e) override { seen.push_back(e.GetShortName().ToUtf8() + tag); }
        std::vector<std::string>* out = nullptr;
        std::vector<std::string> seen;
        std::string tag;
    } first, second;
    first.tag = "1";
    second.tag = "2";
    NRRisFacade::Event()->AttachObserver(&first);
    NRRisFacade::Event()->AttachObserver(&second);
    NDcm::CSet set;
    EXPECT_EQ(NRRisFacade::EventSink()->RaiseEvent(L"X", RIS_EVENT_LIST_CHANGED, set, {}), RIS_S_OK);
    NRRisFacade::Event()->DetachObserver(&first);
    EXPECT_EQ(NRRisFacade::EventSink()->RaiseEvent(L"Y", RIS_EVENT_LIST_CHANGED, set, {}), RIS_S_OK);
    EXPECT_EQ(first.seen, std::vector<std::string>{"X1"});
    EXPECT_EQ(second.seen, (std::vector<std::string>{"X2", "Y2"}));
    NRRisFacade::Event()->DetachObserver(&second);
}

} // namespace
