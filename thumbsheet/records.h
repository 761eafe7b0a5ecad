// The records of what the host told a thumbnail index: studies, series,
// images and frames by UID, with their texts, display modes, selection,
// highlighting and thumbnails. The areas that draw them are built from
// them; each record knows the area that shows it, if any, through the
// small interface it asks of it.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/ui/uitypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class CBitmap;
class CPIStudyRec;
class CPISeriesRec;
class CPIImageRec;
class CPIFrameRec;

// Display modes of a series over its images and of an image over its
// frames; N + 2 (4 to 12) shows one of every N.
enum EPIDisplayMode { kModeCollapsed = 0, kModeOne = 1, kModeFirstMiddleLast = 2, kModeAll = 3 };

// What a record asks of the area that shows it. A record going away tells
// its area, which then no longer refers to it.
class IPIStudyArea {
public:
    virtual void OnRecordGone() = 0;
    // The description changed: the header is made again and repainted.
    virtual void UpdateHeader() = 0;

protected:
    ~IPIStudyArea() = default;
};

class IPISeriesArea {
public:
    virtual void OnRecordGone() = 0;
    virtual void UpdateHeader() = 0;
    virtual void Repaint() = 0;
    // The series summary and those of its frame groups.
    virtual void RepaintSummaries() = 0;
    // The host hears of the display mode (collapsed: 0).
    virtual void FireDisplayMode(const CString& seriesUid, int mode) = 0;

protected:
    ~IPISeriesArea() = default;
};

class IPIFrameArea {
public:
    virtual void OnRecordGone() = 0;
    virtual void Repaint() = 0;
    // Whether thumbnails are asked of the host (option 102).
    virtual bool RequestsThumbnails() const = 0;
    // Asks the host for the frame's picture at that size.
    virtual void RequestThumbnail(int width, int height) = 0;

protected:
    ~IPIFrameArea() = default;
};

// The UID hash that image look-ups compare first: h * 33 + c over the
// UTF-16 code units, wrapping at 32 bits.
std::uint32_t PIUidHash(const CString& uid);

// A picture ready to draw from a packed DIB; null for bytes that are none.
std::unique_ptr<CBitmap> PIReadPicture(const std::vector<BYTE>* bytes);

class CPIFrameRec {
public:
    CPIFrameRec(CPIImageRec* image, int number, const CString& caption);
    ~CPIFrameRec();
    CPIFrameRec(const CPIFrameRec&) = delete;
    CPIFrameRec& operator=(const CPIFrameRec&) = delete;

    CPIImageRec* GetImage() const { return m_pImage; }
    int GetNumber() const { return m_nNumber; }
    const CString& GetCaption() const { return m_strCaption; }
    bool IsHighlighted() const { return m_bHighlighted; }
    // Whether the image's display mode shows the frame.
    bool IsVisible() const { return m_bVisible; }
    void SetVisible(bool visible) { m_bVisible = visible; }
    bool IsRequested() const { return m_bRequested; }
    void CancelRequest() { m_bRequested = false; }

    // The picture held (a packed DIB), or null; asks the host first when
    // there is none and no request is out, or the size changed.
    const std::vector<BYTE>* GetThumbnail(int width, int height);
    const std::vector<BYTE>* GetHeldThumbnail() const { return m_thumbnail.get(); }
    // Whether a picture that can be drawn came, its size (empty when none
    // came) and the number that tells it from every other picture taken.
    // Only its bytes are kept: a cell draws a scaled copy that it reads
    // from them when it needs one (ReadPicture), so that a sheet of many
    // frames holds no second, 32-bit copy of each thumbnail.
    bool HasPicture() const { return m_pictureNumber != 0; }
    CSize GetPictureSize() const { return m_pictureSize; }
    std::uint64_t GetPictureNumber() const { return m_pictureNumber; }
    // The picture read from the bytes held, ready to draw; null when none came.
    std::unique_ptr<CBitmap> ReadPicture() const;
    // Takes the picture; the request is answered and the cell repainted.
    // Bytes that are no packed DIB that can be drawn are refused (false,
    // freed) and change nothing.
    bool SetThumbnail(std::unique_ptr<std::vector<BYTE>> bytes);
    void SetHighlighted(bool highlighted);

    void SetArea(IPIFrameArea* area) { m_pArea = area; }
    IPIFrameArea* GetArea() const { return m_pArea; }

private:
    CPIImageRec* m_pImage;
    int m_nNumber;
    bool m_bHighlighted = false;
    IPIFrameArea* m_pArea = nullptr;
    std::unique_ptr<std::vector<BYTE>> m_thumbnail;
    CSize m_pictureSize;
    std::uint64_t m_pictureNumber = 0;
    bool m_bRequested = false;
    int m_nRequestedWidth = 0;
    int m_nRequestedHeight = 0;
    bool m_bVisible = true;
    CString m_strCaption;
};

class CPIImageRec {
public:
    // Frames numbered by the list (pieces split at ","; a piece that is no
    // number gives 0), or 0 to frameCount - 1 when it is empty.
    CPIImageRec(CPISeriesRec* series, const CString& uid, int frameCount, const CString& frames,
                const CString& caption);

