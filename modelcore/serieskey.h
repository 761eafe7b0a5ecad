// CDSeriesKey: the virtual series of a key-image note: the images the note
// references, listed in content order without owning them, shown by
// viewers like any other series. The study is its parent but does not list it.
#pragma once

#include "modelcore/series.h"

#include <vector>

class CDSeriesKey : public CDSeries {
public:
    explicit CDSeriesKey(CDStudy* study);
    ~CDSeriesKey() override;

    // The Series Instance UID from the series' own values only; any other
    // tag from the first listed image, else the series' values.
    const NDcm::CValue* FindValue(NDcm::CTag tag) const override;
    int GetImageCount() const override { return static_cast<int>(m_images.size()); }
    // The index is not checked.
    const CDImage* GetImage(int index) const override { return m_images[static_cast<std::size_t>(index)]; }
    CDImage* GetImage(int index) override { return m_images[static_cast<std::size_t>(index)]; }

    void AppendImage(CDImage* image) { m_images.push_back(image); }
    // Drops the first occurrence of the image.
    void DropImage(const CDImage* image);
    void RemoveAllImages() { m_images.clear(); }

private:
    std::vector<CDImage*> m_images;
};
