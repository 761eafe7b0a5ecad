// Transactions of the registry store over real SQLite files: what other
// threads and processes see before and after the commit, nesting and the
// order of ending, a process killed in the middle, and a failing write inside
// a configuration key's transaction; read transactions, which hold one
// state of the layer for their thread and no lock from writers.
#include "basecraft/gkey.h"
#include "basecraft/gkeytransaction.h"
#include "basecraft/tests/registry_fixture.h"
#include "platform/lasterror.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace {

using NTest::CRegistryTest;

class RegTransaction : public CRegistryTest {
protected:
    // HKLM\List holds one sub-key per name, each with "v" = its name.
    static void MakeList(const std::vector<std::wstring>& names) {
        HKEY list = Create(HKEY_LOCAL_MACHINE, L"List");
        for (const auto& name : names) Put(list, name);
        NPlat::RegCloseKey(list);
    }
    static HKEY Create(HKEY parent, const std::wstring& path) {
        HKEY key = nullptr;
        EXPECT_EQ(NPlat::RegCreateKeyEx(parent, path.c_str(), KEY_ALL_ACCESS, &key), 0) << CString(path).ToUtf8();
        return key;
    }
    static LONG Put(HKEY parent, const std::wstring& name) {
        HKEY sub = nullptr;
        LONG rc = NPlat::RegCreateKeyEx(parent, name.c_str(), KEY_ALL_ACCESS, &sub);
        if (rc) return rc;
        const std::string bytes = CString(name).ToUtf16LE() + std::string(2, '\0');
        rc = NPlat::RegSetValueEx(sub, L"v", REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                                  static_cast<DWORD>(bytes.size()));
        NPlat::RegCloseKey(sub);
        return rc;
    }
    // The sub-keys of HKLM\List as this thread sees them, "a,b".
    static std::string Seen() {
        HKEY list = nullptr;
        if (NPlat::RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"List", KEY_READ, &list)) return "(no list)";
        std::vector<CString> names;
        NPlat::RegEnumKeys(list, &names);
        NPlat::RegCloseKey(list);
        std::string out;
        for (const auto& n : names) out += (out.empty() ? "" : ",") + n.ToUtf8();
        return out;
    }
    // The same, as another thread sees them.
    static std::string SeenByAnotherThread() {
        std::string out;
        std::thread([&] { out = Seen(); }).join();
        return out;
    }
    // The same, as the sqlite3 program reads the store file.
    std::string SeenBySqlite() const {
        std::string out;
        EXPECT_EQ(NTest::Run("sqlite3 -readonly '" + MachineFile() +
                                 "' \"SELECT group_concat(k.name, ',') FROM (SELECT k.name FROM keys k JOIN keys p"
                                 " ON k.parent = p.id WHERE p.name = 'List' ORDER BY k.folded) k\" 2>&1",
                             &out),
                  0)
            << out;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    // Replaces the list's sub-keys by the names given, inside the caller's
    // transaction if any.
    static void Replace(const std::vector<std::wstring>& names) {
        HKEY list = Create(HKEY_LOCAL_MACHINE, L"List");
        std::vector<CString> old;
        ASSERT_EQ(NPlat::RegEnumKeys(list, &old), 0);
        for (const auto& name : old) ASSERT_EQ(NPlat::RegDeleteTree(list, name.GetString()), 0);
        for (const auto& name : names) ASSERT_EQ(Put(list, name), 0);
        NPlat::RegCloseKey(list);
    }
};

