// Worklist views in the registry: a view written when its last reference
// goes and read back whole, the stored lines' edge cases, the header keys,
// the default views per RIS list, and the view manager over a RIS
// implementation that offers lists.
#include "risfixture.h"

#include "queuegrid/control/wlfacade.h"
#include "queuegrid/control/wlviewmgr.h"
#include "queuegrid/control/wlwaitdlg.h"

#include "basecraft/gkey.h"
#include "basecraft/guidgen.h"
#include "basecraft/keyenum.h"
#include "orderlink/listctrl/riscmd.h"
#include "orderlink/listctrl/rislistctrl.h"
#include "orderlink/rismetalistitem.h"
#include "platform/registry.h"
#include "tagstream/set.h"
#include "tagwidgets/translator.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// The expected texts come from the same translator the views ask, so these tests don't depend on
// the dictionary's wording.
CString Describe(unsigned long tag) { return NVevavAzo::GetTagDescription(NDcm::CTag(static_cast<unsigned int>(tag))); }

// Records each notification as its kind and the bare view pointer, in the order of arrival. The
// pointer holds no reference, so a test that compares it keeps the view alive itself. The tests
// detach the recorder before it goes out of scope, because it is declared after the object it
// observes and so is destroyed first.
class CManagerEvents : public TIObserver<CUIWLViewEvent> {
public:
    void OnNotify(const CUIWLViewEvent& event) override { events.push_back({event.GetKind(), event.GetView()}); }
    std::vector<std::pair<int, IUIWLView*>> events;
};

// Each test works on one views key in the user layer. A test either lets a view write itself and
// looks at the stored rows, or writes a key by hand with WriteKey and lets a view read it.
// Checking each direction on its own matters, since a writer and a reader that share a mistake
// would still agree in a round trip.
class WLViewStore : public NTest::CRisTest {
protected:
    void SetUp() override {
        CRisTest::SetUp();
        // Runs before any view exists, so that a view that needs a new UID can get one from the
        // start.
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        // The user's copy of the views key, made as the module makes it.
        MachineKey(L"Worklists");
        CGKey worklists;
        // Opened in the user layer because StoredRows looks into the file of HKEY_CURRENT_USER;
        // views written under another root would not show up there.
        ASSERT_TRUE(worklists.OpenUser(L"Worklists"));
        ASSERT_TRUE(m_parent.SetKey(worklists, L"Views"));
    }
    // A RIS implementation offering these lists ("<type>|<uid>|<name>").
    void OfferLists(std::initializer_list<const wchar_t*> lists) {
        // The plug-in takes its list lines from this key at each query, so they have to be in the
        // very value "Lists" that it reads. Init comes last, when both the implementation's key
        // and its assignment to "MetaList" are in place.
        CGKey key = Implementation(L"Meta", CString::FromUtf8(QUEUEGRID_METALISTS));
        RG<CString> lines;
        for (const wchar_t* l : lists) lines.Add(l);
        ASSERT_TRUE(key.SetTagRGCString(L"Lists", lines));
        Assign(L"MetaList", {L"Meta"});
        ASSERT_TRUE(Init());
    }
    // A view key written by hand: the values and, for each header kind, its values.
    CString WriteKey(const std::vector<std::pair<const wchar_t*, RG<CString>>>& multi,
                     const std::vector<std::pair<const wchar_t*, const wchar_t*>>& texts,
                     const std::vector<std::pair<const wchar_t*, std::vector<std::pair<const wchar_t*, const wchar_t*>>>>&
                         subKeys = {}) {
        // Makes a new numbered key under m_parent and returns its name, which is what
        // CUIWLView::Init takes. The helper writes texts and lists of texts; a test that needs a
        // number, such as SortType or ObserveTag, opens the key again and sets it there. The
        // checks are EXPECT because gtest's ASSERT returns without a value and cannot stand in a
        // function that returns one.
        CGKeyEnum key;
        EXPECT_TRUE(key.Open(&m_parent, L"View", true));
        for (const auto& [name, lines] : multi) EXPECT_TRUE(key.GetKey().SetTagRGCString(name, lines));
        for (const auto& [name, text] : texts) EXPECT_TRUE(key.GetKey().SetTagCString(name, text));
        for (const auto& [sub, values] : subKeys) {
            CGKey subKey;
            EXPECT_TRUE(subKey.Open(key.GetKey(), sub, true));
            for (const auto& [name, text] : values) EXPECT_TRUE(subKey.SetTagCString(name, text));
        }
        return key.GetEnumName();
    }
    // The views key as it is now (a key object sees the sub-keys of its layers when opened).
    static CGKey Views() {
        CGKey key;
        EXPECT_TRUE(key.OpenUser(L"Worklists\\Views"));
        return key;
    }
    // The values of the user layer's key of that name as sqlite3 shows its
    // rows ("name|data", the entries of a list separated by "/").
    static std::string StoredRows(const std::string& keyName) { return StoredRowsWhere("k.name = '" + keyName + "'"); }
    // The same for the rows of the keys that match the condition on k; with
    // the type, "name|type|data".
    static std::string StoredRowsWhere(const std::string& condition, bool withType = false) {
        // Asks the database file directly instead of the registry code, so a mistake in that code
        // cannot hide itself. The data is fetched as hex to keep NULs and line ends out of the
        // output, and sorted by name so that a whole result can be compared as one text. With 2>&1
        // an error of sqlite3 lands in the same text and shows up in the failure message.
        std::string out;
        EXPECT_EQ(NTest::Run("sqlite3 -readonly '" + NPlat::RegFileOfRoot(HKEY_CURRENT_USER).ToUtf8() +
                                 "' \"SELECT v.name || '|' || " + (withType ? "v.type || '|' || " : "") +
                                 "hex(v.data) FROM vals v JOIN keys k ON v.key = k.id WHERE " + condition +
                                 " ORDER BY v.name\" 2>&1",
                             &out),
                  0)
            << "sqlite3 (Debian package sqlite3) is needed: " << out;
        // Lists are texts with a NUL after each entry, which sqlite3 would cut.
        std::string rows;
        // Turns one output line at a time back into readable data. For "PollTime|4|33303030" with
        // the type, the second bar ends the prefix "PollTime|4|" and the hex pairs give "3000".
        // Without the type the first bar ends the prefix. Empty data leaves no pairs, and the row
        // stays as "name|".
        for (std::size_t at = 0; at < out.size();) {
            const std::size_t first = out.find('|', at);
            const std::size_t bar = withType && first != std::string::npos ? out.find('|', first + 1) : first;
            const std::size_t end = out.find('\n', at);
            // A line that does not have the expected form is most likely a message of sqlite3, so
            // the whole output is handed back unchanged for the test to print.
            if (bar == std::string::npos || end == std::string::npos || bar > end) return out;
            rows += out.substr(at, bar + 1 - at);
            std::string data;
            for (std::size_t h = bar + 1; h + 1 < end; h += 2)
                data += static_cast<char>(std::stoi(out.substr(h, 2), nullptr, 16));
            // One closing NUL is dropped before the others become separators: "CT\0MR\0" gives
            // "CT/MR" and not "CT/MR/". An entry that itself holds a "/" cannot be told from two
            // entries here.
            if (!data.empty() && data.back() == '\0') data.pop_back();
            std::replace(data.begin(), data.end(), '\0', '/');
            rows += data + '\n';
            at = end + 1;
        }
        return rows;
    }
    // Reads a list through the registry classes, unlike StoredRows, and converts it to UTF-8 so
    // that gtest can print a mismatch in plain text.
    static std::vector<std::string> Lines(const CGKey& key, const wchar_t* name) {
        RG<CString> lines;
        key.GetTagRGCString(&lines, name);
        std::vector<std::string> out;
        for (const CString& l : lines) out.push_back(l.ToUtf8());
        return out;
    }

