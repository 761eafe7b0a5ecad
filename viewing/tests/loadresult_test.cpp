// The viewer's load-result dialog over Qt's offscreen platform: it shows
// only when an item failed or loaded with a warning, with the viewer's
// texts, and its results stay one per entry the dialog holds.
#include "langbundles.h"
#include "qt_dialog_fixture.h"

#include "orderlink/risstudy.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "viewing/ui/dlgviewloadresult.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A study with only a patient name in its data set, enough to make an entry the dialog accepts.
ref_ptr<IRisBase> Study(const wchar_t* patient) {
    ref_ptr<IRisBase> study(new CRRisStudy);
    auto* set = new NDcm::CSet;
    set->InsertValue(NDcm::tagPatientName, CString(patient));
    study->SetDcmSet(set);
    return study;
}

class ViewLoadResult : public NTest::CQtDialogTest {
protected:
    void SetUp() override {
        NTest::CQtDialogTest::SetUp();
        NTagWidgetsTest::AddBundles(m_bundles, {"Common_en-us.lvlang"});
    }
    // Undoes SetUp in reverse: the language bundles go while the base fixture is still up.
    void TearDown() override {
        NTagWidgetsTest::RemoveBundles(m_bundles);
        NTest::CQtDialogTest::TearDown();
    }
    NTagWidgetsTest::BundleList m_bundles;
};

// Showing the dialog and the results are separate matters: a warning brings the dialog up but
// still counts as true, so {Loaded, Warned, Loaded} gives three times true. Only a failure gives
// false.
TEST_F(ViewLoadResult, ShowsOnlyOnFailuresOrWarningsAndKeepsOneResultPerEntry) {
    enum EAdd { Loaded, Warned, Failed, Refused };
    struct SCase {
        const char* what;
        std::vector<EAdd> adds;
        bool shown;
        const char* message; // while shown
        std::vector<bool> results;
    } const cases[] = {
        {"all loaded", {Loaded, Loaded}, false, "", {true, true}},
        {"nothing added", {}, false, "", {}},
        {"one warning among loaded ones", {Loaded, Warned, Loaded}, true,
         "The studies were loaded. Please read the remarks below.", {true, true, true}},
        {"one failed", {Loaded, Failed}, true, "Some studies could not be loaded.", {true, false}},
        {"refused entries change nothing", {Refused, Loaded, Refused}, false, "", {true}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CDlgViewLoadResult dialog(nullptr);
        for (const EAdd add : c.adds) {
            switch (add) {
            case Loaded: EXPECT_TRUE(dialog.AddSuccess(Study(L"Doe^Jane").get(), L"Loaded")); break;
            case Warned: EXPECT_TRUE(dialog.AddResult(Study(L"Roe^Rick").get(), L"Loaded without its report")); break;
            case Failed: EXPECT_TRUE(dialog.AddFailure(Study(L"Poe^Ed").get(), L"Not found")); break;
            // A null item is turned down and leaves no entry, so {Refused, Loaded, Refused} ends
            // with one result, not three.
            case Refused:
                EXPECT_FALSE(dialog.AddSuccess(nullptr, L"Loaded"));
                EXPECT_FALSE(dialog.AddResult(nullptr, L"Loaded with a warning"));
                break;
            }
        }
        bool shown = false;
        std::string caption, message;
        // Has to be set up before the modal call, which does not return while the dialog is open.
        // The callback reads the texts and then clicks OK, and without that click the test would
        // hang.
        WhenShown(
            [&](CDialog* box) {
                shown = true;
                CString text;
                box->GetWindowText(text);
                caption = text.ToUtf8();
                box->GetDlgItem(CLVDlgLoadResult::kMessageText)->GetWindowText(text);
                message = text.ToUtf8();
                box->GetDlgItem(IDOK)->SendMessage(BM_CLICK);
            },
            nullptr, CLVDlgLoadResult::kTemplate);
        const INT_PTR answer = dialog.DoModalWhenErrors();
        // When no dialog came up, the callback is still waiting. It refers to this round's locals,
        // so it must be stopped before the next round begins.
        m_timer.stop();
        EXPECT_EQ(shown, c.shown);
        if (c.shown) {
            EXPECT_EQ(caption, "Loading Studies");
            EXPECT_EQ(message, c.message);
        } else {
            // With nothing to report the call answers as if the user had pressed OK, so callers
            // need no separate case for it.
            EXPECT_EQ(answer, IDOK);
        }
        // Read after the dialog has closed: the results follow the order of the adds and are there
        // whether or not it was shown.
        const RG<bool> results = dialog.GetResult();
        EXPECT_EQ(std::vector<bool>(results.begin(), results.end()), c.results);
    }
}

} // namespace
