// The auto-route manager over a private registry: the server check, the
// basic protocol, storing the whole list, and the lookups.
#include "forwardia/autoroutemgr.h"

#include "basecraft/guidgen.h"
#include "basecraft/userinfo.h"
#include "forwardia_fixture.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

namespace {

// Exposes the protected lookups and the store.
class CMgrProbe : public CAutoRouteMgr {
public:
    using CAutoRouteMgr::Find;
    using CAutoRouteMgr::WriteToRegistry;
};

class AutoRouteMgr : public NForwardiaTest::CForwardiaKeyTest {
protected:
    void SetUp() override {
        NForwardiaTest::CForwardiaKeyTest::SetUp();
        CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"31337");
    }
    static void PointDatabaseAt(const CString& pipe) {
        CGKey key;
        // A failed ASSERT leaves only this helper, not the calling test, and needs a function that
        // returns void.
        ASSERT_TRUE(key.OpenVestral(L"Services", true));
        ASSERT_TRUE(key.SetTagCString(L"DatabaseClientInterface", pipe));
    }
    // Fields not set here keep the constructor's values, so the protocol counts for all origins
    // and is active at any time.
    static CForwardiaProtocol Protocol(const wchar_t* uid, const wchar_t* name, EForwardiaTriggers trigger) {
        CForwardiaProtocol p;
        p.SetUid(CGUID(uid));
        p.SetName(name);
        p.SetTrigger(trigger);
        return p;
    }
    static RG<CString> Names(const CAutoRouteMgr& mgr) {
        RG<CString> names;
        EXPECT_TRUE(mgr.GetList(nullptr, &names));
        return names;
    }
};

// Before any test of this process has started the UID generator.
TEST(AutoRouteMgrWithoutUids, AddWithoutAUidSourceChangesNothing) {
    // Other tests start the generator, so this one has something to show only when it runs before
    // them.
    if (CGUID::GetDeviceUID().IsValid()) GTEST_SKIP() << "the generator already runs in this process";
    CAutoRouteMgr mgr;
    // The missing UID makes Add ask for a new one, and without a generator Add returns before it
    // touches the list.
    EXPECT_FALSE(mgr.Add(CForwardiaProtocol()).IsValid());
    RG<CGUID> uids;
    mgr.GetList(&uids, nullptr);
    EXPECT_EQ(uids.GetSize(), 0);
}

TEST_F(AutoRouteMgr, AnEmptyKeyGivesTheBasicProtocolAndStoresItOnTheFirstChange) {
    CAutoRouteMgr mgr;
    ASSERT_TRUE(mgr.Init());
    RG<CGUID> uids;
    RG<CString> names;
    ASSERT_TRUE(mgr.GetList(&uids, &names));
    ASSERT_EQ(uids.GetSize(), 1);
    EXPECT_EQ(uids[0], CGUID(L"0.0"));
    EXPECT_EQ(names[0], L"<Basic protocol>");
    CForwardiaProtocol basic;
    ASSERT_TRUE(mgr.Get(CGUID(L"0.0"), &basic));
    EXPECT_EQ(basic.GetTrigger(), eForwardiaDisabled);
    EXPECT_EQ(basic.GetDescription(), L"<System default>");
    // The basic protocol was added to the list only; loading writes nothing to the key.
    EXPECT_EQ(StoredSubKeys(), "");

    const CGUID added = mgr.Add(Protocol(L"", L"CT out", eForwardiaStudyReceived));
    EXPECT_TRUE(CGUID::IsValidDicomUID(added)) << added.ToString().ToUtf8();
    // Add stores the whole list, so the basic protocol reaches the key together with the new one.
    EXPECT_EQ(StoredSubKeys(), "0.0\n" + added.ToString().ToUtf8() + "\n");
    CForwardiaProtocol found;
    ASSERT_TRUE(mgr.Get(added, &found));
    EXPECT_EQ(found.GetName(), L"CT out");
    // The stored trigger is eForwardiaDisabled, 0, not the 1 a new protocol starts with.
    EXPECT_EQ(StoredValues("0.0").at("Trigger"), "4:0");
}

TEST_F(AutoRouteMgr, AStoredBasicProtocolIsNotAddedTwiceAndKeepsItsTrigger) {
    ASSERT_TRUE(Protocol(L"0.0", L"mine", eForwardiaStudyReceived).WriteToRegistry(m_key));
    ASSERT_TRUE(Protocol(L"1.2.9", L"other", eForwardiaSaveAfterViewing).WriteToRegistry(m_key));
    CAutoRouteMgr mgr;
    ASSERT_TRUE(mgr.Init());
    const RG<CString> names = Names(mgr);
    // Two, not three: the stored "0.0" stops ReadFromRegistry from adding a basic protocol of its
    // own.
    ASSERT_EQ(names.GetSize(), 2);
    CForwardiaProtocol basic;
    ASSERT_TRUE(mgr.Get(CGUID(L"0.0"), &basic));
    EXPECT_EQ(basic.GetTrigger(), eForwardiaStudyReceived);
    EXPECT_EQ(basic.GetName(), L"mine");
}

