// The word-processor document commander against an in-memory document
// that behaves as a word processor's form fields do (a result takes at
// most 255 characters, a field's range only in an unprotected document):
// the split of report texts into sections and their join as one table,
// the tag passes around the startup macro, the locking of report fields,
// the finder and the failures each operation logs.
#include "reports_fixture.h"

#include "basecraft/canterminate.h"
#include "platform/winthread.h"
#include "platform/writer.h"
#include "reports/editors/doccommander.h"
#include "reports/editors/wordcommander.h"
#include "reports/editors/worddocuments.h"
#include "reports/editors/wordreporttext.h"
#include "reports/settings/reportsettingprofile.h"
#include "tagstream/set.h"

#include "platform/ui/wnd.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

struct CFakeDocument;

struct CFakeField : NPlat::IWriterField {
    CFakeField(CFakeDocument* document, CString name, int maxLength = 0)
        : document(document), name(std::move(name)), maxLength(maxLength) {}
    CString Name() override;
    CString Result() override {
        if (failing) throw NPlat::CWriterError(L"the field cannot be read");
        return result;
    }
    void SetResult(const CString& text) override;
    std::function<void()> onWrite;
    void SetRangeText(const CString& text) override;
    void SetEnabled(bool on) override {
        if (failing) throw NPlat::CWriterError(L"the field cannot be changed");
        enabled = on;
    }
    bool IsEnabled() override { return enabled; }
    int MaxLength() override { return maxLength; }
    void PlaceCursor() override {}

    CFakeDocument* document;
    CString name;
    CString result;
    int maxLength;
    bool enabled = true;
    bool failing = false;
};

struct CFakeDocument : NPlat::IWriterDocument {
    std::vector<std::shared_ptr<CFakeField>> fields;
    bool protectedForForms = false;
    std::vector<std::string> events;
    std::map<std::string, std::function<void()>> macros;
    int nameReads = 0;

    CFakeField& Add(const CString& name, int maxLength = 0) {
        fields.push_back(std::make_shared<CFakeField>(this, name, maxLength));
        return *fields.back();
    }
    CFakeField& Named(const wchar_t* name) {
        for (auto& field : fields)
            if (field->name == name) return *field;
        throw std::logic_error("no such field");
    }
    int FieldCount() override { return static_cast<int>(fields.size()); }
    std::shared_ptr<NPlat::IWriterField> Field(int index) override {
        if (index < 1 || index > FieldCount()) throw NPlat::CWriterError(L"bad index");
        return fields[static_cast<std::size_t>(index - 1)];
    }
    bool IsFormProtected() override { return protectedForForms; }
    void SetFormProtected(bool on) override {
        events.push_back(on ? "protect" : "unprotect");
        protectedForForms = on;
    }
    void RunMacro(const CString& name) override {
        const auto it = macros.find(name.ToUtf8());
        if (it == macros.end()) throw NPlat::CWriterError(L"no Basic sub " + name);
        events.push_back("macro " + name.ToUtf8());
        it->second();
    }
    void Print(const CString& printer) override {
        if (printer != L"queue") throw NPlat::CWriterError(L"no printer " + printer);
        events.push_back("print");
    }
    CString Text() override { return CString(); }
    void ShowWindow(bool, int, int, int, int) override {}
    bool modified = false;
    bool IsModified() override { return modified; }
    void SetUnmodified() override { modified = false; }
};

CString CFakeField::Name() {
    ++document->nameReads;
    return name;
}
void CFakeField::SetResult(const CString& text) {
    // A word processor's form field result takes no more.
    if (text.GetLength() > 255) throw NPlat::CWriterError(L"String too long");
    document->events.push_back("set " + name.ToUtf8());
    result = text;
    document->modified = true;
    if (onWrite) onWrite();
}
void CFakeField::SetRangeText(const CString& text) {
    if (document->protectedForForms) throw NPlat::CWriterError(L"the document is protected");
    document->events.push_back("range " + name.ToUtf8());
    result = text;
    document->modified = true;
}

std::string U8(const CString& text) { return text.ToUtf8(); }

