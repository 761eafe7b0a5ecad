// A save that writes both layers of the configuration store under a kill:
// a process that saves a list whose entries lie in turn in the machine layer
// and in the user's layer, in one transaction over both, is killed (SIGKILL)
// at random moments; after each kill the next opening of the store finds
// both layers from the same save, never the machine layer of one save and
// the user layer of another. Every entry also holds the sum of the whole
// list's generations, so that layers of two saves disagree. Both ways of
// finishing a save cut between the layers are tried: a process's start and
// the next save over both layers of a process that has them open.
#include "basecraft/gkey.h"
#include "basecraft/gkeytransaction.h"
#include "basecraft/tests/killedsaves.h"
#include "platform/registry.h"
#include "testsupport/figures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

namespace layerpair {

constexpr int kEntries = 8;
const wchar_t* const kPath = L"Modules\\PairedSave";

CString EntryName(int i) { return FormatString(L"Entry%d", i); }

// Entry i lies in the machine layer when even, in the user's when odd.
bool SaveBoth(const std::vector<int>& g) {
    CGKey machine;
    CGKey user;
    if (!machine.OpenApp(kPath, true) || !user.OpenUser(kPath)) return false;
    const int sum = std::accumulate(g.begin(), g.end(), 0);
    CGKeyTransaction txn(machine, user);
    bool ok = txn.IsActive();
    for (int i = 0; i < kEntries && ok; ++i) {
        CGKey entry;
        ok = entry.Open(i % 2 == 0 ? machine : user, EntryName(i), true) &&
             entry.SetTagDWORD(L"Generation", static_cast<DWORD>(g[static_cast<std::size_t>(i)])) &&
             entry.SetTagDWORD(L"Sum", static_cast<DWORD>(sum));
    }
    return txn.End(ok);
}

std::vector<int> Generations(bool check) {
    std::vector<int> g(kEntries, -1);
    std::vector<int> sums(kEntries, -1);
    CGKey user;
    if (!user.OpenUser(kPath, false)) return {};
    for (int i = 0; i < kEntries; ++i) {
        CGKey entry;
        if (!entry.OpenUser(user, EntryName(i), false)) {
            if (check) {
                ADD_FAILURE() << "entry " << i << " is missing";
            }
            continue;
        }
        g[static_cast<std::size_t>(i)] = static_cast<int>(entry.GetTagDWORD(L"Generation", 0xFFFF));
        sums[static_cast<std::size_t>(i)] = static_cast<int>(entry.GetTagDWORD(L"Sum", 0xFFFF));
    }
    if (check) {
        const int sum = std::accumulate(g.begin(), g.end(), 0);
        for (int i = 0; i < kEntries; ++i)
            EXPECT_EQ(sums[static_cast<std::size_t>(i)], sum)
                << "entry " << i << " (" << (i % 2 == 0 ? "machine" : "user") << " layer) is of another save";
    }
    return g;
}

// A save of the whole list anew, above every generation so far: a save cut
// short before it must not come back over it.
void SaveAnew() {
    static int generation = 0;
    generation += 1000;
    ASSERT_TRUE(SaveBoth(std::vector<int>(kEntries, generation)));
}

} // namespace layerpair

namespace {

using layerpair::Generations;
using layerpair::kEntries;
using layerpair::SaveBoth;

// What finishes a save cut between the layers before the list is read: a
// program's start, or (in a process that has the layers open) its next
// save over both layers.
struct SFinish {
    const char* name;
    void (*finish)();
};
const SFinish kFinishes[] = {
    {"opening the layers", [] { NPlat::OpenRegistryFiles(); }},
    {"the next save over both layers", layerpair::SaveAnew},
};

class LayerPairSaves : public NTest::CRegistryTest {};

} // namespace

TEST_F(LayerPairSaves, KilledAtRandomMomentsBothLayersAreFromTheSameSave) {
    ASSERT_TRUE(SaveBoth(std::vector<int>(kEntries, 0)));
    for (const SFinish& finish : kFinishes) {
        SCOPED_TRACE(finish.name);
        NTest::KillWhileSaving(
            NTest::Figure(40, 100), 150,
            [] {
                return NTest::SListSaver{[] { return Generations(false); },
                                         [](const std::vector<int>& g, int) { SaveBoth(g); }};
            },
            [&finish, this] {
                // The user's entries never reach the machine's file, which
                // others may read: not even as a save not yet finished.
                for (const std::string& file : {MachineFile(), MachineFile() + "-wal"}) {
                    std::ifstream in(file, std::ios::binary);
                    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                    EXPECT_EQ(bytes.find(layerpair::EntryName(1).ToUtf8()), std::string::npos) << file;
                }
                finish.finish();
                return Generations(true);
            });
    }
    for (const std::string& file : {MachineFile(), UserFile()}) {
        std::string out;
        ASSERT_EQ(NTest::Run("sqlite3 '" + file + "' 'PRAGMA integrity_check'", &out), 0) << file;
        EXPECT_EQ(out, "ok\n") << file;
    }
}
