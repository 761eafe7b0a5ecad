// The viewer's filter settings on a real X display (Xvfb), driven by xdotool
// and the dialogs' own controls while they run modal: the filter dialog's
// grid, refusals and the kernel it hands back (compared with the display
// engine's factory), the filter list of one set, the filter-set page in the
// configuration sheet with its stores read by sqlite3 before and after, and
// the small dialogs (filter-set name, navigation buttons, image quality), and
// the settings pages in one sheet, each shown to the users it is for.
#include "modal_xvfb_fixture.h"
#include "storesql.h"

#include "../../common/tests/hostdouble.h"
#include "../../tagwidgets/tests/langbundles.h"
#include "basecraft/registry.h"
#include "common/imagesettings/lvfiltermgr.h"
#include "common/imagesettings/lvfilterset.h"
#include "paneforge/framework/uipropertysheet.h"
#include "pixelvane/filterfactory.h"
#include "pixelvane/filterkernel.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/controls.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/ui/dlgfilter.h"
#include "viewing/ui/dlgfilterlist.h"
#include "viewing/ui/dlgsmall.h"
#include "viewing/ui/propadmin.h"
#include "viewing/ui/propmodalityannot.h"
#include "viewing/ui/propmodalitymisc.h"
#include "pixelvane/displaysettings.h"
#include "viewing/ui/propfiltersetlist.h"
#include "viewing/ui/viewpageaudience.h"
#include "pixelvane/annotviewport.h"
#include "inkmarks/annotsettings.h"
#include "widgetry/fontinfo.h"
#include "platform/localpipe.h"
#include "svcbridge/connection/cnclient.h"
#include "tagstream/net/tests/netpeer.h"
#include "testsupport/deadline.h"
#include "testsupport/logcapture.h"
#include "viewing/ui/dlgdirectvieworigins.h"
#include "testsupport/shotcompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using V = std::vector<std::string>;

// Finds a dialog by the template id in its "ID" window property and returns the first visible
// top-level window that matches. Steps poll it as their condition, so null means "not shown yet"
// before a dialog opens and "gone" after it closes. The filter-list test relies on the second
// meaning.
CWnd* Shown(UINT templateId) {
    for (CWnd* w : NUi::GetTopLevelWindows()) {
        void* id = w->GetProp(L"ID");
        if (id && w->IsWindowVisible() && reinterpret_cast<std::uintptr_t>(id) == templateId) return w;
    }
    return nullptr;
}

// The visible message box (its text is control 1001), or null.
CWnd* Box() {
    // The search rests on control 1001 alone. A dialog that stays visible in these tests must not
    // own a control of that id, or it would be taken for a message box and a step that waits on
    // NoBox would never start.
    for (CWnd* w : NUi::GetTopLevelWindows())
        if (w->IsWindowVisible() && w->GetDlgItem(1001)) return w;
    return nullptr;
}

// Converts to UTF-8 so that texts can be compared with narrow literals and printed by the test
// framework. The window is dereferenced without a check, so it must exist.
std::string Text(CWnd* wnd) {
    CString text;
    wnd->GetWindowText(text);
    return text.ToUtf8();
}

// The control must exist in the dialog, since GetDlgItem gives null for an id it does not know and
// Text dereferences it.
std::string Item(CWnd* dialog, int id) { return Text(dialog->GetDlgItem(id)); }

// The arguments pass through a shell, so a caller must quote what the shell would expand, as the
// window title patterns are. The input arrives as X events, which the program handles only when
// its message loop runs. A step that depends on the effect must therefore wait for it in its
// condition.
void Xdo(const std::string& args) {
    std::string out;
    // The error stream is merged into the output so that xdotool's own message appears with the
    // failure. EXPECT keeps the calling step running; an ASSERT would only leave this function.
    EXPECT_EQ(NTest::Run("xdotool " + args + " 2>&1", &out), 0) << out;
}

// A check box takes clicks on its box and text only: it is clicked near its left end.
void ClickOn(CWnd* dialog, int id, bool nearLeft = false) {
    // GetWindowRect gives screen coordinates, which mousemove takes as they are. For a control
    // from x 100 to 300 and y 50 to 70 the click lands at (200, 60), or at (106, 60) with
    // nearLeft.
    CRect r;
    dialog->GetDlgItem(id)->GetWindowRect(&r);
    const CPoint at = nearLeft ? CPoint(r.left + 6, r.CenterPoint().y) : r.CenterPoint();
    Xdo("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
}

// Posts the notification that a clicked button sends its parent. Posting matters: OK may open a
// message box with a message loop of its own, and the step has to return before that loop runs.
// The button itself is bypassed, so this works whether or not it is enabled.
void Press(CWnd* dialog, int id) {
    dialog->PostMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                        reinterpret_cast<LPARAM>(dialog->GetDlgItem(id)->m_hWnd));
}

// The weights of the grid, row by row; the enabled cells as "1" and "0".
std::string GridTexts(CWnd* d) {
    // Every cell adds a comma, even an empty one, so a weight's place in the string gives its
    // cell. The text ",,,,,,0,-1,0," has six empty cells, the first row and the first cell of the
    // second, and then the weights of cells 6 to 8.
    std::string out;
    for (int id : CDlgFilter::kGrid) out += Item(d, id) + ",";
    return out;
}
// One character for each cell in the order of kGrid, so five characters make one row of the grid.
std::string GridEnabled(CWnd* d) {
    std::string out;
    for (int id : CDlgFilter::kGrid) out += d->GetDlgItem(id)->IsWindowEnabled() ? "1" : "0";
    return out;
}

// Builds the reference kernel with the display engine's own factory, for use as a dialog's input
// and as the expected result. The weights run row by row and there must be n times n of them.
// Callers that pass get() of the temporary may use the pointer only within that same expression.
ref_ptr<const CVFilter> Kernel(const wchar_t* name, int n, std::vector<int> weights) {
    RG<int> w;
    for (int v : weights) w.Add(v);
    return CVFilterFactory::Instance()->CreateKernelFilter(name, n, n, w);
}

// Base of the tests that drive a modal dialog. Run takes the call that blocks in DoModal and a
// list of steps, each a condition and an action performed once the condition holds. Answer and
// NoBox supply the usual pair for a message box: read and close it, then wait until it has gone.
class SettingsOnX : public NTest::CModalOnX {
protected:
    void SetUp() override {
        CModalOnX::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only. Without this check
        // the set-up would go on with a fixture that is half prepared; the derived fixtures repeat
        // it for the same reason.
        if (HasFatalFailure()) return;
        // The expected captions and messages are the English texts, so the bundle has to be loaded
        // before a dialog is created.
        NTagWidgetsTest::AddBundles(m_bundles, {"Viewing_en-us.lvlang"});
    }
    // A stalled run closes what is open so that the test ends.
    INT_PTR Run(const std::function<INT_PTR()>& run, std::vector<SModalStep> steps) {
        // The last argument is the way out of a stalled run. Message boxes go first, because they
        // lie modal over the dialogs, and up to four are closed because closing one may let the
        // next question appear. Only then is IDCANCEL posted to the windows still visible.
        return RunModalSteps(run, std::move(steps), [] {
            for (int i = 0; i < 4; ++i)
                if (CWnd* box = Box()) box->SendMessage(WM_CLOSE);
            for (CWnd* w : NUi::GetTopLevelWindows())
                if (w->IsWindowVisible()) w->PostMessage(WM_COMMAND, IDCANCEL);
        });
    }
    // A step: the message box read into text ("caption: text") and answered.
    static SModalStep Answer(std::string* text, int answer = IDOK) {
        // The text is written when the step runs, not when it is made, so the string must live
        // until Run has returned. All callers pass a local variable declared before the run.
        return {[] { return Box() != nullptr; },
                [text, answer] {
                    // The texts are read before the box is answered, since its window and controls
                    // are gone afterwards.
                    CWnd* box = Box();
                    *text = Text(box) + ": " + Text(box->GetDlgItem(1001));
                    // IDOK is given by closing the box; any other answer, such as IDYES or IDNO,
                    // is posted as the command of its button.
                    if (answer == IDOK)
                        box->SendMessage(WM_CLOSE);
                    else
                        box->PostMessage(WM_COMMAND, answer);
                }};
    }
    // Used as the condition of the step after a box. Closing a box and the return of its message
    // loop take time, and the next action must reach the dialog below and not one still blocked by
    // its box.
    static std::function<bool()> NoBox() {
        return [] { return Box() == nullptr; };
    }
};

// ---- the filter dialog --------------------------------------------------------

TEST(FilterWeight, ReadsTheLeadingDecimalIntegerAndZeroForAnythingElse) {
    // Leading blanks and tabs are skipped, one sign is taken and digits are read up to the first
    // other character, so "1e3" gives 1 and "0x10" gives 0. A blank after the sign leaves no
    // digits and gives 0. Values beyond the int range stop at INT_MAX or INT_MIN; "-2147483648" is
    // INT_MIN itself and needs no clamping.
    const struct {
        const wchar_t* text;
        int value;
    } cases[] = {{L"", 0},        {L"abc", 0},        {L"  7", 7},          {L"\t-3x", -3},
                 {L"+12", 12},    {L"- 4", 0},        {L"1e3", 1},          {L"99999999999", INT_MAX},
                 {L"-99999999999", INT_MIN}, {L"-2147483648", INT_MIN}, {L"0x10", 0}};
    for (const auto& c : cases) EXPECT_EQ(CDlgFilter::ReadWeight(c.text), c.value) << CString(c.text).ToUtf8();
}

