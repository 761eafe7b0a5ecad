// The worklist tree's keyboard: typing selects the first shown root whose
// displayed name starts with the typed text under the user's collation and
// shows it in the search tip; Escape, Backspace and the tip's timer; the
// value of the selected row reported by the private message as a timer
// event; Return refused while a command runs.
#include "treefixture.h"

#include "orderlink/listctrl/rislistctrlif.h"
#include "orderlink/rispatient.h"
#include "orderlink/risstudy.h"
#include "platform/module.h"
#include "platform/ui/input.h"
#include "queuegrid/control/wlview.h"
#include "queuegrid/header/wlheaderdata.h"
#include "queuegrid/header/wltooltip.h"
#include "tagstream/set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>

namespace {

using NTest::CTreeTest;

constexpr NDcm::CTag kPatientName(0x0010, 0x0010);
constexpr NDcm::CTag kPatientId(0x0010, 0x0020);
constexpr unsigned long kModality = 0x00080060;

// The events the stand-in timer library beside the program was given.
std::wstring TimerEventsSeen() {
    const HINSTANCE library = NPlat::LoadLibrary(CString::FromUtf8(LV_TIMER_LIBRARY));
    if (!library) return L"(no timer library)";
    auto seen = reinterpret_cast<const wchar_t* (*)()>(NPlat::GetProcAddress(library, "TimerEventsSeen"));
    const std::wstring events = seen ? seen() : L"(no export)";
    NPlat::FreeLibrary(library);
    return events;
}

// The control's event kinds, in order.
class CSearchEventKinds : public TIObserver<CUIWLEvent> {
public:
    void OnNotify(const CUIWLEvent& event) override { kinds.push_back(event.m_kind); }
    std::vector<int> kinds;
};

// The tree in a window over studies of named patients, its studies sorted
// and searched by the patient's name, shown in the second column.
class TreeSearch : public CTreeTest {
protected:
    bool Windowed() const override { return true; }
    void SetUp() override {
        CTreeTest::SetUp();
        ASSERT_TRUE(PumpAll([&] { return NTest::Roots(*m_tree).size() == 3; }));
        m_header = m_grid->GetView()->GetHeader(RIS_ITEM_STUDY);
        ASSERT_TRUE(m_header);
        while (m_header->GetColumnCount() > 0) m_header->RemoveColumn(0);
        m_header->AddColumn(new CUIWLColumn(kModality, CString(), 80, 0));
        m_header->AddColumn(new CUIWLColumn(kPatientName, CString(), 150, 0));
        RG<CWLSortInfo> keys;
        keys.Add(CWLSortInfo{kPatientName, true});
        m_header->SetSortKeys(keys);
        m_tree->SetFocus();
        m_tree->Activate();
    }
    HTREEITEM AddStudy(const wchar_t* uid, const wchar_t* name) {
        const ref_ptr<IRisBase> study(new CRRisStudy);
        study->GetDcmSet().InsertValue(NDcm::CTag(0x0020, 0x000D), uid);
        study->GetDcmSet().InsertValue(NDcm::CTag(0x0008, 0x0060), L"MR");
        if (name) study->GetDcmSet().InsertValue(kPatientName, name);
        return m_tree->InsertRisItem(TVI_ROOT, study);
    }
    void Type(const std::wstring& text) {
        for (wchar_t ch : text) m_tree->SendMessage(WM_CHAR, ch);
    }
    bool TipShown() {
        CUIWLToolTip* tip = m_tree->GetSearchTip();
        return tip && tip->GetSafeHwnd() && tip->IsWindowVisible();
    }
    // The tip's place in the tree's client area.
    CRect TipRect() {
        CRect rect;
        m_tree->GetSearchTip()->GetWindowRect(&rect);
        m_tree->ScreenToClient(&rect);
        return rect;
    }
    HTREEITEM Unnamed() {
        for (HTREEITEM item = m_tree->GetRootItem(); item; item = m_tree->GetNextSiblingItem(item))
            if (!m_tree->GetItemRef(item)->GetDcmSet().FindValue(kPatientName)) return item;
        return nullptr;
    }
    // The recorded selection of the list.
    std::vector<CString> Recorded() {
        const CRRisSelection* shared = m_ctrl->GetSelection();
        std::vector<CString> out;
        if (shared)
            for (const CString& identifier : shared->second) out.push_back(identifier);
        return out;
    }

