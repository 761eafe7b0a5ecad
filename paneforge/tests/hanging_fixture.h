// Test support for series areas and hanging: CT series that
// tests/ct_series.py makes from pydicom's CT_small once per build tree with
// pydicom's order of each series, what viewports show as SOP Instance UIDs,
// and layout texts of series areas side by side.
#pragma once

#include "basecraft/gkey.h"
#include "basecraft/refobject.h"
#include "layoutrules/layout.h"
#include "modelcore/image.h"
#include "modelcore/study.h"
#include "paneforge/viewing/seriesarea.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/imagecontext.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <map>
#include <string>
#include <vector>

namespace NTest {

// A folder of generated series (made once per build tree) and pydicom's
// order of each of its series.
struct CGenerated {
    std::string folder;
    std::vector<std::vector<std::string>> order;
};

inline const CGenerated& Generated(int count, int series, const std::string& patient = "") {
    static std::map<std::string, CGenerated> made;
    const std::string name = "ct" + std::to_string(count) + "x" + std::to_string(series) + patient;
    CGenerated& entry = made[name];
    if (!entry.folder.empty()) return entry;
    const std::string folder = std::string(LV_CT_SERIES_DIR) + "/" + name;
    const std::string script = std::string(LV_PYDICOM_PYTHON) + " " + LV_CT_SERIES_SCRIPT;
    std::string out;
    EXPECT_EQ(NTest::Run(script + " make " + folder + " " + std::to_string(count) + " " + std::to_string(series) + " " +
                             patient + " 2>&1",
                         &out),
              0)
        << out;
    EXPECT_EQ(NTest::Run(script + " order " + folder + " 2>&1", &out), 0) << out;
    for (const std::string& line : NTest::NonEmptyLines(out)) {
        std::vector<std::string> uids;
        std::string::size_type at = 0;
        while (at < line.size()) {
            const auto end = std::min(line.find(' ', at), line.size());
            uids.push_back(line.substr(at, end - at));
            at = end + 1;
        }
        entry.order.push_back(uids);
    }
    entry.folder = folder;
    return entry;
}

// The user's CT images sorted by Slice Location, which the generated series'
// order follows.
inline void SortCtBySliceLocation() {
    CGKey root, ct;
    ASSERT_TRUE(root.OpenUser(CString(), true));
    ASSERT_TRUE(ct.Open(root, L"Modules\\Common\\Modalities\\CT", true));
    ASSERT_TRUE(ct.SetTagCString(L"SortingOrder", L"Slice Location"));
}

// The SOP Instance UID a viewport shows, "" for none.
inline std::string Shown(CUIViewport* viewport) {
    CVImageContext* context = viewport->GetImageContext();
    return context ? context->GetImage()->GetInstanceUID().ToString().ToUtf8() : std::string();
}

inline std::vector<std::string> ShownBy(CUISeriesArea* area) {
    std::vector<std::string> uids;
    for (int i = 0; i < area->GetViewportCount(); ++i) uids.push_back(Shown(area->GetViewportAt(i)));
    return uids;
}

// count positions of the order from first on, "" past its end.
inline std::vector<std::string> Slice(const std::vector<std::string>& order, int first, int count) {
    std::vector<std::string> uids;
    for (int i = first; i < first + count; ++i)
        uids.push_back(i < static_cast<int>(order.size()) ? order[static_cast<std::size_t>(i)] : std::string());
    return uids;
}

// A series area of cols x rows viewports, in rows.
inline std::wstring Area(int number, int cols, int rows, const std::wstring& extra = L"") {
    std::wstring viewports;
    int next = 1;
    auto viewport = [&] { return L"[V No(" + std::to_wstring(next++) + L") V] "; };
    auto row = [&] {
        if (cols == 1) return viewport();
        std::wstring text = L"[ SplitVer " + std::to_wstring(cols) + L" ";
        for (int c = 0; c < cols; ++c) text += viewport();
        return text + L"] ";
    };
    if (rows == 1) {
        viewports = row();
    } else {
        viewports = L"[ SplitHor " + std::to_wstring(rows) + L" ";
        for (int r = 0; r < rows; ++r) viewports += row();
        viewports += L"] ";
    }
    return L"[S No(" + std::to_wstring(number) + L") SplitNone " + extra + L" " + viewports + L"S] ";
}

// A layout of the text's series areas, checked to parse.
inline ref_ptr<CVLayout> ParsedLayout(const std::wstring& text) {
    ref_ptr<CVLayout> layout(new CVLayout(CString(text.c_str()), CCtlMonitorConfig{1, 2}));
    EXPECT_TRUE(layout->IsValid()) << CString(text.c_str()).ToUtf8() << ": " << layout->GetLastParseError().ToUtf8();
    return layout;
}

// Series areas side by side.
inline ref_ptr<CVLayout> Layout(const std::vector<std::wstring>& areas, const std::wstring& modes = L"") {
    std::wstring text = L"[L LayoutName(\"test\") ";
    text += areas.size() == 1 ? std::wstring(L"SplitNone ") : L"SplitVer " + std::to_wstring(areas.size()) + L" ";
    text += modes + L" ";
    for (const std::wstring& area : areas) text += area;
    return ParsedLayout(text + L"L]");
}

// Rows of series areas side by side, the rows one above the other.
inline ref_ptr<CVLayout> Grid(const std::vector<std::vector<std::wstring>>& rows) {
    std::wstring text = L"[L LayoutName(\"test\") SplitHor " + std::to_wstring(rows.size()) + L" ";
    for (const auto& row : rows) {
        text += L"[ SplitVer " + std::to_wstring(row.size()) + L" ";
        for (const std::wstring& area : row) text += area;
        text += L"] ";
    }
    return ParsedLayout(text + L"L]");
}

// One study of the generated files, sorted once all are in.
inline std::unique_ptr<CDStudy> LoadGenerated(const CGenerated& generated) {
    auto study = std::make_unique<CDStudy>();
    CDStudy::CImageBatch batch(study.get());
    for (const auto& entry : std::filesystem::directory_iterator(generated.folder)) {
        if (entry.path().extension() == ".dcm") {
            EXPECT_TRUE(study->AddIOD(std::make_unique<CDImage>(CString::FromUtf8(entry.path().string()))));
        }
    }
    return study;
}

} // namespace NTest