TEST_F(SettingsOnX, AThreeByThreeKernelOpensInTheCentreWithTheBorderEmptyAndDisabled) {
    const auto sharpen = Kernel(L"Sharpen", 3, {0, -1, 0, -1, 5, -1, 0, -1, 0});
    // The list holds the names the dialog must refuse. "Sharpen" is not in it, so the dialog opens
    // with that name filled in; the next test lists the filter's own name and finds the field
    // empty.
    RG<CString> inUse;
    inUse.Add(L"Smooth");
    CDlgFilter dialog(nullptr, sharpen.get(), &inUse);
    CWnd* d = nullptr;
    std::string texts, enabled, texts5, enabled5, name, kind, size;
    bool sizeEnabled = false;
    const INT_PTR result = Run([&] { return dialog.DoModal(); },
                               {{[&] { return (d = Shown(CDlgFilter::kTemplate)) != nullptr; },
                                 [&] {
                                     // The step stores what it sees and the checks follow after
                                     // the run. An ASSERT in here would leave the lambda before
                                     // Press and the dialog would stay open until the run counts
                                     // as stalled.
                                     texts = GridTexts(d);
                                     enabled = GridEnabled(d);
                                     name = Item(d, CDlgFilter::kName);
                                     kind = Item(d, CDlgFilter::kKind);
                                     size = Item(d, CDlgFilter::kSize);
                                     sizeEnabled = d->GetDlgItem(CDlgFilter::kSize)->IsWindowEnabled();
                                     // To 5x5 through the list, as the user picks it.
                                     auto* box = static_cast<CComboBox*>(d->GetDlgItem(CDlgFilter::kSize));
                                     // Entry 1 of the size list is 5x5. SetCurSel changes the
                                     // selection without notifying the parent, so CBN_SELCHANGE is
                                     // sent by hand on the next line.
                                     box->SetCurSel(1);
                                     d->SendMessage(WM_COMMAND, MAKEWPARAM(CDlgFilter::kSize, CBN_SELCHANGE),
                                                    reinterpret_cast<LPARAM>(box->m_hWnd));
                                     // The notification was sent and not posted, so the dialog has
                                     // already handled the new size and the grid can be read at
                                     // once.
                                     texts5 = GridTexts(d);
                                     enabled5 = GridEnabled(d);
                                     Press(d, IDCANCEL);
                                 }}});
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(name, "Sharpen") << "its own name is not in use";
    EXPECT_EQ(kind, "KERNEL");
    EXPECT_EQ(size, "3x3");
    EXPECT_TRUE(sizeEnabled);
    // The nine weights lie in the middle of the five by five grid: row r and column c of the
    // kernel go to cell (r + 1) * 5 + c + 1. The 5 at row 1, column 1 thus lands in cell 12, the
    // centre.
    EXPECT_EQ(texts, ",,,,,,0,-1,0,,,-1,5,-1,,,0,-1,0,,,,,,,");
    EXPECT_EQ(enabled, "00000"
                       "01110"
                       "01110"
                       "01110"
                       "00000");
    // Choosing 5x5 enables the border cells but puts no zeros in them.
    EXPECT_EQ(texts5, texts) << "the border shows what it holds";
    EXPECT_EQ(enabled5, std::string(25, '1'));
}

TEST_F(SettingsOnX, KernelsWithoutAWeightAndNamesInUseAreRefusedAndTheFilterMadeIsTheFactorysKernel) {
    const auto smooth = Kernel(L"Smooth", 3, {1, 1, 1, 1, 1, 1, 1, 1, 1});
    RG<CString> inUse;
    inUse.Add(L"Smooth"); // a copy: its name is taken
    CDlgFilter dialog(nullptr, smooth.get(), &inUse);
    CWnd* d = nullptr;
    std::string noName, initialName;
    std::vector<std::string> refusals;
    // Writes one text into each enabled cell. With a 3x3 kernel these are cells 6 to 8, 11 to 13
    // and 16 to 18, so the disabled border stays as it is. It uses d and may run only after the
    // first step has found the dialog.
    auto setCentre = [&](const wchar_t* text) {
        for (int cell = 0; cell < 25; ++cell)
            if (d->GetDlgItem(CDlgFilter::kGrid[cell])->IsWindowEnabled())
                d->GetDlgItem(CDlgFilter::kGrid[cell])->SetWindowText(text);
    };
    std::vector<SModalStep> steps = {
        {[&] { return (d = Shown(CDlgFilter::kTemplate)) != nullptr; },
         [&] {
             // The name field is read before OK is pressed. As it is empty, the first OK is
             // refused for the name, before the weights matter.
             initialName = Item(d, CDlgFilter::kName);
             Press(d, IDOK);
         }},
        Answer(&noName),
    };
    // Each refused weight text, typed in all nine cells, then OK.
    for (const wchar_t* weights : {L"0", L"", L"abc", L" -0"}) {
        // The text pointer is captured by value: the steps run after this loop has ended, when its
        // variable no longer exists. The other captures are locals of the test and are still alive
        // during the run.
        steps.push_back({NoBox(), [&, weights] {
                             // A valid name is set so that the refusal can come only from the
                             // weights. All four texts read as 0, " -0" included, so each round
                             // must end in the same message.
                             d->GetDlgItem(CDlgFilter::kName)->SetWindowText(L"Edges");
                             setCentre(weights);
                             Press(d, IDOK);
                         }});
        steps.push_back({[] { return Box() != nullptr; }, [&] {
                             // Only the message is kept here, without the caption that Answer
                             // would put in front. Four rounds must leave four equal entries.
                             refusals.push_back(Item(Box(), 1001));
                             Box()->SendMessage(WM_CLOSE);
                         }});
    }
    // The last weights typed by the keyboard into the centre cell, then Return.
    steps.push_back({NoBox(), [&] {
                         // All nine cells get -1 and the centre is then overwritten from the
                         // keyboard, which gives the kernel of eight -1 around 8 that is expected
                         // below.
                         setCentre(L"-1");
                         ClickOn(d, CDlgFilter::kGrid[12]);
                         // Ctrl+A selects the "-1" in the cell so that the 8 replaces it and is
                         // not added to it.
                         Xdo("key ctrl+a type 8");
                     }});
    // The key events arrive some time after xdotool has returned. Return is pressed only once the
    // cell shows "8"; pressed earlier, it could confirm the kernel with -1 in the centre.
    steps.push_back({[&] { return Item(d, CDlgFilter::kGrid[12]) == "8"; }, [&] { Xdo("key Return"); }});
    const INT_PTR result = Run([&] { return dialog.DoModal(); }, std::move(steps));
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(initialName, "") << "a copy must be named anew";
    EXPECT_EQ(noName, "Filter: Please enter a name that no other filter of the set has.");
    EXPECT_EQ(refusals, V(4, "At least one weight of the kernel must not be 0."));
    const ref_ptr<const CVFilter> made = dialog.GetFilter();
    ASSERT_TRUE(made);
    const auto expected = Kernel(L"Edges", 3, {-1, -1, -1, -1, 8, -1, -1, -1, -1});
    // Compared in both directions, so that neither filter may hold something the other's
    // comparison overlooks.
    EXPECT_TRUE(made->IsEqual(expected.get()));
    EXPECT_TRUE(expected->IsEqual(made.get()));
    EXPECT_EQ(made->GetFilterName(), L"Edges");
}

TEST_F(SettingsOnX, OnlyTheCellsOfTheSizeCountAndOtherKindsComeFromTheFactory) {
    // One weight in the border: a 5x5 kernel, refused as 3x3.
    const struct {
        // The same weight sits in cell 0 in each case. It counts for 5x5, lies outside the centre
        // nine for 3x3, which leaves a kernel of zeros and a refusal, and plays no part for
        // MEDIAN, which has no weights to check.
        const wchar_t* kind;
        const wchar_t* size;
        bool accepted;
    } cases[] = {{L"KERNEL", L"5x5", true}, {L"KERNEL", L"3x3", false}, {L"MEDIAN", L"3x3", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.kind).ToUtf8() + " " + CString(c.size).ToUtf8());
        RG<CString> inUse;
        // A null filter opens the dialog for a new one, so the name, the kind and the size are all
        // set by the step.
        CDlgFilter dialog(nullptr, nullptr, &inUse);
        CWnd* d = nullptr;
        std::string refusal;
        std::vector<SModalStep> steps = {
            {[&] { return (d = Shown(CDlgFilter::kTemplate)) != nullptr; }, [&] {
                 d->GetDlgItem(CDlgFilter::kName)->SetWindowText(L"Corner");
                 for (const auto& [id, text] : {std::pair{CDlgFilter::kKind, c.kind}, std::pair{CDlgFilter::kSize, c.size}}) {
                     auto* box = static_cast<CComboBox*>(d->GetDlgItem(id));
                     // The entry is found by its text, searching from the start of the list, so
                     // the test does not depend on the order of the entries.
                     box->SetCurSel(box->FindStringExact(-1, text));
                     d->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box->m_hWnd));
                 }
                 // SetWindowText also writes to a disabled cell. With 3x3 the corner therefore
                 // does hold 2, and the refusal shows that the dialog leaves out the cells beyond
                 // the chosen size.
                 d->GetDlgItem(CDlgFilter::kGrid[0])->SetWindowText(L"2");
                 Press(d, IDOK);
             }}};
        // A refused dialog stays open after its message, so two more steps are needed to end the
        // run: one reads and closes the box, the other cancels.
        if (!c.accepted) {
            steps.push_back(Answer(&refusal));
            steps.push_back({NoBox(), [&] { Press(d, IDCANCEL); }});
        }
        const INT_PTR result = Run([&] { return dialog.DoModal(); }, std::move(steps));
        EXPECT_EQ(result, c.accepted ? IDOK : IDCANCEL);
        if (!c.accepted) {
            EXPECT_EQ(refusal, "Filter: At least one weight of the kernel must not be 0.");
            // The dialog was cancelled, so there is no filter to compare in this case.
            continue;
        }
        std::vector<int> weights(25, 0);
        weights[0] = 2;
        // Only a kernel is built from weights. Other kinds are made by the factory from the kind
        // and the name alone, and the dialog's result must equal such a filter.
        const auto expected = std::wstring(c.kind) == L"KERNEL"
                                  ? Kernel(L"Corner", 5, weights)
                                  : CVFilterFactory::Instance()->CreateFilter(c.kind, L"Corner");
        ASSERT_TRUE(dialog.GetFilter());
        EXPECT_TRUE(dialog.GetFilter()->IsEqual(expected.get()));
    }
}

// ---- the filter list ------------------------------------------------------------

std::vector<std::string> Rows(CWnd* d, int listId) {
    // Lists the texts of the first column and marks a selected row with "*", so one comparison
    // covers order, content and selection.
    auto* list = static_cast<CListCtrl*>(d->GetDlgItem(listId));
    std::vector<std::string> rows;
    for (int i = 0; i < list->GetItemCount(); ++i) {
        std::string row = list->GetItemText(i, 0).ToUtf8();
        if (list->GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) row += "*";
        rows.push_back(row);
    }
    return rows;
}

// Makes the given rows the whole selection. The old selection is cleared first, because setting
// the state of one row leaves the others selected in a list that allows several.
void Select(CWnd* d, int listId, std::vector<int> rows) {
    auto* list = static_cast<CListCtrl*>(d->GetDlgItem(listId));
    for (int i = 0; i < list->GetItemCount(); ++i) list->SetItemState(i, 0, LVIS_SELECTED);
    for (int row : rows) list->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
}

// Reads the names from the set itself and not from the list on the screen, to show what the dialog
// really left in it.
std::vector<std::string> Names(const CLVFilterSet& set) {
    std::vector<std::string> names;
    for (int i = 0; i < set.GetCount(); ++i) names.push_back(set.GetFilter(i)->GetFilterName().ToUtf8());
    return names;
}

