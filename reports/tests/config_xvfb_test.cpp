// The reporting configuration on a real X display (Xvfb), driven by
// xdotool while it runs modally, over a private registry read back with
// sqlite3: New, Copy, Delete and Modify on the profile list followed by
// Cancel leave the stored configuration as it was, OK stores it once with
// no key of a deleted or renamed profile; the name page refuses a copy's
// name, a duplicate in other case with blanks, and a 17th character; a
// renamed profile renames exactly its statuses; the wizard's Back from the
// browser page returns to the remote page; the pages look as their
// committed grabs.
#include "config_xvfb_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace NConfigOnX;

// Both passes take the same steps and differ only in the button that closes the sheet. Cancel has
// to come first: it must leave the store untouched, so the OK pass starts again from Day, Night
// and Late. After OK the store would no longer hold the profiles that the steps select by name.
TEST_F(ConfigOnX, ProfileChangesCancelledLeaveTheStoreAndOKStoresThemWithoutTheDeletedProfile) {
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "OK" : "Cancel");
        // Taken before the sheet is constructed, so that a write made while building or showing it
        // would count as a change too.
        const std::string before = Dump();
        // Each pass builds its own sheet from the settings manager, so the second also shows
        // whether edits of the cancelled one lingered there.
        CReportsCfgPropSheet sheet(nullptr, CSettingMgr::Instance());
        CWnd* shown = &sheet;
        CWnd* wizard = nullptr;
        // The steps fill these while the sheet runs modally; they are checked only after Run has
        // returned, when the windows they came from are closed.
        std::string copyRefused, duplicateRefused, deleteAsked, typed;
        const INT_PTR result = Run(
            sheet,
            {[&] { return sheet.GetSafeHwnd() && sheet.IsWindowVisible(); },
             [&] { return sheet.SetActivePage(1) != FALSE; },
             // New: a local wizard named Evening.
             Click([&] { return PageItem(&shown, CReportsCfgPropPageProfiles::kNew); }),
             Await(kLocalWizard, &wizard), TypeName(&wizard, ""), Typed(&wizard, "Evening"), NameShows(&wizard, "Evening"),
             Click([&] { return Item(&wizard, static_cast<int>(ID_WIZNEXT)); }),
             Click([&] { return Item(&wizard, static_cast<int>(ID_WIZFINISH)); }), Gone(kLocalWizard), Selected(&shown, "Evening"),
             // Copy of Night: its name refused, then "  default " as a duplicate, then 17 characters.
             SelectProfile(&shown, "Night"), Click([&] { return PageItem(&shown, CReportsCfgPropPageProfiles::kCopy); }),
             Await(kLocalWizard, &wizard), Click([&] { return Item(&wizard, static_cast<int>(ID_WIZNEXT)); }),
             Answer(&copyRefused, IDOK), TypeName(&wizard, ""), Typed(&wizard, "  default "), NameShows(&wizard, "  default "),
             Click([&] { return Item(&wizard, static_cast<int>(ID_WIZNEXT)); }), Answer(&duplicateRefused, IDOK),
             TypeName(&wizard, ""), Typed(&wizard, "ABCDEFGHIJKLMNOPQ"), NameShows(&wizard, "ABCDEFGHIJKLMNOP"),
             [&] {
                 // Read while the wizard still shows the name page. Of the 17 letters typed, A to
                 // Q, the edit has to hold the first 16, so the Q is missing.
                 typed = Text(PageItem(&wizard, CReportsCfgPropPageProfileName::kName));
                 return !typed.empty();
             },
             Click([&] { return Item(&wizard, static_cast<int>(ID_WIZNEXT)); }),
             Click([&] { return Item(&wizard, static_cast<int>(ID_WIZFINISH)); }), Gone(kLocalWizard), Selected(&shown, "ABCDEFGHIJKLMNOP"),
             // Delete Day.
             SelectProfile(&shown, "Day"), [&] {
                 // Pressed as its button tells the page.
                 CWnd* button = PageItem(&shown, CReportsCfgPropPageProfiles::kDelete);
                 // A disabled button means that the selection has not reached the page yet, so the
                 // step waits. The press is then posted: a sent message would return only once the
                 // question it raises is answered, and answering it is the job of the next step.
                 if (!button || !button->IsWindowEnabled()) return false;
                 button->GetParent()->PostMessage(WM_COMMAND,
                                                  MAKEWPARAM(CReportsCfgPropPageProfiles::kDelete, BN_CLICKED),
                                                  reinterpret_cast<LPARAM>(button->m_hWnd));
                 return true;
             },
             Answer(&deleteAsked, IDYES),
             // Modify: Late renamed Dusk.
             SelectProfile(&shown, "Late"), Click([&] { return PageItem(&shown, CReportsCfgPropPageProfiles::kModify); }),
             Await(kLocalWizard, &wizard), TypeName(&wizard, ""), Typed(&wizard, "Dusk"), NameShows(&wizard, "Dusk"),
             Click([&] { return Item(&wizard, static_cast<int>(ID_WIZNEXT)); }),
             Click([&] { return Item(&wizard, static_cast<int>(ID_WIZFINISH)); }), Gone(kLocalWizard), Selected(&shown, "Dusk"),
             [&] {
                 // Closed as its button tells the sheet.
                 sheet.PostMessage(WM_COMMAND, MAKEWPARAM(confirm ? IDOK : IDCANCEL, BN_CLICKED), 0);
                 return true;
             }});
        // Only the profile's name is looked for, which leaves the wording of the messages free.
        EXPECT_NE(copyRefused.find("Night"), std::string::npos) << copyRefused;
        // The search heeds case, so the message has to quote the name as typed, "default", and not
        // the existing "Default". That the message appears at all shows that the comparison
        // ignores case and the blanks around the name.
        EXPECT_NE(duplicateRefused.find("default"), std::string::npos) << duplicateRefused;
        EXPECT_NE(deleteAsked.find("Day"), std::string::npos) << deleteAsked;
        EXPECT_EQ(typed, "ABCDEFGHIJKLMNOP");
        // A wrong result ends the whole test, so the OK pass never runs on a store left in doubt
        // by the first.
        ASSERT_EQ(result, confirm ? IDOK : IDCANCEL);
        if (!confirm) {
            // The dump is the whole database as text, so a row added, removed or altered in any
            // key fails this.
            EXPECT_EQ(Dump(), before) << "a cancelled configuration changed the store";
            continue;
        }
        ASSERT_TRUE(sheet.ApplySettings());
        // The names come sorted by their folded form. The copy of Night is stored under its 16
        // letters, Evening is new, Dusk stands in Late's place, and neither Day nor Late has a key
        // left.
        EXPECT_EQ(ProfileKeys(), "ABCDEFGHIJKLMNOP,Default,Dusk,Evening,Night");
        // NEW was on Day, which went: the default profile, which the mapping does not name.
        RG<CString> mapping;
        // The copy of Night takes no status along, so READ stays with Night. FINAL follows Late to
        // its new name, while its second entry, on Day, and the entry of GONE are not written
        // back.
        ASSERT_TRUE(MachineKey(L"Modules\\Reports").GetTagRGCString(&mapping, L"StatusMapping"));
        std::string joined;
        // The bar after each item makes the number of items and their limits part of the
        // comparison.
        for (const CString& line : mapping) joined += line.ToUtf8() + "|";
        EXPECT_EQ(joined, "READ Night|FINAL Dusk|");
    }
}