// A framework thread with a terminate event, running a function.
class CTerminableThread : public CWinThread, public CCanTerminate {
public:
    explicit CTerminableThread(std::function<void(CTerminableThread&)> body) : m_body(std::move(body)) {
        m_bAutoDelete = false;
    }
    ~CTerminableThread() override {
        if (m_hThread) NPlat::WaitForSingleObject(m_hThread, INFINITE);
    }
    // Starts the thread and waits for its end.
    bool RunToEnd() {
        if (!CreateThread()) return false;
        NPlat::WaitForSingleObject(m_hThread, INFINITE);
        return true;
    }

protected:
    int Run() override {
        m_body(*this);
        return 0;
    }

private:
    std::function<void(CTerminableThread&)> m_body;
};

class WordCommander : public NTest::CReportsTest {
protected:
    void SetUp() override {
        NTest::CReportsTest::SetUp();
        Reset();
    }
    // A fresh profile with the default lines and a fresh document.
    void Reset() {
        m_profile = CReportSettingProfile();
        m_profile.SetControlTypeStructured(2, false);
        m_profile.SetControlTypeDetached(2, false);
        m_document = std::make_shared<CFakeDocument>();
        for (const wchar_t* name : {L"_00100010_", L"PatientBirthDate", L"ReportText1", L"ReportText2", L"ReportText3"})
            m_document->Add(name);
    }
    std::unique_ptr<CWordCommander> Commander() {
        auto commander = std::make_unique<CWordCommander>(&m_profile);
        EXPECT_TRUE(commander->AttachDocument(m_document));
        return commander;
    }
    static RG<CString> Lines(std::initializer_list<const wchar_t*> lines) {
        RG<CString> list;
        for (const wchar_t* line : lines) list.Add(line);
        return list;
    }

    CReportSettingProfile m_profile;
    std::shared_ptr<CFakeDocument> m_document;
};