    CPISeriesRec* GetSeries() const { return m_pSeries; }
    const CString& GetUid() const { return m_strUid; }
    std::uint32_t GetUidHash() const { return m_nUidHash; }
    bool IsSelected() const { return m_bSelected; }
    void SetSelected(bool selected) { m_bSelected = selected; }
    // Whether the series' display mode shows the image.
    bool IsVisible() const { return m_bVisible; }
    void SetVisible(bool visible) { m_bVisible = visible; }
    int GetDisplayMode() const { return m_nDisplayMode; }
    int GetFrameCount() const { return static_cast<int>(m_frames.size()); }

    // By position; null outside the list.
    CPIFrameRec* GetFrame(int index) const;
    // The first frame of that number, or null.
    CPIFrameRec* FindFrame(int number) const;
    bool HasHighlightedFrame() const;
    // 1, 2 or 3; any other value changes nothing.
    void SetDisplayMode(int mode);
    // One frame of every n (n from 1); mode n + 2.
    void SetOneOfN(int n);
    // One gives first-middle-last, all gives one, anything else all.
    void CycleDisplayMode();
    // "<image UID>/<position>" of every highlighted frame.
    void AppendHighlightedFrames(RG<CString>* list) const;
    void CancelRequests();

private:
    CPISeriesRec* m_pSeries;
    CString m_strUid;
    bool m_bSelected = false;
    int m_nDisplayMode = kModeAll;
    std::vector<std::unique_ptr<CPIFrameRec>> m_frames;
    bool m_bVisible = true;
    std::uint32_t m_nUidHash;
};

class CPISeriesRec {
public:
    // An empty description becomes the translation of "idsSeries".
    CPISeriesRec(CPIStudyRec* study, const CString& uid, const CString& description);
    ~CPISeriesRec();
    CPISeriesRec(const CPISeriesRec&) = delete;
    CPISeriesRec& operator=(const CPISeriesRec&) = delete;

    CPIStudyRec* GetStudy() const { return m_pStudy; }
    const CString& GetUid() const { return m_strUid; }
    const CString& GetDescription() const { return m_strDescription; }
    bool IsCollapsed() const { return m_bCollapsed; }
    bool IsHighlighted() const { return m_bHighlighted; }
    int GetDisplayMode() const { return m_nDisplayMode; }
    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    CPIImageRec* GetImage(int index) const;

    // Appended without checking for a repeated UID.
    CPIImageRec* AddImage(const CString& uid, int frameCount, const CString& frames, const CString& description);
    // The first image of that UID, or null.
    CPIImageRec* FindImage(const CString& uid) const;
    int IndexOfImage(const CPIImageRec* image) const;
    void RemoveAllImages();
    void SetDescription(const CString& description);
    // 0 collapses; 1, 2, 3 apply; the host hears of the mode asked either way.
    void SetDisplayMode(int mode);
    void SetOneOfN(int n);
    void CycleDisplayMode();
    void SetCollapsed(bool collapsed);
    void SetHighlighted(bool highlighted);
    void SelectAllImages(bool selected);
    void AppendSelectedImages(RG<CString>* list) const;
    // The series UID when it is highlighted, then the images' highlighted frames.
    void AppendHighlighted(RG<CString>* list) const;
    void CancelRequests();
    void RefreshSummaries();

    void SetArea(IPISeriesArea* area) { m_pArea = area; }
    IPISeriesArea* GetArea() const { return m_pArea; }

private:
    CPIStudyRec* m_pStudy;
    CString m_strUid;
    CString m_strDescription;
    std::vector<std::unique_ptr<CPIImageRec>> m_images;
    bool m_bCollapsed = false;
    bool m_bHighlighted = false;
    int m_nDisplayMode = kModeAll;
    IPISeriesArea* m_pArea = nullptr;
};

class CPIStudyRec {
public:
    // An empty description becomes the translation of "idsStudy".
    CPIStudyRec(const CString& uid, const CString& description);
    ~CPIStudyRec();
    CPIStudyRec(const CPIStudyRec&) = delete;
    CPIStudyRec& operator=(const CPIStudyRec&) = delete;

    const CString& GetUid() const { return m_strUid; }
    const CString& GetDescription() const { return m_strDescription; }
    bool IsCollapsed() const { return m_bCollapsed; }
    void SetCollapsed(bool collapsed) { m_bCollapsed = collapsed; }
    int GetSeriesCount() const { return static_cast<int>(m_series.size()); }
    CPISeriesRec* GetSeries(int index) const;

    // False when the study holds a series of exactly that UID already.
    bool AddSeries(const CString& uid, const CString& description);
    CPISeriesRec* FindSeries(const CString& uid) const;
    // The first hit over the series in order.
    CPIImageRec* FindImage(const CString& uid) const;
    bool RemoveSeries(const CString& uid);
    void RemoveAllSeries();
    void SetDescription(const CString& description);
    void SelectAllImages(bool selected);
    void AppendSelectedImages(RG<CString>* list) const;
    void AppendHighlighted(RG<CString>* list) const;
    void CancelRequests();

    void SetArea(IPIStudyArea* area) { m_pArea = area; }
    IPIStudyArea* GetArea() const { return m_pArea; }

private:
    CString m_strUid;
    CString m_strDescription;
    std::vector<std::unique_ptr<CPISeriesRec>> m_series;
    bool m_bCollapsed = false;
    IPIStudyArea* m_pArea = nullptr;
};