TEST_F(SettingsOnX, TheFilterListChangesWithTheOwnNameAllowedAndDeletesEverySelectedFilter) {
    // The dialog works on this set by pointer, so the set must outlive the run and is examined
    // after it.
    CLVFilterSet set(L"CT", CString());
    for (const wchar_t* name : {L"Alpha", L"Beta", L"Gamma", L"Delta"}) set.AddFilter(Kernel(name, 3, {0, 0, 0, 0, 1, 0, 0, 0, 0}));
    CDlgFilterList dialog(nullptr, &set);
    CWnd* d = nullptr;
    CWnd* f = nullptr;
    std::string taken, several, openedName, afterChange;
    std::vector<SModalStep> steps = {
        {[&] { return (d = Shown(CDlgFilterList::kTemplate)) != nullptr; },
         [&] {
             // The first row is already selected when the list opens. The next line extends the
             // selection to two rows, which Change must refuse.
             EXPECT_EQ(Rows(d, CDlgFilterList::kList), V({"Alpha*", "Beta", "Gamma", "Delta"}));
             Select(d, CDlgFilterList::kList, {0, 1});
             Press(d, CDlgFilterList::kChange);
         }},
        Answer(&several),
        {NoBox(), [&] {
             Select(d, CDlgFilterList::kList, {1});
             Press(d, CDlgFilterList::kChange);
         }},
        // Another filter's name is refused, the own one kept.
        {[&] { return (f = Shown(CDlgFilter::kTemplate)) != nullptr; },
         [&] {
             // The name "Beta" is filled in, unlike for a copy. When a filter is changed its own
             // name is not counted among those in use, and it is accepted again two steps later.
             openedName = Item(f, CDlgFilter::kName);
             f->GetDlgItem(CDlgFilter::kName)->SetWindowText(L"Gamma");
             Press(f, IDOK);
         }},
        Answer(&taken),
        {NoBox(), [&] {
             // The refusal left the same filter dialog open, so f still points to it. Giving it
             // back its own name and a centre weight of 4 must now be accepted.
             f->GetDlgItem(CDlgFilter::kName)->SetWindowText(L"Beta");
             f->GetDlgItem(CDlgFilter::kGrid[12])->SetWindowText(L"4");
             Press(f, IDOK);
         }},
        // Once the filter dialog's run has ended and the list is filled again.
        {[&] { return !Shown(CDlgFilter::kTemplate); }, [] {}},
        {[] { return true; },
         [&] {
             // The previous step only waited for the filter dialog to vanish. This one runs a turn
             // later, so the list dialog has had the chance to take over the result and fill its
             // rows.
             afterChange = "";
             for (const auto& r : Rows(d, CDlgFilterList::kList)) afterChange += r + " ";
             // Rows 0, 2 and 3 are not adjacent. Removing row 0 moves the others up, so a deletion
             // that kept using the old indices would take the wrong filters; only "Beta" may
             // remain.
             Select(d, CDlgFilterList::kList, {0, 2, 3});
             Press(d, CDlgFilterList::kDelete);
         }},
        {[&] { return Rows(d, CDlgFilterList::kList).size() == 1; }, [&] { Press(d, IDOK); }},
    };
    EXPECT_EQ(Run([&] { return dialog.DoModal(); }, std::move(steps)), IDOK);
    EXPECT_EQ(several, "Change Filter: Please select one filter only.");
    EXPECT_EQ(openedName, "Beta");
    EXPECT_EQ(taken, "Filter: Please enter a name that no other filter of the set has.");
    EXPECT_EQ(afterChange, "Alpha Beta* Gamma Delta ") << "the changed filter keeps its row and selection";
    EXPECT_EQ(Names(set), V({"Beta"}));
    // The weight 4 in the centre shows that the changed filter, and not the one from the start, is
    // in the set.
    EXPECT_TRUE(set.GetFilter(0)->IsEqual(Kernel(L"Beta", 3, {0, 0, 0, 0, 4, 0, 0, 0, 0}).get()));
}

// ---- the filter-set page ---------------------------------------------------------

class FilterSetPage : public SettingsOnX {
protected:
    // Starts each test with four filter sets in the manager and the same four in the registry.
    // Both are needed: the page works on the manager, while Cancel has to read the stored ones
    // back.
    void SetUp() override {
        SettingsOnX::SetUp();
        if (HasFatalFailure()) return;
        MachineKey();
        CGRegKey user;
        ASSERT_TRUE(user.Open(HKEY_CURRENT_USER, CGKey::GetKeyPrefix(), KEY_ALL_ACCESS, true));
        // The manager is a single instance that outlives a test, so it is emptied first; otherwise
        // sets left by an earlier test would be counted and saved.
        CLVFilterMgr* manager = CLVFilterMgr::Instance();
        while (manager->GetFilterSetCount() > 0) manager->DeleteFilterSet(manager->GetFilterSet(0)->GetName());
        // The set with an empty modality is the general one, which the page lists as "<General>"
        // and refuses to delete.
        for (const auto& [modality, filter] : {std::pair{L"", L"Sharp"}, std::pair{L"CT", L"Bone"},
                                               std::pair{L"MR", L"Soft"}, std::pair{L"US", L"Speckle"}}) {
            auto set = std::make_unique<CLVFilterSet>(modality, CString());
            set->AddFilter(Kernel(filter, 3, {0, 0, 0, 0, 1, 0, 0, 0, 0}));
            // The manager takes ownership of the set here, so the pointer must not be used
            // afterwards.
            manager->AddSortedFilterSet(std::move(set));
        }
        ASSERT_TRUE(manager->SaveToRegistry());
    }
    // The rows of the user's store as text, each in the form "key|name|value" with the key in
    // lower case. Compare Held, which shows what the program has in memory.
    std::vector<std::string> Stored() { return NViewTest::Values(UserFile(), "Filters"); }
    // Names of the sets in memory, in the manager's order. A deletion shows here at once and in
    // Stored only after OK.
    std::vector<std::string> Held() {
        std::vector<std::string> names;
        for (int i = 0; i < CLVFilterMgr::Instance()->GetFilterSetCount(); ++i)
            names.push_back(CLVFilterMgr::Instance()->GetFilterSet(i)->GetName().ToUtf8());
        return names;
    }
    // Runs the page in a sheet; the steps get the page.
    INT_PTR RunSheet(CPropVWFilterSetList& page, std::vector<SModalStep> steps) {
        // The sheet works with the caller's page by address, so the page must outlive this call.
        // It is constructed before it is added, and added before the sheet runs.
        CUIPropertySheetWithDefault sheet(L"Viewer");
        page.Construct(CUIConfigItem::LEVEL_ANY);
        sheet.AddPage(&page);
        return Run([&] { return sheet.DoModal(); }, std::move(steps));
    }
};

TEST_F(FilterSetPage, ThreeSelectedSetsAskThreeTimesTheUnnamedOneStaysAndOkWritesTheSets) {
    const std::vector<std::string> before = Stored();
    ASSERT_FALSE(before.empty());
    CPropVWFilterSetList page;
    std::string unnamed, first, second, third;
    std::vector<std::string> rows;
    // The page has no window until the sheet creates it, so the handle is tested before
    // IsWindowVisible is called.
    auto shown = [&] { return page.m_hWnd && page.IsWindowVisible(); };
    const INT_PTR result = RunSheet(
        page, {{shown,
                [&] {
                    rows = Rows(&page, CPropVWFilterSetList::kList);
                    // With all four rows selected, Delete raises four boxes in row order: a
                    // refusal for the general set and a question each for CT, MR and US. The
                    // answers yes, no, yes leave the general set and MR.
                    Select(&page, CPropVWFilterSetList::kList, {0, 1, 2, 3});
                    Press(&page, CPropVWFilterSetList::kDelete);
                }},
               Answer(&unnamed), Answer(&first, IDYES), Answer(&second, IDNO), Answer(&third, IDYES),
               {NoBox(), [&] {
                    EXPECT_EQ(Stored(), before) << "nothing is written before OK";
                    // OK is a button of the sheet, which is the page's parent. It is posted
                    // because it ends the modal loop in which this step runs.
                    page.GetParent()->PostMessage(WM_COMMAND, IDOK);
                }}});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(rows, V({"<General>*", "CT", "MR", "US"}));
    EXPECT_EQ(unnamed, "Delete: The set \"<General>\" cannot be deleted.");
    EXPECT_EQ(first, "Delete: Delete the filter set \"CT\"?");
    EXPECT_EQ(second, "Delete: Delete the filter set \"MR\"?");
    EXPECT_EQ(third, "Delete: Delete the filter set \"US\"?");
    EXPECT_EQ(Held(), V({"", "MR"}));
    const std::vector<std::string> after = Stored();
    std::string joined;
    for (const auto& row : after) joined += row + "\n";
    // A deleted set must lose its whole key, so not even a part of the path may be left in the
    // joined rows.
    EXPECT_EQ(joined.find("filters\\ct"), std::string::npos) << joined;
    EXPECT_EQ(joined.find("filters\\us"), std::string::npos) << joined;
    // A named set keeps its filters in a key of its own name, as in filters\mr\filter1, while the
    // general set has them directly below Filters, as in filters\filter1. A set named "Filter1"
    // would meet that key, which explains why the name dialog reserves names that begin with
    // "Filter".
    EXPECT_NE(joined.find("filters\\mr\\filter1|Name|Soft"), std::string::npos) << joined;
    EXPECT_NE(joined.find("filters\\filter1|Name|Sharp"), std::string::npos) << joined;
}

TEST_F(FilterSetPage, CancelReloadsTheStoredSetsAndWritesNothing) {
    const std::vector<std::string> before = Stored();
    CPropVWFilterSetList page;
    std::string question;
    auto shown = [&] { return page.m_hWnd && page.IsWindowVisible(); };
    const INT_PTR result = RunSheet(page, {{shown,
                                            [&] {
                                                // Row 2 is MR, after the general set and CT.
                                                Select(&page, CPropVWFilterSetList::kList, {2});
                                                Press(&page, CPropVWFilterSetList::kDelete);
                                            }},
                                           Answer(&question, IDYES),
                                           {NoBox(), [&] {
                                                // The set is gone from memory before the sheet is
                                                // closed, so Cancel has to do more than skip the
                                                // writing: it must load the stored sets again, as
                                                // checked below.
                                                EXPECT_EQ(Held(), V({"", "CT", "US"}));
                                                page.GetParent()->PostMessage(WM_COMMAND, IDCANCEL);
                                            }}});
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(question, "Delete: Delete the filter set \"MR\"?");
    EXPECT_EQ(Held(), V({"", "CT", "MR", "US"})) << "the sets are read again";
    EXPECT_EQ(Stored(), before);
}

// ---- the small dialogs -------------------------------------------------------------