TEST_F(WordCommander, ReportTextSplitsIntoItsFieldsAndJoinsBack) {
    CString n255, n256, r10;
    for (int i = 0; i < 255; ++i) n255 += L'a' + i % 26;
    n256 = n255 + L"z";
    const struct {
        const char* name;
        std::vector<const wchar_t*> lines; // empty: the default lines
        std::map<std::wstring, int> maxLengths;
        CString text;
        std::map<std::wstring, CString> fields; // the fields' results, CR as paragraph mark
        CString baseline;
        CString joined; // GetText afterwards
        bool ok;
        int logged;
    } cases[] = {
        {"phrases in order", {}, {}, L"Report field #1\nFindings\nReport field #2\nImpression",
         {{L"ReportText1", L"Findings"}, {L"ReportText2", L"Impression"}, {L"ReportText3", L""}},
         L"FindingsImpression", L"Report field #1\nFindings\nReport field #2\nImpression", true, 0},
        {"phrases in any order", {}, {}, L"Report field #3\nThree\nReport field #1\nOne\n\nReport field #2\nTwo\n",
         {{L"ReportText1", L"One"}, {L"ReportText2", L"Two"}, {L"ReportText3", L"Three"}}, L"OneTwoThree",
         L"Report field #1\nOne\nReport field #2\nTwo\nReport field #3\nThree", true, 0},
        {"text before the first phrase", {}, {}, L"Preface\nReport field #2\nTwo",
         {{L"ReportText1", L""}, {L"ReportText2", L"Preface\r\rTwo"}}, L"Preface\n\nTwo",
         L"Report field #2\nPreface\n\nTwo", true, 0},
        {"no phrase", {}, {}, L"\nJust a text\n", {{L"ReportText1", L"\rJust a text\r"}, {L"ReportText2", L""}},
         L"\nJust a text", L"Report field #1\n\nJust a text", true, 0},
        {"two lines with one phrase", {L"ReportText1 Findings", L"ReportText2 Findings"}, {}, L"Findings\nabc",
         {{L"ReportText1", L""}, {L"ReportText2", L"abc"}}, L"abc", L"Findings\nabc", true, 0},
        {"#1 inside #10, #1 on a line of its own", {L"ReportText1 Report field #1", L"ReportText2 Report field #10"},
         {}, L"Report field #10\nTen\nReport field #1\nOne", {{L"ReportText1", L"One"}, {L"ReportText2", L"Ten"}},
         L"OneTen", L"Report field #1\nOne\nReport field #10\nTen", true, 0},
        {"#1 only inside #10", {}, {}, L"Report field #10\nTen", {{L"ReportText1", L"0\rTen"}}, L"0\nTen",
         L"Report field #1\n0\nTen", true, 0},
        {"255 characters", {}, {}, L"Report field #1\n" + n255, {{L"ReportText1", n255}}, n255,
         L"Report field #1\n" + n255, true, 0},
        {"256 characters", {}, {}, L"Report field #1\n" + n256, {{L"ReportText1", n256}}, n256,
         L"Report field #1\n" + n256, true, 0},
        {"maximum length 10", {}, {{L"ReportText1", 10}}, L"Report field #1\n01234567890123456789",
         {{L"ReportText1", L"0123456..."}}, L"01234567890123456789", L"Report field #1\n0123456...", false, 31785},
        {"maximum length 3", {}, {{L"ReportText1", 3}}, L"Report field #1\nabcdef\nReport field #2\nkept",
         {{L"ReportText1", L""}, {L"ReportText2", L"kept"}}, L"abcdefkept", L"Report field #2\nkept", false, 31785},
        {"CR LF in, LF out", {}, {}, L"Report field #1\r\nA\r\nB\r\nReport field #2\r\nC",
         {{L"ReportText1", L"A\rB"}, {L"ReportText2", L"C"}}, L"A\nBC", L"Report field #1\nA\nB\nReport field #2\nC",
         true, 0},
        {"a field the document lacks", {L"ReportText1 One", L"Missing Two"}, {}, L"One\nfirst\nTwo\nsecond",
         {{L"ReportText1", L"first"}}, L"firstsecond", L"One\nfirst", false, 31788},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        if (!c.lines.empty()) {
            RG<CString> lines;
            for (const wchar_t* line : c.lines) lines.Add(line);
            m_profile.SetWordReportFieldNames(lines, false);
        }
        for (const auto& [name, length] : c.maxLengths) m_document->Named(name.c_str()).maxLength = length;
        const std::size_t before = c.logged ? Logged(c.logged).size() : 0;
        CString baseline = L"old";
        EXPECT_EQ(Commander()->SetText(c.text, &baseline), c.ok);
        for (const auto& [name, result] : c.fields) EXPECT_EQ(U8(m_document->Named(name.c_str()).result), U8(result)) << U8(CString(name.c_str()));
        EXPECT_EQ(U8(baseline), U8(c.baseline));
        EXPECT_TRUE(m_document->protectedForForms);
        if (c.logged) {
            EXPECT_EQ(Logged(c.logged).size(), before + 1);
        }
        CString joined;
        EXPECT_TRUE(Commander()->GetText(&joined));
        EXPECT_EQ(U8(joined), U8(c.joined));
        // Unchanged right after the text was put in unshortened; any edit is a change.
        if (c.ok) {
            EXPECT_FALSE(Commander()->HasTextChanged(baseline));
            // Text typed anywhere in the document, outside the report
            // fields too, as the word processor tells.
            m_document->modified = true;
            EXPECT_TRUE(Commander()->HasTextChanged(baseline));
            m_document->modified = false;
            m_document->Named(L"ReportText1").result += L"x";
            EXPECT_TRUE(Commander()->HasTextChanged(baseline));
        }
        if (std::string(c.name) == "256 characters") {
            // The long section goes over the field's range, unprotected just for it.
            const std::vector<std::string> tail(m_document->events.end() - 3, m_document->events.end());
            EXPECT_EQ(tail, (std::vector<std::string>{"unprotect", "range ReportText1", "protect"}));
        }
    }
}

TEST_F(WordCommander, WithoutReportFieldLinesNothingIsTouched) {
    m_profile.SetWordReportFieldNames(RG<CString>(), false);
    auto commander = Commander();
    CString baseline = L"kept", text = L"kept";
    EXPECT_FALSE(commander->SetText(L"Report field #1\nx", &baseline));
    EXPECT_FALSE(commander->GetText(&text));
    EXPECT_FALSE(commander->HasTextChanged(L""));
    EXPECT_FALSE(commander->SetReadOnly(true, CString()));
    EXPECT_EQ(U8(baseline), "kept");
    EXPECT_TRUE(m_document->events.empty());
    for (int id : {31783, 31794, 31809, 31804}) EXPECT_EQ(Logged(id).size(), 1u) << id;
}