// The layer files opened ahead, from a thread of a program's start: a
// missing one is not made by it, and one opened ahead serves the keys of
// every thread afterwards as if opened by the first of them.
TEST_F(RegTransaction, LayerFilesOpenedAheadMakeNoFileAndServeEveryThread) {
    std::thread([] { NPlat::OpenRegistryFiles(); }).join();
    struct stat st {};
    EXPECT_NE(::stat(MachineFile().c_str(), &st), 0) << "no machine file made";
    EXPECT_NE(::stat(UserFile().c_str(), &st), 0) << "no user file made";
    MakeList({L"a", L"b"});
    std::thread([] { NPlat::OpenRegistryFiles(); }).join();
    EXPECT_EQ(Seen(), "a,b");
    EXPECT_EQ(SeenByAnotherThread(), "a,b");
}

} // namespace

TEST_F(RegTransaction, OthersSeeAllOfItAtItsCommitAndNothingBefore) {
    MakeList({L"a", L"b", L"c"});
    HKEY list = Create(HKEY_LOCAL_MACHINE, L"List");
    HREGTXN txn = nullptr;
    ASSERT_EQ(NPlat::RegBeginTransaction(list, &txn), 0);
    Replace({L"d", L"e"});
    EXPECT_EQ(Seen(), "d,e") << "the thread reads its own changes, through any handle";
    EXPECT_EQ(SeenByAnotherThread(), "a,b,c");
    EXPECT_EQ(SeenBySqlite(), "a,b,c");

    // Writers of the same layer wait for the commit: another thread, one
    // in a transaction of its own, and another process (sqlite3, waiting
    // through its busy time-out).
    std::atomic<bool> threadWrote{false}, transactionWrote{false};
    std::thread writer([&] {
        HKEY other = Create(HKEY_LOCAL_MACHINE, L"Other");
        threadWrote = Put(other, L"x") == 0;
        NPlat::RegCloseKey(other);
    });
    std::thread transaction([&] {
        HKEY other = Create(HKEY_LOCAL_MACHINE, L"Other");
        HREGTXN second = nullptr;
        transactionWrote = NPlat::RegBeginTransaction(other, &second) == 0 && Put(other, L"y") == 0 &&
                           NPlat::RegCommitTransaction(second) == 0;
        NPlat::RegCloseKey(other);
    });
    std::string cliOut;
    int cliRc = -1;
    std::thread cli([&] {
        cliRc = NTest::Run("sqlite3 -cmd '.timeout 60000' '" + MachineFile() +
                               "' \"INSERT INTO keys(parent, name, folded) VALUES(-1, 'Cli', 'cli')\" 2>&1",
                           &cliOut);
    });
    // Whatever the time waited, neither can have written before the commit.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(threadWrote.load());
    EXPECT_FALSE(transactionWrote.load());
    EXPECT_EQ(SeenByAnotherThread(), "a,b,c") << "readers do not wait";

    ASSERT_EQ(NPlat::RegCommitTransaction(txn), 0);
    writer.join();
    transaction.join();
    cli.join();
    EXPECT_TRUE(threadWrote.load());
    EXPECT_TRUE(transactionWrote.load());
    EXPECT_EQ(cliRc, 0) << cliOut;
    EXPECT_EQ(SeenByAnotherThread(), "d,e");
    EXPECT_EQ(SeenBySqlite(), "d,e");
    NPlat::RegCloseKey(list);
}