TEST_F(AutoRouteMgr, OnlyTheServiceServerStartsTheManagerWhateverTheCase) {
    const CString computer = NGUserInfo::GetComputerNameW();
    ASSERT_FALSE(computer.IsEmpty());
    CString flipped;
    for (int i = 0; i < computer.GetLength(); ++i) {
        const wchar_t c = computer[i];
        // Only letters change case, so flipped still names the same host to a comparison without
        // regard to case.
        flipped +=
            CString(std::iswupper(c) ? static_cast<wchar_t>(std::towlower(c)) : static_cast<wchar_t>(std::towupper(c)));
    }
    // The host in the pipe's path decides. The dot stands for the local computer and starts the
    // manager, as does the computer's own name in either case; the name with an extra x and
    // another host do not.
    struct {
        CString pipe;
        bool starts;
    } const cases[] = {
        {L"\\\\.\\pipe\\Ostrel2\\Database\\ClientInterface", true},
        {L"\\\\" + computer + L"\\pipe\\Ostrel2\\Database\\ClientInterface", true},
        {L"\\\\" + flipped + L"\\pipe\\Ostrel2\\Database\\ClientInterface", true},
        {L"\\\\" + computer + L"x\\pipe\\Ostrel2\\Database\\ClientInterface", false},
        {L"\\\\dbserver\\pipe\\Ostrel2\\Database\\ClientInterface", false},
    };
    // Gives the started managers two entries, this one and the basic one, against none for the
    // others.
    ASSERT_TRUE(Protocol(L"1.2.9", L"other", eForwardiaSaveAfterViewing).WriteToRegistry(m_key));
    for (const auto& c : cases) {
        PointDatabaseAt(c.pipe);
        CAutoRouteMgr mgr;
        EXPECT_EQ(mgr.Init(), c.starts) << c.pipe.ToUtf8();
        // A manager that did not start has nothing loaded.
        EXPECT_EQ(Names(mgr).GetSize(), c.starts ? 2 : 0) << c.pipe.ToUtf8();
    }
}

TEST_F(AutoRouteMgr, AddKeepsAGivenUidAndModifyAndDeleteGoByUid) {
    CAutoRouteMgr mgr;
    ASSERT_TRUE(mgr.Init());
    EXPECT_EQ(mgr.Add(Protocol(L"1.2.10", L"ten", eForwardiaSaveAfterQC)), CGUID(L"1.2.10"));
    EXPECT_EQ(mgr.Add(Protocol(L"1.2.11", L"eleven", eForwardiaSaveAfterQC)), CGUID(L"1.2.11"));

    // An unknown UID: nothing changes, in the list or in the store.
    const auto before = StoredValues("1.2.10");
    // Fails although a stored protocol has the same name: only the UID counts.
    EXPECT_FALSE(mgr.Modify(Protocol(L"1.2.99", L"ten", eForwardiaDisabled)));
    EXPECT_FALSE(mgr.Delete(Protocol(L"1.2.99", L"", eForwardiaDisabled)));
    EXPECT_FALSE(mgr.Modify(Protocol(L"", L"", eForwardiaDisabled)));
    EXPECT_EQ(StoredSubKeys(), "0.0\n1.2.10\n1.2.11\n");
    EXPECT_EQ(StoredValues("1.2.10"), before);
    CForwardiaProtocol untouched = Protocol(L"x", L"x", eForwardiaDisabled);
    EXPECT_FALSE(mgr.Get(CGUID(L"1.2.99"), &untouched));
    EXPECT_EQ(untouched.GetName(), L"x");

    // Modify keeps the place in the list.
    ASSERT_TRUE(mgr.Modify(Protocol(L"1.2.10", L"ten again", eForwardiaQCMatchFailed)));
    RG<CString> names = Names(mgr);
    ASSERT_EQ(names.GetSize(), 3);
    // The basic protocol is at 0 and "ten again" stays at 1, ahead of "eleven"; an erase and
    // append would have put it last.
    EXPECT_EQ(names[1], L"ten again");

    ASSERT_TRUE(mgr.Delete(Protocol(L"1.2.11", L"", eForwardiaDisabled)));
    EXPECT_EQ(StoredSubKeys(), "0.0\n1.2.10\n");
    // Reloads from the key, so the checks below see what was stored rather than the list in
    // memory.
    ASSERT_TRUE(mgr.ReadFromRegistry());
    CForwardiaProtocol gone;
    EXPECT_FALSE(mgr.Get(CGUID(L"1.2.11"), &gone));
    CForwardiaProtocol changed;
    ASSERT_TRUE(mgr.Get(CGUID(L"1.2.10"), &changed));
    EXPECT_EQ(changed.GetTrigger(), eForwardiaQCMatchFailed);

    // A store leaves only the listed protocols in the key.
    CGKey stray;
    // Written past mgr, which loaded its list earlier and does not hold 5.5.
    ASSERT_TRUE(stray.Open(m_key, L"5.5", true));
    ASSERT_TRUE(stray.SetTagCString(L"Name", L"stray"));
    stray.Close();
    CMgrProbe probe;
    ASSERT_TRUE(probe.Init());
    // The probe loads 0.0, 1.2.10 and 5.5, so 5.5 is at index 2.
    EXPECT_EQ(probe.Find(CGUID(L"5.5")), 2);
    EXPECT_EQ(probe.Find(CGUID()), -1);
    // The store deletes all sub-keys before it writes the list, which now holds the basic protocol
    // alone, so 5.5 goes as well.
    ASSERT_TRUE(mgr.Delete(Protocol(L"1.2.10", L"", eForwardiaDisabled)));
    EXPECT_EQ(StoredSubKeys(), "0.0\n");
}