    // The parent under which the tests make and find their view keys. As a member of the fixture
    // it outlives the views a test holds in local variables, which may still write when they are
    // released.
    CGKeyEnumParent m_parent;
};

TEST_F(WLViewStore, ViewIsWrittenWhenItsLastReferenceGoesAndReadBackWhole) {
    CString name;
    {
        // The sole reference to the view lives in this inner scope and Store is not called, so
        // whatever is found in the key afterwards was written by the release at the closing brace.
        const ref_ptr<CUIWLView> view(new CUIWLView());
        ASSERT_TRUE(view->InitEx(&m_parent, L"Reading \"room\" 2", CGUID(L"1.2.3.1"), CGUID(L"1.2.3.2"), nullptr));
        // Taken while the view is still there; after the scope the name is the one way left to
        // find its key.
        name = view->GetKey()->GetEnumName();
        view->SetPollTime(3000);
        view->SetReconnectTime(9000);
        view->EnableUpdateLock(true);
        view->SetSortAllowed(false);
        view->SetSortInitial({CWLSortInfo{0x00080020, true}, CWLSortInfo{0x00100010, false}});
        // The "*" is a marker and not a value. It is stored at the end of the list, but on reading
        // it turns into IsInitialSet() while GetInitial() returns just CT and MR\x. The backslash
        // in the second value checks the escaping, as it is doubled in the stored line.
        view->GetFilter(0x00080061, false)->SetInitial({L"CT", L"MR\\x", L"*"});
        view->GetFilter(0x31091008, false)->Enable(false);
        // The counterpart of the "*" above: an empty list without the marker must come back as
        // empty and not set, which differs from the state of an untouched default filter, empty
        // but set.
        view->GetFilter(0x31091009, false)->SetInitial({});
        // Caption and template travel in one text. What stands before the first @ becomes the
        // caption "Series", and the rest, with its closing @, the template. The new column is
        // appended after the three the series header starts with, hence index 3 and a count of 4
        // below.
        view->GetHeader(RIS_ITEM_SERIES)->AddColumn(new CUIWLColumn(0x0008103E, L"Series@%(0008,103E)@", 120, 2));
        view->GetHeader(RIS_ITEM_SERIES)->SetSortKeys({CWLSortInfo{0x00200011, true}});
        view->GetFonts()[2]->m_conditionTag = 0x00081030;
        view->GetFonts()[2]->m_conditionValue = L"Head";
        NDcm::CSet query;
        query.InsertValue(NDcm::CTag(0x00100010), L"Smith^John Paul*");
        view->SetInitialQuery(query);
        RGR<CUIWLTagDescription> fields;
        fields.Add(new CUIWLTagDescription(0x00100010, L"Name"));
        // A description equal to the dictionary's own is stored as "", and the reader fills in the
        // dictionary text again. The field before it has a text of its own, "Name", which has to
        // be kept.
        fields.Add(new CUIWLTagDescription(0x00100020, Describe(0x00100020)));
        view->SetQueryFields(fields);
        view->SetObserveTag(0x00100020, L"ID-7");
        view->SetObserveWarning(L"ding.wav");
        view->GetFilter(0x00200010, true); // made at run time: never stored
    }
    CGKey key;
    ASSERT_TRUE(key.Open(Views(), name));
    // The default -1 tells a missing value from a stored one; a view that had not been written
    // would give -1 here.
    EXPECT_EQ(key.GetTagInt(L"PollTime", -1), 3000) << "written when the last reference went";
    EXPECT_EQ(Lines(key, L"QueryFields"), (std::vector<std::string>{"0x00100010 \"Name\"", "0x00100020 \"\""}));
    EXPECT_EQ(Lines(key, L"InitialQuery"), std::vector<std::string>{"0x00100010 Smith^John Paul*"});
    const std::vector<std::string> filters = Lines(key, L"Filter");
    ASSERT_EQ(filters.size(), 3u) << "the run-time filter is not stored";
    EXPECT_EQ(filters[0], "0x00080061 \"" + Describe(0x00080061).ToUtf8() + "\" 1 \"CT,MR\\\\x,*\"");

    // A second object reads the same key, so nothing below can come from memory of the first one.
    const ref_ptr<CUIWLView> read(new CUIWLView());
    ASSERT_TRUE(read->Init(&m_parent, name));
    EXPECT_EQ(read->GetDescription().ToUtf8(), "Reading \"room\" 2");
    EXPECT_EQ(read->GetUID().ToString().ToUtf8(), "1.2.3.1");
    EXPECT_EQ(read->GetListUID().ToString().ToUtf8(), "1.2.3.2");
    EXPECT_EQ(read->GetPollTime(), 3000);
    EXPECT_EQ(read->GetReconnectTime(), 9000);
    EXPECT_TRUE(read->IsUpdateLocked());
    EXPECT_FALSE(read->IsSortAllowed());
    EXPECT_EQ(read->GetSortInitial(), (RG<CWLSortInfo>{CWLSortInfo{0x00080020, true}, CWLSortInfo{0x00100010, false}}));
    ASSERT_EQ(read->GetAllFilters().GetSize(), 3);
    const ref_ptr<CUIWLFilter> modalities = read->GetFilter(0x00080061, false);
    EXPECT_EQ(modalities->GetInitial(), (RG<CString>{L"CT", L"MR\\x"}));
    EXPECT_TRUE(modalities->IsInitialSet());
    EXPECT_FALSE(read->GetFilter(0x31091008, false)->IsEnabled());
    EXPECT_FALSE(read->GetFilter(0x31091009, false)->IsInitialSet());
    EXPECT_TRUE(read->GetFilter(0x31091009, false)->GetInitial().IsEmpty());
    const ref_ptr<CUIWLHeaderData> series = read->GetHeader(RIS_ITEM_SERIES);
    ASSERT_TRUE(series);
    ASSERT_EQ(series->GetColumnCount(), 4);
    EXPECT_EQ(series->GetColumn(3)->GetCaption().ToUtf8(), "Series");
    EXPECT_EQ(series->GetColumn(3)->GetTemplate().ToUtf8(), "@%(0008,103E)@");
    EXPECT_EQ(series->GetColumn(3)->m_width, 120);
    EXPECT_EQ(series->GetColumn(3)->m_format, 2);
    EXPECT_EQ(series->GetSortKeys(), (RG<CWLSortInfo>{CWLSortInfo{0x00200011, true}}));
    EXPECT_EQ(read->GetHeader(RIS_ITEM_STUDY)->GetColumnCount(), 13);
    ASSERT_EQ(read->GetFonts().GetSize(), 7);
    EXPECT_EQ(read->GetFonts()[2]->m_conditionValue.ToUtf8(), "Head");
    NDcm::CSet query;
    ASSERT_TRUE(read->GetInitialQuery(&query));
    EXPECT_EQ(query.GetString(NDcm::CTag(0x00100010)).ToUtf8(), "Smith^John Paul*");
    RGR<CUIWLTagDescription> fields;
    read->GetQueryFields(&fields);
    ASSERT_EQ(fields.GetSize(), 2);
    EXPECT_EQ(fields[0]->GetDescription().ToUtf8(), "Name");
    EXPECT_EQ(fields[1]->GetDescription(), Describe(0x00100020));
    CString observed;
    EXPECT_EQ(read->GetObserveTag(&observed), 0x00100020ul);
    EXPECT_EQ(observed.ToUtf8(), "ID-7");
    EXPECT_EQ(read->GetObserveWarning().ToUtf8(), "ding.wav");
}