TEST_F(RegTransaction, NestingRollbackAndTheOrderOfEnding) {
    MakeList({L"a"});
    HKEY list = Create(HKEY_LOCAL_MACHINE, L"List");
    struct SCase {
        const char* what;
        bool innerCommits, outerCommits;
        const char* stored;
    };
    // The outer adds "b", the inner "c".
    const SCase cases[] = {
        {"both commit", true, true, "a,b,c"},
        {"the inner rolls back: only its own change goes", false, true, "a,b"},
        {"the outer rolls back what the inner committed to it", true, false, "a"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Replace({L"a"});
        HREGTXN outer = nullptr, inner = nullptr;
        ASSERT_EQ(NPlat::RegBeginTransaction(list, &outer), 0);
        ASSERT_EQ(Put(list, L"b"), 0);
        ASSERT_EQ(NPlat::RegBeginTransaction(list, &inner), 0);
        ASSERT_EQ(Put(list, L"c"), 0);
        EXPECT_EQ(NPlat::RegCommitTransaction(outer), EINVAL) << "an inner one is still open";
        EXPECT_EQ(SeenByAnotherThread(), "a");
        EXPECT_EQ(c.innerCommits ? NPlat::RegCommitTransaction(inner) : NPlat::RegRollbackTransaction(inner), 0);
        EXPECT_EQ(SeenByAnotherThread(), "a") << "nothing shows before the outermost commits";
        EXPECT_EQ(c.outerCommits ? NPlat::RegCommitTransaction(outer) : NPlat::RegRollbackTransaction(outer), 0);
        EXPECT_EQ(SeenBySqlite(), c.stored);
        EXPECT_EQ(NPlat::RegCommitTransaction(outer), EINVAL) << "ended";
    }

    // Only its own thread ends a transaction; one its thread leaves open is
    // rolled back when the thread ends, and the layer takes writes again.
    HREGTXN txn = nullptr;
    ASSERT_EQ(NPlat::RegBeginTransaction(list, &txn), 0);
    LONG fromThread = 0;
    std::thread([&] { fromThread = NPlat::RegCommitTransaction(txn); }).join();
    EXPECT_EQ(fromThread, EINVAL);
    EXPECT_EQ(NPlat::RegRollbackTransaction(txn), 0);
    std::thread([&] {
        HREGTXN left = nullptr;
        ASSERT_EQ(NPlat::RegBeginTransaction(list, &left), 0);
        ASSERT_EQ(Put(list, L"left"), 0);
    }).join();
    EXPECT_EQ(Put(list, L"z"), 0);
    EXPECT_EQ(SeenBySqlite(), "a,z");

    // A key deleted meanwhile, and a handle that may not write.
    HKEY gone = Create(list, L"gone"), reader = nullptr;
    ASSERT_EQ(NPlat::RegDeleteKey(list, L"gone"), 0);
    EXPECT_EQ(NPlat::RegBeginTransaction(gone, &txn), ENOENT);
    ASSERT_EQ(NPlat::RegOpenKeyEx(list, L"a", KEY_READ, &reader), 0);
    EXPECT_EQ(NPlat::RegBeginTransaction(reader, &txn), EACCES);
    EXPECT_EQ(txn, nullptr);
    for (HKEY k : {gone, reader, list}) NPlat::RegCloseKey(k);
}

TEST_F(RegTransaction, AProcessKilledInTheMiddleLeavesTheOldSetWholeAndAfterItsCommitTheNewOne) {
    MakeList({L"a", L"b", L"c", L"d"});
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "killed after the commit" : "killed in the middle");
        NTest::CKilledChild child([commit](const std::function<void()>& ready) {
            HKEY list = Create(HKEY_LOCAL_MACHINE, L"List");
            HREGTXN txn = nullptr;
            if (NPlat::RegBeginTransaction(list, &txn)) return;
            std::vector<CString> old;
            NPlat::RegEnumKeys(list, &old);
            for (const auto& name : old) NPlat::RegDeleteTree(list, name.GetString());
            Put(list, L"x");
            if (commit) {
                Put(list, L"y");
                if (NPlat::RegCommitTransaction(txn)) return;
            }
            ready();
            for (;;) ::pause();
        });
        ASSERT_TRUE(child.WaitReady());
        EXPECT_TRUE(child.Kill());
        EXPECT_EQ(SeenBySqlite(), commit ? "x,y" : "a,b,c,d");
        EXPECT_EQ(Seen(), commit ? "x,y" : "a,b,c,d");
        std::string out;
        ASSERT_EQ(NTest::Run("sqlite3 '" + MachineFile() + "' 'PRAGMA integrity_check'", &out), 0);
        EXPECT_EQ(out, "ok\n");
    }
}