// The status page is visited twice. The first visit is for the grab and shows the names as the
// fixture stored them; Night is then renamed on the profile page, and the second visit has to show
// the new name. This covers a page that was already filled once, not just its first filling.
TEST_F(ConfigOnX, TheStatusPageRenamesExactlyTheRenamedProfilesRowsAndLooksAsItsGrab) {
    CReportsCfgPropSheet sheet(nullptr, CSettingMgr::Instance());
    CWnd* shown = &sheet;
    CWnd* wizard = nullptr;
    std::vector<std::string> rows;
    const std::string grabStatuses = OutDir() + "/config_statuses.png";
    const INT_PTR result = Run(
        sheet, {[&] { return sheet.GetSafeHwnd() && sheet.IsWindowVisible(); },
                [&] { return sheet.SetActivePage(2) != FALSE; },
                Grab(&shown, grabStatuses),
                [&] { return sheet.SetActivePage(1) != FALSE; }, SelectProfile(&shown, "Night"),
                Click([&] { return PageItem(&shown, CReportsCfgPropPageProfiles::kModify); }),
                Await(kLocalWizard, &wizard), TypeName(&wizard, ""), Typed(&wizard, "Evening"), NameShows(&wizard, "Evening"),
                Click([&] { return Item(&wizard, static_cast<int>(ID_WIZNEXT)); }),
                Click([&] { return Item(&wizard, static_cast<int>(ID_WIZFINISH)); }), Gone(kLocalWizard), Selected(&shown, "Evening"),
                [&] { return sheet.SetActivePage(2) != FALSE; },
                [&] {
                    // The cast is used unchecked because the step before has already made the
                    // status page the active one.
                    auto* list = static_cast<CListCtrl*>(PageItem(&shown, CReportsCfgPropPageStatuses::kList));
                    for (int i = 0; i < list->GetItemCount(); ++i)
                        rows.push_back(list->GetItemText(i, 0).ToUtf8() + "=" + list->GetItemText(i, 1).ToUtf8());
                    // Done in a single tick: a repeated step would append the rows a second time.
                    return true;
                },
                Click([&] { return Item(&shown, IDCANCEL); })});
    EXPECT_EQ(result, IDCANCEL);
    // The first row has no status and stands for the default profile. The others follow the order
    // of the states. Only READ was on Night, so only that row changes, and FINAL shows Late
    // because the first of its two stored entries counts.
    EXPECT_EQ(rows, (std::vector<std::string>{"=Default", "NEW=Day", "READ=Evening", "FINAL=Late"}));
    EXPECT_TRUE(NTest::ShotWithin(grabStatuses, std::string(LV_REPORTS_SHOTS) + "/config_statuses.png", 40));
}

