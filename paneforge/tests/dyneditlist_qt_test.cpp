// The dynamic edit list over Qt's offscreen platform: definitions written
// into the store with sqlite3, pydicom's CT image read by our loader and
// compared with what pydicom reads, the edits saved and read back by
// DCMTK's dcmdump; dates and times in the German locale.
#include "editors_fixture.h"
#include "qt_dialog_fixture.h"

#include "paneforge/framework/dynctrls.h"
#include "paneforge/framework/dyneditlist.h"

#include "../../tagwidgets/tests/langbundles.h"
#include "modeltest.h"

#include "basecraft/guidts.h"
#include "modelcore/dicomiod.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr UINT kMessageBoxTemplate = 19001;
const std::string kCtSmall = "/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm";

// What pydicom gives for a tag of CT_small: multiple values joined by "\".
std::string Pydicom(const std::string& keyword) {
    std::string out;
    // The separator passes through three layers of escaping: the C++ literal yields four
    // backslashes, the shell's double quotes turn them into two, and Python reads those as one.
    // The empty end leaves no newline to strip from the result.
    const std::string script = "import pydicom; v = pydicom.dcmread('" + kCtSmall + "')." + keyword +
                               "; print('\\\\\\\\'.join(map(str, v)) if isinstance(v, pydicom.multival.MultiValue) "
                               "else v, end='')";
    EXPECT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " -c \"" + script + "\" 2>&1", &out), 0) << out;
    return out;
}

// The value of a tag as dcmdump prints it ("[...]" for texts), or the whole line's rest.
std::string Dumped(const std::string& dump, const std::string& tag) {
    // Returns "<absent>" for a missing tag, so that it cannot be confused with an empty value.
    const size_t at = dump.find("(" + tag + ")");
    if (at == std::string::npos) return "<absent>";
    // The bracket found may belong to a later line, so it counts only if it comes before this
    // line's end.
    const size_t open = dump.find_first_of("[", at), end = dump.find('\n', at);
    if (open != std::string::npos && open < end) return dump.substr(open + 1, dump.find(']', open) - open - 1);
    const std::string line = dump.substr(at, end - at);
    // The tag and the space after it take 12 characters, so the search starts at the VR and finds
    // the space behind it. From "(0028,0010) US 130" that leaves "130", cut at the next space.
    const size_t vr = line.find(' ', 12);
    std::string value = line.substr(vr + 1);
    return value.substr(0, value.find(' '));
}

class DynamicEditList : public NTest::CQtDialogTest {
protected:
    void SetUp() override {
        CQtDialogTest::SetUp();
        NTagWidgetsTest::AddEnUsBundles(m_bundles);
        CString error;
        auto bundle = NEditorsTest::AddPaneForgeBundle(&error);
        ASSERT_TRUE(bundle) << error.ToUtf8();
        m_bundles.push_back(bundle);
        // The value is copied because the tests call setenv, after which the pointer from getenv
        // may no longer hold. The flag tells a variable that was not set from one that was empty.
        const char* locale = std::getenv("LC_ALL");
        m_hadLocale = locale != nullptr;
        if (locale) m_locale = locale;

        CDialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
        t.rect = CRect(0, 0, 320, 400);
        t.caption = L"Quality control";
        ASSERT_TRUE(m_owner.CreateIndirect(t, nullptr));
        m_owner.MoveWindow(100, 100, 700, 900);
        m_owner.ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        // The controls are created with m_owner as their parent, so they go before the owner's
        // window does.
        m_list.DestroyCtrls();
        if (m_owner.m_hWnd) m_owner.DestroyWindow();
        // The environment belongs to the whole process; without this the German or US locale would
        // carry over into later tests.
        if (m_hadLocale)
            ::setenv("LC_ALL", m_locale.c_str(), 1);
        else
            ::unsetenv("LC_ALL");
        for (auto& bundle : m_bundles) NUi::RemoveResourceBundle(bundle.get());
        CQtDialogTest::TearDown();
    }