TEST_F(WordCommander, AFailingReadEndsGetTextAndHasTextChanged) {
    m_document->Named(L"ReportText1").result = L"one";
    m_document->Named(L"ReportText2").failing = true;
    CString text;
    EXPECT_FALSE(Commander()->GetText(&text));
    EXPECT_EQ(U8(text), "Report field #1\none\n");
    EXPECT_FALSE(Commander()->HasTextChanged(L"different"));
    EXPECT_EQ(Logged(31795).size(), 1u);
    EXPECT_EQ(Logged(31810).size(), 1u);
}

TEST_F(WordCommander, TagsFillTheirFieldsInTwoPassesAroundTheStartupMacro) {
    NDcm::CSet set;
    set.InsertValue(NDcm::CTag(0x0010, 0x0010), CString(L"Doe^Jane"));
    set.InsertValue(NDcm::CTag(0x0010, 0x0030), CString(L"19700102"));
    CString seenByMacro;
    m_document->macros["StartupScript"] = [&] {
        seenByMacro = m_document->Named(L"_00100010_").result;
        m_document->Named(L"_00100010_").result = L"changed by the macro";
    };
    const RG<CString> lines = Lines({L"00100010", L"00100030 PatientBirthDate", L"00080020"});
    EXPECT_TRUE(Commander()->SetTags(nullptr, &set, &lines));
    EXPECT_FALSE(seenByMacro.IsEmpty());
    EXPECT_EQ(U8(m_document->Named(L"_00100010_").result), U8(seenByMacro));
    EXPECT_FALSE(m_document->Named(L"PatientBirthDate").result.IsEmpty());
    EXPECT_TRUE(m_document->protectedForForms);
    EXPECT_EQ(m_document->events,
              (std::vector<std::string>{"protect", "set _00100010_", "set PatientBirthDate", "unprotect",
                                        "macro StartupScript", "protect", "set _00100010_", "set PatientBirthDate"}));
    // The study date's field _00080020_ is not in the document: skipped with a warning, once a pass.
    EXPECT_EQ(Logged(31798).size(), 2u);

    // A failing macro fails the whole, after both passes.
    m_document->events.clear();
    m_profile.SetWordStartupScript(L"NoSuchMacro", false);
    EXPECT_FALSE(Commander()->SetTags(nullptr, &set, &lines));
    EXPECT_EQ(Logged(31814).size(), 1u);
    EXPECT_EQ(std::count(m_document->events.begin(), m_document->events.end(), "set _00100010_"), 2);

    // Without a startup macro: one pass.
    m_document->events.clear();
    m_profile.SetWordStartupScript(CString(), false);
    EXPECT_TRUE(Commander()->SetTags(nullptr, &set, &lines));
    EXPECT_EQ(std::count(m_document->events.begin(), m_document->events.end(), "set _00100010_"), 1);

    // A field name after the tag is trimmed; a short line is its own tag.
    m_document->Add(L"Spaced");
    m_document->Add(L"_0010_");
    const RG<CString> odd = Lines({L"00100010   Spaced", L"0010"});
    EXPECT_TRUE(Commander()->SetTags(nullptr, &set, &odd));
    EXPECT_FALSE(m_document->Named(L"Spaced").result.IsEmpty());
    EXPECT_EQ(std::count(m_document->events.begin(), m_document->events.end(), "set _0010_"), 1);
}

// A shutdown stops a fill or a text after the field at hand: the rest is
// not written and the finish macro does not run.
TEST_F(WordCommander, AShutdownStopsTheFillsAfterTheFieldAtHand) {
    m_profile.SetWordFinishScript(L"FinishScript", false);
    bool finished = false;
    m_document->macros["FinishScript"] = [&] { finished = true; };
    bool text = true, tags = true, early = true;
    CTerminableThread thread([&](CTerminableThread& self) {
        m_document->Named(L"ReportText1").onWrite = [&] { self.SetTerminateEvent(); };
        CString baseline;
        text = Commander()->SetText(L"Report field #1\none\nReport field #2\ntwo", &baseline);
        const RG<CString> lines = Lines({L"00100010", L"00100030 PatientBirthDate"});
        NDcm::CSet set;
        m_profile.SetWordStartupScript(CString(), false);
        tags = Commander()->SetTags(nullptr, &set, &lines);
        early = Commander()->SetText(L"Report field #2\nlater", &baseline);
    });
    ASSERT_TRUE(thread.RunToEnd());
    EXPECT_FALSE(text);
    EXPECT_FALSE(tags);
    EXPECT_FALSE(early);
    EXPECT_FALSE(finished);
    EXPECT_EQ(U8(m_document->Named(L"ReportText1").result), "one");
    EXPECT_EQ(U8(m_document->Named(L"ReportText2").result), "");
    EXPECT_EQ(U8(m_document->Named(L"PatientBirthDate").result), "");
    EXPECT_EQ(Logged(31790).size(), 1u);
    EXPECT_EQ(Logged(31799).size(), 1u);
    EXPECT_EQ(Logged(31787).size(), 1u);
}

