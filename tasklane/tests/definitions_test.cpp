// List definitions: every kind written to its registry key and read back,
// the stored query lines, copies and their UIDs, and the five defaults.
#include "listfixture.h"

#include "orderlink/internalmetalistitem.h"
#include "orderlink/rislist.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tasklane/lists/implementation.h"
#include "tasklane/lists/metalistdwl.h"
#include "tasklane/lists/metalistlvwl.h"
#include "tasklane/lists/metalistpsl.h"
#include "tasklane/lists/riscodes.h"
#include "tasklane/sources/source.h"

#include <gtest/gtest.h>

namespace {

using NTest::CListTest;


// The text follows the set's own iteration order, not the order of insertion; the expected texts
// below list tags in ascending order. An empty set gives an empty string.
std::string Dump(const NDcm::CSet& set) {
    std::string out;
    for (const auto& e : set) out += e.GetTag().ToString().ToUtf8() + "=" + e.GetValue().GetUnformattedString().ToUtf8() + ";";
    return out;
}

// A semicolon ends each source, so a list of one source cannot read like the start of a longer
// one.
std::string Sources(const RGQ<CSource>& sources) {
    std::string out;
    for (const auto& s : sources.Items()) out += s->GetString().ToUtf8() + ";";
    return out;
}

// Builds sources from their stored text, which puts the host before the AE title ("DICOM h1 AE1
// 4006"). The three-argument constructor used elsewhere takes the title first.
RGQ<CSource> SourceList(std::initializer_list<const wchar_t*> texts) {
    RGQ<CSource> list;
    for (const wchar_t* t : texts) list.Add(std::make_unique<CSource>(CString(t)));
    return list;
}

// Everything a definition holds, in one text, for comparing two of them.
std::string Describe(IRisMetaListItem* item) {
    // These fields come first and the kind-specific part last, so that a test can cut off
    // description and UID and still compare the rest.
    std::string out = item->GetDescription().ToUtf8() + "|" + item->GetUID().ToString().ToUtf8() + "|" +
                      std::to_string(item->GetType()) + "|";
    // The casts pick the part for the item's class, and its prefix becomes part of the text. A
    // definition read back as another class therefore differs even when the common fields agree.
    if (auto* psl = dynamic_cast<CMetaListItemPSL*>(item)) out += "PSL " + Sources(psl->GetSource());
    if (auto* dwl = dynamic_cast<CMetaListItemDWL*>(item)) out += "DWL " + dwl->GetSource().GetString().ToUtf8();
    if (auto* lv = dynamic_cast<CMetaListItemLVWL*>(item)) {
        out += "LVWL " + std::to_string(lv->GetAllowAsPrior()) + " " + std::to_string(lv->GetMaxNumberOfPriors()) +
               " A:" + Sources(lv->GetSourceActive()) + Dump(lv->QueryActive()) + " C:" + Dump(lv->Collapse()) +
               " P:" + Sources(lv->GetSourcePrior()) + Dump(lv->QueryPrior());
    }
    return out;
}

class Definitions : public CListTest {};

// Saves one definition of each of the three classes, loads it through the factory and compares the
// full texts, then checks the raw registry values of two of them. The second half matters because
// a matching change to both writer and reader would still pass the round trip.
TEST_F(Definitions, EveryKindRoundTripsThroughItsKey) {
    ref_ptr<CMetaListItemPSL> patients(new CMetaListItemPSL());
    patients->SetDescription(L"Remote patients");
    patients->SetType(RIS_LIST_PATIENTS_MULTI);
    // One source of each form used here, including a backslash and a last field with a blank in
    // it. These would show a reader that splits or unescapes too eagerly.
    patients->SetSource(SourceList({L"Local", L"DICOM h1 AE1 4006", L"KXS srv pipe\\x", L"PACS 17 Open studies"}));

    ref_ptr<CMetaListItemDWL> dwl(new CMetaListItemDWL());
    dwl->SetDescription(L"Modality worklist");
    dwl->SetType(RIS_LIST_DICOM_WORKLIST);
    dwl->SetSource(CSource(L"MWL", L"ris.example", 11112));

    ref_ptr<CMetaListItemLVWL> lv(new CMetaListItemLVWL());
    lv->SetDescription(L"Mine");
    lv->SetType(RIS_LIST_WORKLIST_UNREAD);
    lv->SetAllowAsPrior(true);
    lv->SetMaxNumberOfPriors(3);
    lv->SetSourceActive(SourceList({L"Local"}));
    lv->SetSourcePrior(SourceList({L"Local", L"DICOM arch ARCH 104"}));
    // Inserted out of tag order on purpose: the stored lines checked below come out sorted by tag,
    // starting with the date (0008, 0020).
    lv->QueryActive().InsertValue(NDcm::tagPatientName, L"SMITH*");
    lv->QueryActive().InsertValue(NDcm::tagStudyDate, L"%TODAY-7%-%TODAY%");
    lv->QueryActive().InsertValue(NDcm::tagModalitiesInStudy, L"CT\\MR");
    lv->QueryPrior().InsertValue(NDcm::tagPatientID, L"%USERNAME%");

    // The casts give the braced list a single element type; without them the three pointer types
    // differ and the loop does not compile.
    for (IRisMetaListItem* item : {static_cast<IRisMetaListItem*>(patients.get()),
                                   static_cast<IRisMetaListItem*>(dwl.get()), static_cast<IRisMetaListItem*>(lv.get())}) {
        SCOPED_TRACE(item->GetDescription().ToUtf8());
        CGKey key = Sub(L"Worklists\\" + item->GetUID().ToString());
        ASSERT_TRUE(dynamic_cast<CMetaListItem*>(item)->Save(&key));
        // The factory finds a definition by the name of its subkey, so the definition has to be
        // saved under its UID for this lookup to work.
        ref_ptr<IRisMetaListItem> back = CImplementation::CreateListDefinition(Sub(L"Worklists"), item->GetUID().ToString());
        ASSERT_TRUE(back) << m_log->Text();
        EXPECT_EQ(Describe(back.get()), Describe(item));
    }

    // The stored form: one "(GGGG, EEEE) value" line per element.
    const CGKey key = Sub(L"Worklists\\" + lv->GetUID().ToString());
    // The %TODAY-7% placeholders are stored as text and not replaced by dates when saving, so a
    // stored list keeps its relative range.
    EXPECT_EQ(Lines(key, L"QueryActive"), "(0008, 0020) %TODAY-7%-%TODAY%|(0008, 0061) CT\\MR|(0010, 0010) SMITH*");
    // The test never fills this set, so the two elements come from a newly constructed worklist.
    // An element without a value still gets a line, ending in the blank after the bracket.
    EXPECT_EQ(Lines(key, L"Collapse"), "(0010, 0010) |(0010, 0020) ");
    EXPECT_EQ(Lines(key, L"SourcePrior"), "Local|DICOM arch ARCH 104");
    CString text;
    ASSERT_TRUE(Sub(L"Worklists\\" + dwl->GetUID().ToString()).GetTagCString(&text, L"Source"));
    // The constructor got title, host and port; the stored text has host, title and port.
    EXPECT_EQ(text, L"DICOM ris.example MWL 11112");
}

// A stored internal worklist with the given query lines (and valid rest).
void StoreWorklist(CGKey key, const RG<CString>& active, const RG<CString>& collapse) {
    key.SetTagDWORD(L"Type", 9);
    key.SetTagCString(L"Description", L"Stored");
    key.SetTagCString(L"ListUID", L"1.2.3.4");
    key.SetTagBool(L"AllowAsPrior", false);
    key.SetTagInt(L"MaxNumberOfPriors", 16);
    RG<CString> local;
    local.Add(L"Local");
    key.SetTagRGCString(L"SourceActive", local);
    key.SetTagRGCString(L"SourcePrior", local);
    key.SetTagRGCString(L"QueryActive", active);
    key.SetTagRGCString(L"Collapse", collapse);
    // The prior query reuses the collapse lines, which leaves the active query as the one value a
    // caller can make empty by itself.
    key.SetTagRGCString(L"QueryPrior", collapse);
}

// A bad line makes LoadQuery return false, but the elements read before it stay in the set. In the
// case with (00G0, 0010), the valid line after it is not read either: reading stops there and does
// not skip ahead.
TEST_F(Definitions, QueryLinesAreReadUpToTheFirstBadLine) {
    const struct {
        const char* name;
        RG<CString> lines;
        bool ok;
        std::string set;
    } cases[] = {
        {"the blank after ) reaches the set as written", {L"(0010, 0010) SMITH*"}, true, "(0010, 0010)=SMITH*;"},
        {"lower-case hexadecimal", {L"(0010, 0020) a", L"(0008, 0061) CT"}, true, "(0008, 0061)=CT;(0010, 0020)=a;"},
        {"a line without )", {L"(0010, 0020) a", L"(0010, 0010 SMITH"}, false, "(0010, 0020)=a;"},
        {"a tag that is not hexadecimal", {L"(0010, 0020) a", L"(00G0, 0010) x", L"(0008, 0061) CT"}, false,
         "(0010, 0020)=a;"},
        {"one number only", {L"(0010) x"}, false, ""},
        {"a group beyond 16 bits", {L"(10010, 0010) x"}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGKey key = Sub(L"Query");
        key.SetTagRGCString(L"Q", c.lines);
        NDcm::CSet set;
        // No expected text contains this date, so each case also proves that old contents are
        // dropped once the value could be read, even if its first line is bad.
        set.InsertValue(NDcm::tagStudyDate, L"stale");
        EXPECT_EQ(CMetaListItem::LoadQuery(&set, key, L"Q"), c.ok);
        EXPECT_EQ(Dump(set), c.set);
    }
    // A value that cannot be read leaves the set as it was.
    NDcm::CSet set;
    set.InsertValue(NDcm::tagStudyDate, L"kept");
    // Unlike a bad line, a missing value fails before the set is cleared, so the caller keeps what
    // it had.
    EXPECT_FALSE(CMetaListItem::LoadQuery(&set, Sub(L"Query"), L"Missing"));
    EXPECT_EQ(Dump(set), "(0008, 0020)=kept;");
}

// Each stored definition has one defect and is otherwise complete, so a refusal can be traced to
// that defect. The factory returns null for all of them.
TEST_F(Definitions, DefinitionsThatCannotBeReadAreLeftOut) {
    CGKey worklists = Sub(L"Worklists");
    RG<CString> local;
    local.Add(L"Local");
    // A patient list whose second source is no source.
    CGKey psl = Sub(L"Worklists\\psl");
    psl.SetTagDWORD(L"Type", 0);
    psl.SetTagCString(L"Description", L"P");
    psl.SetTagCString(L"ListUID", L"1.2.3.1");
    RG<CString> sources;
    sources.Add(L"Local");
    // Port 0 makes this text unreadable, and the one bad source rejects the whole definition; the
    // list is not loaded with just its first source.
    sources.Add(L"DICOM host AE 0");
    psl.SetTagRGCString(L"Source", sources);
    // A DICOM worklist whose source lacks its AE title.
    CGKey dwl = Sub(L"Worklists\\dwl");
    dwl.SetTagDWORD(L"Type", 12);
    dwl.SetTagCString(L"Description", L"D");
    dwl.SetTagCString(L"ListUID", L"1.2.3.2");
    dwl.SetTagCString(L"Source", L"DICOM host");
    // An internal worklist without its active query.
    RG<CString> collapse;
    collapse.Add(L"(0010, 0020) ");
    StoreWorklist(Sub(L"Worklists\\empty"), RG<CString>(), collapse);
    // No description.
    CGKey bare = Sub(L"Worklists\\bare");
    bare.SetTagDWORD(L"Type", 1);
    bare.SetTagCString(L"ListUID", L"1.2.3.3");
    bare.SetTagRGCString(L"Source", local);
    // The last name has no key at all, which covers a lookup of a definition that does not exist.
    for (const wchar_t* name : {L"psl", L"dwl", L"empty", L"bare", L"absent"}) {
        EXPECT_FALSE(CImplementation::CreateListDefinition(worklists, name)) << CString(name).ToUtf8();
    }
    // Comparing whole vectors also fixes the count: one message for the empty query, and none from
    // the other four definitions.
    EXPECT_EQ(m_log->Logged(12748), std::vector<std::string>{"The registry tag QueryActive found empty, trying to repair"});
    EXPECT_EQ(m_log->Logged(12749), std::vector<std::string>{"Repairing the registry tag QueryActive failed"});

    // Types that no kind serves, and a missing type.
    CGKey odd = Sub(L"Worklists\\odd");
    odd.SetTagDWORD(L"Type", 13);
    CGKey none = Sub(L"Worklists\\none");
    none.SetTagCString(L"Description", L"no type");
    EXPECT_FALSE(CImplementation::CreateListDefinition(worklists, L"odd"));
    EXPECT_FALSE(CImplementation::CreateListDefinition(worklists, L"none"));
    // A missing type is reported as -1 and takes the same path as the unknown number 13.
    EXPECT_EQ(m_log->Logged(12741),
              (std::vector<std::string>{"Unsupported worklist type: 13", "Unsupported worklist type: -1"}));

    // The same lines with a query read fine.
    RG<CString> active;
    // Counter-check to the empty worklist above: with a single active query line added, the same
    // stored values load, so the empty query was what caused the refusal.
    active.Add(L"(0032, 000A) CREATED");
    StoreWorklist(Sub(L"Worklists\\good"), active, collapse);
    EXPECT_TRUE(CImplementation::CreateListDefinition(worklists, L"good")) << m_log->Text();
}

// Copying a patient/study list or a DICOM worklist gives a second definition with its own UID.
// Copying an internal worklist keeps the UID, because the copy is edited and then assigned back to
// the same definition.
TEST_F(Definitions, CopiesTakeANewUidButInternalWorklistsKeepTheirs) {
    ref_ptr<CMetaListItemPSL> psl(new CMetaListItemPSL());
    psl->SetDescription(L"P");
    psl->SetType(RIS_LIST_STUDIES_REMOTE);
    psl->SetSource(SourceList({L"DICOM h AE 104"}));
    ref_ptr<CMetaListItemPSL> pslCopy(new CMetaListItemPSL(*psl));
    EXPECT_TRUE(psl->GetUID().IsValid());
    EXPECT_NE(pslCopy->GetUID(), psl->GetUID());
    // The UIDs must differ, so the comparison starts at the type, which is 5 here. "P|<uid>|5|PSL
    // DICOM h AE 104;" becomes "|5|PSL DICOM h AE 104;" on both sides.
    EXPECT_EQ(Describe(pslCopy.get()).substr(Describe(pslCopy.get()).find("|5|")),
              Describe(psl.get()).substr(Describe(psl.get()).find("|5|")));

    ref_ptr<CMetaListItemDWL> dwl(new CMetaListItemDWL());
    dwl->SetSource(CSource(L"AE", L"h", 104));
    ref_ptr<CMetaListItemDWL> dwlCopy(new CMetaListItemDWL(*dwl));
    EXPECT_NE(dwlCopy->GetUID(), dwl->GetUID());
    EXPECT_EQ(dwlCopy->GetSource().GetString(), dwl->GetSource().GetString());

    ref_ptr<CMetaListItemLVWL> lv(new CMetaListItemLVWL());
    lv->QueryActive().InsertValue(NDcm::tagPatientName, L"A*");
    lv->SetSourceActive(SourceList({L"Local"}));
    ref_ptr<CMetaListItemLVWL> lvCopy(new CMetaListItemLVWL(*lv));
    // The full text is compared here, UID included, which the two copies above could not pass.
    EXPECT_EQ(Describe(lvCopy.get()), Describe(lv.get()));
    // The editor edits a copy and assigns it back.
    lvCopy->QueryActive().InsertValue(NDcm::tagPatientName, L"B*");
    lvCopy->SetDescription(L"Edited");
    *lv = *lvCopy;
    EXPECT_EQ(Describe(lv.get()), Describe(lvCopy.get()));
    // The copies own their sets.
    lvCopy->QueryActive().RemoveAll();
    // Emptying the copy's query leaves the assigned original intact, so assignment copies the
    // elements and does not share them. The single B* also shows that inserting a tag again
    // replaces its value.
    EXPECT_EQ(Dump(lv->QueryActive()), "(0010, 0010)=B*;");
}

TEST_F(Definitions, DescriptionsAreUniqueWithoutRegardToCase) {
    RGR<IRisMetaListItem> all;
    ref_ptr<CMetaListItemPSL> a(new CMetaListItemPSL());
    a->SetDescription(L"Local Studies");
    ref_ptr<CMetaListItemLVWL> b(new CMetaListItemLVWL());
    b->SetDescription(L"Today");
    all.Add(a.get());
    all.Add(b.get());
    // The UID 1.2 belongs to neither list, so both descriptions count as taken and a difference in
    // case does not help.
    EXPECT_FALSE(CMetaListItem::IsDescriptionUnique(CGUID(L"1.2"), L"local studies", all));
    // A definition is not compared with itself, so it can keep its description or change just the
    // case. The next check shows that this exemption does not extend to the description of another
    // list.
    EXPECT_TRUE(CMetaListItem::IsDescriptionUnique(a->GetUID(), L"LOCAL STUDIES", all));
    EXPECT_FALSE(CMetaListItem::IsDescriptionUnique(a->GetUID(), L"today", all));
    EXPECT_TRUE(CMetaListItem::IsDescriptionUnique(CGUID(L"1.2"), L"Yesterday", all));
}

// A list built from such a description takes over its UID, unlike a copy of a list, and turns its
// server into the single source.
TEST_F(Definitions, ListsFromRisLayerDescriptionsUseTheirServer) {
    CRInternalRisMetaListItem ostrel(false, false, L"Remote", CGUID(L"1.2.5"), RIS_LIST_STUDIES_REMOTE);
    ostrel.SetServerOstrel(L"srv", L"\\\\pipe\\Db", L"arch7");
    ref_ptr<CMetaListItemPSL> fromOstrel(new CMetaListItemPSL(ostrel));
    // The pipe name was given with two leading backslashes and appears here with one, so the
    // conversion drops the first.
    EXPECT_EQ(Describe(fromOstrel.get()), "Remote|1.2.5|5|PSL OSTREL_QR srv \\pipe\\Db;");
    // The server's ID is not part of the source text, so the comparison above would not notice its
    // loss.
    EXPECT_EQ(fromOstrel->GetSource()[0]->GetID(), L"arch7");

    CRInternalRisMetaListItem dicom(true, false, L"Node", CGUID(L"1.2.6"), RIS_LIST_PATIENTS_REMOTE);
    dicom.SetServerDICOM(L"NODE", L"pacs", 4242);
    ref_ptr<CMetaListItemPSL> fromDicom(new CMetaListItemPSL(dicom));
    EXPECT_EQ(Describe(fromDicom.get()), "Node|1.2.6|4|PSL DICOM pacs NODE 4242;");
    EXPECT_TRUE(fromDicom->IsPatientList());
}

TEST_F(Definitions, ListsThisLibraryCannotMakeAreNotSupported) {
    ref_ptr<CMetaListItemDWL> dwl(new CMetaListItemDWL());
    dwl->SetDescription(L"Odd");
    // This type belongs to the patient and study lists, so the DICOM worklist class has no list to
    // make for it.
    dwl->SetType(RIS_LIST_STUDIES_REMOTE);
    ref_ptr<IRisList> list;
    EXPECT_EQ(dwl->CreateList(&list), RIS_E_NOT_SUPPORTED);
    // On failure the output pointer stays null, and the log names the description and the type
    // number, 5 here.
    EXPECT_FALSE(list);
    EXPECT_EQ(m_log->Logged(12751), std::vector<std::string>{"List not supported: Odd : Type(5)"});
}

TEST_F(Definitions, DefaultsReplaceTheirOwnKeysOnly) {
    CGKey worklists = Sub(L"Worklists");
    // With both flags false nothing is written, not even an empty subkey.
    CMetaListItemPSL::CreateDefault(worklists, false, false);
    RG<CString> names;
    ASSERT_TRUE(worklists.EnumSubKeys(&names));
    EXPECT_TRUE(names.IsEmpty());

    // The default is stored under this fixed UID, so creating it again meets the existing key. The
    // test fills that key with other values first to show that they are overwritten.
    CGKey stale = Sub(L"Worklists\\1.2.999.31.4107.3.2");
    stale.SetTagCString(L"Description", L"Mine");
    stale.SetTagDWORD(L"Type", 3);
    Sub(L"Worklists\\other").SetTagCString(L"Description", L"untouched");
    CMetaListItemPSL::CreateDefault(worklists, true, false);
    CString text;
    ASSERT_TRUE(stale.GetTagCString(&text, L"Description"));
    EXPECT_EQ(text, L"Local Studies");
    // The fallback 99 differs from both the old value 3 and the expected 1, so a missing tag
    // cannot pass as a correct one.
    EXPECT_EQ(stale.GetTagDWORD(L"Type", 99), 1u);
    EXPECT_EQ(Lines(stale, L"Source"), "Local");
    ASSERT_TRUE(Sub(L"Worklists\\other").GetTagCString(&text, L"Description"));
    EXPECT_EQ(text, L"untouched");
    ASSERT_TRUE(worklists.EnumSubKeys(&names));
    // Two subkeys remain, the rewritten default and the unrelated one; the default did not go into
    // an additional key.
    EXPECT_EQ(names.GetSize(), 2);
}

// Equal arguments do not lead to reuse of an existing definition: both calls succeed and leave two
// subkeys with different names.
TEST_F(Definitions, CreateWorkListAddsANewDefinitionEachTime) {
    ASSERT_TRUE(CMetaListItemPSL::CreateWorkList(L"DICOM h AE 104", L"Added", RIS_LIST_STUDIES_REMOTE));
    ASSERT_TRUE(CMetaListItemPSL::CreateWorkList(L"DICOM h AE 104", L"Added", RIS_LIST_STUDIES_REMOTE));
    CGKey worklists = Sub(L"Worklists");
    RG<CString> names;
    ASSERT_TRUE(worklists.EnumSubKeys(&names));
    ASSERT_EQ(names.GetSize(), 2);
    EXPECT_NE(names[0], names[1]);
    for (const CString& name : names) {
        ref_ptr<IRisMetaListItem> item = CImplementation::CreateListDefinition(worklists, name);
        ASSERT_TRUE(item) << m_log->Text();
        // The subkey name stands where the text has the UID, which proves that the definition was
        // stored under its own UID. Otherwise it could not be found again by that UID.
        EXPECT_EQ(Describe(item.get()), "Added|" + name.ToUtf8() + "|5|PSL DICOM h AE 104;");
    }
}

} // namespace
