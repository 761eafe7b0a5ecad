// Headers drawn with real fonts (DejaVu Sans, offscreen Qt): lines cut to
// fit with "...", centred or aligned at the start, the count at the end,
// pressed frames, and text that runs upward in a horizontal layout.
#include "areafake.h"
#include "qtfixture.h"

#include "thumbsheet/areas/button.h"

namespace {

// Most tests here paint a header onto an in-memory surface and check where the ink lies or which
// colour a corner pixel has, so no reference image is needed. The fixture's host supplies the
// options, fonts and colours, and its fonts have to be made after the font options or the
// orientation are set and before anything is painted. The text-fitting test paints nothing: it
// measures its limits with the font it passes on, which keeps them exact to the pixel.
LOGFONTW DejaVu(LONG height) {
    LOGFONTW lf;
    NPIFontText::Parse(L"DejaVu Sans,0,400,0", &lf);
    lf.lfHeight = height;
    return lf;
}

class PIHeaderQt : public PIQt {
protected:
    void SetUp() override {
        // A negative height asks for the height of the characters in pixels, not of the whole line
        // cell.
        host.options.m_lfNormal = DejaVu(-12);
        host.options.m_lfStudy = DejaVu(-12);
        host.MakeFonts();
    }
    // The root owns the new header, so the returned pointer is valid only until the root's
    // children are removed.
    CPIHeader* Header(const CString& text, BYTE kind, const RECT& r) {
        auto header = std::make_unique<CPIHeader>(&root, text, kind);
        header->SetRect(r);
        return static_cast<CPIHeader*>(root.AddChild(std::move(header)));
    }
    // The root keeps the addresses of the host and the log, so both are declared before it and
    // outlive it.
    CFakeHost host;
    std::string log;
    CRootArea root{&host, &log};
};

} // namespace

TEST_F(PIHeaderQt, FitTextKeepsTheLongestStartThatFitsWithDots) {
    CPISurface s(10, 10, RGB(255, 255, 255));
    CFont font;
    const LOGFONTW lf = DejaVu(-12);
    font.CreateFontIndirect(&lf);
    s.dc.SelectObject(&font);
    const CString text = L"Abdomen survey";
    // Measures on the same surface and font that FitText gets, so a limit one pixel below a width
    // really is one pixel too small.
    const auto width = [&](const wchar_t* t) { return static_cast<int>(s.dc.GetTextExtent(t).cx); };
    const struct {
        int maxWidth;
        const wchar_t* fitted;
    } cases[] = {
        {width(L"Abdomen survey"), L"Abdomen survey"},
        {width(L"Abdomen survey") + 50, L"Abdomen survey"},
        {width(L"Abdomen survey") - 1, L"Abdomen surv..."},
        {width(L"Abdo..."), L"Abdo..."},
        {width(L"Abdo...") - 1, L"Abd..."},
        {width(L"A..."), L"A..."},
        {width(L"A...") - 1, L"..."},
        {0, L"..."},
        {-10, L"..."},
    };
    // The expected cut relies on this font: "surv..." is narrower than "survey" only if the dots
    // take less room than the "ey" they replace.
    ASSERT_GT(width(L"Abdomen surv..."), width(L"Abdomen sur..."));
    ASSERT_LT(width(L"Abdomen surv..."), width(L"Abdomen survey")); // the case above is one of cutting
    for (const auto& c : cases) EXPECT_EQ(CPIHeader::FitText(&s.dc, text, c.maxWidth), c.fitted) << c.maxWidth;
    // Empty text stays empty, while other text falls back to the bare dots even when those do not
    // fit.
    EXPECT_EQ(CPIHeader::FitText(&s.dc, L"", 0), L"");
}