TEST_F(RegTransaction, AFailingWriteInsideAKeysTransactionKeepsTheStoredSet) {
    NTest::CLogCapture log(m_dir / "log.txt");
    // A machine copy that the user's layer overlays: the transaction holds
    // the user's copy, which it makes first.
    CGKey machine = MachineKey(L"Lists");
    ASSERT_TRUE(machine.SetTagInt(L"Count", 2));
    CGKey user;
    ASSERT_TRUE(user.OpenUser(L"Lists"));
    ASSERT_FALSE(user.ExistsUserKey());
    const auto save = [&user](const std::vector<const wchar_t*>& names, const wchar_t* tag) {
        CGKeyTransaction txn(user);
        bool ok = txn.IsActive();
        RG<CString> old;
        user.EnumSubKeys(&old);
        for (const CString& name : old) ok = ok && user.DeleteSubKey(name, true);
        for (const wchar_t* name : names) {
            CGKey entry;
            ok = ok && entry.Open(user, name, true) && entry.SetTagCString(L"Tag", tag);
        }
        return txn.End(ok);
    };
    ASSERT_TRUE(save({L"one", L"two", L"three"}, L"old"));
    EXPECT_TRUE(user.ExistsUserKey());
    // The store refuses the second entry of the next save half-way.
    std::string out;
    ASSERT_EQ(NTest::Run("sqlite3 '" + UserFile() +
                             "' \"CREATE TRIGGER refuse BEFORE INSERT ON keys WHEN NEW.name = 'five'"
                             " BEGIN SELECT RAISE(ABORT, 'injected'); END\" 2>&1",
                         &out),
              0)
        << out;
    // Meanwhile another thread changes the machine layer without waiting.
    std::thread([&] { EXPECT_TRUE(machine.SetTagInt(L"Count", 3)); }).join();
    EXPECT_FALSE(save({L"four", L"five", L"six"}, L"new"));
    RG<CString> names;
    ASSERT_TRUE(user.EnumSubKeys(&names));
    ASSERT_EQ(names.GetSize(), 3);
    for (const CString& name : names) {
        CGKey entry;
        ASSERT_TRUE(entry.Open(user, name));
        EXPECT_EQ(entry.GetTagCString(L"Tag", CString()), L"old") << name.ToUtf8();
    }
    EXPECT_EQ(user.GetTagInt(L"Count", 0), 3);
    const auto logged = log.Logged(10596);
    ASSERT_EQ(logged.size(), 1u) << log.Text();
    EXPECT_NE(logged[0].find("settings not changed"), std::string::npos) << logged[0];
}

