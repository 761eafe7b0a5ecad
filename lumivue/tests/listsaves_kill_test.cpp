// The settings' list saves under a kill: for each manager that replaces a
// list of entries in the configuration store, a process that changes and
// saves the list over and over is killed (SIGKILL) at random moments, and
// after each kill the stored list, as a new manager loads it, is the one
// before the save in progress or the one after it, never a mix. One row
// per list save; each entry's every value depends on its generation, so
// that an entry written in part or from two saves cannot pass for a whole
// one.
#include "basecraft/gkey.h"
#include "basecraft/guidgen.h"
#include "basecraft/tests/killedsaves.h"
#include "common/imagesettings/lvfiltermgr.h"
#include "common/imagesettings/lvfilterset.h"
#include "forwardia/autoroutemgr.h"
#include "forwardia/tests/protocolgenerations.h"
#include "inkmarks/annotsettingsimpl.h"
#include "layoutrules/tests/hptest.h"
#include "paneforge/viewing/predeftexts.h"
#include "pixelvane/displaysettings.h"
#include "pixelvane/filter.h"
#include "pixelvane/filterfactory.h"
#include "pixelvane/tests/doubles.h"
#include "reports/settings/reportsettingprofile.h"
#include "reports/settings/settingmgr.h"
#include "tasklane/lists/implementation.h"
#include "tasklane/tests/definitiongenerations.h"
#include "testsupport/figures.h"
#include "viewing/ui/lvoskemgr.h"
#include "viewing/ui/oskeentry.h"
#include "widgetry/fontinfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Reads "<word> <i> generation <g>": the entry's index and generation.
bool Parse(const CString& text, const char* word, int* index, int* generation) {
    // Both numbers must be read for a true result. Text after the second number is ignored, so the
    // callers compare the remaining values separately. "command 3 generation 17" read with the
    // word "command" gives 3 and 17; on a mismatch the outputs may be set in part or not at all,
    // which is why callers start them at -1 and skip the entry.
    const std::string format = std::string(word) + " %d generation %d";
    return std::sscanf(text.ToUtf8().c_str(), format.c_str(), index, generation) == 2;
}

// ---- the special commands of the viewer ------------------------------------------------

namespace special {

constexpr int kEntries = 12;

// Derives each value from index and generation together. Entry 2 at generation 5 gets next item 7
// % 3 = 1, save data false because 7 is odd, the statuses S2_5_0 and S2_5_1, and the new status
// N2.5.
void Fill(COskeEntry* e, int i, int g) {
    e->SetName(FormatString(L"command %d generation %d", i, g));
    e->SetNextItem(static_cast<DWORD>((i + g) % 3));
    e->SetSaveData((i + g) % 2 == 0);
    RG<CString> statuses;
    // One to four statuses. From generation 3 to 4 the number falls from four to one, so statuses
    // left over from the longer list would show up in Fields.
    for (int k = 0; k <= g % 4; ++k) statuses.Add(FormatString(L"S%d_%d_%d", i, g, k));
    e->SetCurrentStatuses(statuses);
    e->SetNewStatus(FormatString(L"N%d.%d", i, g));
}

// Puts the values that Fill sets into one string, so that a single comparison covers the entry and
// a failure prints both sides whole. The statuses come last because their number varies.
std::string Fields(const COskeEntry& e) {
    RG<CString> statuses;
    e.GetCurrentStatuses(&statuses);
    std::string out = e.GetName().ToUtf8() + "|" + std::to_string(e.GetNextItem()) + "|" +
                      std::to_string(e.GetSaveData()) + "|" + e.GetNewStatus().ToUtf8();
    for (const CString& s : statuses) out += "|" + s.ToUtf8();
    return out;
}

// Builds the expected entry through the same Fill that the saves use, so a change to Fill needs no
// second formula here.
std::string Expected(int i, int g) {
    COskeEntry e;
    Fill(&e, i, g);
    return Fields(e);
}

// Gives the generation found at each index, with -1 for an entry that is missing or unreadable.
// With check false it only reads, as the saver needs for its starting point; with check true it
// also reports each difference as a test failure.
std::vector<int> Generations(const CLVOskeMgr& mgr, bool check) {
    std::vector<int> g(kEntries, -1);
    if (check) {
        EXPECT_EQ(mgr.GetSize(), kEntries);
    }
    // Bounded by kEntries as well as by the list's size, because g has no slot for further
    // entries; the size comparison above reports a longer list when checking.
    for (int at = 0; at < mgr.GetSize() && at < kEntries; ++at) {
        int i = -1, generation = -1;
        // The order is part of this list, so an entry must stand at its own index. As at is below
        // kEntries, this equality also keeps i in range.
        if (!Parse(mgr.GetAt(at)->GetName(), "command", &i, &generation) || i != at) {
            if (check) {
                ADD_FAILURE() << "entry " << at << ": " << mgr.GetAt(at)->GetName().ToUtf8();
            }
            continue;
        }
        if (check) {
            EXPECT_EQ(Fields(*mgr.GetAt(at)), Expected(i, generation)) << "entry " << at;
        }
        // Recorded even if the comparison above failed, since EXPECT_EQ lets the function go on.
        g[static_cast<std::size_t>(at)] = generation;
    }
    return g;
}

// Stores the list at generation 0. The assertions here return from Seed alone, so the test asks
// HasFatalFailure afterwards.
void Seed() {
    CGKey app;
    ASSERT_TRUE(app.OpenApp(CString(), true)) << "an installed workstation has its application key";
    app.Close();
    CLVOskeMgr mgr;
    // Add gets placeholder values only; Fill then sets the fields that Fields compares, through
    // the pointer Add returns.
    for (int i = 0; i < kEntries; ++i) Fill(mgr.Add(0, RG<CString>(), CString(), CString(), true), i, 0);
    ASSERT_TRUE(mgr.Save());
}

// The saver is a pair of closures: the first tells the generations from which the saving starts,
// the second gets the generations to store and the index of the raised entry. Here both share one
// manager, which the shared_ptr keeps alive as long as either closure exists.
NTest::SListSaver Saver() {
    auto mgr = std::make_shared<CLVOskeMgr>();
    return {[mgr] { return Generations(*mgr, false); },
            [mgr](const std::vector<int>& g, int i) {
                // Only the raised entry is refilled. The others still hold the generations read at
                // the start or set by earlier saves, so the manager's list as a whole matches g.
                Fill(mgr->GetAt(i), i, g[static_cast<std::size_t>(i)]);
                mgr->Save();
            }};
}

// A fresh manager for each call, so that the result comes from the store and not from a list still
// in memory.
std::vector<int> Stored() { return Generations(CLVOskeMgr(), true); }

} // namespace special

