// Header buttons: their lines, their size from the font, and the press,
// drag-out and release rules that decide the command they send.
#include "areafake.h"

#include "thumbsheet/areas/button.h"

#include "platform/ui/dc.h"

#include <gtest/gtest.h>

namespace {

// Members are destroyed in reverse order, so root, which holds the addresses of host and log, goes
// before either of them.
class PIHeader : public testing::Test {
protected:
    CFakeHost host;
    std::string log;
    CRootArea root{&host, &log};

    // The root owns the new header; the returned pointer is borrowed and is good only while the
    // header stays a child of root.
    CPIHeader* AddHeader(const CString& text, BYTE kind, const RECT& r) {
        auto header = std::make_unique<CPIHeader>(&root, text, kind);
        header->SetRect(r);
        return static_cast<CPIHeader*>(root.AddChild(std::move(header)));
    }
};

} // namespace

TEST_F(PIHeader, TextsSplitAtEveryLineEndAndTheHeightFollowsTheLines) {
    const struct {
        const wchar_t* text;
        std::vector<CString> lines;
    } cases[] = {
        {L"", {}},
        {L"CT Thorax", {L"CT Thorax"}},
        {L"CT\r\nThorax", {L"CT", L"Thorax"}},
        {L"CT\r\n", {L"CT", L""}},
        {L"\r\n\r\n", {L"", L"", L""}},
        {L"CT\nThorax\r", {L"CT\nThorax\r"}},
    };
    CPIHeader* header = AddHeader(L"", CPIHeader::kSeries, CRect(0, 0, 100, 20));
    // Set once, before any text, so that the check after the loop shows that SetText leaves the
    // count alone.
    header->SetCount(4);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(host.GetFont(kFontNormal));
    TEXTMETRICW tm;
    dc.GetTextMetrics(&tm);
    // Measured with the host's own font, so the test holds for whatever font is installed.
    // "CT\r\nThorax" must give 2 * line, the empty text 0.
    const int line = tm.tmHeight + tm.tmExternalLeading + 4;
    for (const auto& c : cases) {
        header->SetText(c.text);
        EXPECT_EQ(header->GetLines(), c.lines) << CString(c.text).ToUtf8();
        EXPECT_EQ(header->GetHeight(), line * static_cast<int>(c.lines.size()));
        EXPECT_EQ(header->GetWidth(), header->GetHeight());
    }
    EXPECT_EQ(header->GetCount(), 4);
    // The last text of the table is a single line, so the header takes one line's depth from the
    // given edge: the bottom becomes 7 + line and not 300.
    header->PlaceTop(CRect(5, 7, 80, 300));
    EXPECT_EQ(header->GetRect(), CRect(5, 7, 80, 7 + line));
    header->PlaceLeft(CRect(5, 7, 80, 300));
    EXPECT_EQ(header->GetRect(), CRect(5, 7, 5 + line, 300));
}

TEST_F(PIHeader, ReleaseInsideSendsTheCommandAndReleaseOutsideNothing) {
    CPIHeader* header = AddHeader(L"Series", CPIHeader::kSeries, CRect(0, 0, 100, 20));
    const struct {
        const char* moves; // points the pointer moves to between press and release: i inside, o outside
        UINT flags;
        std::vector<UINT> sent;
    } cases[] = {
        {"", 0, {kPICmdToggle}},
        {"", kPIMouseShift, {kPICmdSolo}},
        {"o", 0, {}},
        {"oi", kPIMouseShift | kPIMouseLeft, {kPICmdSolo}},
        {"ioo", 0, {}},
    };
    for (const auto& c : cases) {
        root.commands.clear();
        header->OnLButtonDown(kPIMouseLeft, 10, 10);
        EXPECT_EQ(header->GetState(), CPIButton::kPressedInside);
        for (const char* m = c.moves; *m; ++m) header->OnMouseMove(kPIMouseLeft, *m == 'i' ? 50 : 150, 10);
        // The release comes at x = 150, outside the header's 100 pixels, in every row. The first
        // row still expects its command, so the last press or move decides, not the release point.
        // Shift is likewise read from the flags of the release, as the press never carries it.
        header->OnLButtonUp(c.flags, 150, 10);
        EXPECT_EQ(header->GetState(), CPIButton::kIdle);
        EXPECT_EQ(root.commands, c.sent) << c.moves;
    }
    root.commands.clear();
    header->OnLButtonUp(0, 10, 10); // no press before
    EXPECT_TRUE(root.commands.empty());
}