    // Sub-keys of "QcEdit" in the machine store, written by sqlite3: name -> SQL value list per value.
    void WriteDefinitions(const std::vector<std::pair<std::string, std::vector<std::string>>>& defs) {
        // The key has to exist before the query below can find its id, which becomes the parent of
        // the definitions.
        MachineKey(L"QcEdit");
        const std::string parent = Sql("SELECT id FROM keys WHERE name='QcEdit'");
        ASSERT_FALSE(parent.empty());
        std::string sql;
        for (const auto& [name, values] : defs) {
            // The name also serves as its folded form, so definitions must be given lower-case
            // names, as "a" to "i" are.
            sql += "INSERT INTO keys(parent, name, folded) VALUES(" + parent + ", '" + name + "', '" + name + "');";
            // The id of the new key is not known here, so each value looks it up by parent and
            // name. The string v supplies the remaining four columns: name, folded, type and data.
            for (const std::string& v : values)
                sql += "INSERT INTO vals(key, name, folded, type, data) SELECT id, " + v + " FROM keys WHERE parent=" +
                       parent + " AND name='" + name + "';";
        }
        Sql(sql);
    }
    // Builds the four columns that WriteDefinitions splices in: Dword("Type", 3) gives 'Type',
    // 'type', 4, 3.
    static std::string Dword(const char* name, unsigned long value) {
        std::string lower(name);
        for (char& c : lower) c = static_cast<char>(std::tolower(c));
        return std::string("'") + name + "', '" + lower + "', 4, " + std::to_string(value);
    }
    // The value is an SQL expression and is not quoted here, so callers bring their own quotes.
    // That lets SelectionValues join two texts with char(0) between them.
    static std::string Text(const char* name, const std::string& value, int type = 1) {
        std::string lower(name);
        for (char& c : lower) c = static_cast<char>(std::tolower(c));
        return std::string("'") + name + "', '" + lower + "', " + std::to_string(type) + ", " + value;
    }

    // Opens the key without asking for it to be created, so a test that has not written its
    // definitions gets false here. The rectangle runs from 10 to 600, which gives the width of 590
    // checked below.
    bool Build() {
        CGKey key;
        if (!key.OpenApp(L"QcEdit", false)) return false;
        int height = 0;
        return m_list.CreateEditListFromRegistry(key, CRect(10, 10, 600, 30), 4, &m_owner, &height);
    }
    // Null if no definition has the tag. The control still belongs to its definition in m_list, so
    // the pointer must not be used after DestroyCtrls.
    CUIDynCtrl* Control(NDcm::CTag tag) {
        for (const auto& def : m_list.GetDefinitions())
            if (def->m_tag == tag) return def->m_pCtrl.get();
        return nullptr;
    }
    // The text as the user sees it, in the locale's form; GetContents gives the stored form
    // instead. For one date these are "19.01.04" and "20040119".
    static std::string Shown(CUIDynCtrl* ctrl, int id) {
        CString text;
        ctrl->GetDlgItem(id)->GetWindowText(text);
        return text.ToUtf8();
    }
    // Sets the text without any check; a bad value is noticed only by Validate or when the
    // contents are read.
    static void Type(CUIDynCtrl* ctrl, int id, const wchar_t* text) { ctrl->GetDlgItem(id)->SetWindowText(text); }
    // Validates the list as its owner would; the text of a refusal's message, or "" when none showed.
    std::string Validate(bool* ok) {
        std::string message;
        // Set up before the exchange, because a refusal opens a modal message box that would
        // otherwise wait for a user. The lambda notes its text and closes it.
        WhenShown([&](CDialog* box) {
            CString text;
            if (CWnd* item = box->GetDlgItem(1001)) item->GetWindowText(text);
            message = text.ToUtf8();
            box->SendMessage(WM_CLOSE);
        }, nullptr, kMessageBoxTemplate);
        // TRUE makes this the saving direction, the one in which MFC validates; a refusal shows up
        // in m_bFailed.
        CDataExchange dx(&m_owner, TRUE);
        m_list.DoDataExchange(&dx);
        // An accepted list shows no box, so the wait for one is ended here and cannot catch a box
        // that comes later.
        m_timer.stop();
        *ok = !dx.m_bFailed;
        return message;
    }