// ---- the auto-route protocols ------------------------------------------------------------

namespace autoroute {

constexpr int kEntries = 15;

using NTest::ProtocolFields;
using NTest::ProtocolGeneration;
using NTest::ProtocolUid;

// Looks each protocol up by its uid, so the order in which the manager holds them plays no part
// here.
std::vector<int> Generations(const CAutoRouteMgr& mgr, bool check) {
    std::vector<int> g(kEntries, -1);
    for (int i = 0; i < kEntries; ++i) {
        CForwardiaProtocol p;
        // A reference into the result: sscanf writes the generation straight into its slot and
        // leaves the -1 there if the description does not match.
        int& generation = g[static_cast<std::size_t>(i)];
        if (!mgr.Get(ProtocolUid(i), &p) ||
            std::sscanf(p.GetDescription().ToUtf8().c_str(), "generation %d", &generation) != 1) {
            if (check) {
                ADD_FAILURE() << "protocol " << i << " is missing";
            }
            continue;
        }
        if (check) {
            EXPECT_EQ(ProtocolFields(p), ProtocolFields(ProtocolGeneration(i, generation))) << "protocol " << i;
        }
    }
    return g;
}

// Prepares the keys and the generator first, then adds the protocols at generation 0 through a
// manager that has been initialised.
void Seed() {
    CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"31337");
    {
        // The inner scope ends both key objects before the manager is created.
        CGKey forwardia, services;
        ASSERT_TRUE(forwardia.OpenVestral(L"Forwardia", true));
        ASSERT_TRUE(services.OpenVestral(L"Services", true));
        ASSERT_TRUE(
            services.SetTagCString(L"DatabaseClientInterface", L"\\\\.\\pipe\\Ostrel2\\Database\\ClientInterface"));
    }
    CAutoRouteMgr mgr;
    ASSERT_TRUE(mgr.Init());
    // The returned uid must be ProtocolUid(i), because Generations finds the protocols by that uid
    // alone.
    for (int i = 0; i < kEntries; ++i) ASSERT_EQ(mgr.Add(ProtocolGeneration(i, 0)), ProtocolUid(i));
}

// The save under test is Modify itself; no separate save call follows it. The first closure must
// run before the second, as it is the one that initialises the shared manager. A failed Init gives
// an empty vector instead of one with kEntries values.
NTest::SListSaver Saver() {
    auto mgr = std::make_shared<CAutoRouteMgr>();
    return {[mgr] { return mgr->Init() ? Generations(*mgr, false) : std::vector<int>(); },
            [mgr](const std::vector<int>& g, int i) {
                mgr->Modify(ProtocolGeneration(i, g[static_cast<std::size_t>(i)]));
            }};
}

std::vector<int> Stored() {
    CAutoRouteMgr mgr;
    // EXPECT_TRUE and not ASSERT_TRUE: a fatal assertion can only stand in a function that returns
    // void. The key helpers further down that return a value keep to this too.
    EXPECT_TRUE(mgr.Init());
    return Generations(mgr, true);
}

} // namespace autoroute

// ---- the worklist definitions of the local worklist ---------------------------------------