TEST_F(WLViewStore, StoredLinesEdgeCases) {
    // Without "Description" the view is read completely but not loaded.
    const CString partial = WriteKey(
        {{L"Filter", {L"0x00080061 \"anything\" 1 \"CT,MR\"", L"0x31090020 \"\" 0 \"\"",
                      L"0x00100040 \"sex\" yes \"M\"", L"0x00100010 \"name\" 1 \"\""}},
         {L"InitialQuery", {L"0x00100010 Smith^John Paul*"}},
         {L"QueryFields", {L"0x00100020 \"\"", L"junk"}}},
        {{L"UID", L"1.2.9"}, {L"ListUID", L"1.2.10"}, {L"PollTime", L"0"}},
        {{L"InitialSort", {{L"Sort0", L"0x31090001 1"}, {L"Sort1", L"0x00080020 0"}, {L"Sort3", L"0x00100010 1"}}}});
    // Of the four filter lines above, the third has "yes" where a number belongs. Reading ends
    // there, so the sound fourth line for 0x00100010 is not reached either and two filters remain.
    const ref_ptr<CUIWLView> view(new CUIWLView());
    // The result is false for want of a description, yet the checks that follow still find the
    // values that were read. Init's result therefore says whether the view is complete, not
    // whether it was filled.
    EXPECT_FALSE(view->Init(&m_parent, partial));
    EXPECT_EQ(view->GetUID().ToString().ToUtf8(), "1.2.9");
    const RGR<CUIWLFilter>& filters = view->GetAllFilters();
    ASSERT_EQ(filters.GetSize(), 2) << "the line whose flag is no number ends the reading";
    EXPECT_EQ(filters[0]->GetTag(), 0x00080061ul);
    EXPECT_EQ(filters[0]->GetDescription(), Describe(0x00080061)) << "the stored description is not used";
    EXPECT_TRUE(filters[0]->IsEnabled());
    EXPECT_EQ(filters[0]->GetInitial(), (RG<CString>{L"CT", L"MR"}));
    EXPECT_EQ(filters[1]->GetTag(), 0x31091020ul) << "(3109,00xx) is read as (3109,10xx)";
    EXPECT_FALSE(filters[1]->IsEnabled());
    // Sort0 and Sort1 are taken, Sort2 does not exist, and so Sort3 is left out. The first tag
    // also shows the widening of short private tags: 0x31090001 becomes 0x31091001.
    EXPECT_EQ(view->GetSortInitial(), (RG<CWLSortInfo>{CWLSortInfo{0x31091001, true}, CWLSortInfo{0x00080020, false}}))
        << "read up to the first missing entry";
    NDcm::CSet query;
    // The query itself is in the key; it is the absent switch that keeps it from being handed out.
    EXPECT_FALSE(view->GetInitialQuery(&query)) << "DoInitialQuery absent";
    RGR<CUIWLTagDescription> fields;
    view->GetQueryFields(&fields);
    // Query fields treat a bad line differently from filters: "junk" is passed over and reading
    // goes on, while a bad filter line ends the list.
    ASSERT_EQ(fields.GetSize(), 1) << "an unreadable line is skipped";
    EXPECT_EQ(fields[0]->GetDescription(), Describe(0x00100020));

    // Without "InitialQuery" the default query settings apply, observe settings included.
    const CString noQuery = WriteKey({{L"QueryFields", {L"0x00100020 \"\""}}},
                                     {{L"Description", L"d"}, {L"ObserveValue", L"v"}, {L"ObserveFile", L"f"}});
    // ObserveTag has to be a number, which WriteKey does not write, so it is added to the finished
    // key. All three observe values are then stored, and the checks below show that none of them
    // is taken over without "InitialQuery".
    CGKey raw;
    ASSERT_TRUE(raw.Open(Views(), noQuery));
    ASSERT_TRUE(raw.SetTagDWORD(L"ObserveTag", 0x00100020));
    const ref_ptr<CUIWLView> defaults(new CUIWLView());
    defaults->Init(&m_parent, noQuery);
    CString value;
    EXPECT_EQ(defaults->GetObserveTag(&value), 0ul);
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_TRUE(defaults->GetObserveWarning().IsEmpty());
    // Emptied first, so that the count below covers the fields of this view alone.
    fields.RemoveAll();
    defaults->GetQueryFields(&fields);
    EXPECT_EQ(fields.GetSize(), 10) << "the default fields of a study view";
}

// Both headers are written with a sort key of their own, so empty lists after reading can only
// come from SortType 0. The sub-key names are the header kinds: "9" is the study header and "8"
// the patient header.
TEST_F(WLViewStore, SortTypeNoneEmptiesEveryHeadersSortKeys) {
    const CString name =
        WriteKey({}, {{L"Description", L"d"}},
                 {{L"9", {{L"Column0", L"0x00080020 90 0"}, {L"Sort0", L"0x00080020 1"}}},
                  {L"8", {{L"Column0", L"0x00100010 200 0"}, {L"Sort0", L"0x00100010 0"}}}});
    CGKey raw;
    ASSERT_TRUE(raw.Open(Views(), name));
    ASSERT_TRUE(raw.SetTagInt(L"SortType", 0));
    const ref_ptr<CUIWLView> view(new CUIWLView());
    view->Init(&m_parent, name);
    ASSERT_EQ(view->GetSortType(), 0);
    ASSERT_TRUE(view->GetHeader(RIS_ITEM_STUDY));
    EXPECT_TRUE(view->GetHeader(RIS_ITEM_STUDY)->GetSortKeys().IsEmpty());
    EXPECT_TRUE(view->GetHeader(RIS_ITEM_PATIENT)->GetSortKeys().IsEmpty());
    // Once a key has header sub-keys, kinds without one get no default header, so GetHeader
    // returns null and a caller has to allow for that.
    EXPECT_FALSE(view->GetHeader(RIS_ITEM_SERIES)) << "only the stored headers";
}

TEST_F(WLViewStore, ExtendedSortingGoesToTheHeaderOfTheListsRootKind) {
    OfferLists({L"0|1.2.70.1|Local Patients", L"1|1.2.70.2|Local Studies"});
    const RG<CWLSortInfo> initial = {CWLSortInfo{0x00100030, true}, CWLSortInfo{0x00100010, false}};
    for (const wchar_t* list : {L"1.2.70.1", L"1.2.70.2", L"1.2.70.9"}) {
        SCOPED_TRACE(CString(list).ToUtf8());
        const CString name = WriteKey({}, {{L"Description", L"d"}, {L"ListUID", list}},
                                      {{L"8", {{L"Column0", L"0x00100010 200 0"}, {L"Sort0", L"0x00100020 1"}}},
                                       {L"9", {{L"Column0", L"0x00080020 90 0"}, {L"Sort0", L"0x00080020 1"}}},
                                       {L"InitialSort", {{L"Sort0", L"0x00100030 1"}, {L"Sort1", L"0x00100010 0"}}}});
        CGKey raw;
        ASSERT_TRUE(raw.Open(Views(), name));
        // 2 is the stored form of VST_EXTENDED. With it, the two entries of "InitialSort" replace
        // the sort keys of one header and leave the other header its own.
        ASSERT_TRUE(raw.SetTagInt(L"SortType", 2));
        const ref_ptr<CUIWLView> view(new CUIWLView());
        view->Init(&m_parent, name);
        const bool patients = CString(list) == L"1.2.70.1", studies = CString(list) == L"1.2.70.2";
        const RG<CWLSortInfo> ownPatient = {CWLSortInfo{0x00100020, true}}, ownStudy = {CWLSortInfo{0x00080020, true}};
        EXPECT_EQ(view->GetHeader(RIS_ITEM_PATIENT)->GetSortKeys(), patients ? initial : ownPatient);
        EXPECT_EQ(view->GetHeader(RIS_ITEM_STUDY)->GetSortKeys(), studies ? initial : ownStudy);
    }
}