    ref_ptr<CUIWLHeaderData> m_header;
};

// The process's collation for the test's time.
class CCollationLocale {
public:
    explicit CCollationLocale(const char* name) : m_before(std::setlocale(LC_COLLATE, nullptr)) {
        m_ok = std::setlocale(LC_COLLATE, name) != nullptr;
    }
    ~CCollationLocale() { std::setlocale(LC_COLLATE, m_before.c_str()); }
    bool m_ok = false;

private:
    std::string m_before;
};

TEST_F(TreeSearch, TypingSelectsTheFirstShownRootWhoseNameStartsWithTheTextUnderGermanCollation) {
    const CCollationLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.m_ok) << "the German locale de_DE.UTF-8 must be installed";
    const HTREEITEM abbott = AddStudy(L"1.2.4.1", L"ABBOTT^JIM");
    const HTREEITEM abel = AddStudy(L"1.2.4.2", L"abel^anna");
    const HTREEITEM aeberle = AddStudy(L"1.2.4.3", L"ÄBERLE^KARL");
    const HTREEITEM oz = AddStudy(L"1.2.4.4", L"OZ^OTTO");
    const HTREEITEM oeztuerk = AddStudy(L"1.2.4.5", L"ÖZTÜRK^ALI");
    ASSERT_TRUE(abbott && abel && aeberle && oz && oeztuerk);
    ASSERT_LT(m_tree->GetItemIndex(abbott), m_tree->GetItemIndex(abel)) << "sorted by name";
    const HTREEITEM unnamed = Unnamed();
    ASSERT_TRUE(unnamed);
    // Each letter searches again: where the whole text matches no name, the
    // row found for the longest start of it stays selected.
    const struct {
        const wchar_t* typed;
        HTREEITEM selected;
    } cases[] = {
        // Letter case does not matter, the first of two matches wins.
        {L"ab", abbott},
        {L"ABE", abel},
        // An umlaut is a letter with an accent: it matches itself in either
        // case, never the plain letter, nor the plain letter it.
        {L"äb", aeberle},
        {L"ÄB", aeberle},
        {L"oz", oz},
        {L"Öz", oeztuerk},
        {L"öZT", oeztuerk},
        {L"ae", abbott},
        {L"abx", abbott},
        // A name is compared as it is shown ("OZ, OTTO"), not as stored.
        {L"oz, o", oz},
        {L"Öz^", oeztuerk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.typed).ToUtf8());
        m_tree->SelectItem(unnamed);
        m_tree->SendMessage(WM_CHAR, VK_ESCAPE);
        ASSERT_TRUE(m_tree->GetSearchText().IsEmpty());
        Type(c.typed);
        EXPECT_EQ(m_tree->GetSearchText(), CString(c.typed));
        EXPECT_TRUE(TipShown());
        EXPECT_EQ(m_tree->GetSearchTip()->GetText(), CString(c.typed) + L"...");
        EXPECT_EQ(m_tree->GetCaretItem(), c.selected);
        EXPECT_TRUE(m_tree->IsSelected(c.selected));
        EXPECT_EQ(m_tree->GetSelectedCount(), 1u);
        EXPECT_EQ(m_tree->GetAnchor(), c.selected);
        EXPECT_EQ(Recorded(), std::vector<CString>{m_tree->GetItemIdentifier(c.selected)});
    }
    // A hidden row is passed over.
    m_tree->HideItem(abbott);
    m_tree->SendMessage(WM_CHAR, VK_ESCAPE);
    Type(L"ab");
    EXPECT_EQ(m_tree->GetCaretItem(), abel);
}