namespace worklists {

constexpr int kEntries = 15;

// The path without its root: Seed opens it under HKEY_LOCAL_MACHINE, while CImplementation gets
// the path alone.
CString KeyPath() { return CGKey::GetKeyVestralPrefix() + L"\\HIS_RIS\\Implementation\\Lumivue Default"; }

using NTest::Definition;
using NTest::DefinitionFields;
using NTest::DefinitionSet;

// Takes each index from the description, so a different order is accepted. If one index came twice
// in a list of the right length, another would be absent and its slot would stay -1.
std::vector<int> Generations(CImplementation& implementation, bool check) {
    RGR<IRisMetaListItem> lists;
    implementation.QueryMetaList(&lists);
    if (check) {
        EXPECT_EQ(lists.GetSize(), kEntries);
    }
    std::vector<int> g(kEntries, -1);
    for (const auto& item : lists) {
        int i = -1, generation = -1;
        // The range is tested here because i comes from stored text and is used below as an index
        // into g.
        if (!Parse(item->GetDescription(), "list", &i, &generation) || i < 0 || i >= kEntries) {
            if (check) {
                ADD_FAILURE() << "a stray definition: " << item->GetDescription().ToUtf8();
            }
            continue;
        }
        if (check) {
            // The expected definition is a temporary that lives until the end of this statement,
            // so the plain pointer from get() stays valid during the comparison.
            EXPECT_EQ(DefinitionFields(item.get()), DefinitionFields(Definition(i, generation).get()))
                << "definition " << i;
        }
        g[static_cast<std::size_t>(i)] = generation;
    }
    return g;
}

void Seed() {
    CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"113");
    {
        CGKey key;
        ASSERT_TRUE(key.OpenRemote(HKEY_LOCAL_MACHINE, KeyPath(), true));
    }
    CImplementation implementation(KeyPath());
    RGR<IRisMetaListItem> lists;
    implementation.QueryMetaList(&lists);
    implementation.SetWorklists(DefinitionSet(std::vector<int>(kEntries, 0)));
    ASSERT_TRUE(implementation.SaveWorklists());
}

// Each save replaces the whole list, built from all generations in g, so the index of the raised
// entry is not needed.
NTest::SListSaver Saver() {
    auto implementation = std::make_shared<CImplementation>(KeyPath());
    return {[implementation] { return Generations(*implementation, false); },
            [implementation](const std::vector<int>& g, int) {
                implementation->SetWorklists(DefinitionSet(g));
                implementation->SaveWorklists();
            }};
}

std::vector<int> Stored() {
    CImplementation implementation(KeyPath());
    return Generations(implementation, true);
}

} // namespace worklists

// ---- the groups of predefined annotation texts ----------------------------------------------

namespace predefined {

constexpr int kEntries = 12;

// The caller owns the new list: Generations keeps it in a unique_ptr, and Store passes it on to
// InsertGroup without deleting it. Group 3 at generation 6 has four strings, its heading and the
// texts 3.6.0 to 3.6.2, as 6 % 4 is 2. The heading comes first because Generations reads index and
// generation from it.
RG<CString>* Group(int i, int g) {
    auto* texts = new RG<CString>;
    texts->Add(FormatString(L"group %d generation %d", i, g));
    for (int k = 0; k <= g % 4; ++k) texts->Add(FormatString(L"text %d.%d.%d", i, g, k));
    return texts;
}

CGKey Key() {
    CGKey key;
    EXPECT_TRUE(key.OpenApp(L"Modules\\Viewing", true));
    return key;
}

// The groups are written when the manager goes, turned by one place at each
// save, so that every group key gets another group: a save cut short would
// leave one group twice and another not at all.
void Store(const std::vector<int>& g) {
    // The turn is the sum of all generations, so raising one generation by one moves the groups by
    // one place. With sum 0, place 0 gets group 0 and place 11 gets group 11; with sum 1, place 0
    // gets group 1 and place 11 gets group (11 + 1) % 12 = 0.
    int turn = 0;
    for (int v : g) turn += v;
    CUIPredefTextAnnotsMgr mgr(Key());
    // Drops the groups the manager has from the store, which would otherwise be kept beside the
    // new ones.
    mgr.Clear();
    for (int at = 0; at < kEntries; ++at) {
        const int i = (at + turn) % kEntries;
        mgr.InsertGroup(Group(i, g[static_cast<std::size_t>(i)]), -1);
    }
}

// The place of a group is not checked, since it changes with each turn; the index comes from the
// heading.
std::vector<int> Generations(bool check) {
    const CUIPredefTextAnnotsMgr mgr(Key());
    if (check) {
        EXPECT_EQ(mgr.GetGroupCount(), kEntries);
    }
    std::vector<int> g(kEntries, -1);
    for (int at = 0; at < mgr.GetGroupCount(); ++at) {
        RG<CString> texts;
        int i = -1, generation = -1;
        // The order of these tests matters: the text list must be non-empty before its first
        // string is read, and i must be in range before it indexes g. A slot that is already
        // filled means the same group was stored twice, which is the trace of a save cut short.
        if (!mgr.GetGroup(&texts, at) || texts.IsEmpty() || !Parse(texts[0], "group", &i, &generation) || i < 0 ||
            i >= kEntries || g[static_cast<std::size_t>(i)] != -1) {
            if (check) {
                // The heading is added only if there is one, because this branch is also reached
                // with an empty text list.
                ADD_FAILURE() << "group at " << at << (texts.IsEmpty() ? std::string() : ": " + texts[0].ToUtf8());
            }
            continue;
        }
        g[static_cast<std::size_t>(i)] = generation;
        const std::unique_ptr<RG<CString>> expected(Group(i, generation));
        if (check) {
            EXPECT_EQ(texts, *expected) << "group " << i;
        }
    }
    return g;
}

// With all generations 0 the turn is 0, so the groups start out in index order.
void Seed() { Store(std::vector<int>(kEntries, 0)); }

NTest::SListSaver Saver() {
    // The closures share no manager: each save makes and ends its own inside Store, and the end of
    // that manager is the write.
    return {[] { return Generations(false); }, [](const std::vector<int>& g, int) { Store(g); }};
}

std::vector<int> Stored() { return Generations(true); }

} // namespace predefined

