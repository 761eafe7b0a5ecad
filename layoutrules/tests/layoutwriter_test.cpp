// The definition text of layout trees, byte for byte, and the round trip
// of generated trees through the writer and the parser.
#include "basecraft/rg.h"
#include "layoutrules/areageometry.h"
#include "layoutrules/formatoptions.h"
#include "layoutrules/hanginfo.h"
#include "layoutrules/layout.h"
#include "widgetry/monitorsystem.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

TEST(LayoutWriter, ChestInBothForms) {
    CVLayoutDef root(CCtlMonitorConfig{1, 1});
    root.SetName(L"Chest");
    EXPECT_EQ(root.GetStrDef(L"", false, 255), L"[L LayoutName(\"Chest\") SplitNone \r\n"
                                               L"\t[S No(0) SplitNone \r\n"
                                               L"\t\t[V No(0)  V]\r\n"
                                               L"\t S]\r\n"
                                               L" L]\r\n");
    EXPECT_EQ(root.GetStrDef(L"\t", true, 255),
              L"[L LayoutName(\"Chest\") SplitNone  \t[S No(0) SplitNone  \t\t[V No(0)  V] \t S]  L] ");
}

TEST(LayoutWriter, SplittersModesAndPartsZero) {
    const std::wstring text =
        L"[L LayoutName(\"g\") SplitVer 3 KeyImagesOnly All HideSelector "
        L"[ SplitHor 2 [S No(1) SplitNone WindowProp(40,400,Linear) HangCriteria(0x80060,IsEqualTo,\"MR\") "
        L"[V No(0) PinProp AllCutlineSets TimeOrder(LeastRecent) V] S] [S No(2) SplitNone [V No(0) V] S] ] "
        L"[S No(3) SplitNone [V No(0) V] S] [S No(4) SplitNone [V No(0) V] S] L]";
    ref_ptr<CVLayout> layout(new CVLayout(text, CCtlMonitorConfig{1, 1}));
    ASSERT_TRUE(layout->IsValid()) << layout->GetLastParseError().ToUtf8();
    const CString all = layout->GetStrDef(L"", true);
    EXPECT_EQ(all.Left(62), L"[L LayoutName(\"g\") SplitVer 3 KeyImagesOnly All HideSelector  ");
    EXPECT_EQ(all.Mid(62, 15), L"\t[ SplitHor 2  ");
    // Parts 0: the structure only.
    EXPECT_EQ(layout->GetLayoutDef().GetStrDef(L"", true, 0),
              L"[L LayoutName(\"g\") SplitVer 3  \t[ SplitHor 2  \t\t[S No(1) SplitNone  \t\t\t[V No(0)  V] \t\t S] "
              L"\t\t[S No(2) SplitNone  \t\t\t[V No(0)  V] \t\t S] \t ] \t[S No(3) SplitNone  \t\t[V No(0)  V] \t S] "
              L"\t[S No(4) SplitNone  \t\t[V No(0)  V] \t S]  L] ");
}

// Trees of every kind of node, mode, property, criterion and time order.
class CTreeMaker {
public:
    explicit CTreeMaker(unsigned seed) : m_random(seed) {}

    std::wstring Layout() {
        std::wstring text = L"[L LayoutName(\"" + Name() + L"\") ";
        const int count = Pick(2) + 1;
        text += Splitter(count);
        if (Pick(2)) text += Pick(2) ? L"KeyImagesOnly " : L"KeyImagesOnlyOff ";
        if (Pick(2)) text += std::wstring(kScopes[Pick(4)]) + L" ";
        if (Pick(2)) text += Pick(2) ? L"ShowTooltabs " : L"HideTooltabs ";
        if (Pick(2)) text += Pick(2) ? L"ShowPictorial " : L"HidePictorial ";
        if (Pick(2)) text += Pick(2) ? L"ShowSelector " : L"HideSelector ";
        if (Pick(2)) text += Pick(2) ? L"ShowReports " : L"HideReports ";
        for (int i = 0; i < count; ++i) text += Series(0);
        return text + L" L]";
    }

private:
    static constexpr const wchar_t* kScopes[] = {L"Viewport", L"OneSeries", L"Study", L"All"};

