/*
 * Resolves a descriptor to its frames and UIDs by testing series, key note and image in that
 * order; an empty descriptor yields no frames and a default UID.
 */
#include "paneforge/viewing/stackdescriptor.h"

#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/series.h"
#include "tagstream/tags.h"

// False for series and key notes, whose image pointer is null when built by the constructors.
bool CUIStackDescriptor::IsMultiFrame() const { return m_image && m_image->IsMultiFrame(); }

// Replaces the list's former contents. The sort order is not applied here.
void CUIStackDescriptor::GetFrames(RG<CDImageFrame>* frames) const {
    frames->RemoveAll();
    if (m_series) {
        for (int i = 0; i < m_series->GetImageCount(); ++i) frames->Add(CDImageFrame(m_series->GetImage(i), 0));
    } else if (m_keyNote) {
        m_keyNote->GetReferencedFrames(frames);
    } else if (m_image) {
        const int count = m_image->GetFrameCount();
        for (int i = 0; i < count; ++i) frames->Add(CDImageFrame(m_image, i));
    }
}

CGUID CUIStackDescriptor::GetUID() const {
    if (m_series) return m_series->GetInstanceUID();
    if (m_keyNote) return m_keyNote->GetInstanceUID();
    if (m_image) return m_image->GetInstanceUID();
    return CGUID();
}

CGUID CUIStackDescriptor::GetSeriesUID() const {
    if (m_series) return m_series->GetInstanceUID();
    // Notes and images name their series through an attribute, whereas GetUID returns their own
    // UID.
    if (m_keyNote) return m_keyNote->GetUID(NDcm::tagSeriesInstanceUID);
    if (m_image) return m_image->GetUID(NDcm::tagSeriesInstanceUID);
    return CGUID();
}
