// Areas that record what the content records ask of them.
#pragma once

#include "thumbsheet/records.h"

#include <string>
#include <vector>

struct CFakeSeriesArea : IPISeriesArea {
    std::vector<int> modes; // display-mode events
    int repaints = 0, summaries = 0, headers = 0;
    bool gone = false;
    void OnRecordGone() override { gone = true; }
    void UpdateHeader() override { ++headers; }
    void Repaint() override { ++repaints; }
    void RepaintSummaries() override { ++summaries; }
    void FireDisplayMode(const CString&, int mode) override { modes.push_back(mode); }
};

struct CFakeFrameArea : IPIFrameArea {
    bool requests = true;
    std::vector<std::pair<int, int>> asked;
    int repaints = 0;
    bool gone = false;
    void OnRecordGone() override { gone = true; }
    void Repaint() override { ++repaints; }
    bool RequestsThumbnails() const override { return requests; }
    void RequestThumbnail(int width, int height) override { asked.emplace_back(width, height); }
};

// The visible flags of a series' images or an image's frames as "x" and "-".
inline std::string Shown(const CPISeriesRec& series) {
    std::string out;
    for (int i = 0; i < series.GetImageCount(); ++i) out += series.GetImage(i)->IsVisible() ? 'x' : '-';
    return out;
}
inline std::string Shown(const CPIImageRec& image) {
    std::string out;
    for (int i = 0; i < image.GetFrameCount(); ++i) out += image.GetFrame(i)->IsVisible() ? 'x' : '-';
    return out;
}

// A series of n single-frame images "i0", "i1", ...
inline CPISeriesRec* SeriesOf(CPIStudyRec* study, int n) {
    study->AddSeries(L"s" + CString::FromUtf8(std::to_string(study->GetSeriesCount())), L"");
    CPISeriesRec* series = study->GetSeries(study->GetSeriesCount() - 1);
    for (int i = 0; i < n; ++i) series->AddImage(L"i" + CString::FromUtf8(std::to_string(i)), 1, L"", L"");
    return series;
}
