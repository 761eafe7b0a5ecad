// The column header without a toolkit: the notifications of divider drags
// and double clicks, item clicks and drags whose reorder the owner may
// cancel, reflected to the control's OnChildNotify, and the filter row.
#include "platform/ui/headerctrl.h"
#include "platform/ui/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sends mouse and key messages to a header control and compares the notifications it raises, and
// the widths, orders and filter texts it ends with, with fixed expectations. The control reflects
// its notifications to its own subclass, which copies their fields into a list and then answers as
// an owner would. The fixture builds four items anew for each test, so pixel positions are sums of
// widths: 30, 120, 80 and 100 put the dividers at 30, 150, 230 and 330. Tests clear the list
// between gestures where an exact comparison would otherwise include earlier notes.
struct CNote {
    UINT code;
    int item;
    int width;
    int order;
    UINT mask;
};

// A header whose owner logic lives in OnChildNotify, as the worklist's does:
// item 0 can neither be resized nor dragged, widths stay at least 40, and
// every drop is cancelled (the owner rebuilds the items its own way).
class COwnedHeader : public CHeaderCtrl {
public:
    std::vector<CNote> notes;
    // Read at each drop, so a test can go from refusing to accepting on the same control.
    bool cancelDrops = true;

protected:
    BOOL OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result) override {
        if (message != WM_NOTIFY) return FALSE;
        auto* nm = reinterpret_cast<NMHEADERW*>(lParam);
        // A copy is kept because the structure behind lParam belongs to the sender. It is taken
        // before the minimum is applied below: a drag that asks for 20 is noted as 20 in
        // HDN_ITEMCHANGINGW and as 40 in HDN_ITEMCHANGEDW. Without an item, width and order read
        // -1 and the mask 0.
        CNote note{nm->hdr.code, nm->iItem, nm->pitem ? nm->pitem->cxy : -1, nm->pitem ? nm->pitem->iOrder : -1,
                   nm->pitem ? nm->pitem->mask : 0};
        notes.push_back(note);
        LRESULT r = FALSE;
        switch (nm->hdr.code) {
        case HDN_BEGINTRACKW:
        case HDN_BEGINDRAG: r = nm->iItem == 0; break;
        case HDN_ITEMCHANGINGW:
            // The new width goes back to the control through the sender's own structure. The mask
            // is tested first because cxy has no meaning in a change without HDI_WIDTH, such as a
            // filter change.
            if (nm->pitem && (nm->pitem->mask & HDI_WIDTH) && nm->pitem->cxy < 40) nm->pitem->cxy = 40;
            break;
        case HDN_ENDDRAG: r = cancelDrops; break;
        default: break;
        }
        *result = r;
        // TRUE says the notification was answered here; the answer itself travels in *result. An
        // accepted drop therefore still returns TRUE, with FALSE in *result.
        return TRUE;
    }
};

class HeaderFixture : public ::testing::Test {
protected:
    // Declared before the header, so it is destroyed after its child.
    CWnd parent;
    COwnedHeader header;

    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, WC_WND, L"", WS_POPUP, CRect(0, 0, 500, 300), nullptr, 0));
        ASSERT_TRUE(header.Create(WS_VISIBLE | HDS_BUTTONS | HDS_DRAGDROP | HDS_FULLDRAG | HDS_FILTERBAR,
                                  CRect(0, 0, 500, 40), &parent, 109));
        const wchar_t* names[] = {L"", L"Name", L"ID", L"Date"};
        const int widths[] = {30, 120, 80, 100};
        for (int i = 0; i < 4; ++i) {
            HDITEMW item;
            item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_FILTER;
            item.pszText = const_cast<wchar_t*>(names[i]);
            item.cxy = widths[i];
            item.fmt = HDF_STRING;
            item.type = i == 0 ? HDFT_HASNOVALUE : HDFT_ISSTRING;
            ASSERT_EQ(header.InsertItem(i, &item), i);
        }
        // With no delay the filter test sees its notifications without waiting for a timer.
        header.SetFilterChangeTimeout(0);
    }
    // Takes client coordinates of the header and sends straight to it, so no hit testing or mouse
    // capture decides who gets the message.
    void Mouse(UINT message, int x, int y, WPARAM flags = 0) {
        header.SendMessage(message, flags, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    }
    std::vector<UINT> Codes() {
        std::vector<UINT> codes;
        for (const CNote& n : header.notes) codes.push_back(n.code);
        return codes;
    }
    int Width(int index) {
        HDITEMW item;
        item.mask = HDI_WIDTH;
        header.GetItem(index, &item);
        return item.cxy;
    }
};