// A column line reads "tag width format", followed by an optional caption and template. Columns
// and sort keys are numbered without gaps, and the first missing number ends the list both for
// reading and for deleting leftovers.
TEST_F(WLViewStore, HeaderKeyColumnsAndGaps) {
    CGKey key;
    ASSERT_TRUE(key.Open(Views(), L"header", true));
    ASSERT_TRUE(key.SetTagCString(L"Column0", L"0x00100010 120 0"));
    ASSERT_TRUE(key.SetTagCString(L"Column1", L"0x31090001 80 1 Done@%(3109,1001)@"));
    ASSERT_TRUE(key.SetTagCString(L"Column3", L"0x00100020 80 1"));
    ASSERT_TRUE(key.SetTagCString(L"Sort0", L"0x00100010 1"));
    CUIWLHeaderData header(RIS_ITEM_PATIENT);
    ASSERT_TRUE(header.Retrieve(key));
    ASSERT_EQ(header.GetColumnCount(), 2) << "reading stops at the missing Column2";
    // Column0 has no caption text, so the caption comes from the dictionary.
    EXPECT_EQ(header.GetColumn(0)->GetCaption(), Describe(0x00100010));
    EXPECT_EQ(header.GetColumn(0)->m_width, 120);
    EXPECT_EQ(header.GetColumn(1)->GetTag(), 0x31091001ul);
    EXPECT_EQ(header.GetColumn(1)->GetCaption().ToUtf8(), "Done");
    EXPECT_EQ(header.GetColumn(1)->GetTemplate().ToUtf8(), "@%(3109,1001)@");
    EXPECT_EQ(header.GetSortKeys(), (RG<CWLSortInfo>{CWLSortInfo{0x00100010, true}}));

    // Writes the two columns that were read, as Column0 and Column1. The search for leftovers then
    // starts at Column2, finds nothing and ends, and so Column3 stays. Private tags are written in
    // their full form from now on, 0x31091001 instead of 0x31090001.
    ASSERT_TRUE(header.Store(key));
    EXPECT_EQ(key.GetTagCString(L"Column0", CString()).ToUtf8(), "0x00100010 120 0 ") << "the caption is the tag's own";
    EXPECT_EQ(key.GetTagCString(L"Column1", CString()).ToUtf8(), "0x31091001 80 1 Done@%(3109,1001)@");
    EXPECT_TRUE(key.ExistsTag(L"Column3")) << "stale values are deleted up to the first gap";

    // The text ends in "x" and not in "@", so it is not split and the template stays empty.
    CUIWLColumn column(0x00100010, L"Name@x", 10, 0);
    EXPECT_EQ(column.GetCaption().ToUtf8(), "Name@x") << "an @ that does not end the text is caption";
    EXPECT_TRUE(column.GetTemplate().IsEmpty());
}

// Checks the same rules as the header test before it, but on the rows in the file. Rewriting the
// same key twice shows what happens to leftovers, first with a gap in the columns and then without
// one.
TEST_F(WLViewStore, ColumnsSortKeysAndFontsAsTheUserLayerHoldsThem) {
    CGKey key;
    ASSERT_TRUE(key.Open(Views(), L"HeaderRows", true));
    for (const auto& [name, text] : {std::pair{L"Column0", L"0x00100010 120 0"},
                                     {L"Column1", L"0x31090001 80 1 Done@%(3109,1001)@"},
                                     {L"Column3", L"0x00100020 80 1"},
                                     {L"Sort0", L"0x31090001 1"},
                                     {L"Sort1", L"0x00100010 0"},
                                     {L"Sort2", L"0x00080020 0"}})
        ASSERT_TRUE(key.SetTagCString(name, text));
    CUIWLHeaderData header(RIS_ITEM_STUDY);
    ASSERT_TRUE(header.Retrieve(key));
    ASSERT_EQ(header.GetColumnCount(), 2) << "Column3 is not reached";
    EXPECT_EQ(header.GetColumn(1)->GetTag(), 0x31091001ul);
    EXPECT_EQ(header.GetSortKeys().GetSize(), 3);
    EXPECT_EQ(header.GetSortKeys()[0], (CWLSortInfo{0x31091001, true}));
    header.GetColumn(0)->m_width = 90;
    // Three sort keys become one. Sort1 and Sort2 follow directly on the last written number, so
    // both are deleted, unlike Column3, which lies behind a gap.
    header.SetSortKeys({CWLSortInfo{0x00080020, false}});
    ASSERT_TRUE(header.Store(key));
    EXPECT_EQ(StoredRows("HeaderRows"), "Column0|0x00100010 90 0 \n"
                                        "Column1|0x31091001 80 1 Done@%(3109,1001)@\n"
                                        "Column3|0x00100020 80 1\n"
                                        "Sort0|0x00080020 0\n")
        << "deleting stops at the absent Column2; stale sort keys go";
    // With three columns the writer fills Column0 to Column2, and the next number is now the old
    // Column3, which is there and gets deleted. The blanks around the caption " When " are not
    // stored, and the empty sort key list removes Sort0 as well.
    header.InsertColumn(0, ref_ptr<CUIWLColumn>(new CUIWLColumn(0x00080020, L" When ", 90, 2)));
    header.SetSortKeys({});
    ASSERT_TRUE(header.Store(key));
    EXPECT_EQ(StoredRows("HeaderRows"), "Column0|0x00080020 90 2 When\n"
                                        "Column1|0x00100010 90 0 \n"
                                        "Column2|0x31091001 80 1 Done@%(3109,1001)@\n")
        << "a third column makes Column3 stale";

    // Fonts: a "v1" line survives reading and writing, an older stream line
    // becomes a "v1" line with its sizes in pixels.
    const CString v1 = L"v1 | 9 | -16 0 0 0 700 0 0 0 0 0 0 0 4 \"Arial\" ff | (0008, 1030) | Head | Neck";
    // The older line gives its height in thousandths, so -13000 has to come out as -13. The first
    // number and the "ff00" keep their values but change places in the new line, and the short tag
    // 31090001 becomes (3109, 1001). The v1 line above has a condition value with a bar in it,
    // "Head | Neck", to show that such a text is not cut.
    const CString older = L"10 ff00 -13000 0 0 0 400 0 0 0 0 0 0 0 0 \"Arial\" 31090001 \"Chest PA\"";
    const CString name = WriteKey({{L"Font", {v1, older}}}, {{L"Description", L"Fonts"}});
    {
        const ref_ptr<CUIWLView> view(new CUIWLView());
        view->Init(&m_parent, name); // false: the key holds nothing but the fonts
        ASSERT_EQ(view->GetFonts().GetSize(), 2);
        LOGFONTW logFont;
        ASSERT_TRUE(view->GetFonts()[1]->m_font.GetLogFont(&logFont));
        EXPECT_EQ(logFont.lfHeight, -13);
        EXPECT_EQ(view->GetFonts()[1]->m_conditionTag, 0x31091001ul);
        ASSERT_TRUE(view->Store());
    }
    const std::string rows = StoredRows(name.ToUtf8());
    // The "/" is how StoredRows joins the entries of a list, so this one search checks both lines,
    // their order and that nothing follows them.
    EXPECT_NE(rows.find("Font|" + v1.ToUtf8() +
                        "/v1 | 10 | -13 0 0 0 400 0 0 0 0 0 0 0 0 \"Arial\" ff00 | (3109, 1001) | Chest PA\n"),
              std::string::npos)
        << rows;
}

// The value rows of a stored view's key by name: "type|data".
std::map<std::string, std::string> RowsByName(const std::string& rows) {
    // Cuts each row at its first bar only, so a type and any bars in the data stay in the value:
    // "PollTime|4|3000" becomes the entry "PollTime" with "4|3000". A line without a bar or line
    // end stops the reading, and a test then misses the name it looks for.
    std::map<std::string, std::string> out;
    std::size_t at = 0;
    while (at < rows.size()) {
        const std::size_t bar = rows.find('|', at), end = rows.find('\n', at);
        if (bar == std::string::npos || end == std::string::npos) break;
        out[rows.substr(at, bar - at)] = rows.substr(bar + 1, end - bar - 1);
        at = end + 1;
    }
    return out;
}