    int Pick(int n) { return static_cast<int>(m_random() % static_cast<unsigned>(n)); }
    std::wstring Number(int n) { return std::to_wstring(n); }
    std::wstring Name() {
        static const wchar_t* names[] = {L"Chest", L"", L"Two words", L"Ümlaut\nline", L"a(b),c"};
        return names[Pick(5)];
    }
    std::wstring Splitter(int count) {
        if (count == 1 && Pick(2)) return L"SplitNone ";
        return std::wstring(Pick(2) ? L"SplitHor " : L"SplitVer ") + Number(count) + L" ";
    }
    std::wstring Series(int depth) {
        const int count = Pick(2) + 1;
        if (depth < 2 && Pick(5) == 0) {
            std::wstring text = L"[ " + Splitter(count);
            for (int i = 0; i < count; ++i) text += Series(depth + 1);
            return text + L" ] ";
        }
        std::wstring text = L"[S No(" + Number(Pick(20)) + L") " + Splitter(count) + Properties() + Criteria(true);
        for (int i = 0; i < count; ++i) text += Viewport(0);
        return text + L" S] ";
    }
    std::wstring Viewport(int depth) {
        if (depth < 1 && Pick(5) == 0) {
            const int count = Pick(3) + 1;
            std::wstring text = L"[ " + Splitter(count);
            for (int i = 0; i < count; ++i) text += Viewport(depth + 1);
            return text + L" ] ";
        }
        std::wstring text = L"[V No(" + Number(Pick(20)) + L") ";
        const int kind = Pick(3);
        static const wchar_t* cutlines[] = {L"NoCutlineSets", L"FirstLastCutlineSet", L"AllCutlineSets"};
        static const wchar_t* cineTypes[] = {L"On", L"Manual", L"Detect"};
        static const wchar_t* cineDirs[] = {L"Up", L"Down", L"Bounce"};
        if (kind == 1) text += L"PinProp " + std::wstring(cutlines[Pick(3)]) + L" ";
        if (kind == 2)
            text += L"CineProp(" + std::wstring(cineTypes[Pick(3)]) + L"," + Number(Pick(30)) + L"," +
                    cineDirs[Pick(3)] + L") ";
        text += Properties();
        if (kind == 1) text += Criteria(false) + L"TimeOrder(MostRecent) ";
        if (kind == 2) text += Criteria(true);
        return text + L" V] ";
    }
    std::wstring Properties() {
        std::wstring text;
        static const wchar_t* functions[] = {L"Linear", L"VOILUT", L"Exponential", L"Logarithmic", L"SigmoidOne",
                                             L"SigmoidTwo"};
        // Seven digits and 1e-05 have no exponent-free "%g" form.
        static const wchar_t* centres[] = {L"40", L"2047.5", L"-1024", L"0.5", L"1234567", L"0.00001"};
        switch (Pick(4)) {
        case 1:
            text += L"WindowProp(" + std::wstring(centres[Pick(6)]) + L"," + Number(Pick(4000) + 1) + L"," +
                    functions[Pick(6)] + L",1.500000,0.250000) ";
            break;
        case 2: text += Pick(2) ? L"WindowProp(AutoRange) " : L"WindowProp(FullRange) "; break;
        case 3: text += L"WindowProp(" + Number(Pick(100)) + L",400,Linear) "; break;
        default: break;
        }
        static const wchar_t* zooms[] = {L"Relative", L"Absolute", L"TrueSize"};
        if (Pick(2)) text += L"ZoomProp(" + std::wstring(zooms[Pick(3)]) + L",1.000000) ";
        static const wchar_t* annotations[] = {L"None", L"Basic", L"Full"};
        if (Pick(2)) text += L"AnnotationProp(" + std::wstring(annotations[Pick(3)]) + L") ";
        if (Pick(2)) text += L"OrientationProp(\"A\\P\") ";
        if (Pick(3) == 0) text += L"PlugIn(\"Fusion\") ";
        return text;
    }
    std::wstring Criteria(bool mayBeEmpty) {
        static const wchar_t* operators[] = {L"IsEqualTo", L"IsNotEqualTo", L"Contains", L"ContainsNot",
                                             L"LessThan", L"LargerThan"};
        static const wchar_t* orders[] = {L"MostRecent", L"SecondMostRecent", L"ThirdMostRecent",
                                          L"FourthMostRecent", L"FourthLeastRecent", L"ThirdLeastRecent",
                                          L"SecondLeastRecent", L"LeastRecent"};
        std::wstring text;
        const int count = Pick(2) + (mayBeEmpty ? 0 : 1);
        for (int i = 0; i < count; ++i)
            text += L"HangCriteria(0x" + std::wstring(i ? L"200011" : L"80060") + L"," + operators[Pick(6)] +
                    L",\"MR\" \"12\") ";
        if (mayBeEmpty && Pick(2)) text += L"TimeOrder(" + std::wstring(orders[Pick(8)]) + L") ";
        return text;
    }

    std::mt19937 m_random;
};

// 500 trees in four runs of their own, which CTest can run side by side.
class GeneratedTrees : public ::testing::TestWithParam<unsigned> {};

