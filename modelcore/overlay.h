// CDOverlay: one overlay plane of an image, one byte per pixel (1 where
// the overlay is set) for each frame it covers, at a rectangle of the
// image: standalone, from Overlay Data, or embedded in the pixel data's
// unused bits. Shared through ref_ptr.
#pragma once

#include "basecraft/filestore.h"
#include "basecraft/refobject.h"
#include "platform/cstring.h"
#include "platform/printing_gdi.h"
#include "platform/types.h"

#include <iosfwd>
#include <vector>

class CDImage;

class CDOverlay : public CRefObject {
public:
    explicit CDOverlay(const CDImage* image) : m_image(image) {}

    // Group 6000 + 2 x index; false when it holds no usable plane.
    bool ReadFromRepeatingGroup(int index);
    // An embedded plane's bits of the frame, from the decoded pixels.
    bool ReadEmbeddedData(int frame);
    // Everything but the bits; as many (empty) frame stores as the other.
    void CopyMetaData(const CDOverlay& other);
    void SetRect(const CRect& rect);

    CRect GetRect() const { return CRect(m_left, m_top, m_left + m_width, m_top + m_height); }
    bool IsEmbedded() const { return m_embedded; }
    const CString& GetType() const { return m_type; }
    int GetFirstFrame() const { return m_firstFrame; }
    int GetBitPosition() const { return m_bitPosition; }
    // Whether the plane has a frame store for the image frame.
    bool RefersFrame(int frame) const;
    // The bytes for the image frame when they are in memory; else null.
    const BYTE* GetData(int frame) const;
    // Sets to 1 each byte of the buffer (rows of the area's width) under a
    // set pixel of the plane's store for the image frame.
    void CopyDataTo(BYTE* buffer, const CRect& area, int frame) const;
    // The number of frame stores.
    int GetFrameCount() const { return static_cast<int>(m_frames.size()); }

private:
    const CFileStore* FrameStore(int frame) const;

    const CDImage* m_image;
    CString m_type;
    int m_firstFrame = 0;
    bool m_embedded = false;
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    std::vector<CFileStore> m_frames;
    int m_bitPosition = 0;
};

// For the log: kind, type, first frame, stores, origin (1-based) and size.
std::wostream& operator<<(std::wostream& os, const CDOverlay& overlay);
