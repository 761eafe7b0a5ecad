// The stored list definitions under a kill and a failing write: a process
// that modifies and saves 25 definitions over and over is killed (SIGKILL) at
// a random moment, and after each kill the stored definitions are whole: the
// set before the save in progress or the one after it. A definition that
// cannot be written keeps the stored set, and the save answers false.
#include "listfixture.h"

#include "basecraft/tests/killedsaves.h"
#include "definitiongenerations.h"

#include "tasklane/lists/implementation.h"
#include "testsupport/figures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kDefinitions = 25;

using NTest::Definition;
using NTest::DefinitionFields;
using NTest::DefinitionGeneration;
using NTest::DefinitionSet;

class ImplementationStore : public NTest::CListTest {
protected:
    void SetUp() override {
        CListTest::SetUp();
        Sub(CString());
        CImplementation implementation(KeyPath());
        RGR<IRisMetaListItem> lists;
        implementation.QueryMetaList(&lists);
        implementation.SetWorklists(DefinitionSet(std::vector<int>(kDefinitions, 0)));
        ASSERT_TRUE(implementation.SaveWorklists());
    }

    // The generation of each stored definition, as a new implementation
    // object loads them; a definition that is not whole fails the test.
    static std::vector<int> StoredGenerations() {
        CImplementation implementation(KeyPath());
        RGR<IRisMetaListItem> lists;
        implementation.QueryMetaList(&lists);
        EXPECT_EQ(lists.GetSize(), kDefinitions);
        std::vector<int> generations(kDefinitions, -1);
        for (const auto& item : lists) {
            int i = -1;
            const int g = DefinitionGeneration(item.get(), &i);
            if (i < 0 || i >= kDefinitions) {
                ADD_FAILURE() << "a stray definition: " << item->GetDescription().ToUtf8();
                continue;
            }
            EXPECT_EQ(DefinitionFields(item.get()), DefinitionFields(Definition(i, g).get())) << "definition " << i;
            generations[static_cast<std::size_t>(i)] = g;
        }
        return generations;
    }
};

} // namespace

TEST_F(ImplementationStore, KilledAtARandomMomentWhileSavingItKeepsAWholeSet) {
    const auto saver = [] {
        auto implementation = std::make_shared<CImplementation>(KeyPath());
        return NTest::SListSaver{[implementation] {
                                     RGR<IRisMetaListItem> lists;
                                     implementation->QueryMetaList(&lists);
                                     std::vector<int> g(kDefinitions, -1);
                                     for (const auto& item : lists) {
                                         int i = -1;
                                         const int generation = DefinitionGeneration(item.get(), &i);
                                         if (i >= 0 && i < kDefinitions) g[static_cast<std::size_t>(i)] = generation;
                                     }
                                     return g;
                                 },
                                 [implementation](const std::vector<int>& g, int) {
                                     implementation->SetWorklists(DefinitionSet(g));
                                     implementation->SaveWorklists();
                                 }};
    };
    NTest::KillWhileSaving(NTest::Figure(4, 30), 600, saver, [] { return StoredGenerations(); });
    EXPECT_EQ(Sql("PRAGMA integrity_check"), "ok\n");
}

TEST_F(ImplementationStore, ADefinitionThatCannotBeWrittenKeepsTheStoredSet) {
    const std::string before = Sql("SELECT k.name FROM keys k JOIN keys p ON k.parent = p.id"
                                   " WHERE p.name = 'Worklists' ORDER BY k.name");
    // The store refuses one definition's key half-way through the save.
    Sql("CREATE TRIGGER refuse BEFORE INSERT ON keys WHEN NEW.name = '1.6.19'"
        " BEGIN SELECT RAISE(ABORT, 'injected'); END");
    CImplementation implementation(KeyPath());
    RGR<IRisMetaListItem> lists;
    implementation.QueryMetaList(&lists);
    std::vector<int> next(kDefinitions, 1);
    implementation.SetWorklists(DefinitionSet(next));
    EXPECT_FALSE(implementation.SaveWorklists());
    EXPECT_EQ(m_log->Logged(12743), std::vector<std::string>{"Could not save worklist settings list 19 generation 1"});
    EXPECT_EQ(m_log->Logged(10596).size(), 1u) << m_log->Text();
    EXPECT_EQ(Sql("SELECT k.name FROM keys k JOIN keys p ON k.parent = p.id"
                  " WHERE p.name = 'Worklists' ORDER BY k.name"),
              before);
    EXPECT_EQ(StoredGenerations(), std::vector<int>(kDefinitions, 0));

    // Once the store takes writes again, the same definitions are stored.
    Sql("DROP TRIGGER refuse");
    EXPECT_TRUE(implementation.SaveWorklists());
    EXPECT_EQ(StoredGenerations(), next);
}