TEST_F(RegTransaction, AReadTransactionReadsOneStateWhileOthersWriteAndSeesItsOwnWrites) {
    MakeList({L"a", L"b", L"c"});
    HKEY list = Create(HKEY_LOCAL_MACHINE, L"List");
    HREGTXN read = nullptr;
    ASSERT_EQ(NPlat::RegBeginReadTransaction(HKEY_LOCAL_MACHINE, &read), 0);
    EXPECT_EQ(Seen(), "a,b,c");

    // Writers do not wait for it: another thread, and another process
    // (sqlite3 without a busy time-out fails at once on a held lock).
    std::thread([] { Replace({L"d"}); }).join();
    std::string out;
    EXPECT_EQ(NTest::Run("sqlite3 '" + MachineFile() +
                             "' \"INSERT INTO keys(parent, name, folded) VALUES(-1, 'Cli', 'cli')\" 2>&1",
                         &out),
              0)
        << out;
    EXPECT_EQ(Seen(), "a,b,c") << "the state of its first read";
    EXPECT_EQ(SeenByAnotherThread(), "d");

    // Its thread's own writes, alone and in a transaction, are made and
    // read as without it, with what others wrote meanwhile.
    EXPECT_EQ(Put(list, L"e"), 0);
    EXPECT_EQ(Seen(), "d,e");
    EXPECT_EQ(SeenBySqlite(), "d,e");
    HREGTXN write = nullptr;
    ASSERT_EQ(NPlat::RegBeginTransaction(list, &write), 0);
    Replace({L"f"});
    EXPECT_EQ(Seen(), "f");
    EXPECT_EQ(SeenByAnotherThread(), "d,e");
    EXPECT_EQ(NPlat::RegCommitTransaction(read), EINVAL) << "the write transaction ends first";
    ASSERT_EQ(NPlat::RegCommitTransaction(write), 0);
    EXPECT_EQ(Seen(), "f");

    // One begun inside it holds nothing of its own; the order of ending holds.
    HREGTXN inner = nullptr;
    ASSERT_EQ(NPlat::RegBeginReadTransaction(list, &inner), 0);
    std::thread([] { Replace({L"g"}); }).join();
    EXPECT_EQ(Seen(), "f");
    EXPECT_EQ(NPlat::RegRollbackTransaction(read), EINVAL);
    EXPECT_EQ(NPlat::RegCommitTransaction(inner), 0);
    EXPECT_EQ(Seen(), "f");
    EXPECT_EQ(NPlat::RegCommitTransaction(read), 0);
    EXPECT_EQ(Seen(), "g") << "ended: the layer as it is";
    EXPECT_EQ(NPlat::RegCommitTransaction(read), EINVAL) << "ended";

    // Inside a write transaction it reads that transaction's changes.
    ASSERT_EQ(NPlat::RegBeginTransaction(list, &write), 0);
    Replace({L"h"});
    ASSERT_EQ(NPlat::RegBeginReadTransaction(list, &inner), 0);
    EXPECT_EQ(Seen(), "h");
    EXPECT_EQ(NPlat::RegCommitTransaction(inner), 0);
    ASSERT_EQ(NPlat::RegRollbackTransaction(write), 0);
    EXPECT_EQ(Seen(), "g");

    // One its thread leaves open ends with the thread; a layer with no file
    // yet (the user's here) has nothing to hold.
    std::thread([] {
        HREGTXN left = nullptr;
        ASSERT_EQ(NPlat::RegBeginReadTransaction(HKEY_LOCAL_MACHINE, &left), 0);
        EXPECT_EQ(Seen(), "g");
    }).join();
    EXPECT_EQ(Put(list, L"i"), 0);
    EXPECT_EQ(SeenBySqlite(), "g,i");
    ASSERT_EQ(NPlat::RegBeginReadTransaction(HKEY_CURRENT_USER, &read), 0);
    HKEY missing = nullptr;
    EXPECT_EQ(NPlat::RegOpenKeyEx(HKEY_CURRENT_USER, L"Nothing", KEY_READ, &missing), ENOENT);
    EXPECT_EQ(NPlat::RegCommitTransaction(read), 0);
    EXPECT_EQ(NPlat::RegBeginReadTransaction(nullptr, &read), EBADF);
    NPlat::RegCloseKey(list);
}