// Stores a view with nearly every setting changed and compares the rows with their exact text and
// type. Keys already written depend on these forms, so a change that breaks this test also affects
// reading them.
TEST_F(WLViewStore, StoreWritesEachValueInItsTypeAndLineForm) {
    const ref_ptr<CUIWLView> view(new CUIWLView());
    ASSERT_TRUE(view->InitEx(&m_parent, L"Reading room", CGUID(L"1.2.3.1"), CGUID(L"1.2.3.2"), nullptr));
    const std::string name = view->GetKey()->GetEnumName().ToUtf8();
    view->SetPollTime(3000);
    view->SetReconnectTime(9000);
    view->EnableUpdateLock(true);
    view->SetSortType(VST_EXTENDED);
    view->SetSortAllowed(false);
    view->SetSortInitial({CWLSortInfo{0x00080020, true}, CWLSortInfo{0x00100010, false}});
    view->GetFilter(0x00080061, false)->SetInitial({L"CT", L"MR"});
    view->GetFilter(0x31091008, false)->Enable(false);
    view->GetFilter(0x31091009, false)->SetInitial({L"A\\B", L"*"});
    view->FilterSet(0x00200010, L"7"); // made at run time: not to be saved
    NDcm::CSet query;
    // Inserted in the reverse of tag order on purpose; the stored lines below have 0x00080020
    // first, because the set is walked by tag.
    query.InsertValue(NDcm::CTag(0x00100010), L"Smith^John Paul*");
    query.InsertValue(NDcm::CTag(0x00080020), L"20230315-");
    view->SetInitialQuery(query);
    RGR<CUIWLTagDescription> fields;
    // A backslash before the closing quote must not swallow it.
    fields.Add(new CUIWLTagDescription(0x00100010, L"Name \"as\" C:\\x\\"));
    fields.Add(new CUIWLTagDescription(0x00100020, Describe(0x00100020)));
    view->SetQueryFields(fields);
    view->SetObserveTag(0x00100020, L"ID-7");
    view->SetObserveWarning(L"ding.wav");
    // Stored explicitly so that the rows can be read while the view is still alive and can be
    // changed and stored again further down.
    ASSERT_TRUE(view->Store());

    const std::string viewRow = "k.name = '" + name + "'";
    const std::map<std::string, std::string> rows = RowsByName(StoredRowsWhere(viewRow, true));
    const std::string d61 = Describe(0x00080061).ToUtf8(), d08 = Describe(0x31091008).ToUtf8(),
                      d09 = Describe(0x31091009).ToUtf8();
    // Each row is "type|data" with the registry's type numbers: 1 for a text, 4 for a number and 7
    // for a list of texts. Numbers appear in decimal, so ObserveTag 0x00100020 is 1048608. The
    // filter 0x31091008 was just disabled, and its "*" shows the untouched state, set but without
    // values.
    const std::pair<const char*, std::string> expected[] = {
        {"Description", "1|Reading room"},
        {"UID", "1|1.2.3.1"},
        {"ListUID", "1|1.2.3.2"},
        {"PollTime", "4|3000"},
        {"ReconnectTime", "4|9000"},
        {"UpdateLock", "4|1"},
        {"SortType", "4|2"},
        {"SortAllow", "4|0"},
        {"Filter", "7|0x00080061 \"" + d61 + "\" 1 \"CT,MR\"/0x31091008 \"" + d08 + "\" 0 \"*\"/0x31091009 \"" + d09 +
                       "\" 1 \"A\\\\B,*\""},
        {"DoInitialQuery", "4|1"},
        {"QueryAllowed", "4|1"},
        {"QueryEmpty", "4|1"},
        {"InitialQuery", "7|0x00080020 20230315-/0x00100010 Smith^John Paul*"},
        {"QueryFields", "7|0x00100010 \"Name \\\"as\\\" C:\\\\x\\\\\"/0x00100020 \"\""},
        {"ObserveTag", "4|1048608"},
        {"ObserveValue", "1|ID-7"},
        {"ObserveFile", "1|ding.wav"},
    };
    for (const auto& [value, row] : expected) {
        const auto found = rows.find(value);
        ASSERT_NE(found, rows.end()) << value;
        EXPECT_EQ(found->second, row) << value;
    }
    ASSERT_TRUE(rows.count("Font"));
    // The default fonts are not spelled out here; only the type of the value is checked.
    EXPECT_EQ(rows.at("Font").substr(0, 2), "7|");
    // The one extra entry is "Font". The count makes the test fail when a new value is stored
    // without being added to the table.
    EXPECT_EQ(rows.size(), std::size(expected) + 1) << "no other values";

    // The sub-keys: the initial sort and one key per header kind.
    const std::string underView = "k.parent = (SELECT id FROM keys WHERE name = '" + name + "')";
    std::string subKeys;
    ASSERT_EQ(NTest::Run("sqlite3 -readonly '" + NPlat::RegFileOfRoot(HKEY_CURRENT_USER).ToUtf8() +
                             "' \"SELECT group_concat(name, ',') FROM (SELECT name FROM keys k WHERE " + underView +
                             " ORDER BY name)\"",
                         &subKeys),
              0);
    // The names are sorted as texts, so "10" comes before "5".
    EXPECT_EQ(subKeys, "10,11,12,13,5,8,9,InitialSort\n");
    const std::string sortRows = "k.name = 'InitialSort' AND " + underView;
    EXPECT_EQ(StoredRowsWhere(sortRows, true), "Sort0|1|0x00080020 1\nSort1|1|0x00100010 0\n");
    // One entry instead of two: Sort0 is overwritten and Sort1 has to disappear, or the next
    // reading would pick it up as a second sort key.
    view->SetSortInitial({CWLSortInfo{0x00080020, false}});
    ASSERT_TRUE(view->Store());
    EXPECT_EQ(StoredRowsWhere(sortRows, true), "Sort0|1|0x00080020 0\n") << "a shorter list leaves no stale entry";

    const ref_ptr<CUIWLView> read(new CUIWLView());
    ASSERT_TRUE(read->Init(&m_parent, CString::FromUtf8(name)));
    fields.RemoveAll();
    read->GetQueryFields(&fields);
    ASSERT_EQ(fields.GetSize(), 2);
    EXPECT_EQ(fields[0]->GetDescription().ToUtf8(), "Name \"as\" C:\\x\\");
    // The marker is gone from the values and the doubled backslash is single again: the stored
    // "A\\B,*" reads as the one value A\B.
    EXPECT_EQ(read->GetFilter(0x31091009, false)->GetInitial(), RG<CString>{L"A\\B"});
    EXPECT_FALSE(read->GetFilter(0x00200010, false));
}

// What a filter read from a key looks like.
struct CReadFilter {
    unsigned long tag;
    bool enabled;
    std::vector<std::string> initial;
    // True when the stored list ended in the "*" marker. It is independent of the values, so a
    // filter may be empty and set, or have values and not be set.
    bool initialSet;
};