TEST_P(GeneratedTrees, WriteParseWriteGivesTheSameText) {
    CTreeMaker maker(GetParam());
    for (int i = 0; i < 125; ++i) {
        const std::wstring source = maker.Layout();
        ref_ptr<CVLayout> layout(new CVLayout(source, CCtlMonitorConfig{1, 1}));
        ASSERT_TRUE(layout->IsValid()) << layout->GetLastParseError().ToUtf8() << "\n" << CString(source).ToUtf8();
        // Both forms read back; the single-line one, the costlier to
        // compare, for every fourth tree.
        const bool singleLine = i % 4 == 0;
        const CString first = layout->GetStrDef(L"", singleLine);
        ref_ptr<CVLayout> again(new CVLayout(first, CCtlMonitorConfig{1, 1}));
        ASSERT_TRUE(again->IsValid()) << again->GetLastParseError().ToUtf8() << "\n" << first.ToUtf8();
        ASSERT_EQ(again->GetStrDef(L"", singleLine), first);
        ASSERT_EQ(layout->Clone()->GetStrDef(L"", singleLine), first);
    }
}

INSTANTIATE_TEST_SUITE_P(LayoutWriter, GeneratedTrees, ::testing::Values(80u, 81u, 82u, 83u));

TEST(LayoutGeometry, RectanglesRoundHalfUpAndShareEdges) {
    const std::wstring kS = L"[S No(1) SplitNone [V No(1) V] S]";
    ref_ptr<CVLayout> layout(
        new CVLayout(L"[L LayoutName(\"t\") SplitVer 3 " + kS + kS + kS + L" L]", CCtlMonitorConfig{1, 3}));
    ASSERT_TRUE(layout->IsValid());
    RG<CRect> rects;
    rects.Add(CRect(1, 2, 3, 4));
    layout->GetLayoutDef().GetSeriesAreaRects(CVArea(0, 0, 1000, 300), &rects);
    ASSERT_EQ(rects.GetSize(), 4);
    EXPECT_EQ(rects[1], CRect(0, 0, 333, 300));
    EXPECT_EQ(rects[2], CRect(333, 0, 667, 300));
    EXPECT_EQ(rects[3], CRect(667, 0, 1000, 300));
    EXPECT_EQ(NVArea::GetRect(CVArea(0.5, 332.5, 1.49, 2)), CRect(1, 333, 1, 2));
    const CVTreeDef& root = layout->GetLayoutDef();
    const CRect shown(0, 0, 1000, 300);
    EXPECT_EQ(root.FindTreeDef(shown, CPoint(333, 10), true), root.GetChild(0));
    EXPECT_EQ(root.FindTreeDef(shown, CPoint(334, 10), true), root.GetChild(1));
    EXPECT_EQ(root.FindTreeDef(shown, CPoint(334, 10), false), root.GetChild(1)->GetChild(0));
    EXPECT_EQ(root.FindTreeDef(shown, CPoint(1001, 10), true), nullptr);
    EXPECT_EQ(root.FindTreeDef(shown, CPoint(5, -1), false), nullptr);
    CVArea narrow(0, 0, 2, 10);
    EXPECT_FALSE(NVArea::SubtractBorder(&narrow, CRect(1, 1, 1, 1), nullptr));
    EXPECT_EQ(narrow, CVArea(0, 0, 2, 10));
    CVArea three(0, 0, 3, 10);
    EXPECT_TRUE(NVArea::SubtractBorder(&three, CRect(1, 1, 1, 1), nullptr));
    EXPECT_EQ(three, CVArea(1, 1, 2, 9));
}

} // namespace

namespace {

TEST(LayoutGeometry, ScaleRectFitsTheMonitorGroupsShape) {
    CCtlMonitorGroup group(CCtlMonitorSystem::Instance());
    group.SetLayout(1, 1);
    ASSERT_NE(group.GetMonitor(0), nullptr);
    ASSERT_EQ(group.GetMonitor(0)->GetRect(), CRect(0, 0, 1280, 1024)) << "the test runs without a window system";
    const struct {
        CRect rect;
        CCtlMonitorConfig config;
        CRect expected;
    } cases[] = {
        {CRect(0, 0, 100, 100), {1, 2}, CRect(0, 30, 100, 70)},
        {CRect(0, 0, 100, 100), {2, 1}, CRect(18, 0, 82, 100)},
        {CRect(10, 10, 138, 112), {1, 1}, CRect(10, 10, 138, 112)},
        // An empty rectangle becomes a thirty-third of the screen area.
        {CRect(5, 5, 5, 50), {0, 1}, CRect(0, 0, 1280 / 33, 1024 / 33)},
    };
    for (const auto& c : cases) {
        CRect rect = c.rect;
        NLayoutRules::ScaleRect(&rect, group, c.config);
        EXPECT_EQ(rect, c.expected) << c.config.m_rows << "x" << c.config.m_columns;
    }
    // The system goes while the registry it read is still there.
    CCtlMonitorSystem::Instance()->Terminate();
}

} // namespace
