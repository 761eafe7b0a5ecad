// CPIAreaFrameGroup: the cells of a run of single-frame images, or of the
// visible frames of one multi-frame image with its summary, laid out in a
// grid for a thumbnail size; it paints the places its cells leave free and
// applies the frame display-mode commands to its image.
#pragma once

#include "thumbsheet/areas/area.h"

class CPIAreaFrame;
class CPIFrameRec;
class CPIImageRec;
class CPISummaryMFImage;

class CPIAreaFrameGroup : public CPIArea {
public:
    // image: the multi-frame image shown, or null for single-frame images.
    CPIAreaFrameGroup(CPIArea* parent, CPIImageRec* image) : CPIArea(parent), m_pImage(image) {}
    int GetType() const override { return kAreaFrameGroup; }
    CPIImageRec* GetImage() const { return m_pImage; }
    int GetSize() const { return m_size; }

    // A summary of the image's frames, before the cells.
    CPISummaryMFImage* AddSummary();
    CPIAreaFrame* AddFrameCell(CPIFrameRec* frame);
    CPIAreaFrame* GetLastCell() const;
    void InvalidateSummary();

    int MeasureHeight(int width, int size) const;
    int MeasureWidth(int height, int size) const;
    void LayoutVertical(const RECT& rect, int size);
    void LayoutHorizontal(const RECT& rect, int size);
    // Cell i at origin + (i % columns, i / columns) cells; the grid's last
    // row gets the last-row edge in a multi-frame group.
    void LayoutGrid(POINT origin, int columns, int cellWidth, int cellHeight);

    void OnCommand(UINT id) override;
    bool GetAreaRect(int type, RECT* rect) override;
    void Paint(CDC* dc) override;
    CRect GetDropMarkerRect(int x, int y, int width) override;

private:
    int CellCount() const;
    CPISummaryMFImage* Summary() const;
    void PaintEmptyCells(CDC* dc, const CRect& e) const;

    int m_size = 1;
    CPIImageRec* m_pImage;
};