TEST_F(HeaderFixture, DividerDragsArriveAndTheOwnerKeepsItsMinimum) {
    // The divider right of "Name" lies at 150; dragging it to 90 asks for 60, then to 50 for 20.
    Mouse(WM_LBUTTONDOWN, 150, 10, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, 90, 10, MK_LBUTTON);
    EXPECT_EQ(Width(1), 60) << "full drag resizes while moving";
    Mouse(WM_MOUSEMOVE, 50, 10, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 50, 10);
    EXPECT_EQ(Width(1), 40) << "the owner's minimum holds";
    const std::vector<UINT> codes = Codes();
    ASSERT_FALSE(codes.empty());
    // The first note can be checked without clearing the list because creating the header and
    // inserting items records nothing.
    EXPECT_EQ(codes.front(), HDN_BEGINTRACKW);
    EXPECT_NE(std::find(codes.begin(), codes.end(), HDN_ENDTRACKW), codes.end());
    EXPECT_EQ(header.notes.back().code, HDN_ITEMCHANGEDW);
    EXPECT_EQ(header.notes.back().width, 40);

    header.notes.clear();
    Mouse(WM_LBUTTONDOWN, 30, 10, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, 80, 10, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 80, 10);
    EXPECT_EQ(Width(0), 30) << "the leading item's divider is refused";
    EXPECT_EQ(Codes(), std::vector<UINT>{HDN_BEGINTRACKW});

    header.notes.clear();
    RECT r;
    // The rectangle is asked for because the first drag moved this divider: with "Name" now 40
    // wide, "ID" spans 70 to 150, and the double click lands at 149, one pixel inside the edge.
    header.GetItemRect(2, &r);
    Mouse(WM_LBUTTONDBLCLK, r.right - 1, 10);
    ASSERT_EQ(header.notes.size(), 1u);
    EXPECT_EQ(header.notes[0].code, HDN_DIVIDERDBLCLICKW);
    EXPECT_EQ(header.notes[0].item, 2);
}

TEST_F(HeaderFixture, ItemClicksAndDragsWhoseReorderTheOwnerMayCancel) {
    Mouse(WM_LBUTTONDOWN, 100, 10, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 100, 10);
    ASSERT_EQ(Codes(), std::vector<UINT>{HDN_ITEMCLICKW});
    EXPECT_EQ(header.notes[0].item, 1);

    // Drag "Name" onto "Date": the owner cancels, the order stays.
    header.notes.clear();
    Mouse(WM_LBUTTONDOWN, 100, 10, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, 200, 10, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, 260, 10, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 260, 10);
    // A press that becomes a drag must not count as a click as well, and a refused drop must not
    // announce a change, hence exactly these two codes.
    EXPECT_EQ(Codes(), (std::vector<UINT>{HDN_BEGINDRAG, HDN_ENDDRAG}));
    EXPECT_EQ(header.notes[1].order, 3) << "the drop names the order under the pointer";
    int order[4] = {};
    ASSERT_TRUE(header.GetOrderArray(order, 4));
    EXPECT_EQ(std::vector<int>(order, order + 4), (std::vector<int>{0, 1, 2, 3}));

    header.cancelDrops = false;
    Mouse(WM_LBUTTONDOWN, 100, 10, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, 260, 10, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 260, 10);
    ASSERT_TRUE(header.GetOrderArray(order, 4));
    // The array lists item indexes by position. "Name" leaves position 1 for 3, and "ID" and
    // "Date" each move one place left.
    EXPECT_EQ(std::vector<int>(order, order + 4), (std::vector<int>{0, 2, 3, 1})) << "an accepted drop reorders";

    header.notes.clear();
    Mouse(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, 200, 10, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 200, 10);
    EXPECT_EQ(Codes(), std::vector<UINT>{HDN_BEGINDRAG}) << "the leading item cannot be dragged, nor is it clicked";
    // Item 1 appears twice and item 2 is absent.
    const int bad[4] = {0, 1, 1, 3};
    EXPECT_FALSE(header.SetOrderArray(4, bad)) << "an order that is not a permutation is refused";
}

