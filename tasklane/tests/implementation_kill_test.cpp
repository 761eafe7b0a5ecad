// The stored list definitions under a kill and a failing write: a process
// that modifies and saves 25 definitions over and over is killed (SIGKILL) at
// a random moment, and after each kill the stored definitions are whole: the
// set before the save in progress or the one after it. A definition that
// cannot be written keeps the stored set, and the save answers false.
#include "listfixture.h"

#include "basecraft/tests/killedsaves.h"

#include "orderlink/risenums.h"
#include "tasklane/lists/implementation.h"
#include "tasklane/lists/metalistpsl.h"
#include "tasklane/sources/source.h"
#include "testsupport/figures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kDefinitions = 25;

// Definition i as generation g of the set stores it: its description,
// type and sources depend on both, and the sources grow with g.
ref_ptr<IRisMetaListItem> Definition(int i, int g) {
    static const ERisListType kTypes[] = {RIS_LIST_STUDIES_REMOTE, RIS_LIST_PATIENTS_REMOTE, RIS_LIST_STUDIES_MULTI,
                                          RIS_LIST_PATIENTS_MULTI};
    ref_ptr<CMetaListItemPSL> d(new CMetaListItemPSL());
    d->SetUID(CGUID(FormatString(L"1.6.%d", i)));
    d->SetDescription(FormatString(L"list %d generation %d", i, g));
    d->SetType(kTypes[(i + g) % 4]);
    RGQ<CSource> sources;
    for (int k = 0; k <= g % 4; ++k)
        sources.Add(
            std::make_unique<CSource>(FormatString(L"AE%d_%d", i, k), FormatString(L"node%d.example", g), 104u + k));
    d->SetSource(sources);
    return ref_ptr<IRisMetaListItem>(d.get());
}

RGR<IRisMetaListItem> Set(const std::vector<int>& generations) {
    RGR<IRisMetaListItem> set;
    for (int i = 0; i < kDefinitions; ++i) set.Add(Definition(i, generations[static_cast<std::size_t>(i)]).get());
    return set;
}

// Every value of a definition, as one text.
std::string Fields(IRisMetaListItem* item) {
    auto* d = dynamic_cast<CMetaListItemPSL*>(item);
    if (!d) return "(not a patient or study list)";
    std::string out =
        d->GetUID().ToString().ToUtf8() + "|" + d->GetDescription().ToUtf8() + "|" + std::to_string(d->GetType());
    for (int k = 0; k < d->GetSource().GetSize(); ++k) {
        const CSource* s = d->GetSource()[k];
        out += "|" + s->GetType().ToUtf8() + "," + s->GetAETitle().ToUtf8() + "," + s->GetHostname().ToUtf8() + "," +
               std::to_string(s->GetPortNumber());
    }
    return out;
}

int GenerationOf(IRisMetaListItem* item, int* index) {
    int g = -1;
    *index = -1;
    std::sscanf(item->GetDescription().ToUtf8().c_str(), "list %d generation %d", index, &g);
    return g;
}

class ImplementationStore : public NTest::CListTest {
protected:
    void SetUp() override {
        CListTest::SetUp();
        Sub(CString());
        CImplementation implementation(KeyPath());
        RGR<IRisMetaListItem> lists;
        implementation.QueryMetaList(&lists);
        implementation.SetWorklists(Set(std::vector<int>(kDefinitions, 0)));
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
            const int g = GenerationOf(item.get(), &i);
            if (i < 0 || i >= kDefinitions) {
                ADD_FAILURE() << "a stray definition: " << item->GetDescription().ToUtf8();
                continue;
            }
            EXPECT_EQ(Fields(item.get()), Fields(Definition(i, g).get())) << "definition " << i;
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
                                         const int generation = GenerationOf(item.get(), &i);
                                         if (i >= 0 && i < kDefinitions) g[static_cast<std::size_t>(i)] = generation;
                                     }
                                     return g;
                                 },
                                 [implementation](const std::vector<int>& g, int) {
                                     implementation->SetWorklists(Set(g));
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
    implementation.SetWorklists(Set(next));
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