TEST_F(FilterSetPage, TheSetNameRefusesReservedAndExistingNamesAndJoinsModalityAndBodyPart) {
    // The name is split at the comma into modality and body part. The fixture's sets matter even
    // though no page is shown: the dialog checks new names against those in the manager.
    CDlgFilterSetName dialog(nullptr, L"CT,CHEST");
    CWnd* d = nullptr;
    std::string modality, bodyPart;
    std::vector<std::string> refusals;
    std::vector<SModalStep> steps = {{[&] { return (d = Shown(CDlgFilterSetName::kTemplate)) != nullptr; }, [&] {
                                          modality = Item(d, CDlgFilterSetName::kModality);
                                          bodyPart = Item(d, CDlgFilterSetName::kBodyPart);
                                      }}};
    const struct {
        // The cases are a modality of blanks only, two reserved beginnings, and " mr ", which is
        // trimmed and meets the existing "MR" whatever its case. The last message shows the name
        // as typed without the blanks.
        const wchar_t* modality;
        const wchar_t* bodyPart;
    } refused[] = {{L"  ", L"CHEST"}, {L"Filters", L""}, {L"FilterX", L"HAND"}, {L" mr ", L""}};
    for (const auto& r : refused) {
        steps.push_back({NoBox(), [&, r] {
                             d->GetDlgItem(CDlgFilterSetName::kModality)->SetWindowText(r.modality);
                             d->GetDlgItem(CDlgFilterSetName::kBodyPart)->SetWindowText(r.bodyPart);
                             Press(d, IDOK);
                         }});
        steps.push_back({[] { return Box() != nullptr; }, [&] {
                             refusals.push_back(Item(Box(), 1001));
                             Box()->SendMessage(WM_CLOSE);
                         }});
    }
    steps.push_back({NoBox(), [&] {
                         // The blanks around both parts are trimmed and the parts joined with a
                         // comma and one blank. A set "CT" exists, but "CT, CHEST" is another name
                         // and is accepted.
                         d->GetDlgItem(CDlgFilterSetName::kModality)->SetWindowText(L" CT ");
                         d->GetDlgItem(CDlgFilterSetName::kBodyPart)->SetWindowText(L"CHEST ");
                         Press(d, IDOK);
                     }});
    EXPECT_EQ(Run([&] { return dialog.DoModal(); }, std::move(steps)), IDOK);
    EXPECT_EQ(modality, "CT");
    EXPECT_EQ(bodyPart, "CHEST");
    EXPECT_EQ(refusals, V({"Please choose or enter a modality.", "Names beginning with \"Filter\" are reserved.",
                           "Names beginning with \"Filter\" are reserved.",
                           "A filter set named \"mr\" exists already."}));
    EXPECT_EQ(dialog.GetName(), L"CT, CHEST");
    EXPECT_EQ(dialog.GetModality(), L"CT");
    EXPECT_EQ(dialog.GetBodyPart(), L"CHEST");
}

TEST_F(SettingsOnX, TheQualityOutsideZeroToHundredCannotBeConfirmed) {
    CDlgQuality dialog(nullptr);
    // The member is set before DoModal and read after it. The dialog shows it in the edit field
    // and writes it back only when OK is accepted, so 85 becomes 100 at the end.
    dialog.m_nQuality = 85;
    CWnd* d = nullptr;
    std::string shown;
    std::vector<std::string> refusals;
    std::vector<SModalStep> steps = {{[&] { return (d = Shown(CDlgQuality::kTemplate)) != nullptr; },
                                      [&] { shown = Item(d, CDlgQuality::kQualityEdit); }}};
    for (const wchar_t* text : {L"101", L"-1"}) {
        // The values 101 and -1 lie just outside the range at either end; the 100 confirmed later
        // is its upper limit and still allowed.
        steps.push_back({NoBox(), [&, text] {
                             d->GetDlgItem(CDlgQuality::kQualityEdit)->SetWindowText(text);
                             Press(d, IDOK);
                         }});
        // The range check tells the user through the application (this program's shows nothing) and keeps
        // the dialog open.
        steps.push_back({[] { return true; }, [&, text] {
                             if (CWnd* box = Box()) box->SendMessage(WM_CLOSE);
                             // A visible dialog is the sign of the refusal. Had OK been accepted,
                             // the window would be gone, the text would be missing from the list
                             // and the comparison below would fail.
                             if (Shown(CDlgQuality::kTemplate)) refusals.push_back(CString(text).ToUtf8());
                         }});
    }
    steps.push_back({NoBox(), [&] {
                         d->GetDlgItem(CDlgQuality::kQualityEdit)->SetWindowText(L"100");
                         Press(d, IDOK);
                     }});
    EXPECT_EQ(Run([&] { return dialog.DoModal(); }, std::move(steps)), IDOK);
    EXPECT_EQ(shown, "85");
    EXPECT_EQ(refusals, V({"101", "-1"})) << "the dialog stayed open";
    EXPECT_EQ(dialog.m_nQuality, 100);
}

