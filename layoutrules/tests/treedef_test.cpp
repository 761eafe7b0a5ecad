// The layout tree: its default shape per monitor configuration, copies,
// replacement, checks and resets; grids split from its nodes and the
// monitor configurations handed down to them.
#include "basecraft/rg.h"
#include "layoutrules/hanginfo.h"
#include "layoutrules/treedef.h"
#include "testsupport/logcapture.h"
#include "widgetry/msgstr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

CCtlMonitorConfig Config(int rows, int columns) { return CCtlMonitorConfig{rows, columns}; }

std::string ConfigText(const CVTreeDef& node) {
    return std::to_string(node.GetMonitorConfig().m_rows) + "x" + std::to_string(node.GetMonitorConfig().m_columns);
}

// S: series area, v: viewport, H( ) side by side, V( ) one above the other;
// each area with its configuration, a series area's content in brackets.
std::string Shape(const CVTreeDef* node) {
    if (!node) return "null";
    std::string children;
    for (int i = 0; i < node->GetChildCount(); ++i) children += (i ? "," : "") + Shape(node->GetChild(i));
    if (dynamic_cast<const CVViewportAreaDef*>(node)) return "v" + ConfigText(*node);
    if (dynamic_cast<const CVSeriesAreaDef*>(node)) return "S" + ConfigText(*node) + "[" + children + "]";
    return std::string(node->IsSplitHorizontal() ? "H(" : "V(") + children + ")";
}

CVTreeDef::CList SeriesAreas(int count, const CCtlMonitorConfig& config) {
    CVTreeDef::CList areas;
    for (int i = 0; i < count; ++i) areas.push_back(std::make_unique<CVSeriesAreaDef>(i, config));
    return areas;
}

// A root over `count` series areas side by side, as the parser builds it.
CVLayoutDef Layout(int count, const CCtlMonitorConfig& config) {
    CVTreeDef::CList areas = SeriesAreas(count, config);
    return CVLayoutDef(config, true, &areas, L"L", SCOPE_NOT_GIVEN, TRI_NOT_GIVEN, TRI_NOT_GIVEN, TRI_NOT_GIVEN,
                       TRI_NOT_GIVEN, TRI_NOT_GIVEN);
}