// ---- the hanging protocols of a monitor configuration -------------------------------------

namespace hanging {

constexpr int kEntries = 10;
// The name of the set below the configuration key. Seed and CStoredSet must use the same one, or
// the restored set would not be the one saved.
const CString kSet = L"Buttons 1x2";

// Adds none to three lines after the two fixed ones, so the length of the text changes with the
// generation. Protocol 2 at generation 5 gets one more line, "line0 = 7".
CString Criteria(int i, int g) {
    CString text = FormatString(L"\tprotocol = %d\r\n\tgeneration = %d\r\n", i, g);
    for (int k = 0; k < g % 4; ++k) text += FormatString(L"\tline%d = %d\r\n", k, i + g);
    return text;
}

// Name and priority depend on the index alone and stay the same through all generations; only the
// criteria change. The saver relies on the fixed name to find the protocol it replaces.
std::unique_ptr<CVHangingProtocol> Protocol(int i, int g) {
    return NTest::MakeHP(FormatString(L"P%d", i), i + 1, true, Criteria(i, g));
}

CGKey ConfigKey() {
    CGKey key;
    EXPECT_TRUE(key.OpenUser(L"Modules\\Viewing\\HangingProtocols"));
    return key;
}

std::vector<int> Generations(const RGQ<CVHangingProtocol>& set, bool check) {
    if (check) {
        EXPECT_EQ(set.GetSize(), kEntries);
    }
    std::vector<int> g(kEntries, -1);
    for (int at = 0; at < set.GetSize(); ++at) {
        int i = -1, generation = -1;
        // White space in a sscanf format matches any run of white space, even none, so this only
        // extracts the numbers. The exact text is compared with Criteria below.
        const bool parsed = std::sscanf(set[at]->GetSelectionCriteria().ToUtf8().c_str(),
                                        "\tprotocol = %d\r\n\tgeneration = %d", &i, &generation) == 2;
        // The name must agree with the index in the criteria, so a protocol that carries another
        // one's text is not counted.
        if (!parsed || i < 0 || i >= kEntries || set[at]->GetName() != FormatString(L"P%d", i)) {
            if (check) {
                ADD_FAILURE() << "protocol " << set[at]->GetName().ToUtf8();
            }
            continue;
        }
        if (check) {
            EXPECT_EQ(set[at]->GetSelectionCriteria(), Criteria(i, generation)) << "protocol " << i;
            EXPECT_EQ(set[at]->GetPriority(), i + 1) << "protocol " << i;
        }
        g[static_cast<std::size_t>(i)] = generation;
    }
    return g;
}

// The set as stored, read through a parent of its own.
struct CStoredSet {
    // Declared before the set and therefore destroyed after it, so the set never outlives the
    // parent it was read through.
    CGKeyEnumParent parent;
    RGQ<CVHangingProtocol> set;
    bool ok = false;
    CStoredSet() {
        // RestoreHPs runs only if the parent got its key; ok stays false if either step fails.
        ok = parent.SetKey(ConfigKey(), kSet) && NHPSets::RestoreHPs(parent, set, true, CCtlMonitorConfig{1, 2}, false);
    }
};

// Saves ten protocols as additions to an empty set, with nothing changed or removed. The language
// is set and the machine's key opened before the user's key is used.
void Seed() {
    CGUserInfo::Instance()->SetLanguage(L"en-us");
    {
        CGKey machine;
        ASSERT_TRUE(machine.OpenApp(L"Modules\\Viewing\\HangingProtocols", true));
    }
    CGKeyEnumParent parent;
    ASSERT_TRUE(parent.SetKey(ConfigKey(), kSet));
    RGQ<CVHangingProtocol> added, changed, set;
    RG<CVHangingProtocol*> removed;
    for (int i = 0; i < kEntries; ++i) added.Add(Protocol(i, 0));
    ASSERT_TRUE(NHPSets::SaveHPChanges(added, changed, removed, parent, set));
}

NTest::SListSaver Saver() {
    // The restored set and its parent live on from one save to the next, because SaveHPChanges
    // works on both. Each save looks the protocol up in this same set, so the set has to hold what
    // the save before it stored.
    auto stored = std::make_shared<CStoredSet>();
    return {[stored] { return stored->ok ? Generations(stored->set, false) : std::vector<int>(); },
            // The raised protocol goes and comes back as a new one: a save
            // cut short between the two would lose it.
            [stored](const std::vector<int>& g, int i) {
                RGQ<CVHangingProtocol> added, changed;
                RG<CVHangingProtocol*> removed;
                // Only collects pointers to the protocols in the set; the set itself stays
                // unchanged while the loop runs over it.
                for (int at = 0; at < stored->set.GetSize(); ++at)
                    if (stored->set[at]->GetName() == FormatString(L"P%d", i)) removed.Add(stored->set[at]);
                added.Add(Protocol(i, g[static_cast<std::size_t>(i)]));
                NHPSets::SaveHPChanges(added, changed, removed, stored->parent, stored->set);
            }};
}

std::vector<int> Stored() {
    const CStoredSet stored;
    EXPECT_TRUE(stored.ok);
    // After a failed restore the check still runs and reports the wrong size along with the
    // failure above.
    return Generations(stored.set, true);
}

} // namespace hanging

// ---- the user's filter sets ------------------------------------------------------------------