TEST_F(TreeSearch, TheTipStandsUnderTheFoundRowAtTheSearchedColumn) {
    const HTREEITEM doe = AddStudy(L"1.2.4.1", L"DOE^JOHN");
    ASSERT_TRUE(doe);
    const int leading = m_header->GetLeadingWidth();
    CRect row;
    ASSERT_TRUE(m_tree->GetItemRect(doe, &row, FALSE));
    Type(L"do");
    ASSERT_TRUE(TipShown());
    EXPECT_EQ(m_tree->GetSearchTip()->GetText(), CString(L"do..."));
    // Right of the indentation and the modality column, under the row.
    EXPECT_EQ(TipRect().TopLeft(), CPoint(leading + 25 + 80, row.bottom));
    // Nothing found: the tip stays at the column, at the top.
    Type(L"x");
    EXPECT_EQ(TipRect().TopLeft(), CPoint(leading + 25 + 80, 0));
    // No column shows the name: a fixed distance from the indentation.
    m_header->RemoveColumn(1);
    m_tree->SendMessage(WM_CHAR, VK_BACK);
    EXPECT_EQ(m_tree->GetCaretItem(), doe);
    EXPECT_EQ(TipRect().TopLeft(), CPoint(leading + 100, row.bottom));
}

TEST_F(TreeSearch, EscapeAndBackspaceEditTheTextAndAnEmptyTextLeavesTheSelection) {
    const HTREEITEM doe = AddStudy(L"1.2.4.1", L"DOE^JOHN");
    const HTREEITEM dole = AddStudy(L"1.2.4.2", L"DOLE^BOB");
    ASSERT_TRUE(doe && dole);
    // Backspace with nothing typed changes nothing.
    m_tree->SendMessage(WM_CHAR, VK_BACK);
    EXPECT_TRUE(m_tree->GetSearchText().IsEmpty());
    EXPECT_FALSE(TipShown());
    Type(L"dol");
    EXPECT_EQ(m_tree->GetCaretItem(), dole);
    // Back to "do": the search starts again from the top.
    m_tree->SendMessage(WM_CHAR, VK_BACK);
    EXPECT_EQ(m_tree->GetSearchText(), CString(L"do"));
    EXPECT_EQ(m_tree->GetSearchTip()->GetText(), CString(L"do..."));
    EXPECT_EQ(m_tree->GetCaretItem(), doe);
    // The tip's timer hides it; so does waiting for it.
    m_tree->SendMessage(WM_TIMER, CUIWLTreeCtrl::kSearchTipTimer);
    EXPECT_TRUE(m_tree->GetSearchText().IsEmpty());
    EXPECT_FALSE(TipShown());
    EXPECT_EQ(m_tree->GetCaretItem(), doe);
    Type(L"do");
    ASSERT_TRUE(TipShown());
    EXPECT_TRUE(PumpAll([&] { return !TipShown(); }));
    EXPECT_TRUE(m_tree->GetSearchText().IsEmpty());
    Type(L"do");
    // Escape hides the tip; the found row stays selected.
    m_tree->SendMessage(WM_CHAR, VK_ESCAPE);
    EXPECT_TRUE(m_tree->GetSearchText().IsEmpty());
    EXPECT_FALSE(TipShown());
    EXPECT_EQ(m_tree->GetCaretItem(), doe);
    // Erasing the last letter hides the tip and keeps a selection of two.
    Type(L"d");
    m_tree->SetItemState(dole, TVIS_SELECTED, TVIS_SELECTED);
    m_tree->SendMessage(WM_CHAR, VK_BACK);
    EXPECT_TRUE(m_tree->GetSearchText().IsEmpty());
    EXPECT_FALSE(TipShown());
    EXPECT_EQ(m_tree->GetSelectedCount(), 2u);
    // Control characters and Ctrl combinations do not search.
    const NUi::KeyStateQuery before = NUi::SetKeyStateQuery([](int key) { return key == VK_CONTROL; });
    Type(L"d");
    NUi::SetKeyStateQuery(before);
    m_tree->SendMessage(WM_CHAR, L'\r');
    m_tree->SendMessage(WM_CHAR, L'\t');
    EXPECT_TRUE(m_tree->GetSearchText().IsEmpty());
    EXPECT_FALSE(TipShown());
}

