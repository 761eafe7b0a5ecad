// CPIPictorial: the root of a thumbnail index's area tree and the owner of
// its content records. It builds one study area per study, finds the
// largest thumbnail size at which everything fits the window, lays the tree
// out in the orientation the window's shape asks, shows the drop marker, and
// carries out the host's operations on the content by UID.
#pragma once

#include "platform/cstring.h"
#include "thumbsheet/areas/area.h"

#include <memory>
#include <vector>

class CPIAreaFrame;
class CPIAreaFrameGroup;
class CPIFrameRec;
class CPIImageRec;
class CPISeriesRec;
class CPIStudyRec;
class CPIZoomWnd;

class CPIPictorial : public CPIArea {
public:
    explicit CPIPictorial(IPIHost* host);
    ~CPIPictorial() override;
    IPIHost* GetHost() const override { return m_pHost; }
    int GetType() const override { return kAreaRoot; }

    // Layout. Resize chooses the orientation (vertical when the window is at
    // least as high as wide); Relayout keeps it and fits the window's client
    // area; Rebuild makes the study areas again and relays out.
    void Resize(int cx, int cy);
    void Relayout();
    void Rebuild() override;
    void LayoutVertical(int width, int height);
    void LayoutHorizontal(int width, int height);
    int ThumbSizeVertical(int width, int height);
    int ThumbSizeHorizontal(int width, int height);
    // The thumbnail size of the last layout.
    int GetThumbSize() const { return m_size; }
    int GetStudyCount() const { return static_cast<int>(m_studies.size()); }

    CPIAreaFrame* HitTestCell(int x, int y);
    CPIAreaFrameGroup* HitTestGroup(int x, int y);

    // The drop insertion marker, at the cell or group under a point; a point
    // over neither leaves it where it is.
    void ShowDropMarker(int x, int y);
    void HideDropMarker();
    bool IsDropMarkerShown() const { return m_bMarker; }
    const CRect& GetDropMarker() const { return m_marker; }
    void Paint(CDC*) override {}
    void PaintOverlay(CDC* dc) override;

    // The zoom window over the cell at a client point: opened (only over a
    // cell, once), moved to another cell, closed.
    void StartZoom(int x, int y);
    void MoveZoom(int x, int y);
    void EndZoom();
    CPIZoomWnd* GetZoom() const { return m_pZoom.get(); }
    // size x size on the screen, its top-left corner at the cell's centre,
    // moved back onto the monitor there.
    CRect GetZoomRect(CPIAreaFrame* cell, int size) const;
    // An area goes: the zoom window no longer shows it.
    void ForgetArea(CPIArea* area);

    void SetAllSelected(bool selected);
    // Selects the visible images from one to the other in tree order, both
    // included; from the one found to the end when the other is not there.
    void SelectRange(CPIImageRec* anchor, CPIImageRec* image);
    void CancelPendingRequests();

    // Look-ups by UID (exact); the first record found, or null.
    CPIStudyRec* FindStudy(const CString& uid) const;
    CPISeriesRec* FindSeries(const CString& uid) const;
    CPIImageRec* FindImage(const CString& uid) const;
    CPIFrameRec* FindFrame(const CString& imageUid, int number) const;

    // The host's content operations: false, -1 or "" for a UID not found.
    bool AddStudy(const CString& studyUid, const CString& description);
    bool AddSeries(const CString& studyUid, const CString& seriesUid, const CString& description);
    // UIDs and descriptions separated by "\"; every image gets the same frames.
    bool AddImages(const CString& seriesUid, const CString& imageUids, int frameCount, const CString& frames,
                   const CString& descriptions);
    void ClearAll();
    bool ClearStudy(const CString& studyUid);
    bool ClearSeries(const CString& seriesUid);
    bool RemoveStudy(const CString& studyUid);
    bool RemoveSeries(const CString& seriesUid);
    // Entries "UID" or "UID/frame" separated by ","; the frame is ignored.
    // An empty list with select false deselects every image.
    bool SelectImages(const CString& list, bool select);
    CString GetSelectedImages() const;
    // Entries: an image (its first frame), a series, or "image UID/frame number".
    bool HighlightFrames(const CString& list, bool highlight);
    CString GetHighlightedFrames() const;
    bool SetStudyCollapsed(const CString& studyUid, bool collapsed);
    bool SetSeriesCollapsed(const CString& seriesUid, bool collapsed);
    bool SetSeriesDisplayMode(const CString& seriesUid, int mode);
    bool SetMultiFrameDisplayMode(const CString& imageUid, int mode);
    int GetSeriesDisplayMode(const CString& seriesUid) const;
    int GetMultiFrameDisplayMode(const CString& imageUid) const;
    bool SetStudyDescription(const CString& studyUid, const CString& text);
    bool SetSeriesDescription(const CString& seriesUid, const CString& text);
    CString GetStudiesInPictorial() const;
    CString GetSeriesInStudy(const CString& studyUid) const;
    CString GetImagesInSeries(const CString& seriesUid) const;
    int GetImageFrameCount(const CString& imageUid) const;
    // A delivered picture: type 1 for the zoom window, any other for the
    // frame of that number; false (the bytes freed) when nobody takes it.
    bool SetThumbnail(const CString& imageUid, int frame, std::unique_ptr<std::vector<BYTE>> bytes, int type);
    // The window rectangle of a part (types 1 to 9) of the record named.
    bool GetAreaRect(const CString& uid, int type, RECT* rect);
    using CPIArea::GetAreaRect;

private:
    int ContentExtent(int across, int size, bool vertical);
    void Layout(int width, int height, bool vertical);
    void InvalidateClient(const CRect& r);
    // After a change of the content's structure: no anchor, a new tree.
    void Restructure();

    IPIHost* m_pHost;
    std::vector<std::unique_ptr<CPIStudyRec>> m_studies;
    bool m_bMarker = false;
    CRect m_marker;
    int m_size = 0;
    std::unique_ptr<CPIZoomWnd> m_pZoom;
};