namespace filters {

constexpr int kEntries = 10;
const wchar_t* const kTypes[] = {L"MAXIMUM", L"MINIMUM", L"MEDIAN"};

// Set i is the set of modality "MOD<i>"; its filters, their number and
// their kinds follow its generation.
std::unique_ptr<CLVFilterSet> Set(int i, int g) {
    auto set = std::make_unique<CLVFilterSet>(FormatString(L"MOD%d", i), CString());
    // One to three filters, never none, since Generations reads the generation from the first
    // filter's name. Set 1 at generation 5 gets three: the kinds start at (1 + 5 + 0) % 3 = 0,
    // giving MAXIMUM, MINIMUM, MEDIAN.
    for (int k = 0; k <= g % 3; ++k)
        set->AddFilter(CVFilterFactory::Instance()->CreateFilter(
            kTypes[(i + g + k) % 3], FormatString(L"set %d generation %d filter %d", i, g, k)));
    return set;
}

// Includes each filter's kind and name in order, so that a filter lost, added or moved makes the
// strings differ.
std::string Fields(const CLVFilterSet& set) {
    std::string out = set.GetName().ToUtf8();
    for (int k = 0; k < set.GetCount(); ++k)
        out += "|" + set.GetFilter(k)->GetFilterType().ToUtf8() + ":" + set.GetFilter(k)->GetFilterName().ToUtf8();
    return out;
}

// The generations of the sets the manager holds after loading them anew.
std::vector<int> Generations(bool check) {
    CLVFilterMgr* mgr = CLVFilterMgr::Instance();
    mgr->LoadFromRegistry();
    if (check) {
        EXPECT_EQ(mgr->GetFilterSetCount(), kEntries);
    }
    std::vector<int> g(kEntries, -1);
    for (int at = 0; at < mgr->GetFilterSetCount(); ++at) {
        const CLVFilterSet& set = *mgr->GetFilterSet(at);
        int i = -1, generation = -1, k = -1;
        const CVFilter* first = set.GetFilter(0);
        // A set without filters gives a null first filter, which must be ruled out before its name
        // is read. Such a set cannot tell its generation and is reported by name only. The filter
        // number k is read but not tested here; the comparison of Fields covers it.
        if (!first ||
            std::sscanf(first->GetFilterName().ToUtf8().c_str(), "set %d generation %d filter %d", &i, &generation,
                        &k) != 3 ||
            i < 0 || i >= kEntries || g[static_cast<std::size_t>(i)] != -1) {
            if (check) {
                ADD_FAILURE() << "set " << set.GetName().ToUtf8();
            }
            continue;
        }
        if (check) {
            EXPECT_EQ(Fields(set), Fields(*Set(i, generation))) << "set " << i;
        }
        g[static_cast<std::size_t>(i)] = generation;
    }
    return g;
}

void Seed() {
    // The manager is a single instance that may already hold sets. They are deleted from the front
    // until none is left, as the indices shift with each deletion, so that only the sets added
    // here are stored.
    CLVFilterMgr* mgr = CLVFilterMgr::Instance();
    while (mgr->GetFilterSetCount() > 0) mgr->DeleteFilterSet(mgr->GetFilterSet(0)->GetName());
    for (int i = 0; i < kEntries; ++i) mgr->AddSortedFilterSet(Set(i, 0));
    ASSERT_TRUE(mgr->SaveToRegistry());
}

NTest::SListSaver Saver() {
    return {[] { return Generations(false); },
            [](const std::vector<int>& g, int i) {
                CLVFilterMgr* mgr = CLVFilterMgr::Instance();
                // The set of one modality is replaced as a whole under its unchanged name, then
                // the manager stores its sets.
                mgr->ModifyFilterSet(Set(i, g[static_cast<std::size_t>(i)]));
                mgr->SaveToRegistry();
            }};
}

std::vector<int> Stored() { return Generations(true); }

} // namespace filters

// ---- the display settings of the modalities --------------------------------------------------