TEST_F(TreeSearch, ScrollingEndsTheSearchAndTheTopRowIsKeptForRebuilds) {
    for (int i = 0; i < 60; ++i)
        AddStudy(CString(L"1.2.5.") + CString::FromUtf8(std::to_string(i)), (L"DOE^" + std::to_wstring(i)).c_str());
    Type(L"doe");
    ASSERT_TRUE(TipShown());
    m_tree->SendMessage(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_TRUE(m_tree->GetSearchText().IsEmpty());
    EXPECT_FALSE(TipShown());
    EXPECT_EQ(m_tree->GetFirstVisibleIndex(), 1);
    // The row scrolled to the top comes back there when the state is re-applied.
    m_tree->SelectItem(nullptr);
    m_tree->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 20));
    ASSERT_EQ(m_tree->GetFirstVisibleIndex(), 20);
    m_tree->SetFirstVisible(0);
    m_tree->RestoreSelectionState(true);
    EXPECT_EQ(m_tree->GetFirstVisibleIndex(), 20);
}

TEST_F(TreeSearch, HorizontalScrollingTellsTheControlAndKeepsTheTipOverItsColumn) {
    m_header->AddColumn(new CUIWLColumn(0x00081030, CString(), 3000, 0));
    m_tree->OnNotify(CUIWLEvent{CUIWLEvent::layoutChanged});
    CRect client;
    m_tree->GetClientRect(&client);
    const int most = m_tree->GetContentWidth() - client.Width();
    ASSERT_GT(most, 2000);
    const HTREEITEM doe = AddStudy(L"1.2.4.1", L"DOE^JOHN");
    ASSERT_TRUE(doe);
    CSearchEventKinds events;
    m_grid->AttachObserver(&events);
    // Lines and pages tell the control and leave a search alone; the thumb
    // tells it and ends the search; the others end the search only.
    const struct {
        UINT code, position;
        int offset;
        bool told, ended;
    } cases[] = {
        {SB_LINEDOWN, 0, 10, true, false},
        {SB_PAGEDOWN, 0, 10 + static_cast<int>(client.Width()), true, false},
        {SB_LINEUP, 0, static_cast<int>(client.Width()), true, false},
        {SB_THUMBTRACK, 100, 100, true, true},
        {SB_THUMBPOSITION, 5000, most, true, true},
        {SB_TOP, 0, 0, false, true},
        {SB_BOTTOM, 0, most, false, true},
        {SB_ENDSCROLL, 0, most, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Type(L"d");
        ASSERT_TRUE(TipShown());
        events.kinds.clear();
        m_tree->SendMessage(WM_HSCROLL, MAKEWPARAM(c.code, c.position));
        EXPECT_EQ(m_tree->GetHorzOffset(), c.offset);
        EXPECT_EQ(m_tree->ClampHorizontalScroll(), c.offset);
        EXPECT_EQ(std::count(events.kinds.begin(), events.kinds.end(), int(CUIWLEvent::horizontalScroll)),
                  c.told ? 1 : 0);
        EXPECT_EQ(m_tree->GetSearchText().IsEmpty(), c.ended);
        EXPECT_EQ(TipShown(), !c.ended);
        m_tree->SendMessage(WM_CHAR, VK_ESCAPE);
    }
    m_grid->DetachObserver(&events);
    // Scrolled 100 pixels, the tip stands where its column is shown.
    m_tree->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 100));
    Type(L"do");
    CRect row;
    ASSERT_TRUE(m_tree->GetItemRect(doe, &row, FALSE));
    EXPECT_EQ(TipRect().TopLeft(), CPoint(m_header->GetLeadingWidth() + 25 + 80 - 100, row.bottom));
}

// A command target that takes one command.
class CTakesCommand : public CCmdTarget {
public:
    explicit CTakesCommand(UINT id) : m_id(id) {}
    BOOL OnCmdMsg(UINT id, int code, void*, AFX_CMDHANDLERINFO*) override {
        seen.push_back(id);
        return id == m_id && code == CN_COMMAND;
    }
    std::vector<UINT> seen;

private:
    UINT m_id;
};