// The check box is cleared on the general page, and the change must have reached the sheet before
// New is clicked, since it decides which wizard opens. The way then leads from the name page to
// the remote page, on to the browser page and back. Wizard and sheet are both cancelled.
TEST_F(ConfigOnX, UncheckedLocalStorageMakesNewARemoteWizardWhoseBrowserPageGoesBackToTheRemotePage) {
    CReportsCfgPropSheet sheet(nullptr, CSettingMgr::Instance());
    CWnd* shown = &sheet;
    CWnd* wizard = nullptr;
    std::string backFromBrowser;
    // Starts as true, so the check after the run also fails if the step that reads the button
    // never ran.
    bool nameHadBack = true;
    const std::string grabGeneral = OutDir() + "/config_general.png";
    const std::string grabRemote = OutDir() + "/config_remote.png";
    const INT_PTR result = Run(
        sheet,
        {[&] { return sheet.GetSafeHwnd() && sheet.IsWindowVisible(); },
         Grab(&shown, grabGeneral),
         Click([&] { return PageItem(&shown, CReportsCfgPropPageGeneral::kLocal); }, 6),
         [&] { return !sheet.IsLocalStorage(); }, [&] { return sheet.SetActivePage(1) != FALSE; },
         Click([&] { return PageItem(&shown, CReportsCfgPropPageProfiles::kNew); }), Await(kRemoteWizard, &wizard),
         [&] {
             // Read while the name page, the wizard's first, is still shown. A missing button
             // counts as no Back, just as a disabled one does.
             CWnd* back = Item(&wizard, static_cast<int>(ID_WIZBACK));
             nameHadBack = back && back->IsWindowEnabled();
             return true;
         },
         TypeName(&wizard, ""), Typed(&wizard, "Remote"), NameShows(&wizard, "Remote"), Click([&] { return Item(&wizard, static_cast<int>(ID_WIZNEXT)); }),
         [&] { return PageItem(&wizard, CReportsCfgPropPageRemote::kType) != nullptr; },
         Grab(&wizard, grabRemote),
         [&] {
             // Browser, as a choice in the list would.
             CWnd* type = PageItem(&wizard, CReportsCfgPropPageRemote::kType);
             // With this entry selected, Next has to lead to the browser page, which the step
             // after it recognizes by its item 1046.
             static_cast<CComboBox*>(type)->SetCurSel(1);
             return true;
         },
         Click([&] { return Item(&wizard, static_cast<int>(ID_WIZNEXT)); }),
         [&] { return PageItem(&wizard, 1046) != nullptr; },
         Click([&] { return Item(&wizard, static_cast<int>(ID_WIZBACK)); }),
         [&] {
             // The type list exists on the remote page only, so finding it again shows that Back
             // has taken effect; before that, the caption would still be the browser page's.
             if (!PageItem(&wizard, CReportsCfgPropPageRemote::kType)) return false;
             backFromBrowser = Text(static_cast<CPropertySheet*>(wizard)->GetActivePage());
             return true;
         },
         Click([&] { return Item(&wizard, IDCANCEL); }), Gone(kRemoteWizard),
         Click([&] { return Item(&shown, IDCANCEL); })});
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(nameHadBack);
    // The caption confirms the page by its title as well, and the text would be empty had the step
    // not been reached.
    EXPECT_EQ(backFromBrowser, "Reporting Remote Storage Properties");
    EXPECT_TRUE(NTest::ShotWithin(grabGeneral, std::string(LV_REPORTS_SHOTS) + "/config_general.png", 40));
    EXPECT_TRUE(NTest::ShotWithin(grabRemote, std::string(LV_REPORTS_SHOTS) + "/config_remote.png", 40));
}

} // namespace
