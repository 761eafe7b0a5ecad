// The reporting configuration without a display: the status mapping as the
// sheet takes it from the stored entries and keeps it through deletions,
// list settings as the wizard's multi-line edits hand them on, and which
// pages each kind of profile wizard shows, in what order.
#include "reports/config/cfgpage.h"
#include "reports/config/reportscfgprofilesheet.h"
#include "reports/config/reportscfgsheet.h"
#include "reports/settings/reportsettingprofile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reduces the entries to their profile indexes in list order, so that one vector comparison checks
// values, order and count together.
std::vector<int> Indexes(const RGQ<CStatusProfileEntry>& entries) {
    std::vector<int> out;
    for (int i = 0; i < entries.GetSize(); ++i) out.push_back(entries[i]->m_profileIndex);
    return out;
}

// Empty items are kept as empty strings; the list test below depends on seeing them.
std::vector<std::string> Lines(const RG<CString>& lines) {
    std::vector<std::string> out;
    for (const CString& line : lines) out.push_back(line.ToUtf8());
    return out;
}

// NEW has no stored entry and gets index 0. READ is stored with 2 and then 3, and the 2 counts.
// "final" differs from FINAL in case, so its 3 is passed over for the later 1. GONE is not among
// the states and yields nothing. The result follows the states in number and order: 0, 2, 1.
TEST(ReportsConfig, EachStateTakesTheFirstStoredEntryOfExactlyItsNameAndUnknownStatusesDrop) {
    RGQ<CStatusProfileEntry> stored;
    stored.Add(std::make_unique<CStatusProfileEntry>(L"READ", 2));
    stored.Add(std::make_unique<CStatusProfileEntry>(L"READ", 3));
    stored.Add(std::make_unique<CStatusProfileEntry>(L"GONE", 2));
    stored.Add(std::make_unique<CStatusProfileEntry>(L"final", 3));
    stored.Add(std::make_unique<CStatusProfileEntry>(L"FINAL", 1));
    RG<CString> states;
    for (const wchar_t* s : {L"NEW", L"READ", L"FINAL"}) states.Add(s);
    RGQ<CStatusProfileEntry> entries;
    CReportsCfgPropSheet::BuildStatusProfiles(states, stored, &entries);
    // Asserted rather than expected, because the next lines index the entries up to 2.
    ASSERT_EQ(entries.GetSize(), 3);
    EXPECT_EQ(entries[0]->m_status.ToUtf8(), "NEW");
    EXPECT_EQ(entries[2]->m_status.ToUtf8(), "FINAL");
    EXPECT_EQ(Indexes(entries), (std::vector<int>{0, 2, 1}));
}

// An index equal to the deleted one becomes 0, a greater one drops by one and a smaller one stays.
// Deleting 2 from {1, 2, 3} keeps the 1, turns the 2 into 0 and the 3 into 2.
TEST(ReportsConfig, ADeletedProfilesStatusesGoToTheDefaultAndLaterOnesMoveDown) {
    struct SCase {
        std::vector<int> before;
        int deleted;
        std::vector<int> after;
    } cases[] = {
        {{1, 2, 3}, 2, {1, 0, 2}},
        {{1, 2, 3}, 3, {1, 2, 0}},
        {{0, 1, 1}, 1, {0, 0, 0}},
        // The default profile is never deleted: nothing moves.
        {{1, 2, 3}, 0, {1, 2, 3}},
    };
    for (const SCase& c : cases) {
        RGQ<CStatusProfileEntry> entries;
        // The entries share one status name, since only their indexes are compared.
        for (int index : c.before) entries.Add(std::make_unique<CStatusProfileEntry>(L"S", index));
        CReportsCfgPropSheet::RemapDeleted(&entries, c.deleted);
        EXPECT_EQ(Indexes(entries), c.after) << "deleting " << c.deleted;
    }
}

// Two line breaks make three items and a lone break makes two empty ones, but an empty text makes
// no item at all rather than one empty item.
TEST(ReportsConfig, AListTypedWithAFinalReturnEndsInAnEmptyItem) {
    EXPECT_TRUE(Lines(CReportsCfgPage::SplitLines(L"")).empty());
    EXPECT_EQ(Lines(CReportsCfgPage::SplitLines(L"a\r\nb\r\n")), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(Lines(CReportsCfgPage::SplitLines(L"\r\n")), (std::vector<std::string>{"", ""}));
    RG<CString> lines;
    for (const wchar_t* s : {L"@00100010@", L"", L"x"}) lines.Add(s);
    EXPECT_EQ(CReportsCfgPage::JoinLines(lines).ToUtf8(), "@00100010@\r\n\r\nx");
    // Joining puts breaks between items only, so the round trip keeps the empty middle item and
    // adds none at the end.
    EXPECT_EQ(Lines(CReportsCfgPage::SplitLines(CReportsCfgPage::JoinLines(lines))),
              (std::vector<std::string>{"@00100010@", "", "x"}));
}

TEST(ReportsConfig, EachWizardKindShowsItsPagesInOrderAndTheDefaultProfileNoNamePage) {
    struct SCase {
        bool local;
        int index;
        std::vector<UINT> pages;
    } cases[] = {
        {false, -1, {26415, 26411, 26409, 26408, 26406, 26407}},
        {false, 2, {26415, 26411, 26409, 26408, 26406, 26407}},
        {false, 0, {26411, 26409, 26408, 26406, 26407}},
        {true, -1, {26415, 26420, 26416, 26406, 26407}},
        {true, 0, {26420, 26416, 26406, 26407}},
    };
    for (const SCase& c : cases) {
        CReportSettingProfile profile;
        // The wizard is constructed but never run: its page list and wizard mode must be complete
        // once the constructor returns, which is why this needs no display.
        CReportsCfgPropSheetProfile wizard(nullptr, &profile, nullptr, c.index, c.local);
        std::vector<UINT> pages;
        for (int i = 0; i < wizard.GetPageCount(); ++i) pages.push_back(wizard.GetPage(i)->GetTemplateId());
        EXPECT_EQ(pages, c.pages) << (c.local ? "local" : "remote") << " index " << c.index;
        EXPECT_TRUE(wizard.HasWizardMode());
    }
}

} // namespace