class CLayoutTree : public ::testing::Test {
protected:
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

TEST_F(CLayoutTree, NewLayoutHasOneSeriesAreaWithAViewportPerMonitor) {
    const struct {
        CCtlMonitorConfig config;
        const char* shape;
    } cases[] = {
        {Config(1, 1), "H(S1x1[v1x1])"},
        {Config(1, 2), "H(S1x2[H(v1x1,v1x1)])"},
        {Config(2, 2), "H(S2x2[V(H(v1x1,v1x1),H(v1x1,v1x1))])"},
    };
    for (const auto& c : cases) {
        CVLayoutDef layout(c.config);
        EXPECT_EQ(Shape(&layout), c.shape);
        RG<CVSeriesAreaDef*> series;
        layout.GetSeriesAreaDef(&series);
        ASSERT_EQ(series.GetSize(), 1);
        EXPECT_EQ(series[0]->GetNumber(), 0);
        EXPECT_NE(series[0]->GetHangInfo(), nullptr);
        RG<CVViewportAreaDef*> viewports;
        layout.GetViewportDef(&viewports);
        EXPECT_EQ(viewports.GetSize(), c.config.m_rows * c.config.m_columns);
        for (CVViewportAreaDef* v : viewports) EXPECT_EQ(v->GetNumber(), 0);
        EXPECT_EQ(layout.GetBorder().left, 0);
        EXPECT_EQ(series[0]->GetBorder().left, 1);
    }
}

TEST_F(CLayoutTree, CopiesOwnTheirHangInfos) {
    CVLayoutDef source(Config(1, 2));
    CVLayoutDef copy(source);
    RG<CVSeriesAreaDef*> copied;
    copy.GetSeriesAreaDef(&copied);
    CString error;
    copied[0]->GetHangSeriesInfo().SetTimeCriteria(MOST_RECENT, &error);
    copied[0]->GetHangSeriesInfo().SetPropZoom(CVZoom(CVZoom::ABSOLUTE, 2), &error);
    RG<CVSeriesAreaDef*> original;
    source.GetSeriesAreaDef(&original);
    EXPECT_NE(original[0], copied[0]);
    EXPECT_FALSE(original[0]->GetHangSeriesInfo().HangCriteriaSpecified());
    CVZoom zoom;
    EXPECT_FALSE(original[0]->GetHangSeriesInfo().GetPropZoom(&zoom));
    EXPECT_EQ(Shape(&copy), Shape(&source));

    std::unique_ptr<CVTreeDef> clone = copy.Clone();
    ASSERT_NE(dynamic_cast<CVLayoutDef*>(clone.get()), nullptr);
    RG<CVSeriesAreaDef*> cloned;
    clone->GetSeriesAreaDef(&cloned);
    EXPECT_EQ(cloned[0]->GetHangSeriesInfo().GetTimeOrder(), MOST_RECENT);
}

// Tells when it is deleted.
class CWatched : public CVTreeDef {
public:
    explicit CWatched(bool* deleted) : CVTreeDef(CCtlMonitorConfig{1, 1}, CRect()), m_deleted(deleted) {}
    ~CWatched() override { *m_deleted = true; }

private:
    bool* m_deleted;
};

TEST_F(CLayoutTree, ReplaceTreeDefPlacesOrDeletesTheReplacement) {
    CVLayoutDef layout = Layout(2, Config(1, 1));
    bool deleted = false;
    CVTreeDef stranger(Config(1, 1), CRect());
    layout.ReplaceTreeDef(&stranger, new CWatched(&deleted));
    EXPECT_TRUE(deleted) << "not placed, so deleted";
    EXPECT_EQ(Shape(&layout), "H(S1x1[v1x1],S1x1[v1x1])");

    // A viewport deep inside the second series area.
    RG<CVViewportAreaDef*> viewports;
    layout.GetViewportDef(&viewports);
    deleted = false;
    auto* replacement = new CWatched(&deleted);
    layout.ReplaceTreeDef(viewports[1], replacement);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(layout.GetChild(1)->GetChild(0), replacement);
    EXPECT_EQ(Shape(&layout), "H(S1x1[v1x1],S1x1[H()])");
}

TEST_F(CLayoutTree, CheckReportsEveryPinnedViewportWithoutCriteria) {
    CVLayoutDef layout(Config(1, 2));
    RG<CVSeriesAreaDef*> series;
    layout.GetSeriesAreaDef(&series);
    RG<CVViewportAreaDef*> viewports;
    layout.GetViewportDef(&viewports);
    std::wstringstream none;
    EXPECT_TRUE(layout.Check(&none));
    EXPECT_TRUE(none.str().empty());

    for (CVViewportAreaDef* v : viewports) v->GetHangViewportInfo().SetPropPin(CUTLINE_SETS_ALL, series[0]->GetHangSeriesInfo());
    std::wstringstream errors;
    EXPECT_FALSE(layout.Check(&errors));
    const std::wstring line = CString(CUIMsgStr(19458, 0)).Str() + L"\r\n";
    EXPECT_EQ(errors.str(), line + line) << "both viewports are reported";
    EXPECT_EQ(m_log.Logged(10700).size(), 2u);
}

TEST_F(CLayoutTree, ResetPropertiesAndCriteriaKeepsTheShape) {
    CVLayoutDef layout = Layout(3, Config(1, 1));
    layout.SetModeScopeViewing(SCOPE_STUDY);
    layout.SetModeKeyImagesOnly(TRI_ON);
    layout.SetModeShowReports(TRI_OFF);
    RG<CVSeriesAreaDef*> series;
    layout.GetSeriesAreaDef(&series);
    CString error;
    series[2]->GetHangSeriesInfo().SetTimeCriteria(LEAST_RECENT, &error);
    const std::string shape = Shape(&layout);

    layout.ResetPropertiesAndCriteria();
    EXPECT_EQ(Shape(&layout), shape);
    EXPECT_EQ(layout.GetModeScopeViewing(), SCOPE_NOT_GIVEN);
    for (ETriState mode : {layout.GetModeKeyImagesOnly(), layout.GetModeShowTooltabs(), layout.GetModeShowPictorial(),
                           layout.GetModeShowSelector(), layout.GetModeShowReports()})
        EXPECT_EQ(mode, TRI_NOT_GIVEN);
    series.RemoveAll();
    layout.GetSeriesAreaDef(&series);
    EXPECT_FALSE(series[2]->GetHangSeriesInfo().HangCriteriaSpecified());

    layout.Reset();
    EXPECT_EQ(Shape(&layout), "H(S1x1[v1x1])");
}

TEST_F(CLayoutTree, SeriesAreasSplitIntoGridsThatFitTheirMonitors) {
    const struct {
        CCtlMonitorConfig config;
        CSize grid;
        const char* shape;
    } cases[] = {
        {Config(1, 2), CSize(2, 1), "H(S1x1[H(v1x1,v1x1)],S1x1[H(v1x1,v1x1)])"},
        {Config(1, 2), CSize(4, 1),
         "H(S1x1[H(v1x1,v1x1)],S1x1[H(v1x1,v1x1)],S1x1[H(v1x1,v1x1)],S1x1[H(v1x1,v1x1)])"},
        {Config(1, 2), CSize(3, 1), "null"},
        {Config(2, 2), CSize(1, 4),
         "V(S1x2[V(H(v1x1,v1x1),H(v1x1,v1x1))],S1x2[V(H(v1x1,v1x1),H(v1x1,v1x1))],"
         "S1x2[V(H(v1x1,v1x1),H(v1x1,v1x1))],S1x2[V(H(v1x1,v1x1),H(v1x1,v1x1))])"},
        {Config(1, 1), CSize(1, 1), "S1x1[v1x1]"},
        {Config(2, 2), CSize(2, 2),
         "V(H(S1x1[V(H(v1x1,v1x1),H(v1x1,v1x1))],S1x1[V(H(v1x1,v1x1),H(v1x1,v1x1))]),"
         "H(S1x1[V(H(v1x1,v1x1),H(v1x1,v1x1))],S1x1[V(H(v1x1,v1x1),H(v1x1,v1x1))]))"},
        // A parsed node whose configuration was never handed down.
        {Config(0, 0), CSize(1, 1), "null"},
        {Config(0, 2), CSize(2, 1), "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ConfigText(CVTreeDef(c.config, CRect())) + " by " + std::to_string(c.grid.cx) + "x" +
                     std::to_string(c.grid.cy));
        const std::size_t before = m_log.Logged(10728).size();
        CVSeriesAreaDef area(0, c.config);
        const std::size_t made = m_log.Logged(10728).size();
        std::unique_ptr<CVTreeDef> grid = area.Split(c.grid);
        EXPECT_EQ(Shape(grid.get()), c.shape);
        EXPECT_EQ(m_log.Logged(10728).size() - made, grid ? 0u : 1u);
        if (c.config.m_rows > 0 && c.config.m_columns > 0) {
            EXPECT_EQ(made, before);
        }
    }
    EXPECT_EQ(m_log.Logged(10728).front(), "Layout will not be appropriate for your viewing monitor configuration.");
}

TEST_F(CLayoutTree, SplitChildKeepsTheChildWhenTheGridDoesNotFit) {
    CVLayoutDef layout(Config(1, 2));
    const std::string before = Shape(&layout);
    EXPECT_FALSE(layout.SplitChild(0, CSize(3, 1)));
    EXPECT_EQ(Shape(&layout), before);
    EXPECT_TRUE(layout.SplitChild(0, CSize(2, 1)));
    EXPECT_EQ(Shape(&layout), "H(H(S1x1[H(v1x1,v1x1)],S1x1[H(v1x1,v1x1)]))");
}

TEST_F(CLayoutTree, ChangeConfigSeriesAreasRepeatsTheFirstSeriesArea) {
    CVLayoutDef layout = Layout(3, Config(2, 2));
    RG<CVSeriesAreaDef*> series;
    layout.GetSeriesAreaDef(&series);
    CString error;
    series[0]->GetHangSeriesInfo().SetTimeCriteria(MOST_RECENT, &error);

    EXPECT_FALSE(layout.ChangeConfigSeriesAreas(CSize(3, 1))) << "3 columns over 2 monitors";
    EXPECT_EQ(layout.GetChildCount(), 3);

    EXPECT_TRUE(layout.ChangeConfigSeriesAreas(CSize(2, 2)));
    series.RemoveAll();
    layout.GetSeriesAreaDef(&series);
    ASSERT_EQ(series.GetSize(), 4);
    for (CVSeriesAreaDef* s : series) {
        EXPECT_EQ(s->GetNumber(), 0);
        EXPECT_EQ(s->GetHangSeriesInfo().GetTimeOrder(), MOST_RECENT) << "copies of the first, nothing of the others";
        EXPECT_EQ(ConfigText(*s), "1x1");
    }
    EXPECT_EQ(layout.GetChildCount(), 1);
    EXPECT_TRUE(layout.IsSplitHorizontal());

    CVLayoutDef empty = Layout(0, Config(1, 1));
    EXPECT_FALSE(empty.ChangeConfigSeriesAreas(CSize(1, 1))) << "no series area to repeat";
}

TEST_F(CLayoutTree, MismatchedNodesKeepTheirParentsConfiguration) {
    CVLayoutDef layout = Layout(3, Config(0, 0));
    EXPECT_TRUE(layout.UpdateMonitorConfig(Config(1, 2)));
    EXPECT_EQ(ConfigText(layout), "1x2");
    RG<CVSeriesAreaDef*> series;
    layout.GetSeriesAreaDef(&series);
    for (CVSeriesAreaDef* s : series) EXPECT_EQ(ConfigText(*s), "1x2");
    EXPECT_EQ(m_log.Logged(10728).size(), 3u);
    EXPECT_EQ(m_log.Logged(10729), std::vector<std::string>(3, "Layout is not appropriate for your viewing monitors."));

    // One above the other the rows are divided, and fail with their own id.
    CVTreeDef::CList rows = SeriesAreas(2, Config(0, 0));
    CVLayoutDef stacked(Config(0, 0), false, &rows, L"S", SCOPE_NOT_GIVEN, TRI_NOT_GIVEN, TRI_NOT_GIVEN,
                        TRI_NOT_GIVEN, TRI_NOT_GIVEN, TRI_NOT_GIVEN);
    EXPECT_TRUE(stacked.UpdateMonitorConfig(Config(2, 1)));
    EXPECT_EQ(Shape(&stacked), "V(S1x1[v1x1],S1x1[v1x1])");
    EXPECT_TRUE(stacked.UpdateMonitorConfig(Config(3, 1)));
    EXPECT_EQ(m_log.Logged(10730).size(), 2u);
}

} // namespace
