// The data behind the manager dialog's protocol list: the four lists pass
// between the list and its dialog whole, with their ownership, and the
// wizard choice is read from and written back to the manager's key.
#include "hptest.h"

#include "layoutrules/editor/manager/hpmgrlist.h"
#include "layoutrules/hpmgr.h"

#include <gtest/gtest.h>

namespace {

class HPMgrList : public NTest::CHPRegistryTest {
protected:
    CUIHPMgrInfo Info() { return CUIHPMgrInfo(ConfigKey(), CCtlMonitorConfig{1, 2}, nullptr, L"Viewing", 0); }
};

// Reads through the plain pointers, so it also needs the protocols to be alive, whichever list
// owns them at the time.
std::string ListNames(const RG<CVHangingProtocol*>& list) {
    std::string names;
    for (int i = 0; i < list.GetSize(); ++i) names += (i ? "," : "") + list[i]->GetName().ToUtf8();
    return names;
}

TEST_F(HPMgrList, TheFourListsPassWholeBothWays) {
    const CUIHPMgrInfo info = Info();
    CUIDlgHPMgrList list(nullptr, nullptr, L"Viewing", &info, nullptr);
    EXPECT_EQ(list.GetMonitorConfig().m_columns, 2);

    // These two stay owned by the test. The lists for added and changed own their protocols, while
    // removed and all hold plain pointers.
    auto kept = NTest::MakeHP(L"Kept", 0);
    auto gone = NTest::MakeHP(L"Gone", 1);
    RGQ<CVHangingProtocol> added, changed;
    RG<CVHangingProtocol*> removed, all;
    added.Add(NTest::MakeHP(L"New", 2));
    changed.Add(NTest::MakeHP(L"Changed", 1));
    removed.Add(gone.get());
    all.Add(kept.get());
    all.Add(changed[0]);
    all.Add(added[0]);
    // With true the dialog's lists go into the control, and all four are left empty: the new and
    // changed protocols now belong to it.
    list.ExchangeSet(&added, &changed, &removed, &all, true);
    EXPECT_TRUE(added.IsEmpty() && changed.IsEmpty() && removed.IsEmpty() && all.IsEmpty());
    RG<CVHangingProtocol*> shown;
    shown.Add(gone.get()); // replaced, not appended to
    list.GetHangingProtocols(&shown);
    EXPECT_EQ(ListNames(shown), "Kept,Changed,New");

    // Storing into lists that hold protocols of their own: those go first.
    added.Add(NTest::MakeHP(L"Stale", 5));
    removed.Add(kept.get());
    // With false the lists come back. Stale gives way to New, and removed names Gone instead of
    // the Kept put in just before, so old entries are replaced, not joined.
    list.ExchangeSet(&added, &changed, &removed, &all, false);
    ASSERT_EQ(added.GetSize(), 1);
    EXPECT_EQ(added[0]->GetName().ToUtf8(), "New");
    ASSERT_EQ(changed.GetSize(), 1);
    EXPECT_EQ(ListNames(removed), "Gone");
    EXPECT_EQ(ListNames(all), "Kept,Changed,New");
    list.GetHangingProtocols(&shown);
    // The control gave its protocols away, so it shows none, and the three names left in shown
    // from the earlier call are cleared too.
    EXPECT_EQ(shown.GetSize(), 0);
}

TEST_F(HPMgrList, TheWizardChoiceIsReadAndWrittenBack) {
    {
        CGKey wizards;
        ASSERT_TRUE(wizards.Open(MachineKey(L"Modules\\Viewing\\HangingProtocols"), L"Wizards", true));
        // Stored on the machine's side, whereas the choices made later are looked for on the
        // user's side.
        ASSERT_TRUE(wizards.SetTagBool(L"UseWizard", true));
        ASSERT_TRUE(wizards.SetTagDWORD(L"WizardIndex", 3));
    }
    const CUIHPMgrInfo info = Info();
    {
        // The block ends the control's life before the key is read again, so the check covers what
        // remains after its destruction.
        CUIDlgHPMgrList list(nullptr, nullptr, L"Viewing", &info, nullptr);
        EXPECT_TRUE(list.GetUseWizard());
        EXPECT_EQ(list.GetWizardIndex(), 3);
        list.SetUseWizard(false);
        list.SetWizardIndex(1);
    }
    CGKey wizards, dialog;
    ASSERT_TRUE(wizards.OpenUser(L"Modules\\Viewing\\HangingProtocols\\Wizards"));
    // The fallbacks here, true and 0, differ from the values expected, so a missing tag would fail
    // the test.
    EXPECT_FALSE(wizards.GetTagBool(L"UseWizard", true));
    EXPECT_EQ(wizards.GetTagDWORD(L"WizardIndex", 0), 1u);
    EXPECT_TRUE(dialog.OpenUser(L"Modules\\Viewing\\HangingProtocols\\Dialog", false)) << "made for the dialog";
    {
        // Without stored values: no wizard, the first.
        ASSERT_TRUE(wizards.DeleteTag(L"UseWizard"));
        CGKey machine;
        ASSERT_TRUE(machine.OpenApp(L"Modules\\Viewing\\HangingProtocols", false));
        // The values on the machine's side must go as well as the user's, because the first
        // control took its choice from there while the user had none.
        ASSERT_TRUE(machine.DeleteSubKey(L"Wizards", true));
        ASSERT_TRUE(wizards.DeleteTag(L"WizardIndex"));
    }
    CUIDlgHPMgrList list(nullptr, nullptr, L"Viewing", &info, nullptr);
    EXPECT_FALSE(list.GetUseWizard());
    EXPECT_EQ(list.GetWizardIndex(), 0);
}

} // namespace