namespace display {

constexpr int kEntries = 10;

// Names no filter or palette: the sets here keep none.
template <class T>
class CNoNames : public IMapToStringT<T> {
public:
    ref_ptr<const T> FromString(const CString&) const override { return {}; }
    CString ToString(const T*) const override { return CString(); }
    ref_ptr<const T> GetDefault(const CDImage*) const override { return {}; }
};
// Init gets the addresses of these two, so they are constants of the whole program and outlive any
// call that uses the manager.
const CNoNames<CVFilter> kFilters;
const CNoNames<CDPaletteColorLUT> kPalettes;

// The user's layer over the machine's, as the viewer reads them.
CGKey Parent() {
    {
        CGKey machine;
        EXPECT_TRUE(machine.OpenApp(L"Modules\\Viewing\\Display", true));
    }
    CGKey key;
    EXPECT_TRUE(key.OpenUser(L"Modules\\Viewing\\Display"));
    return key;
}

// Set i is the set of modality "MOD<i>"; its cine speed is its generation,
// and its cine kind, direction and zoom follow from it.
void Fill(CVDisplaySettings* set, int i, int g) {
    // Set 2 at generation 5 gets speed 5, cine kind 1 + 7 % 4 = 4, direction 1 + 7 % 3 = 2 and
    // zoom factor 1 + 7 % 4 = 4. The added 1 keeps the last three from ever being 0.
    set->SetDefaultCineSpeed(g);
    set->SetCineDefault(static_cast<EVCineType>(1 + (i + g) % 4));
    set->SetDefaultCineDirection(static_cast<EVCineDir>(1 + (i + g) % 3));
    set->SetZoom(CVZoom(CVZoom::RELATIVE, 1 + (i + g) % 4));
}

std::string Fields(const CVDisplaySettings& set) {
    return std::to_string(set.GetDefaultCineSpeed()) + "|" + std::to_string(set.GetCineDefault()) + "|" +
           std::to_string(set.GetDefaultCineDirection()) + "|" + std::to_string(set.GetZoom().GetFactor());
}

std::vector<int> Generations(bool check) {
    CVDisplaySettingsMgr* mgr = CVDisplaySettingsMgr::Instance();
    // Initialises the single instance again at each call, so that the settings are those of the
    // store and not those left from an earlier step.
    mgr->Init(Parent(), &kFilters, &kPalettes);
    RG<CString> ids;
    mgr->EnumSettingIDs(&ids);
    if (check) {
        EXPECT_EQ(ids.GetSize(), kEntries);
    }
    std::vector<int> g(kEntries, -1);
    for (const CString& id : ids) {
        int i = -1;
        if (std::sscanf(id.ToUtf8().c_str(), "MOD%d", &i) != 1 || i < 0 || i >= kEntries) {
            if (check) {
                ADD_FAILURE() << "a stray set: " << id.ToUtf8();
            }
            continue;
        }
        // The id comes from the manager's own enumeration, so this finds a set and does not create
        // one.
        const CVDisplaySettings& set = mgr->CreateOrFindSettings(id);
        const int generation = set.GetDefaultCineSpeed();
        if (check) {
            // Starts as a copy, but Fill overwrites all four values that Fields compares. The
            // speed always agrees, because the generation is taken from it; the cine kind,
            // direction and zoom are what can show a mixed set.
            CVDisplaySettings expected(set);
            Fill(&expected, i, generation);
            EXPECT_EQ(Fields(set), Fields(expected)) << "set " << i;
        }
        g[static_cast<std::size_t>(i)] = generation;
    }
    return g;
}

void Seed() {
    CVDisplaySettingsMgr* mgr = CVDisplaySettingsMgr::Instance();
    mgr->Init(Parent(), &kFilters, &kPalettes);
    // No set of these names needs to exist yet: CreateOrFindSettings makes it, and Fill works on
    // the manager's own object.
    for (int i = 0; i < kEntries; ++i) Fill(&mgr->CreateOrFindSettings(FormatString(L"MOD%d", i)), i, 0);
    ASSERT_TRUE(mgr->UpdateRegistry(kFilters, kPalettes));
}

NTest::SListSaver Saver() {
    // Reading the start also initialises the manager for the saves, so it must come first. Each
    // save then changes one set in memory and stores them through UpdateRegistry.
    return {[] { return Generations(false); },
            [](const std::vector<int>& g, int i) {
                CVDisplaySettingsMgr* mgr = CVDisplaySettingsMgr::Instance();
                Fill(&mgr->CreateOrFindSettings(FormatString(L"MOD%d", i)), i, g[static_cast<std::size_t>(i)]);
                mgr->UpdateRegistry(kFilters, kPalettes);
            }};
}

std::vector<int> Stored() {
    std::vector<int> g = Generations(true);
    // The manager holds its key open; it goes as the program's terminate
    // manager ends it, before the registry does at exit.
    CVDisplaySettingsMgr::Instance()->Terminate();
    return g;
}

} // namespace display

// ---- the annotation styles -------------------------------------------------------------------

