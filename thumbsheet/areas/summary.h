// Summaries: a strip of small squares, one per image of a series or per
// frame of a multi-frame image, coloured by whether the display mode shows,
// hides or highlights it; a click on one selects it, and the strip's small
// button, whose glyph shows the mode, cycles the mode.
#pragma once

#include "thumbsheet/areas/button.h"

#include <vector>

class CPIFrameRec;
class CPIImageRec;

// The command that cycles the display mode of a series or an image.
constexpr UINT kPICmdCycleMode = 102;

class CPISmallButton : public CPIButton {
public:
    // kind: the display mode shown by the glyph (3 all, 1 one, 2 first,
    // middle and last; no glyph for the others).
    CPISmallButton(CPIArea* parent, int kind) : CPIButton(parent), m_kind(kind) {}
    int GetType() const override { return kAreaSmallButton; }
    int GetKind() const { return m_kind; }
    void Paint(CDC* dc) override;

private:
    int m_kind;
};

class CPISummary : public CPIArea {
public:
    // Cells and the button are sized from the study-header font.
    CPISummary(CPIArea* parent, int glyphKind);
    int GetType() const override { return kAreaSummary; }
    int GetCellSize() const { return m_cell; }
    int GetButtonSize() const { return m_button; }
    CPISmallButton* GetButton() const { return m_pButton; }

    // The height of a vertical layout's summary of that width, or the
    // width of a horizontal one of that height.
    int MeasureVertical(int width) const { return Measure(width); }
    int MeasureHorizontal(int height) const { return Measure(height); }
    // Placed at the top (left, top, right of rect) or at the left (left,
    // top, bottom of rect), the button in the corner there.
    void LayoutVertical(const RECT& rect);
    void LayoutHorizontal(const RECT& rect);

    void OnLButtonDown(UINT flags, int x, int y) override;
    // Every command, the button's click among them, asks the parent to cycle.
    void OnCommand(UINT id) override;
    bool GetAreaRect(int type, RECT* rect) override;
    void Paint(CDC* dc) override;

    virtual int GetItemCount() const = 0;
    // A click on the square of the item; indices past the items do nothing.
    virtual void OnCellClick(int index) = 0;
    // The colour index the item's square is painted with.
    virtual int GetCellColor(int index) const = 0;

protected:
    // The highlight colour by option 113.
    int HighlightColor() const;

private:
    struct CGrid {
        int perLine = 0;
        int lines = 0;
    };
    int Measure(int extent) const;
    CGrid Grid(int extent) const;
    CRect CellRect(const CRect& rect, const CGrid& grid, int index) const;

    CPISmallButton* m_pButton;
    int m_cell = 5;
    int m_button = 10;
};

class CPISummarySeries : public CPISummary {
public:
    using CPISummary::CPISummary;
    void SetItems(const std::vector<CPIImageRec*>& images) { m_images = images; }
    int GetItemCount() const override { return static_cast<int>(m_images.size()); }
    void OnCellClick(int index) override;
    int GetCellColor(int index) const override;

private:
    std::vector<CPIImageRec*> m_images;
};

class CPISummaryMFImage : public CPISummary {
public:
    using CPISummary::CPISummary;
    void SetItems(const std::vector<CPIFrameRec*>& frames) { m_frames = frames; }
    int GetItemCount() const override { return static_cast<int>(m_frames.size()); }
    void OnCellClick(int index) override;
    int GetCellColor(int index) const override;

private:
    std::vector<CPIFrameRec*> m_frames;
};