TEST_F(WordCommander, ReadOnlyLocksEveryReportFieldAndAFailureIsReported) {
    m_profile.SetWordReportFieldNames(Lines({L"ReportText1 One", L"Missing Two", L"ReportText2 Two", L"ReportText3"}),
                                      false);
    EXPECT_TRUE(Commander()->SetReadOnly(true, CString()));
    for (const wchar_t* name : {L"ReportText1", L"ReportText2", L"ReportText3"})
        EXPECT_FALSE(m_document->Named(name).enabled) << U8(name);
    EXPECT_TRUE(m_document->Named(L"_00100010_").enabled);
    EXPECT_TRUE(Commander()->SetReadOnly(false, CString()));
    for (const wchar_t* name : {L"ReportText1", L"ReportText2", L"ReportText3"}) EXPECT_TRUE(m_document->Named(name).enabled);

    m_document->Named(L"ReportText2").failing = true;
    EXPECT_FALSE(Commander()->SetReadOnly(true, CString()));
    EXPECT_FALSE(m_document->Named(L"ReportText1").enabled);
    EXPECT_FALSE(m_document->Named(L"ReportText3").enabled); // handled after the failing one
    EXPECT_EQ(Logged(31805).size(), 1u);
}

TEST_F(WordCommander, TheFinderReadsEachNameOnceAndIgnoresCase) {
    auto commander = Commander();
    CString text;
    // Fields asked for in document order: one name read each.
    EXPECT_TRUE(commander->GetText(&text));
    EXPECT_EQ(m_document->nameReads, 5); // the two tag fields are read on the way
    EXPECT_TRUE(commander->GetText(&text));
    EXPECT_EQ(m_document->nameReads, 5);
    m_profile.SetWordReportFieldNames(Lines({L"reporttext2 x"}), false);
    auto other = Commander();
    EXPECT_TRUE(other->SetReadOnly(true, CString()));
    EXPECT_FALSE(m_document->Named(L"ReportText2").enabled);
}

TEST_F(WordCommander, AttachNeedsAWordDocumentAndADocumentWithoutFieldsFindsNone) {
    CWordCommander commander(&m_profile);
    const std::size_t before = Logged(31776).size();
    EXPECT_FALSE(commander.Attach(nullptr));
    EXPECT_EQ(Logged(31776).size(), before);
    // A window that shows no word-processor document (an HTML page).
    CWnd page;
    EXPECT_FALSE(commander.Attach(&page));
    EXPECT_EQ(Logged(31776).size(), before + 1);
    EXPECT_EQ(AttachDocCommander(&m_profile, &page), nullptr);
    NWordDocuments::Show(&page, m_document);
    EXPECT_NE(AttachDocCommander(&m_profile, &page), nullptr);
    NWordDocuments::Forget(&page);

    auto empty = std::make_shared<CFakeDocument>();
    CWordCommander bare(&m_profile);
    EXPECT_TRUE(bare.AttachDocument(empty));
    CString text;
    EXPECT_TRUE(bare.GetText(&text));
    EXPECT_EQ(Logged(31781).size(), 3u); // one a lookup
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(WordCommander, PrintAndMacrosAnswerForTheirFailures) {
    auto commander = Commander();
    EXPECT_TRUE(commander->Print(L"queue"));
    EXPECT_FALSE(commander->Print(L"unknown"));
    EXPECT_EQ(Logged(31808).size(), 1u);
    m_document->SetFormProtected(true);
    EXPECT_FALSE(commander->RunScript(L"Missing"));
    EXPECT_EQ(Logged(31814).size(), 1u);
    // Macros run in an unprotected document, which they leave as they like.
    EXPECT_FALSE(m_document->protectedForForms);
    EXPECT_TRUE(commander->GetIsReadyToLeave(L"anything"));
}

} // namespace
