// CUIStackDescriptor: what a context stack shows (every image of a series,
// the frames of a key-image note, or every frame of one image) and in which
// order; two descriptors name the same stack when they show the same unit.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "modelcore/imageframe.h"
#include "paneforge/viewing/sortorder.h"

class CDImage;
class CDKeyNote;
class CDSeries;

class CUIStackDescriptor {
public:
    CUIStackDescriptor() = default;
    CUIStackDescriptor(CDSeries* series, const CSortOrder& order) : m_series(series), m_sortOrder(order) {}
    // A key-image note's stack keeps the note's order.
    explicit CUIStackDescriptor(CDKeyNote* keyNote) : m_keyNote(keyNote) {}
    CUIStackDescriptor(CDImage* image, const CSortOrder& order) : m_image(image), m_sortOrder(order) {}

    // Order and blocked flag are not compared.
    bool IsSameUnit(const CUIStackDescriptor& other) const {
        return m_series == other.m_series && m_keyNote == other.m_keyNote && m_image == other.m_image;
    }
    bool IsMultiFrame() const;
    // Series: frame 0 of each image in series order; key note: its
    // referenced frames; image: frames 0 .. count-1.
    void GetFrames(RG<CDImageFrame>* frames) const;
    CGUID GetUID() const;
    CGUID GetSeriesUID() const;

    CDSeries* m_series = nullptr;
    CDKeyNote* m_keyNote = nullptr;
    CDImage* m_image = nullptr;
    bool m_sortingBlocked = false;
    CSortOrder m_sortOrder;
};