TEST_F(AutoRouteMgr, CurrentListHoldsOnlyActiveProtocolsOfTheTriggerAndOrigin) {
    CAutoRouteMgr mgr;
    ASSERT_TRUE(mgr.Init());
    mgr.Add(Protocol(L"1.3.1", L"disabled too", eForwardiaDisabled));
    mgr.Add(Protocol(L"1.3.2", L"received", eForwardiaStudyReceived));
    CForwardiaProtocol never = Protocol(L"1.3.3", L"never", eForwardiaDisabled);
    // This is kActiveWindow without kActiveInside, which asks for a time outside the window, and
    // equal limits make the window the whole day. No time passes, so the protocol is left out
    // although its trigger matches the first case.
    never.m_triggerActive = 0x100;
    never.m_triggerTimeLow = never.m_triggerTimeHigh = 0;
    mgr.Add(never);
    CForwardiaProtocol fromOne = Protocol(L"1.3.4", L"from one origin", eForwardiaStudyReceived);
    // With all origins off only 9.1 matches, so this protocol appears in the second case and not
    // in the third.
    fromOne.m_allOrigins = false;
    fromOne.m_originUids = RG<CGUID>{CGUID(L"9.1")};
    mgr.Add(fromOne);

    struct {
        EForwardiaTriggers trigger;
        const wchar_t* origin;
        std::vector<std::wstring> names;
    } const cases[] = {
        {eForwardiaDisabled, L"", {L"<Basic protocol>", L"disabled too"}},
        {eForwardiaStudyReceived, L"9.1", {L"received", L"from one origin"}},
        {eForwardiaStudyReceived, L"9.2", {L"received"}},
        {eForwardiaInputFolder, L"9.1", {}},
    };
    for (const auto& c : cases) {
        // Starts with a null entry: if GetCurrentList did not clear the list first, the loop below
        // would dereference it.
        RG<CForwardiaProtocol*> current{nullptr};
        mgr.GetCurrentList(&current, c.trigger, CGUID(c.origin));
        std::vector<std::wstring> names;
        for (int i = 0; i < current.GetSize(); ++i) names.push_back(current[i]->GetName().GetString());
        EXPECT_EQ(names, c.names) << c.trigger;
    }
}

TEST_F(AutoRouteMgr, GetListFillsOnlyTheListsAskedFor) {
    CAutoRouteMgr mgr;
    ASSERT_TRUE(mgr.Init());
    // The stale entry must be gone afterwards, which shows that GetList empties a list before
    // filling it.
    RG<CString> names{L"stale"};
    ASSERT_TRUE(mgr.GetList(nullptr, &names));
    ASSERT_EQ(names.GetSize(), 1);
    EXPECT_EQ(names[0], L"<Basic protocol>");
    RG<CGUID> uids{CGUID(L"stale")};
    ASSERT_TRUE(mgr.GetList(&uids, nullptr));
    ASSERT_EQ(uids.GetSize(), 1);
    EXPECT_EQ(uids[0], CGUID(L"0.0"));
}

TEST_F(AutoRouteMgr, AManagerThatDidNotStartLoadsAndStoresNothing) {
    NTest::CLogCapture log((m_dir / "log.txt"));
    CAutoRouteMgr mgr;
    // The key was not opened and cannot be listed, so the read logs 30001 and returns before a
    // basic protocol would be added.
    EXPECT_FALSE(mgr.ReadFromRegistry());
    EXPECT_EQ(log.Logged(30001).size(), 1u);
    EXPECT_EQ(Names(mgr).GetSize(), 0);
    CForwardiaProtocol basic;
    EXPECT_FALSE(mgr.Get(CGUID(L"0.0"), &basic));
    // Store answers true without writing when the key is not open, so the protocol enters the list
    // while the key stays empty.
    mgr.Add(Protocol(L"1.4.1", L"", eForwardiaDisabled));
    EXPECT_EQ(StoredSubKeys(), "");
}

} // namespace