// Keys and values read again are answered from what the last reads found
// only while nothing has been committed to the layer since: what another
// process (sqlite3) changes, adds or deletes shows at the next read, as
// do this thread's own writes and a transaction's uncommitted ones only
// inside it; a read transaction keeps reading the state it began with.
TEST_F(RegTransaction, ReadsAgainSeeEveryCommitSinceTheLastOnes) {
    MakeList({L"a", L"b"});
    // "v" of HKLM\List\<path> as this thread reads it now.
    const auto read = [](const wchar_t* name) -> std::string {
        HKEY key = nullptr;
        const std::wstring path = std::wstring(L"List\\") + name;
        if (NPlat::RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), KEY_READ, &key)) return "(no key)";
        BYTE data[64] = {};
        DWORD size = sizeof data, type = 0;
        const LONG rc = NPlat::RegQueryValueEx(key, L"v", &type, data, &size);
        NPlat::RegCloseKey(key);
        if (rc) return "(no value)";
        return CString::FromUtf16LE(data, size >= 2 ? size - 2 : 0).ToUtf8();
    };
    const auto sqlite = [this](const std::string& sql) {
        std::string out;
        EXPECT_EQ(NTest::Run("sqlite3 -cmd '.timeout 60000' '" + MachineFile() + "' \"" + sql + "\" 2>&1", &out), 0)
            << out;
    };
    const std::string keyA = "(SELECT id FROM keys WHERE folded='a')";
    struct SCase {
        const char* change;
        std::string sql;
        const wchar_t* name;
        const char* before;
        const char* after;
    };
    const SCase cases[] = {
        {"a value changed", "UPDATE vals SET data='a2' WHERE key=" + keyA, L"a", "a", "a2"},
        {"a value deleted", "DELETE FROM vals WHERE key=" + keyA, L"a", "a2", "(no value)"},
        {"a value added", "INSERT INTO vals(key, name, folded, type, data) VALUES(" + keyA + ", 'v', 'v', 1, 'a3')",
         L"a", "(no value)", "a3"},
        {"a key deleted", "DELETE FROM vals WHERE key=" + keyA + "; DELETE FROM keys WHERE folded='a'", L"a", "a3",
         "(no key)"},
        {"a key added", "INSERT INTO keys(parent, name, folded) SELECT id, 'c', 'c' FROM keys WHERE folded='list'",
         L"c", "(no key)", "(no value)"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.change);
        EXPECT_EQ(read(c.name), c.before);
        EXPECT_EQ(read(c.name), c.before) << "read again";
        sqlite(c.sql);
        EXPECT_EQ(read(c.name), c.after);
    }

    EXPECT_EQ(read(L"b"), "b");
    HKEY list = Create(HKEY_LOCAL_MACHINE, L"List");
    HREGTXN write = nullptr;
    ASSERT_EQ(NPlat::RegBeginTransaction(list, &write), 0);
    Replace({L"b"});
    HKEY b = Create(list, L"b");
    const std::string changed = CString(L"b2").ToUtf16LE() + std::string(2, '\0');
    ASSERT_EQ(NPlat::RegSetValueEx(b, L"v", REG_SZ, reinterpret_cast<const BYTE*>(changed.data()),
                                   static_cast<DWORD>(changed.size())),
              0);
    NPlat::RegCloseKey(b);
    EXPECT_EQ(read(L"b"), "b2") << "inside the transaction";
    std::string other;
    std::thread([&] { other = read(L"b"); }).join();
    EXPECT_EQ(other, "b") << "another thread, before the commit";
    ASSERT_EQ(NPlat::RegCommitTransaction(write), 0);
    std::thread([&] { other = read(L"b"); }).join();
    EXPECT_EQ(other, "b2") << "another thread, after the commit";
    EXPECT_EQ(Put(list, L"b"), 0);
    EXPECT_EQ(read(L"b"), "b") << "a write of its own";

    // A read transaction reads its own state, also while another thread
    // reads (and the layer keeps) what was committed after it began.
    HREGTXN snapshot = nullptr;
    ASSERT_EQ(NPlat::RegBeginReadTransaction(HKEY_LOCAL_MACHINE, &snapshot), 0);
    EXPECT_EQ(read(L"b"), "b");
    sqlite("UPDATE vals SET data='b3' WHERE key=(SELECT id FROM keys WHERE folded='b')");
    std::thread([&] { other = read(L"b"); }).join();
    EXPECT_EQ(other, "b3");
    EXPECT_EQ(read(L"b"), "b") << "the transaction's state";
    EXPECT_EQ(read(L"b"), "b") << "read again in it";
    ASSERT_EQ(NPlat::RegCommitTransaction(snapshot), 0);
    EXPECT_EQ(read(L"b"), "b3");
    NPlat::RegCloseKey(list);
}