TEST_F(PIHeaderQt, StudyLinesAreCentredSeriesLinesStartLeftAndTheCountEndsRight) {
    const COLORREF face = host.colors.GetColor(6);
    const CRect r(0, 0, 200, 20);
    const struct {
        BYTE kind;
        int count;
        const char* where; // of the ink: "centre", "left" or "both ends"
    } cases[] = {{CPIHeader::kStudy, -1, "centre"},
                 {CPIHeader::kSeries, -1, "left"},
                 {CPIHeader::kStudy, 3, "both ends"},
                 {CPIHeader::kSeries, 12, "both ends"}};
    for (const auto& c : cases) {
        CPIHeader* header = Header(L"Thorax", c.kind, r);
        // A count of -1 stands for no count, which leaves the end of the line free.
        header->SetCount(c.count);
        CPISurface s(200, 20, RGB(255, 255, 255));
        header->Paint(&s.dc);
        // The search leaves out two pixels on each side so that the frame is not taken for ink.
        const CRect ink = s.InkBounds(CRect(2, 2, 198, 18), face);
        ASSERT_FALSE(ink.IsRectEmpty()) << c.where;
        // Gaps are counted from 5 pixels inside each edge: ink from 6 to 60 gives a left gap of 1
        // and a right gap of 135.
        const int leftGap = ink.left - 5, rightGap = 195 - ink.right;
        const std::string where = c.where;
        if (where == "centre") {
            EXPECT_NEAR(leftGap, rightGap, 3);
        } else {
            EXPECT_LE(leftGap, 2) << where;
            if (where == "left")
                EXPECT_GT(rightGap, 100);
            else
                EXPECT_LE(rightGap, 3);
        }
        // Each case starts with an empty root; the header pointer is dead from here on.
        root.RemoveAllChildren();
    }
}

TEST_F(PIHeaderQt, PressedFramesSinkAndTheTextMovesOnePixel) {
    const CRect r(0, 0, 120, 20);
    CPIHeader* header = Header(L"Thorax", CPIHeader::kSeries, r);
    CPISurface up(120, 20, RGB(255, 255, 255));
    header->Paint(&up.dc);
    // The button is not released before the second painting, so that one shows the pressed state
    // of the same header.
    header->OnLButtonDown(kPIMouseLeft, 10, 10);
    CPISurface down(120, 20, RGB(255, 255, 255));
    header->Paint(&down.dc);
    const CPIColorTable& c = host.colors;
    EXPECT_EQ(up.dc.GetPixel(0, 0), c.GetColor(3));
    EXPECT_EQ(up.dc.GetPixel(119, 19), c.GetColor(4));
    EXPECT_EQ(down.dc.GetPixel(0, 0), c.GetColor(5));
    EXPECT_EQ(down.dc.GetPixel(119, 19), c.GetColor(3));
    const CRect inkUp = up.InkBounds(CRect(2, 2, 118, 18), c.GetColor(6));
    const CRect inkDown = down.InkBounds(CRect(2, 2, 118, 18), c.GetColor(6));
    // All four edges move by one, so the text is shifted without being cut or resized.
    EXPECT_EQ(inkDown, CRect(inkUp.left + 1, inkUp.top + 1, inkUp.right + 1, inkUp.bottom + 1));
}

TEST_F(PIHeaderQt, HorizontalHeadersRunUpwardFromTheirBottom) {
    host.vertical = false;
    // SetUp made the fonts before the orientation changed, so they are made again for text that
    // runs upward.
    host.MakeFonts();
    CPIHeader* header = Header(L"Thorax\r\nSecond line", CPIHeader::kSeries, CRect(0, 0, 40, 200));
    EXPECT_EQ(header->GetWidth(), header->GetHeight());
    CPISurface s(40, 200, RGB(255, 255, 255));
    header->Paint(&s.dc);
    const CRect ink = s.InkBounds(CRect(2, 2, 38, 198), host.colors.GetColor(6));
    EXPECT_GT(ink.Height(), 2 * ink.Width());
    EXPECT_GE(ink.bottom, 190); // from r.bottom - 4 upward
    EXPECT_LE(ink.left, 4);
    EXPECT_GT(ink.right, 20); // two lines side by side
}
