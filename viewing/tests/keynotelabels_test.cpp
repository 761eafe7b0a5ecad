// The key-note titles: built from the translation file's values of the
// concept-name code, malformed values logged, other groups skipped, the
// default when none is valid; the label combo shows the translation's
// display text, and a note's label is found by code, scheme and version.
#include "modeltest.h"
#include "qt_dialog_fixture.h"

#include "basecraft/guserinfo.h"
#include "modelcore/codeditem.h"
#include "modelcore/keynote.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"
#include "viewing/core/keynotelabels.h"
#include "widgetry/comboboxex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Joins the four fields with bars so that one string comparison covers them all. An empty version
// leaves two bars side by side, as in "DCM||113000|Of Interest".
std::string Describe(const CDCodedItem& label) {
    return (label.m_codingSchemeDesignator + L"|" + label.m_codingSchemeVersion + L"|" + label.m_codeValue + L"|" +
            label.m_codeMeaning)
        .ToUtf8();
}

TEST(KeyNoteLabels, TranslatedValuesBecomeLabelsMalformedOnesAreLoggedAndNoneGivesTheDefault) {
    // A value is split at its backslashes into group, scheme, version, code and meaning:
    // "7010\DCM\01\113000\Of Interest" gives "DCM|01|113000|Of Interest". The last case has both
    // sides of the count: an empty version still makes five parts, while "7010\a\b" has three and
    // is logged. Its one valid label is enough to keep the default away.
    struct SCase {
        const char* what;
        std::vector<const wchar_t*> values;
        std::vector<std::string> labels;
        int invalidLines; // 32209 and 32210 each
        bool defaulted;   // 32211
    } const cases[] = {
        {"five parts of the titles group", {L"7010\\DCM\\01\\113000\\Of Interest"}, {"DCM|01|113000|Of Interest"}, 0,
         false},
        {"four parts are logged and skipped, the default follows",
         {L"7010\\DCM\\113000\\Of Interest"},
         {"DCM||113000|Of Interest"},
         1,
         true},
        {"another group is skipped silently beside a valid one",
         {L"7011\\DCM\\01\\1\\Other", L"7010\\99LV\\2\\K1\\Check"},
         {"99LV|2|K1|Check"},
         0,
         false},
        {"nothing translated", {}, {"DCM||113000|Of Interest"}, 0, true},
        {"an empty part still counts",
         {L"7010\\DCM\\\\113002\\For Referring Provider", L"7010\\a\\b"},
         {"DCM||113002|For Referring Provider"},
         1,
         false},
    };
    // Each case gets its own directory and log, so the counts below never include lines of an
    // earlier case. The log is declared after the directory and is therefore destroyed first.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        NTest::CTempDir dir;
        NTest::CLogCapture log(dir / "labels.log");
        RG<CString> values;
        for (const wchar_t* v : c.values) values.Add(v);
        RGQ<CDCodedItem> labels;
        NKeyNoteLabels::Build(values, &labels);
        std::vector<std::string> got;
        for (int i = 0; i < labels.GetSize(); ++i) got.push_back(Describe(*labels[i]));
        EXPECT_EQ(got, c.labels);
        const auto invalid = log.Logged(32209);
        EXPECT_EQ(static_cast<int>(invalid.size()), c.invalidLines);
        EXPECT_EQ(static_cast<int>(log.Logged(32210).size()), c.invalidLines);
        EXPECT_EQ(log.Logged(32211).size(), c.defaulted ? 1u : 0u);
        if (!invalid.empty()) {
            EXPECT_NE(invalid[0].find("Translate.xml contained invalid line"), std::string::npos) << invalid[0];
            EXPECT_NE(invalid[0].find("(0040, A043)"), std::string::npos) << invalid[0];
        }
    }
}

class KeyNoteLabelsOfTheTranslationFile : public NTest::CQtDialogTest {};

TEST_F(KeyNoteLabelsOfTheTranslationFile, TheComboShowsTheTranslationAndNotesAreFoundByTheirCode) {
    // The German table: its display texts differ from the values' meanings.
    CGUserInfo::Instance()->SetLanguage(L"de-de");
    // The language is set before this call because the list is expected to be built once. The
    // reference is kept, as the combo's item data is later compared with the addresses of these
    // same elements.
    const RGQ<CDCodedItem>& labels = NKeyNoteLabels::Get();
    // Two entries are the minimum: the first is checked against the combo's text, the second
    // serves as the note's label.
    ASSERT_GE(labels.GetSize(), 2);
    EXPECT_EQ(&NKeyNoteLabels::Get(), &labels) << "built once";
    EXPECT_EQ(Describe(*labels[0]), "DCM|01|113000|Of Interest");

    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, WC_WND, L"Parent", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0));
    CUIComboBoxEx combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 200, 20), &parent, 1));
    NKeyNoteLabels::FillComboBox(&combo);
    ASSERT_EQ(combo.GetCount(), labels.GetSize());
    CString first;
    combo.GetLBText(0, first);
    EXPECT_EQ(first, CString(L"Von Interesse"));
    // Combo index and label index must agree, and each item carries the address of its label, not
    // a copy.
    for (int i = 0; i < labels.GetSize(); ++i)
        EXPECT_EQ(combo.GetItemData(i), reinterpret_cast<DWORD_PTR>(labels[i])) << i;

    auto note = NTest::MakeObject<CDKeyNote>(L"1.2.3.9.1", L"KO", L"1.2.3.9");
    EXPECT_EQ(NKeyNoteLabels::Find(*note), -1) << "a note without label";
    // A copy, so that the changes below leave the shared list as it was.
    CDCodedItem label = *labels[1];
    label.m_codeMeaning = L"Another meaning";
    ASSERT_TRUE(note->SetLabel(label));
    // Still found at index 1 although the meaning differs, so the meaning takes no part in the
    // match.
    EXPECT_EQ(NKeyNoteLabels::Find(*note), 1);
    label.m_codingSchemeVersion = L"02";
    ASSERT_TRUE(note->SetLabel(label));
    // Scheme and code still equal those of entry 1; the changed version alone turns the result
    // into -1.
    EXPECT_EQ(NKeyNoteLabels::Find(*note), -1) << "another version";
    // The child window goes before its parent.
    combo.DestroyWindow();
    parent.DestroyWindow();
}

} // namespace
