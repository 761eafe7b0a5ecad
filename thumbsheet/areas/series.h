// CPIAreaSeries and CPIAreaStudy: the boxes of a series (its header,
// summary and frame groups) and of a study (its header and series), built
// from their records, measured and laid out for a thumbnail size in either
// orientation, and the targets of the header and display-mode commands.
#pragma once

#include "thumbsheet/areas/area.h"
#include "thumbsheet/records.h"

class CPIHeader;
class CPISummarySeries;

// A box measured and laid out for a thumbnail size in either orientation.
class CPIAreaBox : public CPIArea {
public:
    using CPIArea::CPIArea;
    int MeasureHeight(int width, int size) { return Measure(width, size, true); }
    int MeasureWidth(int height, int size) { return Measure(height, size, false); }
    void LayoutVertical(const RECT& rect, int size) { Layout(rect, size, true); }
    void LayoutHorizontal(const RECT& rect, int size) { Layout(rect, size, false); }

protected:
    // The extent along the layout for the extent across it.
    virtual int Measure(int across, int size, bool vertical) = 0;
    virtual void Layout(const RECT& rect, int size, bool vertical) = 0;
};

class CPIAreaSeries : public CPIAreaBox, public IPISeriesArea {
public:
    CPIAreaSeries(CPIArea* parent, CPISeriesRec* series);
    ~CPIAreaSeries() override;
    int GetType() const override { return kAreaSeries; }
    CPISeriesRec* GetSeries() const { return m_pSeries; }
    CPIHeader* GetHeader() const { return m_pHeader; }

    // The header, then (expanded) the summary and the frame groups; the
    // images of an expanded series are deselected.
    void Rebuild() override;
    // Makes or removes the header as the header options ask.
    void SyncHeader();
    // The header's text follows the record's description.
    void UpdateDescription();
    void InvalidateSummaries();

    void Paint(CDC* dc) override;
    void OnCommand(UINT id) override;
    bool GetAreaRect(int type, RECT* rect) override;

    void OnRecordGone() override { m_pSeries = nullptr; }
    void UpdateHeader() override { UpdateDescription(); }
    void Repaint() override { Invalidate(); }
    void RepaintSummaries() override { InvalidateSummaries(); }
    void FireDisplayMode(const CString& seriesUid, int mode) override;

private:
    CPISummarySeries* Summary() const;
    int Measure(int across, int size, bool vertical) override;
    void Layout(const RECT& rect, int size, bool vertical) override;

    CPISeriesRec* m_pSeries;
    CPIHeader* m_pHeader = nullptr;
};

class CPIAreaStudy : public CPIAreaBox, public IPIStudyArea {
public:
    CPIAreaStudy(CPIArea* parent, CPIStudyRec* study);
    ~CPIAreaStudy() override;
    int GetType() const override { return kAreaStudy; }
    CPIStudyRec* GetStudy() const { return m_pStudy; }
    CPIHeader* GetHeader() const { return m_pHeader; }
    bool HasSeriesHeader() const { return m_bAnySeriesHeader; }
    int GetSeriesCount() const { return m_pStudy ? m_pStudy->GetSeriesCount() : 0; }

    // The header, then (expanded) one series area per series, each rebuilt.
    void Rebuild() override;
    void SyncHeader();
    void UpdateDescription();
    // Expands the series and collapses every other series of the study.
    void SoloSeries(CPIAreaSeries* series);

    // Its measures include the gap of 8 pixels after the study.
    void Paint(CDC* dc) override;
    void OnCommand(UINT id) override;
    bool GetAreaRect(int type, RECT* rect) override;

    void OnRecordGone() override { m_pStudy = nullptr; }
    void UpdateHeader() override { UpdateDescription(); }

private:
    bool Framed() const { return m_bAnySeriesHeader || m_pHeader; }
    int Measure(int across, int size, bool vertical) override;
    void Layout(const RECT& rect, int size, bool vertical) override;

    CPIStudyRec* m_pStudy;
    CPIHeader* m_pHeader = nullptr;
    bool m_bAnySeriesHeader = false;
};

// The gap that follows every study.
constexpr int kPIStudyGap = 8;