TEST_F(WLViewStore, KeysWrittenByAnotherProgramReadAsTheyShould) {
    CGKey views = Views();
    // This is the description of the views key itself. The case "NoDescription" below falls back
    // on it for its text, but is still reported as not loaded.
    ASSERT_TRUE(views.SetTagCString(L"Description", L"Shared"));
    // The script puts the view keys straight into the registry file, under the path given as its
    // second argument. What is read below was therefore never touched by the view's own writer,
    // and a matching mistake in writer and reader would show.
    ASSERT_EQ(NTest::Run("python3 '" LV_VIEWKEY_FIXTURE "' '" + NPlat::RegFileOfRoot(HKEY_CURRENT_USER).ToUtf8() +
                         "' 'HKEY_CURRENT_USER\\" + m_parent.GetKey().GetName().ToUtf8() + "' 2>&1"),
              0);
    using Query = std::vector<std::pair<unsigned long, std::string>>;
    // The ten fields of a study view that has no stored query. An empty text means that the
    // description must equal the dictionary's.
    const Query defaultFields = {{0x00100010, ""}, {0x00100020, ""}, {0x00100030, ""}, {0x00100040, ""},
                                 {0x00080020, ""}, {0x00080050, ""}, {0x00080090, ""}, {0x00081030, ""},
                                 {0x00200010, ""}, {0x0032000A, ""}};
    const std::vector<CReadFilter> defaultFilters = {
        {0x00080061, true, {}, true}, {0x31091008, true, {}, true}, {0x31091009, true, {}, true}};
    // One row per key the script writes. The expected values are compared for the keys that do not
    // load as well, because those are read as far as possible too.
    const struct {
        const wchar_t* key;
        bool loaded;
        const char* description;
        std::vector<CReadFilter> filters;
        Query initialQuery; // empty: no initial query runs
        Query fields;       // an empty description: the dictionary's
        unsigned long observeTag;
        const char* observeValue;
        const char* observeWarning;
        int sortType;
        RG<CWLSortInfo> initialSort;
        RG<CWLSortInfo> studySortKeys;
    } cases[] = {
        {L"NoDescription", false, "Shared", {{0x00080061, true, {"CT", "MR"}, false}},
         {{0x00100010, "Smith^John Paul*"}}, {{0x00100020, "Patient number"}}, 0, "", "", 1, {}, {}},
        {L"NoInitialQuery", true, "Fixture", defaultFilters, {}, defaultFields, 0, "", "", 1, {}, {}},
        {L"SortNone", true, "Fixture", defaultFilters, {{0x00080020, "20230315"}}, {{0x00080020, ""}}, 0x00100020,
         "ID-7", "", 0, {CWLSortInfo{0x00080020, true}}, {}},
        {L"PrivateTags", true, "Fixture",
         {{0x31091020, true, {}, false}, {0x31090120, false, {"A", "B\\C"}, true}},
         {{0x31091008, "Origin A"}, {0x31091029, "z"}}, {{0x31090020, "Done"}}, 0, "", "", 1,
         {CWLSortInfo{0x31091020, true}, CWLSortInfo{0x31090120, false}}, {CWLSortInfo{0x00080020, true}}},
        {L"BadLines", false, "Fixture", {{0x00080061, true, {"CT"}, false}}, {{0x00100010, "Doe"}},
         {{0x00100010, ""}}, 0, "", "", 1, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.key).ToUtf8());
        const ref_ptr<CUIWLView> view(new CUIWLView());
        // Only an EXPECT, and the view is used whatever Init returns: for "NoDescription" and
        // "BadLines" false is the right answer and the values still count.
        EXPECT_EQ(view->Init(&m_parent, c.key), c.loaded);
        EXPECT_EQ(view->GetDescription().ToUtf8(), c.description);
        EXPECT_EQ(view->GetUID().ToString().ToUtf8(), "1.2.826.0.1.3680043.2.1");
        EXPECT_EQ(view->GetPollTime(), 5000);
        std::vector<CReadFilter> filters;
        for (const auto& f : view->GetAllFilters()) {
            std::vector<std::string> initial;
            for (const CString& v : f->GetInitial()) initial.push_back(v.ToUtf8());
            filters.push_back({f->GetTag(), f->IsEnabled(), initial, f->IsInitialSet()});
            EXPECT_EQ(f->GetDescription(), Describe(f->GetTag())) << "never the stored description";
        }
        ASSERT_EQ(filters.size(), c.filters.size());
        for (std::size_t i = 0; i < filters.size(); ++i) {
            EXPECT_EQ(filters[i].tag, c.filters[i].tag) << i;
            EXPECT_EQ(filters[i].enabled, c.filters[i].enabled) << i;
            EXPECT_EQ(filters[i].initial, c.filters[i].initial) << i;
            EXPECT_EQ(filters[i].initialSet, c.filters[i].initialSet) << i;
        }
        NDcm::CSet set;
        Query initialQuery;
        // A view without an initial query leaves the list empty, which is what the table says for
        // "NoInitialQuery". A set with private tags also holds the element that reserves their
        // block. It is skipped, so the table names just the values that are asked for.
        if (view->GetInitialQuery(&set))
            for (const NDcm::CElement& e : set)
                if (!e.GetTag().IsPrivateCreator()) initialQuery.push_back({e.GetTag(), e.GetString().ToUtf8()});
        EXPECT_EQ(initialQuery, c.initialQuery);
        RGR<CUIWLTagDescription> fields;
        view->GetQueryFields(&fields);
        Query readFields;
        for (const auto& f : fields)
            readFields.push_back(
                {f->GetTag(), f->GetDescription() == Describe(f->GetTag()) ? "" : f->GetDescription().ToUtf8()});
        EXPECT_EQ(readFields, c.fields);
        CString observed;
        EXPECT_EQ(view->GetObserveTag(&observed), c.observeTag);
        EXPECT_EQ(observed.ToUtf8(), c.observeValue);
        EXPECT_EQ(view->GetObserveWarning().ToUtf8(), c.observeWarning);
        EXPECT_EQ(view->GetSortType(), c.sortType);
        EXPECT_EQ(view->GetSortInitial(), c.initialSort);
        ASSERT_TRUE(view->GetHeader(RIS_ITEM_STUDY));
        // "SortNone" is the telling case: its initial sort is read and kept, while SortType 0
        // empties the sort keys of the header.
        EXPECT_EQ(view->GetHeader(RIS_ITEM_STUDY)->GetSortKeys(), c.studySortKeys);
    }

    // Written back, the private tags take their full form and a filter made
    // at run time stays out.
    const ref_ptr<CUIWLView> view(new CUIWLView());
    ASSERT_TRUE(view->Init(&m_parent, L"PrivateTags"));
    view->FilterSet(0x00200010, L"7");
    ASSERT_TRUE(view->Store());
    const std::map<std::string, std::string> rows = RowsByName(StoredRowsWhere("k.name = 'PrivateTags'"));
    // The first filter has neither values nor marker and is stored as "", the second has both and
    // ends in ",*". Its tag 0x31090120 is not of the short form 00xx and stays as it is.
    EXPECT_EQ(rows.at("Filter"), "0x31091020 \"" + Describe(0x31091020).ToUtf8() + "\" 1 \"\"/0x31090120 \"" +
                                     Describe(0x31090120).ToUtf8() + "\" 0 \"A,B\\\\C,*\"");
    EXPECT_EQ(rows.at("InitialQuery"), "0x31091008 Origin A/0x31091029 z") << "no line for the block's creator";
    // Query fields keep a short private tag, here 0x31090020, while filters, sort keys and columns
    // widen it.
    EXPECT_EQ(rows.at("QueryFields"), "0x31090020 \"Done\"");
}