    std::vector<std::shared_ptr<const NUi::CResourceBundle>> m_bundles;
    CDialog m_owner;
    CUIDynamicEditList m_list;
    std::string m_locale;
    bool m_hadLocale = false;
};

constexpr NDcm::CTag tagPatientName{0x0010, 0x0010}, tagPatientID{0x0010, 0x0020}, tagStudyDate{0x0008, 0x0020},
    tagStudyTime{0x0008, 0x0030}, tagRows{0x0028, 0x0010}, tagImageType{0x0008, 0x0008}, tagModality{0x0008, 0x0060},
    tagRequested{0x0032, 0x1060};

TEST_F(DynamicEditList, ControlsShowPydicomsValuesAndTheEditsReachTheFile) {
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    // Gives the placeholder used by definition "h" its value.
    CGKey::AddExpand(L"QC_DEFAULT", L"Head CT");
    // DcmTag packs the group into the upper 16 bits and the element into the lower: 0x00100020 is
    // (0010,0020). Definition "e" has no Type at all and still gets a control.
    WriteDefinitions({
        {"a", {Dword("Type", 1), Dword("DcmTag", 0x00100020), Text("DefaultValue", "'unused'")}},
        {"b", {Dword("Type", 3), Dword("DcmTag", 0x00080020)}},
        {"c", {Dword("Type", 4), Dword("DcmTag", 0x00080030)}},
        {"d", {Dword("Type", 5), Dword("DcmTag", 0x00100010)}},
        {"e", {Dword("DcmTag", 0x00280010)}},
        {"f", {Dword("Type", 0), Dword("DcmTag", 0x00080008)}},
        {"g", {Dword("Type", 2), Dword("DcmTag", 0x00080060), Text("SelectionValues", "'CT' || char(0) || 'MR'", 7)}},
        // Absent from the image: the default, its placeholder expanded, is written back unasked.
        {"h", {Dword("Type", 1), Dword("DcmTag", 0x00321060), Text("DefaultValue", "'%QC_DEFAULT%'")}},
        // The same tag again: the later definition takes the earlier one's place.
        {"i", {Dword("Type", 1), Dword("DcmTag", 0x00100020), Text("DefaultValue", "'second'")}},
    });
    ASSERT_TRUE(Build());
    // Nine definitions make eight entries, since "i" takes the place of "a" at index 0. The others
    // keep their order, so index 6 is "g" with its two selection values.
    ASSERT_EQ(m_list.GetDefinitions().size(), 8u);
    EXPECT_EQ(m_list.GetDefinitions()[0]->m_sDefaultValue.ToUtf8(), "second");
    EXPECT_EQ(m_list.GetDefinitions()[6]->m_selectionValues.GetSize(), 2);

    std::unique_ptr<NDcm::CSet> set = NTest::ReadPart10(kCtSmall);
    ASSERT_TRUE(set);
    // The data set moves into the iod, so set is empty from here on.
    std::unique_ptr<CDDicomIOD> iod = CDDicomIOD::CreateInstance(std::move(set), CGUID());
    ASSERT_TRUE(iod);
    ASSERT_TRUE(m_list.ReadFrom(iod.get()));

    // Each control hands back what pydicom reads.
    const std::map<NDcm::CTag, std::string> keywords = {
        {tagPatientID, "PatientID"}, {tagStudyDate, "StudyDate"}, {tagStudyTime, "StudyTime"},
        {tagPatientName, "PatientName"}, {tagRows, "Rows"}, {tagImageType, "ImageType"}, {tagModality, "Modality"}};
    for (const auto& [tag, keyword] : keywords) {
        CUIDynCtrl* ctrl = Control(tag);
        ASSERT_TRUE(ctrl) << keyword;
        // GetContents is compared, not the text shown, because pydicom knows nothing of the German
        // forms.
        EXPECT_EQ(ctrl->GetContents().ToUtf8(), Pydicom(keyword)) << keyword;
        // Reading a value must not mark it as changed, or WriteTo would store attributes that
        // nobody edited.
        EXPECT_FALSE(ctrl->HasChanged()) << keyword;
        CString caption;
        ctrl->GetWindowText(caption);
        EXPECT_EQ(caption.ToUtf8(), tag.ToString().ToUtf8());
    }
    // Dates and times in the German forms, several values one per line.
    EXPECT_EQ(Shown(Control(tagStudyDate), 583), "19.01.04");
    // Only the first 12 characters are compared, up to and including the bracket.
    EXPECT_EQ(Shown(Control(tagStudyDate), 595).substr(0, 12), "Study Date (");
    EXPECT_EQ(Shown(Control(tagStudyTime), 583), "07:27:30");
    EXPECT_EQ(Shown(Control(tagImageType), 583), "ORIGINAL\r\nPRIMARY\r\nAXIAL");
    EXPECT_EQ(Control(tagRequested)->GetContents().ToUtf8(), "Head CT");
    // A default filled in for a missing attribute counts as a change; that is how it reaches the
    // file without being typed.
    EXPECT_TRUE(Control(tagRequested)->HasChanged());

    // The controls sit one below the other, each as wide as the rectangle.
    CRect first, second;
    Control(tagPatientID)->GetWindowRect(&first);
    Control(tagStudyDate)->GetWindowRect(&second);
    EXPECT_EQ(first.Width(), 590);
    EXPECT_GE(second.top, first.bottom);

    // The new values differ in form from what is stored: "2.3.2024" has no leading zeros and a
    // four-digit year, though dates are shown as dd.MM.yy, and must become 20240302. The two lines
    // of the image type replace all three old values.
    Type(Control(tagPatientID), 583, L"QC-7");
    Type(Control(tagStudyDate), 583, L"2.3.2024");
    Type(Control(tagStudyTime), 583, L"23:05:09");
    Type(Control(tagRows), 583, L"130");
    Type(Control(tagImageType), 583, L"DERIVED\r\nSECONDARY");
    bool ok = false;
    EXPECT_EQ(Validate(&ok), "");
    ASSERT_TRUE(ok);
    ASSERT_TRUE(m_list.WriteTo(iod.get()));

    NTest::CTempDir dir;
    const std::string out = dir / "qc.dcm";
    ASSERT_TRUE(iod->Save(CString::FromUtf8(out), NDcm::uidTSExplicitLittleEndian));
    std::string dump;
    ASSERT_EQ(NTest::Run("dcmdump +P 0010,0020 +P 0008,0020 +P 0008,0030 +P 0028,0010 +P 0008,0008 +P 0032,1060 "
                         "+P 0010,0010 '" + out + "' 2>&1",
                         &dump),
              0)
        << dump;
    EXPECT_EQ(Dumped(dump, "0010,0020"), "QC-7");
    EXPECT_EQ(Dumped(dump, "0008,0020"), "20240302");
    // Only hours, minutes and seconds are compared, so a fraction after them would not matter.
    EXPECT_EQ(Dumped(dump, "0008,0030").substr(0, 6), "230509");
    EXPECT_EQ(Dumped(dump, "0028,0010"), "130");
    EXPECT_EQ(Dumped(dump, "0008,0008"), "DERIVED\\SECONDARY");
    EXPECT_EQ(Dumped(dump, "0032,1060"), "Head CT");
    // The patient's name has a control but was not edited, so it must come out as it was read.
    EXPECT_EQ(Dumped(dump, "0010,0010"), "CompressedSamples^CT1") << "unchanged controls are not written";
}