namespace styles {

// Style i is the style of the i-th kind that has one of its own; its
// colour holds its index and generation (the font size goes through the
// font record, which rounds it). Each save stores every style, and every
// line style follows from the sum of all generations, so that a save cut
// short leaves styles of two sums.
struct SKind {
    NVAnnot::EType type;
    NVAnnot::EROIType role;
};
// The position in this table is the style's index. TYPE_POLYGON stands twice and is told apart by
// its role, so a style must be looked up by type and role together.
const SKind kKinds[] = {
    {NVAnnot::TYPE_MARKER, NVAnnot::ROI_NONE},        {NVAnnot::TYPE_TEXT, NVAnnot::ROI_NONE},
    {NVAnnot::TYPE_PROBE, NVAnnot::ROI_NONE},         {NVAnnot::TYPE_DISTANCE, NVAnnot::ROI_NONE},
    {NVAnnot::TYPE_PROFILE, NVAnnot::ROI_NONE},       {NVAnnot::TYPE_ANGLE, NVAnnot::ROI_NONE},
    {NVAnnot::TYPE_COBB, NVAnnot::ROI_NONE},          {NVAnnot::TYPE_POLYGON, NVAnnot::ROI_SHUTTER},
    {NVAnnot::TYPE_POLYGON, NVAnnot::ROI_INV_WINDOW}, {NVAnnot::TYPE_FREEHAND, NVAnnot::ROI_MEASURE}};
constexpr int kEntries = static_cast<int>(std::size(kKinds));

// The index goes above bit 16 and the generation into the lower 16 bits: style 3 at generation 5
// gives 0x30005. A generation must stay below 65536, or it would run into the index.
unsigned long Colour(int i, int g) { return static_cast<unsigned long>(i) << 16 | static_cast<unsigned long>(g); }
// With a sum of 7, style 4 gets (4 + 7) % 5 = 1, and after one more raise 2. Sums of two
// successive saves differ by one, so every style's line style changes with each save.
int LineStyle(int i, const std::vector<int>& g) {
    int sum = i;
    for (int v : g) sum += v;
    return sum % 5;
}

// Opens the annotation key first, then closes it so that the same object can open and return the
// key above it, from which the settings are initialised.
CGKey Base() {
    CGKey key;
    EXPECT_TRUE(key.OpenApp(L"Modules\\Common\\ImageAnnotations", true));
    key.Close();
    EXPECT_TRUE(key.OpenApp(L"Modules\\Common", true));
    return key;
}

// The store as a new program reads it.
CAnnotSettings* Loaded() {
    // Ends the current settings before initialising from the key, so that no style kept in memory
    // can stand in for a stored one. Get is called again afterwards for the settings to return.
    static_cast<CAnnotSettingsImpl*>(CAnnotSettings::Get())->Terminate();
    CAnnotSettings::InitFromKey(Base());
    return CAnnotSettings::Get();
}

// Keeps every style and stores them.
void Store(CAnnotSettings* settings, const std::vector<int>& g) {
    for (int i = 0; i < kEntries; ++i) {
        const NVAnnot::INFO info{kKinds[i].type, 0, true, true};
        // The settings take styles over from an annotation, so each style is handed in through a
        // fake one with the right type, role, font and line style.
        ref_ptr<NTest::CFakeAnnot> annot(new NTest::CFakeAnnot(kKinds[i].role, info));
        annot->SetFontInfo(CCtlFontInfo(L"Arial", 140, Colour(i, g[static_cast<std::size_t>(i)])));
        annot->SetLineStyle(LineStyle(i, g));
        settings->KeepSettingsForSameType(annot.get());
    }
    settings->SaveToRegistry();
}

// Works in two passes, because a line style depends on the generations of all styles: the first
// collects generations and line styles, the second compares them once g is complete.
std::vector<int> Generations(CAnnotSettings* settings, bool check) {
    std::vector<int> g(kEntries, -1);
    std::vector<int> lineStyles(kEntries, -1);
    for (int i = 0; i < kEntries; ++i) {
        const auto style = settings->CreateSettings(kKinds[i].type, kKinds[i].role);
        const unsigned long colour = style->fontInfo.GetColor();
        const int generation = static_cast<int>(colour & 0xFFFF);
        // The index in the colour and the fixed size of 140 show that this style was written by
        // Store; anything else counts as missing.
        if (colour >> 16 != static_cast<unsigned long>(i) || style->fontInfo.GetSize() != 140) {
            if (check) {
                ADD_FAILURE() << "style " << i << " is missing";
            }
            continue;
        }
        g[static_cast<std::size_t>(i)] = generation;
        lineStyles[static_cast<std::size_t>(i)] = style->lineStyle;
    }
    if (check) {
        for (int i = 0; i < kEntries; ++i)
            EXPECT_EQ(lineStyles[static_cast<std::size_t>(i)], LineStyle(i, g)) << "style " << i;
    }
    return g;
}

void Seed() {
    // Ending the settings afterwards leaves nothing in memory for the steps that follow, which
    // begin by loading.
    Store(Loaded(), std::vector<int>(kEntries, 0));
    static_cast<CAnnotSettingsImpl*>(CAnnotSettings::Get())->Terminate();
}

NTest::SListSaver Saver() {
    // The saves use the settings that the first closure loaded, so that closure must run first.
    return {[] { return Generations(Loaded(), false); },
            [](const std::vector<int>& g, int) { Store(CAnnotSettings::Get(), g); }};
}

std::vector<int> Stored() {
    std::vector<int> g = Generations(Loaded(), true);
    static_cast<CAnnotSettingsImpl*>(CAnnotSettings::Get())->Terminate();
    return g;
}

} // namespace styles

// ---- the report setting profiles -------------------------------------------------------------

