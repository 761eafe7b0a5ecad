// CPIAreaFrame: one thumbnail cell (a single-frame image or one frame of a
// multi-frame one): the picture fitted into it, a caption, a border and
// the selection or highlight mark; clicks select, drags move the selected
// images out or window the series, and the right button opens the zoom
// window or the display-mode menu.
#pragma once

#include "thumbsheet/areas/area.h"
#include "thumbsheet/records.h"

#include "platform/cstring.h"
#include "platform/ui/gdi.h"

#include <cstdint>
#include <memory>
#include <string>

// Commands the host adds to the cell's menu.
constexpr UINT kPIFirstHostCommand = 51000;
constexpr UINT kPILastHostCommand = 51999;

namespace NPIDrag {

// The dragged text as the drag carries it: its UTF-8 bytes and a
// terminating zero.
std::string Payload(const CString& text);

} // namespace NPIDrag

class CPIAreaFrame : public CPIArea, private IPIFrameArea {
public:
    // How the cell's border is drawn: a run of single-frame images, or a
    // multi-frame image's grid before its last row or in it.
    enum EEdge { kEdgeSingle = 0, kEdgeGrid = 1, kEdgeGridLastRow = 2 };

    CPIAreaFrame(CPIArea* parent, CPIFrameRec* frame);
    ~CPIAreaFrame() override;

    int GetType() const override { return kAreaFrame; }
    CPIFrameRec* GetFrame() const { return m_pFrame; }
    void SetEdgeStyle(int style) { m_edgeStyle = style; }
    int GetEdgeStyle() const { return m_edgeStyle; }

    bool GetAreaRect(int type, RECT* rect) override;
    void Paint(CDC* dc) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    void OnLButtonDblClk(UINT flags, int x, int y) override;
    void OnRButtonDown(UINT flags, int x, int y) override;
    void OnRButtonUp(UINT flags, int x, int y) override;
    void OnMouseMove(UINT flags, int x, int y) override;
    void OnCommand(UINT id) override;
    CRect GetDropMarkerRect(int x, int y, int width) override;
    bool IsDropAfter(int x, int y) override;

    // 0 without caption, else its height in the normal font.
    int GetCaptionHeight(CDC* dc);
    void PaintCaption(CDC* dc, const RECT& cell);
    void PaintBorder(CDC* dc, const RECT& cell);
    void ClickSelect(UINT flags);
    void NotifySelection(UINT flags);
    void FireSelectImage();
    void FireWindowSeries(int x, int y);
    void ShowContextMenu(POINT pt);

private:
    // What the frame record asks of its cell.
    void OnRecordGone() override {
        m_pFrame = nullptr;
        m_scaled.reset();
    }
    // (A new picture, or another mark: the scaled picture is made again.)
    void Repaint() override {
        m_scaled.reset();
        Invalidate();
    }
    bool RequestsThumbnails() const override;
    void RequestThumbnail(int width, int height) override;

    bool IsMarked() const;
    CPIImageRec* Image() const { return m_pFrame->GetImage(); }
    const CString& SeriesUid() const;
    const CString& StudyUid() const;
    bool MultiFrame() const { return m_pFrame && Image()->GetFrameCount() >= 2; }
    // Draws the frame's picture fitted into the box, from the scaled copy
    // kept while the picture and the box's size stay.
    void PaintPicture(CDC* dc, int left, int top, int width, int height);

    CPIFrameRec* m_pFrame;
    int m_edgeStyle = kEdgeSingle;
    bool m_bWasSelected = false;
    // The picture scaled as last drawn, and what it was made from: scaling
    // every picture at every paint costs more than the rest of the paint.
    std::unique_ptr<CBitmap> m_scaled;
    std::uint64_t m_scaledFrom = 0; // the number of the frame's picture it was made from
};