TEST_F(SettingsOnX, NavigationButtonModesStoreTheirMasksAndTheQCCopyNeverHoldsBitsFourAndFive) {
    MachineKey(L"Modules\\Viewing");
    CGRegKey user;
    ASSERT_TRUE(user.Open(HKEY_CURRENT_USER, CGKey::StrKeyConcat(CGKey::GetKeyPrefix(), L"Modules\\Viewing"),
                          KEY_ALL_ACCESS, true));
    NTest::CHostDouble host{{L"Viewing"}};
    ASSERT_TRUE(CViewModuleInfo::Instance()->Init(0, host.Host()));
    // Mode (by its entry), the boxes ticked: the stored masks of the viewer and of QC.
    const struct {
        // The position in the list and the stored mode differ: entries 0, 1, 2 and 3 store 0, 4, 2
        // and 1. For the masks, 0x7F is 127, and without bits 4 and 5 (16 + 32) it is 79. 0x31 is
        // 49, that is 1 + 16 + 32, of which QC keeps 1.
        int entry;
        unsigned ticked;
        std::string mode, viewer, qc;
    } cases[] = {
        {3, 0x7F, "1", "3", "3"},     // the last mode: always the first two buttons
        {0, 0x7F, "0", "0", "0"},     // no buttons
        {1, 0x7F, "4", "127", "79"},  // every button; QC lacks bits 4 and 5
        {2, 0x31, "2", "49", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        CDlgPropertyNavButtons dialog(nullptr);
        CWnd* d = nullptr;
        bool boxesEnabled = false;
        const INT_PTR result =
            Run([&] { return dialog.DoModal(); },
                {{[&] { return (d = Shown(CDlgPropertyNavButtons::kTemplate)) != nullptr; }, [&] {
                      auto* box = static_cast<CComboBox*>(d->GetDlgItem(CDlgPropertyNavButtons::kMode));
                      box->SetCurSel(c.entry);
                      d->SendMessage(WM_COMMAND, MAKEWPARAM(CDlgPropertyNavButtons::kMode, CBN_SELCHANGE),
                                     reinterpret_cast<LPARAM>(box->m_hWnd));
                      // The seven boxes have consecutive ids, so box 1028 + k stands for bit k;
                      // 0x31 ticks boxes 0, 4 and 5. CheckDlgButton works on disabled boxes too,
                      // so entries 0 and 3 show that the ticks are ignored where the mode fixes
                      // the mask.
                      for (int k = 0; k < 7; ++k)
                          static_cast<CDialog*>(d)->CheckDlgButton(1028 + k, (c.ticked >> k) & 1u ? BST_CHECKED : BST_UNCHECKED);
                      boxesEnabled = d->GetDlgItem(1028)->IsWindowEnabled();
                      Press(d, IDOK);
                  }}});
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(boxesEnabled, c.entry == 1 || c.entry == 2);
        // One OK writes to two keys, the viewer's and that of QC. Both are read for each case,
        // because they share the mode but may differ in the mask.
        const auto viewer = NViewTest::Values(UserFile(), "Modules\\Viewing");
        const auto qc = NViewTest::Values(UserFile(), "Modules\\QC");
        auto has = [](const std::vector<std::string>& rows, const std::string& row) {
            return std::find(rows.begin(), rows.end(), row) != rows.end();
        };
        EXPECT_TRUE(has(viewer, "modules\\viewing|ShowScrollButtons|" + c.mode)) << ::testing::PrintToString(viewer);
        EXPECT_TRUE(has(viewer, "modules\\viewing|Buttons|" + c.viewer)) << ::testing::PrintToString(viewer);
        EXPECT_TRUE(has(qc, "modules\\qc|ShowScrollButtons|" + c.mode)) << ::testing::PrintToString(qc);
        EXPECT_TRUE(has(qc, "modules\\qc|Buttons|" + c.qc)) << ::testing::PrintToString(qc);
    }
    // Ends what Init began while the host double it was given still exists; the double is a local
    // and is destroyed when the test returns.
    CViewModuleInfo::Instance()->Terminate();
}

// ---- the machine page ---------------------------------------------------------------

class MachinePage : public SettingsOnX {
protected:
    // Prepares what the machine page and the annotation pages read: the module info, the viewport
    // annotation settings, a stored font and the name of the service's pipe. No service is started
    // here; a test that needs one calls ServeOrigins.
    void SetUp() override {
        SettingsOnX::SetUp();
        if (HasFatalFailure()) return;
        MachineKey(L"Modules\\Viewing");
        MachineKey(L"ViewportAnnotations\\Default");
        CGRegKey user;
        ASSERT_TRUE(user.Open(HKEY_CURRENT_USER, CGKey::StrKeyConcat(CGKey::GetKeyPrefix(), L"Modules\\Viewing"),
                              KEY_ALL_ACCESS, true));
        ASSERT_TRUE(CViewModuleInfo::Instance()->Init(0, m_host.Host()));
        // The annotation settings are static and may still hold those of the previous test, so
        // they are reset before they are tied to this test's store.
        CVAnnotViewport::ResetSettings();
        CVAnnotViewport::InitSettings(MachineKey());
        MachineKey(L"ImageAnnotations");
        CAnnotSettings::InitFromKey(MachineKey());
        // A font stored already, so that reading it stores no default.
        CGKey fonts;
        ASSERT_TRUE(CVAnnotViewport::GetViewportAnnotSettings(&fonts));
        CCtlFontInfo(L"Arial", 140, 0, true).SaveToRegistry(&fonts, CString());
        // The connection service's pipe for this test only.
        m_pipe = "\\\\.\\pipe\\LvViewerMachine" + std::to_string(::getpid()) + "\\Connect";
        // The client finds the service through this setting. The pipe's name contains the process
        // id, so test programs that run at the same time do not reach each other's service.
        CGKey services;
        ASSERT_TRUE(services.OpenVestral(L"Services", true));
        ASSERT_TRUE(services.SetTagCString(CSCN_CIClient::kPipeSetting, CString::FromUtf8(m_pipe)));
    }
    // Releases in an order that matters: the service first, then the settings and the module info
    // that use the store, and the base class with the store last.
    void TearDown() override {
        m_service.reset();
        // The annotation settings outlive the test's store: they let go of its key.
        CAnnotSettings::Get()->SetKey(CGKey());
        CVAnnotViewport::ResetSettings();
        CViewModuleInfo::Instance()->Terminate();
        SettingsOnX::TearDown();
    }
    // The connection service double with origins of these AE titles.
    void ServeOrigins(std::vector<const wchar_t*> titles) {
        // Starts the service double as a process of its own and registers one origin for each
        // title, with uids ending in 1, 2 and so on and names such as "Origin PACS". It contains
        // ASSERTs, which only leave this function, so a caller must check for a fatal failure
        // before going on.
        m_service = std::make_unique<NNetTest::CProcess>(
            std::vector<std::string>{LV_CN_PEER, m_pipe, m_dir / "cn.log"}, m_dir / "cn.out");
        std::string socket;
        ASSERT_TRUE(NPlat::NLocalPipe::SocketPath(CString::FromUtf8(m_pipe), &socket));
        // Starting the process does not mean that it listens already. The socket file appears when
        // the pipe is ready, and connecting earlier could fail.
        ASSERT_TRUE(NTest::WaitUntil([&] { return ::access(socket.c_str(), F_OK) == 0; }));
        ref_ptr<CSCN_CIClient> client(new CSCN_CIClient);
        ASSERT_EQ(client->Open(CSProtocol::typeNamedPipe, CString::FromUtf8(m_pipe).GetString(), 20000), 1);
        int n = 0;
        for (const wchar_t* title : titles) {
            CSCNOrigin origin;
            origin.m_uid = CGUID(CString::FromUtf8("1.2.826.0.1.3680043.2.161." + std::to_string(++n)));
            origin.m_name = CString(L"Origin ") + title;
            origin.m_aeTitle = title;
            origin.m_hostName = L"localhost";
            origin.m_port = 104;
            ASSERT_TRUE(client->ModifyOrigin(origin));
        }
        // Only this client's connection ends. The process keeps the origins and serves the page
        // until m_service is reset.
        client->Close();
    }
    // What both stores hold below the key.
    std::vector<std::string> Stored(const std::string& under) {
        // The rows of the machine's store come first and those of the user's after them, so a test
        // finds a value whichever of the two it was written to.
        std::vector<std::string> rows = NViewTest::Values(MachineFile(), under);
        for (const std::string& row : NViewTest::Values(UserFile(), under)) rows.push_back(row);
        return rows;
    }
    std::vector<std::string> Module() { return Stored("Modules\\Viewing"); }
    // Keeps the rows whose value is named "Font". The bars in the search text make sure that the
    // whole name matches and not a part of a path or value.
    std::vector<std::string> Font() {
        std::vector<std::string> rows;
        for (const std::string& row : Stored("ViewportAnnotations"))
            if (row.find("|Font|") != std::string::npos) rows.push_back(row);
        return rows;
    }
    // Opens the page alone in a sheet at administrator level; AddPages in SettingsSheet covers the
    // choice by user.
    INT_PTR RunSheet(CPropertyPageAdmin& page, std::vector<SModalStep> steps) {
        CUIPropertySheetWithDefault sheet(L"Viewer");
        page.Construct(CUIConfigItem::LEVEL_ADMIN);
        sheet.AddPage(&page);
        return Run([&] { return sheet.DoModal(); }, std::move(steps));
    }

    // A member and not a local, because the module info is initialised with it in SetUp and
    // terminated only in TearDown.
    NTest::CHostDouble m_host{{L"Viewing"}};
    std::string m_pipe;
    // Resetting it takes the service away again, which the tests use to see how the program
    // behaves without one.
    std::unique_ptr<NNetTest::CProcess> m_service;
};

TEST_F(MachinePage, OriginsComeOnceWhateverTheirCaseAfterTheEmptyChoiceAndNoServiceLeavesTheListAlone) {
    // The entry "kept" shows the difference between the two calls: without a service the list
    // stays as it is, and with one its content is replaced.
    RG<CString> list;
    list.Add(L"kept");
    CPropertyPageAdmin::GetConnectOrigins(&list, true);
    ASSERT_EQ(list.GetSize(), 1) << "no service: no choice added";
    EXPECT_EQ(list[0], L"kept");

    // "pacs" and "archive" repeat earlier titles in another case and are dropped, so the first
    // spelling wins. "ARCHIVE2" only begins like one and stays. Five origins thus give three
    // titles after the empty choice.
    ServeOrigins({L"PACS", L"Archive", L"pacs", L"ARCHIVE2", L"archive"});
    if (HasFatalFailure()) return;
    CPropertyPageAdmin::GetConnectOrigins(&list, true);
    std::vector<std::string> got;
    for (int i = 0; i < list.GetSize(); ++i) got.push_back(list[i].ToUtf8());
    EXPECT_EQ(got, V({"", "PACS", "Archive", "ARCHIVE2"}));
}

TEST_F(MachinePage, ShowsItsTemplateTakesKeysAndClicksAndWritesCinesAndTheFontOnlyWhenChanged) {
    ServeOrigins({L"PACS", L"pacs", L"QR"});
    if (HasFatalFailure()) return;
    const std::vector<std::string> fontBefore = Font();
    ASSERT_EQ(fontBefore.size(), 1u);
    std::string cines, aeChoices;
    // Starts as true so that the check below also fails if the step that sets it never ran.
    bool sameFontTaken = true;
    {
        CPropertyPageAdmin page;
        auto shown = [&] { return page.m_hWnd && page.IsWindowVisible(); };
        CRect area;
        const std::string grab = std::string(std::getenv("LV_XVFB_OUT") ? std::getenv("LV_XVFB_OUT") : ".") +
                                 "/machine_page.png";
        // An image left by an earlier run is removed, so that it cannot be compared in place of a
        // new one.
        std::remove(grab.c_str());
        const INT_PTR result = RunSheet(
            page, {{shown,
                    [&] {
                        page.GetWindowRect(&area);
                        cines = Item(&page, CPropertyPageAdmin::kCinesMaximum);
                        auto* box = static_cast<CComboBox*>(page.GetDlgItem(CPropertyPageAdmin::kRetrieveAETitle));
                        for (int i = 0; i < box->GetCount(); ++i) {
                            CString text;
                            box->GetLBText(i, text);
                            aeChoices += "[" + text.ToUtf8() + "]";
                        }
                        // TakeFont returns false when it is given the font the page already has.
                        // This also leaves the font marked as unchanged, and OK must then not
                        // write it.
                        sameFontTaken = page.TakeFont(page.GetViewportFont());
                    }},
                   {[&] { return NTest::GrabAgain(NTest::CScreenArea(area), grab); }, [] {}},
                   // Keys and clicks of the user: Direct View ticked, the number typed.
                   {[] { return true; },
                    [&] {
                        ClickOn(&page, CPropertyPageAdmin::kDirectView, true);
                        ClickOn(&page, CPropertyPageAdmin::kCinesMaximum);
                        Xdo("key ctrl+a type 16");
                    }},
                   {[&] {
                        // Both effects are awaited before OK, because the click and the keys
                        // arrive on their own time. OK sent too early would store the old number
                        // or an unticked Direct View.
                        return Item(&page, CPropertyPageAdmin::kCinesMaximum) == "16" &&
                               static_cast<CButton*>(page.GetDlgItem(CPropertyPageAdmin::kDirectView))->GetCheck() ==
                                   BST_CHECKED;
                    },
                    [&] { page.GetParent()->PostMessage(WM_COMMAND, IDOK); }}});
        EXPECT_EQ(result, IDOK);
        const std::string committed = std::string(LV_VIEWING_SHOTS) + "/machine_page.png";
        // The reference image is written only on request and only when there is none, so a run
        // never replaces an existing one.
        if (std::getenv("LV_WRITE_SHOTS") && !std::filesystem::exists(committed))
            std::filesystem::copy_file(grab, committed);
        EXPECT_TRUE(NTest::ShotWithin(grab, committed, 400));
    }
    EXPECT_EQ(cines, "4") << "a fresh store";
    EXPECT_EQ(aeChoices, "[][PACS][QR]");
    EXPECT_FALSE(sameFontTaken);
    const std::vector<std::string> after = Module();
    EXPECT_NE(std::find(after.begin(), after.end(), "modules\\viewing|CinesMaximumActive|16"), after.end())
        << ::testing::PrintToString(after);
    EXPECT_NE(std::find(after.begin(), after.end(), "modules\\viewing\\directview|Enabled|1"), after.end())
        << ::testing::PrintToString(after);
    EXPECT_EQ(Font(), fontBefore) << "an unchanged font is not written";

    // Out of range (above and below) is refused and the sheet stays; a new font is written.
    std::string stayed;
    {
        // A new page on the same store, so it opens with the values the first sheet has written.
        CPropertyPageAdmin page;
        auto shown = [&] { return page.m_hWnd && page.IsWindowVisible(); };
        std::vector<SModalStep> steps = {{shown, [] {}}};
        // 17 and 0 are the nearest values outside the range. Its limits are accepted in this test:
        // 16 in the first sheet and 1 at the end of this one.
        for (const wchar_t* text : {L"17", L"0"}) {
            steps.push_back({[] { return true; }, [&, text] {
                                 page.GetDlgItem(CPropertyPageAdmin::kCinesMaximum)->SetWindowText(text);
                                 page.GetParent()->PostMessage(WM_COMMAND, IDOK);
                             }});
            // OK was only posted, so its effect is looked at in a step of its own. A message box,
            // if there is one, is closed first, and then the page must still be visible.
            steps.push_back({[] { return true; }, [&] {
                                 if (CWnd* box = Box()) box->SendMessage(WM_CLOSE);
                                 stayed += page.IsWindowVisible() ? "open " : "closed ";
                             }});
        }
        steps.push_back({[] { return true; }, [&] {
                             page.GetDlgItem(CPropertyPageAdmin::kCinesMaximum)->SetWindowText(L"1");
                             CCtlFontInfo font(L"Courier New", 200, 0xFFFFFF, true);
                             // A font that differs from the page's own is taken, in contrast to
                             // the first sheet, so this OK writes it.
                             EXPECT_TRUE(page.TakeFont(font));
                             page.GetParent()->PostMessage(WM_COMMAND, IDOK);
                         }});
        EXPECT_EQ(RunSheet(page, std::move(steps)), IDOK);
    }
    EXPECT_EQ(stayed, "open open ");
    const std::vector<std::string> last = Module();
    EXPECT_NE(std::find(last.begin(), last.end(), "modules\\viewing|CinesMaximumActive|1"), last.end())
        << ::testing::PrintToString(last);
    // Still one row: the new font replaces the stored one and is not kept beside it.
    ASSERT_EQ(Font().size(), 1u);
    EXPECT_NE(Font()[0].find("Courier New"), std::string::npos) << Font()[0];
}

// ---- the viewport annotations per modality ---------------------------------------------

TEST_F(MachinePage, ModalitiesAreCopiedFromDefaultRemovedOnlyOnOkAndBoxLinesStoredOneStringEach) {
    {
        CGKey key;
        ASSERT_TRUE(key.Open(MachineKey(), L"ViewportAnnotations\\Default\\Basic", true));
        RG<CString> lines;
        lines.Add(L"default one");
        lines.Add(L"default two");
        ASSERT_TRUE(key.SetTagRGCString(L"TopLeft", lines));
        ASSERT_TRUE(key.SetTagBool(L"Caliper", true));
        CGKey ct;
        ASSERT_TRUE(ct.Open(MachineKey(), L"ViewportAnnotations\\CT\\Basic", true));
        ASSERT_TRUE(ct.SetTagRGCString(L"BottomRight", lines));
    }
    CGKey annotations;
    ASSERT_TRUE(CVAnnotViewport::GetViewportAnnotSettings(&annotations));
    CPropModalityAnnot page;
    CUIPropertySheetWithDefault sheet(L"Viewer");
    page.Construct(CUIConfigItem::LEVEL_ADMIN, annotations);
    sheet.AddPage(&page);
    // The control is looked up anew at each use, because the page and its controls exist only
    // while the sheet is open.
    auto combo = [&] { return static_cast<CComboBox*>(page.GetDlgItem(CPropModality::kModalityCombo)); };
    // Selects by name and then sends the notification that SetCurSel does not give. It is sent and
    // not posted, so the page shows the chosen modality when this returns.
    auto choose = [&](const wchar_t* name) {
        combo()->SetCurSel(combo()->FindStringExact(-1, name));
        page.SendMessage(WM_COMMAND, MAKEWPARAM(CPropModality::kModalityCombo, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(combo()->m_hWnd));
    };
    auto removable = [&] { return page.GetDlgItem(CPropModality::kRemove)->IsWindowEnabled() != FALSE; };
    std::string names, copied, question, shot, fullShown;
    // Each flag starts with the opposite of what is expected, so a step that never ran makes its
    // check fail.
    bool defaultRemovable = true, ctRemovable = false, copiedCaliper = false, storeKeptBeforeOk = false;
    auto shown = [&] { return page.m_hWnd && page.IsWindowVisible(); };
    CRect area;
    const std::string grab =
        std::string(std::getenv("LV_XVFB_OUT") ? std::getenv("LV_XVFB_OUT") : ".") + "/annotation_page.png";
    std::remove(grab.c_str());
    const INT_PTR result = Run([&] { return sheet.DoModal(); }, {
        {shown,
         [&] {
             page.GetWindowRect(&area);
             for (int i = 0; i < combo()->GetCount(); ++i) {
                 CString text;
                 combo()->GetLBText(i, text);
                 names += "[" + text.ToUtf8() + "]";
             }
             choose(L"Default");
             defaultRemovable = removable();
             choose(L"CT");
             ctRemovable = removable();
             // A new name typed, then New: a copy of "Default".
             combo()->SetWindowText(L"MR");
             // The page is told that the text was edited, as it would be by the keyboard, so that
             // it knows the typed name before New is pressed.
             page.SendMessage(WM_COMMAND, MAKEWPARAM(CPropModality::kModalityCombo, CBN_EDITCHANGE),
                              reinterpret_cast<LPARAM>(combo()->m_hWnd));
             Press(&page, CPropModality::kNew);
         }},
        {[&] { return combo()->GetCount() == 3; },
         [&] {
             copied = Item(&page, CPropModalityAnnot::kFirstBox);
             copiedCaliper = static_cast<CDialog&>(page).IsDlgButtonChecked(CPropModalityAnnot::kCaliper) == BST_CHECKED;
         }},
        {[&] { return NTest::GrabAgain(NTest::CScreenArea(area), grab); }, [] {}},
        // Typed by the user: three lines in the top middle box, then the caliper off.
        {[] { return true; },
         [&] {
             // The second box is the top middle one. The click gives it the keyboard, and Return
             // starts a new line in it; the lines must come back from the store as separate
             // strings.
             ClickOn(&page, CPropModalityAnnot::kFirstBox + 1);
             Xdo("type --delay 20 one");
             Xdo("key Return");
             Xdo("type --delay 20 two");
             Xdo("key Return");
             Xdo("type --delay 20 three");
         }},
        {[&] { return Item(&page, CPropModalityAnnot::kFirstBox + 1).find("three") != std::string::npos; },
         [&] { ClickOn(&page, CPropModalityAnnot::kCaliper, true); }},
        {[&] { return static_cast<CDialog&>(page).IsDlgButtonChecked(CPropModalityAnnot::kCaliper) == BST_UNCHECKED; },
         [&] { ClickOn(&page, CPropModalityAnnot::kFull, true); }},
        {[&] { return static_cast<CDialog&>(page).IsDlgButtonChecked(CPropModalityAnnot::kFull) == BST_CHECKED; },
         [&] {
             // The text typed a moment ago belongs to the basic level. After the switch to the
             // full level the same box must be empty, which shows that the two levels are held
             // apart.
             fullShown = Item(&page, CPropModalityAnnot::kFirstBox + 1);
             choose(L"CT");
             Press(&page, CPropModality::kRemove);
         }},
        Answer(&question, IDYES),
        {NoBox(), [&] {
             // CT has left the page but its key must still be in the store here. Removing it
             // earlier would mean that Cancel could not bring it back.
             storeKeptBeforeOk = NViewTest::HasKey(MachineFile(), "ViewportAnnotations\\CT\\Basic");
             page.GetParent()->PostMessage(WM_COMMAND, IDOK);
         }}});
    EXPECT_EQ(result, IDOK);
    const std::string committed = std::string(LV_VIEWING_SHOTS) + "/annotation_page.png";
    if (std::getenv("LV_WRITE_SHOTS") && !std::filesystem::exists(committed))
        std::filesystem::copy_file(grab, committed);
    EXPECT_TRUE(NTest::ShotWithin(grab, committed, 400));
    EXPECT_EQ(names, "[CT][Default]");
    EXPECT_FALSE(defaultRemovable) << "\"Default\" is never removable";
    EXPECT_TRUE(ctRemovable);
    EXPECT_NE(copied.find("default one"), std::string::npos);
    EXPECT_NE(copied.find("default two"), std::string::npos);
    EXPECT_TRUE(copiedCaliper);
    EXPECT_EQ(fullShown, "") << "the full level has texts of its own";
    EXPECT_EQ(question, "Remove Modality: Remove the modality \"CT\"?");
    EXPECT_TRUE(storeKeptBeforeOk) << "a removed modality's store goes on OK only";
    const std::vector<std::string> stored = Stored("ViewportAnnotations");
    const std::string all = ::testing::PrintToString(stored);
    // Counts the rows that begin with the prefix; rfind with position 0 matches at the start only.
    // For CT none may be left, whatever its level.
    auto count = [&](const std::string& prefix) {
        return std::count_if(stored.begin(), stored.end(),
                             [&](const std::string& row) { return row.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(count("viewportannotations\\ct"), 0) << all;
    // The caliper was copied as ticked from "Default" and then switched off, so 0 at the basic
    // level is the user's change. The full level had no caliper to copy and also stores 0.
    EXPECT_NE(std::find(stored.begin(), stored.end(), "viewportannotations\\mr\\basic|Caliper|0"), stored.end()) << all;
    EXPECT_NE(std::find(stored.begin(), stored.end(), "viewportannotations\\mr\\full|Caliper|0"), stored.end()) << all;
    // The three lines come back as three strings.
    CGKey mr;
    // Opened without creating it, so a key that was never written makes the test fail here instead
    // of giving empty values.
    ASSERT_TRUE(mr.Open(annotations, L"MR\\Basic", false));
    RG<CString> lines;
    ASSERT_TRUE(mr.GetTagRGCString(&lines, L"TopMiddle"));
    std::vector<std::string> got;
    for (int i = 0; i < lines.GetSize(); ++i) got.push_back(lines[i].ToUtf8());
    EXPECT_EQ(got, V({"one", "two", "three"}));
    ASSERT_TRUE(mr.GetTagRGCString(&lines, L"TopLeft"));
    EXPECT_EQ(lines.GetSize(), 2) << "copied from Default unchanged";
}

// ---- display and sorting per modality ---------------------------------------------------

TEST_F(MachinePage, CineTypeOneShowsModeFourOffAndSavesBackTrueSizeWarnsAndAutoIsWrittenUpperCase) {
    CVDisplaySettingsMgr* presets = CVDisplaySettingsMgr::Instance();
    RG<CString> ids;
    presets->EnumSettingIDs(&ids);
    // The ids are collected first and the settings removed afterwards, so the removal does not
    // disturb the enumeration. The manager outlives a test, and presets left behind would add
    // modalities.
    for (int i = 0; i < ids.GetSize(); ++i) presets->RemoveSettings(ids[i]);
    presets->CreateOrFindSettings(L"Default").SetCineDefault(CINE_DETECT);
    presets->CreateOrFindSettings(L"CT").SetZoom(CVZoom(CVZoom::TRUE_SIZE, 1.0));
    CGKey modalities = MachineKey(L"Modalities");
    {
        CGKey ct;
        ASSERT_TRUE(ct.Open(modalities, L"Default", true));
        // Written in lower case on purpose: the page must recognise it as automatic windowing and
        // store it as "AUTO".
        ASSERT_TRUE(ct.SetTagCString(L"WindowLevel", L"auto"));
    }
    CPropModalityMisc page;
    CUIPropertySheetWithDefault sheet(L"Viewer");
    page.Construct(CUIConfigItem::LEVEL_ADMIN, modalities);
    sheet.AddPage(&page);
    auto combo = [&](int id) { return static_cast<CComboBox*>(page.GetDlgItem(id)); };
    auto choose = [&](const wchar_t* name) {
        combo(CPropModality::kModalityCombo)->SetCurSel(combo(CPropModality::kModalityCombo)->FindStringExact(-1, name));
        page.SendMessage(WM_COMMAND, MAKEWPARAM(CPropModality::kModalityCombo, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(combo(CPropModality::kModalityCombo)->m_hWnd));
    };
    auto checked = [&](int id) { return static_cast<CDialog&>(page).IsDlgButtonChecked(id) == BST_CHECKED; };
    // The starting values are those that the checks reject, so they cannot pass without the steps
    // that set them.
    int shownMode = 0;
    bool offShown = false, autoShown = false, factorEnabled = true, speedEnabled = true;
    std::string warning;
    auto shown = [&] { return page.m_hWnd && page.IsWindowVisible(); };
    const INT_PTR result = Run([&] { return sheet.DoModal(); }, {
        // The first modality shown enables the controls, which applies the zoom rule.
        {shown,
         [&] {
             // Posted: the warning's own loop must not run inside this step.
             auto* box = combo(CPropModality::kModalityCombo);
             // Choosing CT brings up its true-size zoom, and with it the warning about monitors
             // that are not calibrated. The next step reads that warning.
             box->SetCurSel(box->FindStringExact(-1, L"CT"));
             page.PostMessage(WM_COMMAND, MAKEWPARAM(CPropModality::kModalityCombo, CBN_SELCHANGE),
                              reinterpret_cast<LPARAM>(box->m_hWnd));
         }},
        Answer(&warning),
        {NoBox(),
         [&] {
             // Read while CT is still chosen. A true-size zoom has no factor of its own to enter,
             // so the field must be disabled.
             factorEnabled = page.GetDlgItem(CPropModalityMisc::kZoomFactor)->IsWindowEnabled() != FALSE;
             choose(L"Default");
             auto* mode = combo(CPropModalityMisc::kCineMode);
             // The item data carries the number of the cine mode. The position in the list is
             // another thing and is not compared.
             shownMode = static_cast<int>(mode->GetItemData(mode->GetCurSel()));
             // Two buttons are checked, since "off" must be marked and "on" must not be.
             offShown = checked(CPropModalityMisc::kCineOff) && !checked(CPropModalityMisc::kCineOn);
             autoShown = checked(CPropModalityMisc::kAutoWindowing);
             speedEnabled = page.GetDlgItem(CPropModalityMisc::kCineSpeed)->IsWindowEnabled() != FALSE;
             // A change elsewhere, so that the item is written.
             ClickOn(&page, CPropModalityMisc::kReverse, true);
         }},
        {[&] { return checked(CPropModalityMisc::kReverse); },
         [&] { page.GetParent()->PostMessage(WM_COMMAND, IDOK); }}});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(shownMode, 4);
    EXPECT_TRUE(offShown);
    EXPECT_FALSE(speedEnabled) << "cine off: no speed";
    EXPECT_TRUE(autoShown) << "\"auto\" counts as automatic";
    EXPECT_EQ(warning, "True Size: The monitors are not calibrated: true size cannot be shown exactly.");
    EXPECT_FALSE(factorEnabled);
    // The page showed this type as mode 4 with cine off. Saving without touching the cine controls
    // must return the type it came from and not what the controls seem to say.
    EXPECT_EQ(presets->CreateOrFindSettings(L"Default").GetCineDefault(), CINE_DETECT) << "saved back as type 1";
    const std::vector<std::string> stored = Stored("Modalities");
    EXPECT_NE(std::find(stored.begin(), stored.end(), "modalities\\default|WindowLevel|AUTO"), stored.end())
        << ::testing::PrintToString(stored);
    EXPECT_NE(std::find(stored.begin(), stored.end(), "modalities\\default|ReverseSorting|1"), stored.end())
        << ::testing::PrintToString(stored);
    // The presets live in the manager and not only in the test's store, so both are removed for
    // the tests that follow.
    for (int i = 0; i < 2; ++i) presets->RemoveSettings(i == 0 ? L"Default" : L"CT");
}

// ---- the pages in one sheet, each for the users it is for ------------------------------

// The window id of the font dialog the window layer shows, found by its title; empty while none shows.
std::string FontDialog() {
    // Calls the command directly and not through Xdo, because finding no window is a normal answer
    // here and makes xdotool return an error. If several windows match, the first line, and so the
    // first id, is taken.
    std::string out;
    if (NTest::Run("xdotool search --onlyvisible --name '^Select Font$' 2>/dev/null", &out) != 0) return {};
    return out.substr(0, out.find('\n'));
}

// Keys typed into the font dialog.
void FontDialogKeys(const std::string& keys) { Xdo("windowfocus " + FontDialog() + " key --delay 50 " + keys); }

// Tests with the settings pages together in one sheet. It adds the two keys the modality pages
// work on, a running service and the switch for the filter permission.
class SettingsSheet : public MachinePage {
protected:
    void SetUp() override {
        MachinePage::SetUp();
        if (HasFatalFailure()) return;
        m_annotations = MachineKey(L"ViewportAnnotations");
        m_modalities = MachineKey(L"Modalities");
        // The machine page asks the service once it is constructed: served, it need not wait to be refused.
        ServeOrigins({L"PACS"});
    }
    // The viewer's permission ConfigureFilters held or withdrawn (a value of its name withdraws it).
    void FilterEditing(bool held) {
        // The permission is held when its value is missing and withdrawn when the value is 0, so
        // holding it means deleting the value.
        CGRegKey key;
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER,
                             CGKey::StrKeyConcat(CGKey::GetKeyPrefix(), L"Modules\\Viewing\\Permissions"),
                             KEY_ALL_ACCESS, true));
        if (held)
            key.DeleteValue(L"ConfigureFilters");
        else
            ASSERT_TRUE(key.SetValue(L"ConfigureFilters", DWORD{0}));
        // The module info keeps the permissions it has read, so they are read again after the
        // store was changed. The check that follows makes sure that the new state has arrived.
        CViewModuleInfo::Instance()->RefreshPermissions(false);
        ASSERT_EQ(CViewModuleInfo::Instance()->HasPermission(CViewModuleInfo::ConfigureFilters), held);
    }
    // The pages of this library, constructed for the level the user is offered and added in the sheet's order.
    struct SPages {
        CPropertyPageAdmin machine;
        CPropModalityMisc display;
        CPropModalityAnnot annotations;
        CPropVWFilterSetList filterSets;
    };
    // Constructs all four pages and leaves it to NViewPageAudience to decide which of them enter
    // the sheet. The positions in the sheet follow from this order, with gaps closed: for an
    // administrator who may edit filters they are 0 to 3.
    void AddPages(CUIPropertySheetWithDefault& sheet, SPages& pages, bool administrator) {
        const int level = administrator ? CUIConfigItem::LEVEL_ADMIN : CUIConfigItem::LEVEL_ANY;
        pages.machine.Construct(level);
        pages.display.Construct(level, m_modalities);
        pages.annotations.Construct(level, m_annotations);
        pages.filterSets.Construct(level);
        NViewPageAudience::Add(sheet, pages.machine, administrator);
        NViewPageAudience::Add(sheet, pages.display, administrator);
        NViewPageAudience::Add(sheet, pages.annotations, administrator);
        NViewPageAudience::Add(sheet, pages.filterSets, administrator);
    }

    CGKey m_annotations, m_modalities;
};

TEST_F(SettingsSheet, AdministratorsAloneSeeTheMachineAndAnnotationPagesAndFilterEditorsAloneTheFilterSets) {
    // The two rights act separately: being an administrator adds "Machine" and "Viewport
    // Annotations", and the filter permission adds "Filters". "Display" is there for everyone.
    const struct {
        bool administrator, filterEditor;
        std::vector<std::string> tabs;
    } cases[] = {
        {true, true, {"Machine", "Display", "Viewport Annotations", "Filters"}},
        {true, false, {"Machine", "Display", "Viewport Annotations"}},
        {false, true, {"Display", "Filters"}},
        {false, false, {"Display"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.administrator ? "administrator" : "user") +
                     (c.filterEditor ? ", filter editor" : ""));
        FilterEditing(c.filterEditor);
        if (HasFatalFailure()) return;
        // Declared before the sheet, so the sheet is destroyed first and never refers to pages
        // that no longer exist.
        SPages pages;
        CUIPropertySheetWithDefault sheet(L"Viewer");
        AddPages(sheet, pages, c.administrator);
        std::vector<std::string> tabs;
        std::vector<int> reached;
        auto tab = [&] { return sheet.m_hWnd ? sheet.GetTabControl() : nullptr; };
        std::vector<SModalStep> steps = {{[&] { return tab() && tab()->IsWindowVisible(); }, [&] {
                                              for (int i = 0; i < tab()->GetItemCount(); ++i) {
                                                  wchar_t text[64] = {};
                                                  // GetItem copies the title into the buffer supplied
                                                  // here. The mask asks for the text only, and the
                                                  // buffer's length limits what is copied.
                                                  TCITEMW item;
                                                  item.mask = TCIF_TEXT;
                                                  item.pszText = text;
                                                  item.cchTextMax = 64;
                                                  tab()->GetItem(i, &item);
                                                  tabs.push_back(CString(text).ToUtf8());
                                              }
                                          }}};
        // Each page chosen, last first, as a tab's choice chooses it: it shows.
        for (int i = static_cast<int>(c.tabs.size()) - 1; i >= 0; --i) {
            // Going from the last page to the first makes each choice a real change where there
            // are several pages; the first one, shown at the start, is chosen again after it was
            // left. The index is captured by value because the loop has ended when the steps run.
            steps.push_back({[] { return true; }, [&, i] { sheet.SetActivePage(i); }});
            steps.push_back({[&, i] {
                                 // The tab's selection and the page's visibility are both tested,
                                 // as the tab could change without its page being shown.
                                 CPropertyPage* page = sheet.GetPage(i);
                                 return sheet.GetTabControl()->GetCurSel() == i && page->m_hWnd &&
                                        page->IsWindowVisible();
                             },
                             [&, i] { reached.push_back(i); }});
        }
        steps.push_back({[] { return true; }, [&] { sheet.PostMessage(WM_COMMAND, IDCANCEL); }});
        EXPECT_EQ(Run([&] { return sheet.DoModal(); }, std::move(steps)), IDCANCEL);
        EXPECT_EQ(tabs, c.tabs);
        std::vector<int> expected;
        for (int i = static_cast<int>(c.tabs.size()) - 1; i >= 0; --i) expected.push_back(i);
        EXPECT_EQ(reached, expected);
    }
    // The last case withdrew the permission; it is held again when the test ends.
    FilterEditing(true);
}

TEST_F(SettingsSheet, OkWritesANewModalityUnchangedAndEachLevelsCaliperButNoFontCancelledOrConfirmedUnchanged) {
    {
        // "Default" gets lines and a caliper at its basic level, and CT gets lines but no caliper.
        // The four caliper values checked at the end follow from this and from the one click on
        // CT's full level.
        CGKey key;
        ASSERT_TRUE(key.Open(m_annotations, L"Default\\Basic", true));
        RG<CString> lines;
        lines.Add(L"default one");
        lines.Add(L"default two");
        ASSERT_TRUE(key.SetTagRGCString(L"TopLeft", lines));
        ASSERT_TRUE(key.SetTagBool(L"Caliper", true));
        CGKey ct;
        ASSERT_TRUE(ct.Open(m_annotations, L"CT\\Basic", true));
        ASSERT_TRUE(ct.SetTagRGCString(L"BottomRight", lines));
    }
    const std::vector<std::string> fontBefore = Font();
    ASSERT_EQ(fontBefore.size(), 1u);
    SPages pages;
    CUIPropertySheetWithDefault sheet(L"Viewer");
    // As an administrator with the filter permission the user gets all four pages, so index 2
    // below is the annotation page and index 0 the machine page.
    AddPages(sheet, pages, true);
    CPropModalityAnnot& annot = pages.annotations;
    auto combo = [&] { return static_cast<CComboBox*>(annot.GetDlgItem(CPropModality::kModalityCombo)); };
    auto checked = [&](int id) { return static_cast<CDialog&>(annot).IsDlgButtonChecked(id) == BST_CHECKED; };
    auto visible = [](CWnd& page) { return [&page] { return page.m_hWnd && page.IsWindowVisible(); }; };
    bool cancelled = false;
    const INT_PTR result = Run([&] { return sheet.DoModal(); }, {
        {[&] { return sheet.m_hWnd && sheet.GetTabControl()->IsWindowVisible(); },
         [&] { sheet.SetActivePage(2); }},
        // A new modality, left as "Default" gave it.
        {visible(annot),
         [&] {
             combo()->SetWindowText(L"MR");
             annot.SendMessage(WM_COMMAND, MAKEWPARAM(CPropModality::kModalityCombo, CBN_EDITCHANGE),
                               reinterpret_cast<LPARAM>(combo()->m_hWnd));
             Press(&annot, CPropModality::kNew);
         }},
        // CT's full level gets the caliper, its basic level keeps none.
        {[&] { return combo()->GetCount() == 3; },
         [&] {
             // Leaving MR for CT without having edited MR is the point of the test: the copy must
             // be remembered and written on OK although nothing in it was changed.
             combo()->SetCurSel(combo()->FindStringExact(-1, L"CT"));
             annot.SendMessage(WM_COMMAND, MAKEWPARAM(CPropModality::kModalityCombo, CBN_SELCHANGE),
                               reinterpret_cast<LPARAM>(combo()->m_hWnd));
             // The next step waits until the full level is chosen and its caliper box is clear, so
             // the click on the caliper is sure to tick it at that level.
             ClickOn(&annot, CPropModalityAnnot::kFull, true);
         }},
        {[&] { return checked(CPropModalityAnnot::kFull) && !checked(CPropModalityAnnot::kCaliper); },
         [&] { ClickOn(&annot, CPropModalityAnnot::kCaliper, true); }},
        {[&] { return checked(CPropModalityAnnot::kCaliper); }, [&] { sheet.SetActivePage(0); }},
        // The font dialog cancelled, then confirmed as it opened.
        {visible(pages.machine), [&] { ClickOn(&pages.machine, CPropertyPageAdmin::kFontButton); }},
        {[] { return !FontDialog().empty(); }, [] { FontDialogKeys("Escape"); }},
        {[] { return FontDialog().empty(); },
         [&] {
             // Reached only after the first font dialog has gone. The flag proves that the font
             // dialog was closed with Escape before it was opened a second time.
             cancelled = true;
             ClickOn(&pages.machine, CPropertyPageAdmin::kFontButton);
         }},
        {[] { return !FontDialog().empty(); }, [] { FontDialogKeys("Return"); }},
        {[] { return FontDialog().empty(); }, [&] { sheet.PostMessage(WM_COMMAND, IDOK); }}});
    // If the run ended with the font dialog still open, Escape closes it, so that it does not stay
    // behind for the next test.
    if (!FontDialog().empty()) FontDialogKeys("Escape");
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(Font(), fontBefore) << "no font was chosen";
    const std::vector<std::string> stored = Stored("ViewportAnnotations");
    auto has = [&](const std::string& row) { return std::find(stored.begin(), stored.end(), row) != stored.end(); };
    const std::string all = ::testing::PrintToString(stored);
    // MR has the caliper of "Default" at the basic level and none at the full level. CT is the
    // reverse, as only its full level was ticked. Mixing up the levels would change at least one
    // of these four rows.
    EXPECT_TRUE(has("viewportannotations\\mr\\basic|Caliper|1")) << all;
    EXPECT_TRUE(has("viewportannotations\\mr\\full|Caliper|0")) << all;
    EXPECT_TRUE(has("viewportannotations\\ct\\basic|Caliper|0")) << all;
    EXPECT_TRUE(has("viewportannotations\\ct\\full|Caliper|1")) << all;
    CGKey mr;
    ASSERT_TRUE(mr.Open(m_annotations, L"MR\\Basic", false));
    RG<CString> lines;
    ASSERT_TRUE(mr.GetTagRGCString(&lines, L"TopLeft"));
    ASSERT_EQ(lines.GetSize(), 2) << "the unchanged copy of Default is written";
    EXPECT_EQ(lines[1], L"default two");
}

TEST_F(SettingsSheet, AFontChosenInTheDialogIsWrittenOnOkInTheColourTheDialogShowed) {
    const std::vector<std::string> fontBefore = Font();
    ASSERT_EQ(fontBefore.size(), 1u);
    std::string sampleBefore, sampleAfter;
    {
        CPropertyPageAdmin page;
        CUIPropertySheetWithDefault sheet(L"Viewer");
        page.Construct(CUIConfigItem::LEVEL_ADMIN);
        sheet.AddPage(&page);
        // Asks the sample control for its font and returns the family name, or an empty text if
        // the control has none. It works only while the page is open, so the steps call it and
        // keep the result.
        auto face = [&] {
            LOGFONTW lf{};
            CFont* font = page.GetDlgItem(CPropertyPageAdmin::kFontSample)->GetFont();
            return font && font->GetLogFont(&lf) ? CString(lf.lfFaceName).ToUtf8() : std::string();
        };
        const INT_PTR result = Run([&] { return sheet.DoModal(); }, {
            {[&] { return page.m_hWnd && page.IsWindowVisible(); },
             [&] {
                 sampleBefore = face();
                 ClickOn(&page, CPropertyPageAdmin::kFontButton);
             }},
            // Another family: the next one of the dialog's list.
            {[] { return !FontDialog().empty(); }, [] { FontDialogKeys("Down Return"); }},
            {[] { return FontDialog().empty(); },
             [&] {
                 // Read after the font dialog has closed and before OK, so it shows that the
                 // sample follows the choice at once and not only when the font is stored.
                 sampleAfter = face();
                 sheet.PostMessage(WM_COMMAND, IDOK);
             }}});
        if (!FontDialog().empty()) FontDialogKeys("Escape");
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(page.GetViewportFont().GetColor(), 0xFFFFFFu) << "black texts would not show over images";
    }
    EXPECT_NE(sampleAfter, sampleBefore) << "the sample shows the chosen font";
    const std::vector<std::string> after = Font();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after, fontBefore);
    EXPECT_NE(after[0].find(sampleAfter), std::string::npos) << after[0];
    // The colour is the last word of the stored row, so the text after the last blank is compared.
    EXPECT_EQ(after[0].substr(after[0].rfind(' ') + 1), "ffffff") << after[0];
}

// ---- the Direct View origin dialog ------------------------------------------

class DirectViewOrigins : public MachinePage {
protected:
    // The user's stored choice; a null value is left out.
    void Store(const wchar_t* aeTitle, const wchar_t* host, const wchar_t* retrieve) {
        // Sets the user's choice for one case. Each value is deleted before it is written, so that
        // nothing from the case before remains where this one passes null.
        CGKey key;
        ASSERT_TRUE(key.Open(CViewModuleInfo::Instance()->GetKeyUser(), L"DirectView", true));
        for (const auto& [name, value] : {std::pair{L"AETitle", aeTitle}, std::pair{L"HostName", host},
                                          std::pair{L"RetrieveAETitle", retrieve}}) {
            key.DeleteTag(name);
            if (value) {
                ASSERT_TRUE(key.SetTagCString(name, value));
            }
        }
    }
    // "AETitle|HostName" as stored.
    std::string Stored() {
        // Hides the function of the same name in MachinePage. A missing value reads as "-", so "|"
        // means that two empty texts were stored and "-|-" would mean that nothing was.
        CGKey key;
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(key.Open(CViewModuleInfo::Instance()->GetKeyUser(), L"DirectView", false));
        return key.GetTagCString(L"AETitle", L"-").ToUtf8() + "|" + key.GetTagCString(L"HostName", L"-").ToUtf8();
    }
};

// What the dialog preselects from the stored choice, what the user's keys
// (xdotool) make of it and what it stores and hands back.
TEST_F(DirectViewOrigins, TheLastChoiceIsPreselectedAndOnlyOKStoresTheChoice) {
    // A case gives the origins served, the stored choice and the keys, and then what must be
    // preselected, returned by DoModal, handed back and stored. With "pacs" stored and "PACS"
    // served, OK stores "PACS|localhost": spelling and host come from the service and replace
    // "old.example".
    struct SCase {
        const char* what;
        std::vector<const wchar_t*> origins; // empty: no service
        const wchar_t *storedTitle, *storedHost, *retrieve;
        std::string keys, preselected;
        INT_PTR result;
        std::string chosen, stored;
    } const cases[] = {
        {"a stored AE title matches in any case and names the host", {L"QR", L"PACS"}, L"pacs", L"old.example",
         nullptr, "Return", "Origin PACS", IDOK, "PACS|localhost", "PACS|localhost"},
        {"the entry the user picks", {L"QR", L"PACS"}, L"pacs", L"old.example", nullptr, "Up Return", "Origin PACS",
         IDOK, "QR|localhost", "QR|localhost"},
        {"a host name alone must match exactly", {L"PACS"}, nullptr, L"LOCALHOST", nullptr, "Return", "", IDOK, "|",
         "|"},
        {"the retrieve AE title when nothing was chosen", {L"PACS", L"QR"}, nullptr, nullptr, L"QR", "Return",
         "Origin QR", IDOK, "QR|localhost", "QR|localhost"},
        {"a choice cancelled stores nothing", {L"QR", L"PACS"}, L"pacs", L"old.example", nullptr, "Up Escape",
         "Origin PACS", IDCANCEL, "QR|localhost", "pacs|old.example"},
        {"without the service the list is empty and OK stores nothing chosen", {}, L"pacs", L"old.example", nullptr,
         "Return", "", IDOK, "|", "|"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a service, so the origins of the case before are gone and the
        // last case finds nobody to connect to.
        m_service.reset();
        if (!c.origins.empty()) {
            ASSERT_NO_FATAL_FAILURE(ServeOrigins(c.origins));
        }
        ASSERT_NO_FATAL_FAILURE(Store(c.storedTitle, c.storedHost, c.retrieve));
        // Capturing begins before the dialog is created, so the message about a failed connection
        // is recorded whenever the dialog asks for the origins.
        NTest::CLogCapture log(m_dir / "origins.log");
        CDlgDirectViewOrigins dialog(nullptr);
        // The question mark stands for "never read", which differs from the empty text of a list
        // without a selection.
        std::string preselected = "?";
        std::vector<SModalStep> steps;
        steps.push_back({[&] { return dialog.GetSafeHwnd() && dialog.IsWindowVisible(); }, [&] {
                             auto* list = static_cast<CComboBox*>(dialog.GetDlgItem(CDlgDirectViewOrigins::kOrigins));
                             CString text;
                             // Without a selection GetCurSel is negative and there is no entry to
                             // read, so the text stays empty, as expected for the unmatched host
                             // name and for the missing service.
                             if (list->GetCurSel() >= 0) list->GetLBText(list->GetCurSel(), text);
                             preselected = text.ToUtf8();
                             EXPECT_EQ(CWnd::GetFocus(), list) << "the list has the keyboard";
                             // No window manager gives the dialog the keyboard: it is focused first.
                             Xdo("search --onlyvisible --name '^Direct View Origin$' windowfocus --sync key --delay 80 " +
                                 c.keys);
                         }});
        EXPECT_EQ(Run([&] { return dialog.DoModal(); }, std::move(steps)), c.result);
        EXPECT_EQ(preselected, c.preselected);
        CString title, host;
        // Asked after Cancel as well: the dialog still hands back the entry the user had moved to,
        // "QR", while the store keeps "pacs|old.example". Whether the choice counts is told only
        // by the result of DoModal.
        dialog.GetSelectedOrigin(&title, &host);
        EXPECT_EQ(title.ToUtf8() + "|" + host.ToUtf8(), c.chosen);
        EXPECT_EQ(Stored(), c.stored);
        if (c.origins.empty()) {
            // Exactly one entry is expected under this message id, so a missing report fails the
            // test and so does a repeated one.
            EXPECT_EQ(log.Logged(32206), std::vector<std::string>{"Could not connect to Connection Service"});
        }
    }
}

} // namespace