namespace profiles {

constexpr int kEntries = 8;

CGKey ModuleKey() {
    CGKey key;
    EXPECT_TRUE(key.OpenApp(L"Modules\\Reports", true));
    return key;
}

CSettingMgr* Loaded() {
    // Ends the instance and initialises it again from the key, so that the profiles come from the
    // store. Instance is asked anew after Terminate, and the older pointer is not reused.
    CSettingMgr::Instance()->Terminate();
    CSettingMgr* mgr = CSettingMgr::Instance();
    EXPECT_TRUE(mgr->Initialize(ModuleKey()));
    return mgr;
}

// Profile i is "P<i>"; its texts, the length of its result lines and its
// amendment kind follow its generation.
void Fill(CReportSettingProfile* p, int i, int g) {
    p->SetProfileName(FormatString(L"P%d", i), false);
    p->SetInfoReportID(FormatString(L"profile %d generation %d", i, g), false);
    p->SetBrowserSaveScript(FormatString(L"Save%d_%d", i, g), false);
    RG<CString> lines;
    // One to four lines. Profile 2 at generation 5 gets two, "@00100000@ 2.5" and "@00100001@
    // 2.5".
    for (int k = 0; k <= g % 4; ++k) lines.Add(FormatString(L"@0010%04d@ %d.%d", k, i, g));
    p->SetInfoResults(lines, false);
    p->SetAmendmentType(g % 2, false);
}

std::string Fields(const CReportSettingProfile& p) {
    std::string out = p.GetProfileName().ToUtf8() + "|" + p.GetInfoReportID().ToUtf8() + "|" +
                      p.GetBrowserSaveScript().ToUtf8() + "|" + std::to_string(p.GetAmendmentType());
    for (const CString& line : p.GetInfoResults()) out += "|" + line.ToUtf8();
    return out;
}

std::vector<int> Generations(const CSettingMgr& mgr, bool check) {
    const RGQ<CReportSettingProfile>& list = mgr.GetProfiles();
    if (check) {
        EXPECT_EQ(list.GetSize(), kEntries + 1) << "the default profile and the saved ones";
    }
    std::vector<int> g(kEntries, -1);
    // Starts at 1 because the default profile stands first and has no index or generation of its
    // own; this is also why the expected size is kEntries + 1.
    for (int at = 1; at < list.GetSize(); ++at) {
        int i = -1, generation = -1;
        if (!Parse(list[at]->GetInfoReportID(), "profile", &i, &generation) || i < 0 || i >= kEntries ||
            g[static_cast<std::size_t>(i)] != -1) {
            if (check) {
                ADD_FAILURE() << "profile " << list[at]->GetProfileName().ToUtf8();
            }
            continue;
        }
        if (check) {
            CReportSettingProfile expected;
            Fill(&expected, i, generation);
            EXPECT_EQ(Fields(*list[at]), Fields(expected)) << "profile " << i;
        }
        g[static_cast<std::size_t>(i)] = generation;
    }
    return g;
}

// The whole list goes in one write, as the configuration's OK stores it.
void Store(CSettingMgr* mgr, const std::vector<int>& g) {
    RGQ<CReportSettingProfile> list;
    mgr->CopyProfiles(list);
    // Keeps only the default profile at the front, after which the eight profiles are built anew.
    // Without it each save would append eight more to those already there.
    list.Truncate(1);
    for (int i = 0; i < kEntries; ++i) {
        auto p = std::make_unique<CReportSettingProfile>();
        Fill(p.get(), i, g[static_cast<std::size_t>(i)]);
        list.Add(std::move(p));
    }
    mgr->SetProfiles(list);
    mgr->Write(true);
}

void Seed() {
    Store(Loaded(), std::vector<int>(kEntries, 0));
    CSettingMgr::Instance()->Terminate();
}

NTest::SListSaver Saver() {
    // Loaded in the first closure prepares the instance that the second one then changes and
    // writes.
    return {[] { return Generations(*Loaded(), false); },
            [](const std::vector<int>& g, int) { Store(CSettingMgr::Instance(), g); }};
}

std::vector<int> Stored() {
    std::vector<int> g = Generations(*Loaded(), true);
    CSettingMgr::Instance()->Terminate();
    return g;
}

} // namespace profiles

// One list save: how the list is first stored, how a child saves it over
// and over, and the generations a new manager finds stored.
struct SListSave {
    // Shown with each failure of the row through SCOPED_TRACE. The three steps are plain function
    // pointers, so what a saver shares between its closures is made only when the saver is called.
    const char* name;
    void (*seed)();
    NTest::SListSaver (*saver)();
    std::vector<int> (*stored)();
};

// To cover another list save, write its seed, saver and stored functions and add a row. The rows
// run one after the other over the same test registry, so a seed must cope with the keys that
// earlier rows left behind.
const SListSave kSaves[] = {
    {"the viewer's special commands", special::Seed, special::Saver, special::Stored},
    {"the auto-route protocols", autoroute::Seed, autoroute::Saver, autoroute::Stored},
    {"the local worklist's list definitions", worklists::Seed, worklists::Saver, worklists::Stored},
    {"the groups of predefined annotation texts", predefined::Seed, predefined::Saver, predefined::Stored},
    {"the hanging protocols of a monitor configuration", hanging::Seed, hanging::Saver, hanging::Stored},
    {"the user's filter sets", filters::Seed, filters::Saver, filters::Stored},
    {"the display settings of the modalities", display::Seed, display::Saver, display::Stored},
    {"the annotation styles", styles::Seed, styles::Saver, styles::Stored},
    {"the report setting profiles", profiles::Seed, profiles::Saver, profiles::Stored},
};

class ListSaves : public NTest::CRegistryTest {};

} // namespace

TEST_F(ListSaves, KilledAtRandomMomentsEachStoresTheListBeforeOrAfterTheSaveNeverAMix) {
    for (const SListSave& save : kSaves) {
        SCOPED_TRACE(save.name);
        save.seed();
        // A failed ASSERT inside a seed ends only that seed. This stops the test there, before a
        // list that was never stored properly is used for the kills.
        ASSERT_FALSE(HasFatalFailure());
        // The saver and stored functions are passed on uncalled, so no manager for the saves
        // exists yet at this point.
        NTest::KillWhileSaving(NTest::Figure(4, 20), 500, save.saver, save.stored);
    }
    // After all the kills both store files must still be sound as databases, apart from what the
    // lists in them say.
    for (const std::string& file : {MachineFile(), UserFile()}) {
        std::string out;
        // The exit code is asserted first, because the output means nothing if the sqlite3 command
        // could not run. For an intact database integrity_check prints the single line "ok".
        ASSERT_EQ(NTest::Run("sqlite3 '" + file + "' 'PRAGMA integrity_check'", &out), 0) << file;
        EXPECT_EQ(out, "ok\n") << file;
    }
}