TEST_F(TreeSearch, CommandsTheTreeDoesNotTakeGoToItsCommandTargetAndKeysToTheDialogAroundIt) {
    CTakesCommand target(4711);
    const struct {
        bool withTarget;
        UINT id;
        BOOL handled;
        std::vector<UINT> seen;
    } cases[] = {
        {true, 4711, TRUE, {4711}},
        {true, 4712, FALSE, {4712}},
        {false, 4711, FALSE, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        target.seen.clear();
        m_tree->SetCommandTarget(c.withTarget ? &target : nullptr);
        EXPECT_EQ(m_tree->OnCmdMsg(c.id, CN_COMMAND, nullptr, nullptr), c.handled);
        EXPECT_EQ(target.seen, c.seen);
    }
    m_tree->SetCommandTarget(nullptr);
    // The control around the tree is a dialog: it takes Escape, not letters.
    MSG escape{m_tree->GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0};
    MSG letter{m_tree->GetSafeHwnd(), WM_KEYDOWN, 'A', 0};
    EXPECT_TRUE(m_tree->PreTranslateMessage(&escape));
    EXPECT_FALSE(m_tree->PreTranslateMessage(&letter));
}

TEST_F(TreeSearch, TheSelectedValueMessageFiresTheSelectedRowsValueAndAnswersItsLength) {
    const ref_ptr<IRisBase> patient(new CRRisPatient);
    patient->GetDcmSet().InsertValue(kPatientId, L"123");
    patient->GetDcmSet().InsertValue(kPatientName, L"DOE^JOHN");
    const std::wstring longText(300, L'x');
    patient->GetDcmSet().InsertValue(NDcm::CTag(0x0010, 0x4000), longText.c_str());
    const HTREEITEM row = m_tree->InsertRisItem(TVI_ROOT, patient);
    ASSERT_TRUE(row);
    const auto send = [&](unsigned long tag) {
        return m_tree->SendMessage(CUIWLTreeCtrl::kSelectedValueMessage, 0, static_cast<LPARAM>(tag));
    };
    const struct {
        bool selected;
        unsigned long tag;
        LRESULT answer;
        std::wstring fired;
    } cases[] = {
        {true, 0x00100020, 3, L"123"},
        // Values are cut to 255 characters.
        {true, 0x00104000, 255, longText.substr(0, 255)},
        {true, 0x00100030, -2, L""},
        {false, 0x00100020, -1, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        m_tree->SelectItem(row);
        if (!c.selected) m_tree->SetItemState(row, 0, TVIS_SELECTED);
        const std::wstring before = TimerEventsSeen();
        EXPECT_EQ(send(c.tag), c.answer);
        const std::wstring after = TimerEventsSeen();
        ASSERT_GE(after.size(), before.size());
        EXPECT_EQ(after.substr(before.size()), c.fired.empty() ? std::wstring() : c.fired + L";");
    }
    // No caret at all.
    m_tree->SelectItem(nullptr);
    EXPECT_EQ(send(0x00100020), -1);
}

TEST_F(TreeSearch, ReturnActivatesTheSelectionUnlessACommandRuns) {
    CSearchEventKinds events;
    m_grid->AttachObserver(&events);
    std::vector<UINT> beeps;
    const NUi::BeepListener previous = NUi::SetBeepListener([&](UINT type) { beeps.push_back(type); });
    const struct {
        bool running;
        std::vector<UINT> beeps;
        int activations;
    } cases[] = {
        {false, {}, 1},
        {true, {0x30}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.running);
        if (c.running) m_tree->CommandStart(1, nullptr);
        events.kinds.clear();
        beeps.clear();
        m_tree->SendMessage(WM_KEYDOWN, VK_RETURN);
        EXPECT_EQ(beeps, c.beeps);
        EXPECT_EQ(std::count(events.kinds.begin(), events.kinds.end(), int(CUIWLEvent::enterViewing)), c.activations);
    }
    m_tree->CommandEnd(nullptr);
    NUi::SetBeepListener(previous);
    m_grid->DetachObserver(&events);
}

} // namespace