// List types 0 and 4 give a patient view, 1 and 5 a study view and the others up to 12 a plain
// one. Values on either side of that range, 13 and -1, give no view at all, so a caller has to
// check for null.
TEST_F(WLViewStore, DefaultViewsPerListType) {
    const struct {
        int type;
        bool made;
        bool patientRoot;
        bool plain;
    } cases[] = {{0, true, true, false},  {4, true, true, false},  {1, true, false, false}, {5, true, false, false},
                 {2, true, false, true},  {3, true, false, true},  {6, true, false, true},  {7, true, false, true},
                 {8, true, false, true},  {9, true, false, true},  {10, true, false, true}, {11, true, false, true},
                 {12, true, false, true}, {13, false, false, false}, {-1, false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const ref_ptr<IRisMetaListItem> item(
            new CRRisMetaListItem(L"List", CGUID(L"1.2.77"), static_cast<ERisListType>(c.type)));
        const ref_ptr<IUIWLView> view = CUIWLView::NewDefault(item.get());
        ASSERT_EQ(static_cast<bool>(view), c.made);
        if (!view) continue;
        auto* stored = dynamic_cast<CUIWLView*>(view.get());
        EXPECT_EQ(stored->IsPatientRoot(), c.patientRoot);
        EXPECT_EQ(dynamic_cast<CUIWLViewPatient*>(stored) == nullptr && dynamic_cast<CUIWLViewStudy*>(stored) == nullptr,
                  c.plain);
        EXPECT_EQ(view->GetListUID().ToString().ToUtf8(), "1.2.77");
        EXPECT_EQ(view->GetDescription().ToUtf8(), "List");
        // The first default filter follows the root: 0x00100040 for a patient view, 0x00080061 for
        // the others, plain views included.
        EXPECT_EQ(view->GetAllFilters()[0]->GetTag(), c.patientRoot ? 0x00100040ul : 0x00080061ul);
        // A patient list shows its patients' columns on the patient level only.
        EXPECT_EQ(view->GetHeader(RIS_ITEM_STUDY)->GetColumnCount(), c.patientRoot ? 9 : 13);
        RGR<CUIWLTagDescription> fields;
        view->GetQueryFields(&fields);
        EXPECT_EQ(fields.GetSize(), c.patientRoot ? 4 : 10);
        NDcm::CSet query;
        EXPECT_EQ(view->GetInitialQuery(&query), !c.plain) << "the patient and study views query at once";
    }
    // Without a list UID the view stands for the built-in local list and gets fixed UIDs, the same
    // at every call. With one, as in the remote view below, it keeps that list's UID and gets a
    // UID of its own that is not the fixed one.
    const ref_ptr<IUIWLView> local(CUIWLView::NewDefault(false, CGUID()));
    EXPECT_EQ(local->GetDescription().ToUtf8(), "Local Patients");
    EXPECT_EQ(local->GetUID().ToString().ToUtf8(), "1.2.999.31.4107.1.1.1");
    EXPECT_EQ(local->GetListUID().ToString().ToUtf8(), "1.2.999.31.4107.3.1");
    NDcm::CSet query;
    EXPECT_TRUE(local->GetInitialQuery(&query)) << "the local lists query at once";
    const ref_ptr<IUIWLView> remote(CUIWLView::NewDefault(true, CGUID(L"1.2.88")));
    EXPECT_EQ(remote->GetDescription().ToUtf8(), "Remote Studies");
    EXPECT_TRUE(remote->GetUID().IsValid());
    EXPECT_NE(remote->GetUID().ToString().ToUtf8(), "1.2.999.31.4107.1.2.1");
    EXPECT_EQ(remote->GetListUID().ToString().ToUtf8(), "1.2.88");
    EXPECT_FALSE(remote->GetInitialQuery(&query));
}

// NewDefault above makes views without a key; here InitView binds them to one, and their identity
// has to reach it when they are released. Afterwards a plain CUIWLView reads the key, as the
// stored values do not say which class wrote them.
TEST_F(WLViewStore, DefaultViewsBoundToAKeyWriteTheirIdentity) {
    const struct {
        bool study;
        const wchar_t* list;
        const char* description;
        const char* doInitialQuery; // as stored
        // Text of the views key. If it is not empty it is added to the description in brackets,
        // and the name then stays "Local" even with a list UID, as the last case shows.
        const wchar_t* parentDescription;
    } cases[] = {
        {false, L"", "Local Patients", "1", L""},
        {true, L"", "Local Studies", "1", L""},
        // A view made for a remote list waits for the user's first query.
        {true, L"1.2.88", "Remote Studies", "0", L""},
        {false, L"1.2.89", "Local Patients ( Worklists )", "0", L"Worklists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        CGKey views = Views();
        // Set anew for each case, including to an empty text, so that no case depends on the one
        // before.
        ASSERT_TRUE(views.SetTagCString(L"Description", c.parentDescription));
        std::string name;
        CString uid;
        {
            // The cast gives both branches a common type; the conditional operator cannot find the
            // shared base class of two different pointers by itself.
            const ref_ptr<CUIWLViewDefault> view(c.study ? static_cast<CUIWLViewDefault*>(new CUIWLViewStudy(CGUID(c.list)))
                                                         : new CUIWLViewPatient(CGUID(c.list)));
            ASSERT_TRUE(view->InitView(&m_parent));
            ASSERT_TRUE(view->GetKey());
            // Name and UID are copied here because the view is gone, and thereby written, before
            // the rows are looked at.
            name = view->GetKey()->GetEnumName().ToUtf8();
            uid = view->GetUID().ToString();
        }
        const std::map<std::string, std::string> rows = RowsByName(StoredRowsWhere("k.name = '" + name + "'"));
        EXPECT_EQ(rows.at("Description"), c.description);
        EXPECT_EQ(rows.at("UID"), uid.ToUtf8());
        EXPECT_EQ(rows.at("ListUID"), *c.list ? CString(c.list).ToUtf8()
                                              : std::string(c.study ? "1.2.999.31.4107.3.2" : "1.2.999.31.4107.3.1"));
        EXPECT_EQ(rows.at("DoInitialQuery"), c.doInitialQuery);

        // Read again, the stored settings stay.
        const ref_ptr<CUIWLView> read(new CUIWLView());
        ASSERT_TRUE(read->Init(&m_parent, CString::FromUtf8(name)));
        EXPECT_EQ(read->GetDescription().ToUtf8(), c.description);
        EXPECT_FALSE(read->IsPatientRoot()) << "patient root is no stored setting";
        NDcm::CSet query;
        EXPECT_EQ(read->GetInitialQuery(&query), *c.doInitialQuery == '1');
    }
}

// The scope in the middle stands for one run of the program: the manager makes the views and lets
// them go, and a second manager then has to find them in the registry.
TEST_F(WLViewStore, ManagerMakesOneDefaultViewPerListAndReadsThemBack) {
    CUIWLViewMgr empty;
    EXPECT_FALSE(empty.Init(m_parent)) << "a key without views";
    RGR<IUIWLView> list;
    EXPECT_FALSE(empty.GetViewList(nullptr));
    // An empty manager still answers true; false is for the missing output list, not for a lack of
    // views.
    ASSERT_TRUE(empty.GetViewList(&list));
    EXPECT_EQ(list.GetSize(), 0);

    OfferLists({L"1|1.2.50.1|Local Studies", L"0|1.2.50.2|Local Patients", L"7|1.2.50.3|Unread"});
    {
        CUIWLViewMgr manager;
        CManagerEvents events;
        manager.AttachObserver(&events);
        manager.Init(m_parent);
        manager.CreateDefaultViews();
        ASSERT_TRUE(manager.GetViewList(&list));
        ASSERT_EQ(list.GetSize(), 3);
        manager.CreateDefaultViews();
        ASSERT_TRUE(manager.GetViewList(&list));
        EXPECT_EQ(list.GetSize(), 3) << "every list has its view already";
        EXPECT_TRUE(events.events.empty()) << "making default views sends nothing";
        // A separate item with the same UID as the offered list, so FindView has to match by what
        // the item says and not by its address.
        const ref_ptr<IRisMetaListItem> unread(new CRRisMetaListItem(L"x", CGUID(L"1.2.50.3"), RIS_LIST_WORKLIST_UNREAD));
        ASSERT_EQ(manager.FindView(unread.get()), list[2]);
        EXPECT_EQ(list[2]->GetDescription().ToUtf8(), "Unread");
        // The return value is false although the event is sent, so it does not tell whether the
        // observers were told. The call with null sends nothing, which is why a single event is
        // expected.
        EXPECT_FALSE(manager.Changed(list[2]));
        EXPECT_FALSE(manager.Changed(nullptr));
        ASSERT_EQ(events.events.size(), 1u);
        EXPECT_EQ(events.events[0], std::make_pair(1, static_cast<IUIWLView*>(list[2])));
        manager.DetachObserver(&events);
        // This list lives outside the scope and holds references of its own. Without emptying it
        // the views would not be released with the manager, and the one below would find nothing
        // written by then.
        list.RemoveAll();
    }
    // A key that is no complete view is left out.
    WriteKey({}, {{L"UID", L"1.2.99"}});
    CUIWLViewMgr again;
    ASSERT_TRUE(again.Init(m_parent));
    ASSERT_TRUE(again.GetViewList(&list));
    ASSERT_EQ(list.GetSize(), 3) << "the views were written";
    // Sorted before comparing, so that the order in which the keys are listed does not matter.
    std::vector<std::string> lists;
    for (const auto& view : list) lists.push_back(view->GetListUID().ToString().ToUtf8());
    std::sort(lists.begin(), lists.end());
    EXPECT_EQ(lists, (std::vector<std::string>{"1.2.50.1", "1.2.50.2", "1.2.50.3"}));
    // Views read from the registry count as the views of their lists, so no second set is made.
    again.CreateDefaultViews();
    ASSERT_TRUE(again.GetViewList(&list));
    EXPECT_EQ(list.GetSize(), 3);
}

// Removing goes by the object and not by the key: a view that merely reads the same key must be
// refused, or it could delete a view the manager still holds.
TEST_F(WLViewStore, ManagerRemovesOnlyViewsItHolds) {
    OfferLists({L"1|1.2.60.1|Local Studies"});
    CUIWLViewMgr manager;
    manager.Init(m_parent);
    manager.CreateDefaultViews();
    RGR<IUIWLView> list;
    manager.GetViewList(&list);
    ASSERT_EQ(list.GetSize(), 1);
    CManagerEvents events;
    manager.AttachObserver(&events);

    // A view of the same key, but not the manager's object.
    const ref_ptr<CUIWLView> stranger(new CUIWLView());
    const CString name = dynamic_cast<CUIWLView*>(list[0])->GetKey()->GetEnumName();
    ASSERT_TRUE(stranger->Init(&m_parent, name));
    EXPECT_FALSE(manager.Remove(nullptr, stranger.get()));
    EXPECT_FALSE(manager.Remove(nullptr, nullptr));
    CGKey key;
    EXPECT_TRUE(key.OpenIfExists(Views(), name)) << "nothing deleted";
    // Closed before the view is removed, since the same object is used again to check that the key
    // is gone.
    key.Close();
    EXPECT_TRUE(events.events.empty());

    // Keeps the view alive after the manager drops it, so the pointer in the event and the second
    // Remove further down still refer to a living object.
    const ref_ptr<IUIWLView> held(list[0]);
    list.RemoveAll();
    EXPECT_TRUE(manager.Remove(nullptr, held.get()));
    // The key goes at once, although this test still holds a reference to the view.
    EXPECT_FALSE(key.OpenIfExists(Views(), name)) << "the view's key is gone";
    ASSERT_EQ(events.events.size(), 1u);
    EXPECT_EQ(events.events[0], std::make_pair(7, held.get()));
    manager.GetViewList(&list);
    EXPECT_EQ(list.GetSize(), 0);
    // The manager no longer holds the view, so a second try fails and, like the unconfirmed AddNew
    // after it, sends no event.
    EXPECT_FALSE(manager.Remove(nullptr, held.get()));
    EXPECT_FALSE(manager.AddNew(nullptr)) << "the new-view dialog was not confirmed";
    EXPECT_EQ(events.events.size(), 1u);
    manager.DetachObserver(&events);
}

// OfferLists is not called, so no implementation can answer the query for lists. That must end in
// one entry for each of the two log numbers and an empty manager, not in views without a list.
TEST_F(WLViewStore, CreateDefaultViewsWithoutListsLogsAndAddsNothing) {
    CUIWLViewMgr manager;
    manager.Init(m_parent);
    manager.CreateDefaultViews();
    RGR<IUIWLView> list;
    manager.GetViewList(&list);
    EXPECT_EQ(list.GetSize(), 0);
    EXPECT_EQ(m_log->Logged(11442).size(), 1u);
    EXPECT_EQ(m_log->Logged(13378).size(), 1u);
}

TEST_F(WLViewStore, ConfigNeedsTheListsAndChangesNothingWhenCancelled) {
    const ref_ptr<CUIWLView> view(new CUIWLView());
    ASSERT_TRUE(view->InitEx(&m_parent, L"Mine", CGUID(L"1.2.5"), CGUID(L"1.2.6"), nullptr));
    CManagerEvents events;
    view->AttachObserver(&events);
    EXPECT_FALSE(view->Config(nullptr));
    EXPECT_EQ(m_log->Logged(11461), std::vector<std::string>{"Could not query for META list"});

    OfferLists({L"1|1.2.6|Local Studies"});
    // Gives the filter a state that differs from the default, which is set. Had Config reset the
    // filters before asking the user, IsInitialSet() would be true again below.
    view->FilterClearAll(0x00080061);
    // Drops whatever clearing the filter has sent, so the check at the end sees the events of
    // Config alone.
    events.events.clear();
    EXPECT_FALSE(view->Config(nullptr)) << "the dialog was not confirmed";
    // Still the one entry from the first call: this time the lists were there, and it was the
    // dialog that ended Config.
    EXPECT_EQ(m_log->Logged(11461).size(), 1u);
    EXPECT_EQ(view->GetDescription().ToUtf8(), "Mine");
    EXPECT_FALSE(view->GetFilter(0x00080061, false)->IsInitialSet()) << "the filters were not reset";
    EXPECT_TRUE(events.events.empty());
    view->DetachObserver(&events);
}

TEST_F(WLViewStore, FacadeGivesTheOneManager) {
    CUIWLViewMgr* manager = CUIWLFacade::ViewMgr();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(CUIWLViewMgr::Instance(), manager);
    // After Terminate the next call of Instance has to give a manager again. The old pointer is
    // neither used nor compared from here on, and the last line ends the new manager too, so that
    // none is left for the next test.
    manager->Terminate();
    EXPECT_NE(CUIWLViewMgr::Instance(), nullptr);
    CUIWLViewMgr::Instance()->Terminate();
}

// A command that runs until it is cancelled.
class CUntilCanceled : public CRCmd {
public:
    explicit CUntilCanceled(IRisListCtrl* ctrl)
        : CRCmd(ctrl, std::make_unique<CRCmdState>(0, INFINITE_TICK, L"wait", RCMD_PROP_CAN_CANCEL, 0)) {}
    std::atomic<bool> running{false}, done{false};

protected:
    bool DoExecute() override {
        running = true;
        while (!IsCanceled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Set after the loop only, so it proves that the command noticed the cancelling and did
        // not merely receive it.
        done = true;
        return false;
    }
};

// Waits for a flag for at most a minute, so a command that hangs fails the test instead of
// blocking it. The steady clock is not affected by changes of the system time, and the flag is
// read once more at the end, so one set at the last moment still counts.
bool WaitFor(const std::atomic<bool>& flag) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!flag && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag;
}

TEST_F(WLViewStore, WaitPanelCancelCancelsItsOwnCommand) {
    const ref_ptr<CRRisListCtrl> ctrl(new CRRisListCtrl());
    const ref_ptr<CUntilCanceled> command(new CUntilCanceled(ctrl.get()));
    ASSERT_TRUE(ctrl->PostCommand(command.get()));
    // Cancelling only after the start makes sure that a running command is hit, not one still
    // waiting in the queue.
    ASSERT_TRUE(WaitFor(command->running));

    // An id that is not the command's. The panel marks itself as cancelled, but the command of the
    // same control has to go on.
    CUIWLWaitDlg other(ctrl.get(), static_cast<int>(command->GetId()) + 1000);
    other.OnCancel();
    EXPECT_TRUE(other.IsCanceled());
    EXPECT_FALSE(command->IsCanceled()) << "another command's panel";

    CUIWLWaitDlg panel(ctrl.get(), static_cast<int>(command->GetId()));
    panel.OnCancel();
    EXPECT_TRUE(command->IsCanceled());
    // Also keeps the test from ending while the command is still in its loop.
    EXPECT_TRUE(WaitFor(command->done));
}

} // namespace