TEST_F(DynamicEditList, TextsThatAreNoValueOfTheirAttributeAreRefusedAndNotWritten) {
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    WriteDefinitions({
        {"a", {Dword("Type", 3), Dword("DcmTag", 0x00080020)}},
        {"b", {Dword("Type", 4), Dword("DcmTag", 0x00080030)}},
        {"c", {Dword("Type", 1), Dword("DcmTag", 0x00280010)}},
    });
    ASSERT_TRUE(Build());
    std::unique_ptr<CDDicomIOD> iod = CDDicomIOD::CreateInstance(NTest::ReadPart10(kCtSmall), CGUID());
    ASSERT_TRUE(iod);
    m_list.ReadFrom(iod.get());
    CUIDynCtrl *date = Control(tagStudyDate), *time = Control(tagStudyTime), *rows = Control(tagRows);

    // One typed text and what must follow from it. A refused date or time goes back to the last
    // good value, while a refused number stays as typed. 31.02.2024 has the right form but is no
    // day of the calendar, and 70000 is a number but exceeds 65535, the largest value that Rows, a
    // 16-bit attribute, can hold.
    struct Case {
        CUIDynCtrl* ctrl;
        const wchar_t* typed;
        std::string message; // start of the refusal's text; "" for an accepted text
        std::string shownAfter;
    } cases[] = {
        {date, L"31.02.2024", "Please enter the date in the form dd.MM.yy", "19.01.04"},
        {date, L"1.2024", "Please enter the date in the form", "19.01.04"},
        {date, L"", "", ""},
        {time, L"10:30", "Please enter the time in the form HH:mm:ss", "07:27:30"},
        {time, L"24:00:00", "Please enter the time in the form", "07:27:30"},
        {time, L"", "Please enter a time.", "07:27:30"},
        {rows, L"abc", "\"abc\" is not a number", "abc"},
        {rows, L"70000", "\"70000\" is not a number", "70000"},
    };
    // The cases share one list and build on each other: the empty date is accepted and stays empty
    // while the times and rows are tried.
    for (const Case& c : cases) {
        Type(c.ctrl, 583, c.typed);
        bool ok = true;
        const std::string message = Validate(&ok);
        // Compares only as much of the message as the case gives; for an accepted text that is
        // nothing, and the ok flag decides.
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << CString(c.typed).ToUtf8();
        EXPECT_EQ(ok, c.message.empty()) << CString(c.typed).ToUtf8();
        EXPECT_EQ(Shown(c.ctrl, 583), c.shownAfter) << CString(c.typed).ToUtf8();
        if (c.message.empty()) continue;
        // A refusal stops the check at that control; put a good value back for the next case.
        if (c.ctrl == rows) Type(rows, 583, L"128");
    }

    // Texts that the owner writes without validating are left out, never stored as 0 or as a wrong date.
    Type(rows, 583, L"abc");
    // Typed after the last Validate, so WriteTo meets these texts unchecked.
    Type(date, 583, L"31.02.2024");
    Type(time, 583, L"7 Uhr");
    // A text that is no date yields empty contents, not a date near it such as 1 or 2 March.
    EXPECT_EQ(date->GetContents().ToUtf8(), "");
    // Leaving out the three bad texts is no failure: the call succeeds and the attributes keep the
    // values read from the image.
    ASSERT_TRUE(m_list.WriteTo(iod.get()));
    EXPECT_EQ(NTest::Text(iod->FindValue(tagRows)), "128");
    EXPECT_EQ(NTest::Text(iod->FindValue(tagStudyDate)), "20040119");
    EXPECT_EQ(NTest::Text(iod->FindValue(tagStudyTime)), "072730");
}