TEST_F(HeaderFixture, FilterFieldsTakeTypedTextAndReturnAnnouncesIt) {
    EXPECT_FALSE(header.SendMessage(HDM_EDITFILTER, 0, FALSE)) << "the leading item has no filter";
    ASSERT_TRUE(header.SendMessage(HDM_EDITFILTER, 2, FALSE));
    EXPECT_EQ(header.GetEditingFilter(), 2);
    header.notes.clear();
    // Starting the edit gives the focus to a text field, and typed characters must go there rather
    // than to the header.
    CWnd* edit = CWnd::GetFocus();
    ASSERT_NE(edit, nullptr);
    for (wchar_t c : std::wstring(L"123")) edit->SendMessage(WM_CHAR, c, 1);
    EXPECT_EQ(header.GetFilterText(2), CString(L"123"));
    EXPECT_EQ(Codes(), (std::vector<UINT>{HDN_FILTERCHANGE, HDN_FILTERCHANGE, HDN_FILTERCHANGE}))
        << "with a time-out of 0 every change is announced at once";

    header.notes.clear();
    MSG msg{edit->m_hWnd, WM_KEYDOWN, VK_RETURN, 1};
    // Called directly, as a message loop would before dispatching, because the header takes Return
    // here and not in the text field.
    EXPECT_TRUE(header.PreTranslateMessage(&msg));
    EXPECT_EQ(header.GetEditingFilter(), -1);
    ASSERT_GE(header.notes.size(), 2u);
    EXPECT_EQ(header.notes[header.notes.size() - 2].code, HDN_ITEMCHANGEDW);
    EXPECT_EQ(header.notes[header.notes.size() - 2].mask, HDI_FILTER);
    EXPECT_EQ(header.notes.back().code, HDN_FILTERCHANGE);

    wchar_t buffer[8] = {};
    // The size counts the terminator: "123" fits whole, while the 64 characters read further down
    // are cut to 7.
    HD_TEXTFILTERW filter{buffer, 8};
    HDITEMW item;
    item.mask = HDI_FILTER;
    item.pvFilter = &filter;
    ASSERT_TRUE(header.SendMessage(HDM_GETITEMW, 2, reinterpret_cast<LPARAM>(&item)));
    EXPECT_STREQ(buffer, L"123");

    // Escape drops what was typed since the edit began.
    ASSERT_TRUE(header.EditFilter(2, FALSE));
    edit = CWnd::GetFocus();
    edit->SendMessage(WM_CHAR, '9', 1);
    MSG escape{edit->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 1};
    EXPECT_TRUE(header.PreTranslateMessage(&escape));
    EXPECT_EQ(header.GetFilterText(2), CString(L"123"));

    // A filter longer than its buffer is cut, and a small buffer reads a cut copy.
    ASSERT_TRUE(header.EditFilter(3, FALSE));
    edit = CWnd::GetFocus();
    for (int i = 0; i < 70; ++i) edit->SendMessage(WM_CHAR, 'x', 1);
    // Moving to another field ends the edit of item 3, so the length below is that of the stored
    // text.
    header.EditFilter(1, FALSE);
    EXPECT_EQ(header.GetFilterText(3).GetLength(), 64);
    ASSERT_TRUE(header.SendMessage(HDM_GETITEMW, 3, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(std::wstring(buffer), L"xxxxxxx");
    EXPECT_TRUE(header.ClearAllFilters());
    EXPECT_TRUE(header.GetFilterText(2).IsEmpty());
}

} // namespace
