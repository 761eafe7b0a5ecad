/*
 * Presents borrowed images through the virtual image access of the series base. The list holds
 * plain pointers, so an image must be dropped from it before it is destroyed.
 */
#include "modelcore/serieskey.h"

#include "modelcore/image.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <algorithm>

CDSeriesKey::CDSeriesKey(CDStudy* study) {
    SetKeySeries(true);
    SetStudy(study);
}

// The images belong to their own series.
CDSeriesKey::~CDSeriesKey() = default;

const NDcm::CValue* CDSeriesKey::FindValue(NDcm::CTag tag) const {
    // The first image would answer with the UID of its own series.
    if (tag == NDcm::tagSeriesInstanceUID) return GetOverrideSet().FindValue(tag);
    if (!m_images.empty()) return m_images.front()->FindValue(tag);
    return FindOverrideValue(tag, nullptr);
}

void CDSeriesKey::DropImage(const CDImage* image) {
    const auto it = std::find(m_images.begin(), m_images.end(), image);
    if (it != m_images.end()) m_images.erase(it);
}