TEST_F(DynamicEditList, UsDatesUseTheUsShortFormAndAnEmptyListKeepsItsRectangle) {
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    WriteDefinitions({{"a", {Dword("Type", 3), Dword("DcmTag", 0x00080020)}}});
    ASSERT_TRUE(Build());
    std::unique_ptr<CDDicomIOD> iod = CDDicomIOD::CreateInstance(NTest::ReadPart10(kCtSmall), CGUID());
    m_list.ReadFrom(iod.get());
    EXPECT_EQ(Shown(Control(tagStudyDate), 583), "1/19/04");
    // The month comes first here: read the German way, 24 would be the month and the text would be
    // refused.
    Type(Control(tagStudyDate), 583, L"12/24/2023");
    EXPECT_EQ(Control(tagStudyDate)->GetContents().ToUtf8(), "20231224");

    CUIDynamicEditList empty;
    CGKey none;
    // Passes true, unlike Build, because no definitions were written under this name and the key
    // must open all the same.
    ASSERT_TRUE(none.OpenApp(L"NoDefinitions", true));
    // Starts at 0, so the 77 checked below, the rectangle's own height, can only come from the
    // call.
    int height = 0;
    EXPECT_TRUE(empty.CreateEditListFromRegistry(none, CRect(0, 0, 100, 77), 4, &m_owner, &height));
    EXPECT_EQ(height, 77);
}

} // namespace
