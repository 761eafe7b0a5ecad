// CD_OSTREL_PIXELDATA: the pixel data of an image in a message block: a
// 12-byte slot (element kind, offset, count or 0xFFFFFFFF for an
// encapsulated stream of several frames) and the bytes in the variable
// area. It is read into a data set that already holds the image's other
// attributes, and it is never written: a message with pixel data is read only.
#pragma once

#include "fieldkit/fieldbase.h"

#include <memory>

namespace NDcm {
class CPixelData;
}

class CD_OSTREL_PIXELDATA : public CD_OSTREL_BASE {
public:
    enum EKind {
        kindUnset = 0,
        kindOneFrame = 1,
        kindOneFrameCompressed = 2,
        kindFrames = 3,
        kindFramesCompressed = 4,
        kindNoPixelData = 5,
    };

    CD_OSTREL_PIXELDATA();
    CD_OSTREL_PIXELDATA(const CD_OSTREL_PIXELDATA& other);
    CD_OSTREL_PIXELDATA& operator=(const CD_OSTREL_PIXELDATA& other);
    ~CD_OSTREL_PIXELDATA() override;

    // A copy of the pixel data; the kind follows from its frames and compression.
    void SetPixelData(const NDcm::CPixelData& pixelData);
    const NDcm::CPixelData& GetPixelData() const { return *m_pixelData; }
    int GetKind() const { return m_kind; }
    // Empties the pixel data; the kind stays.
    void Empty();
    static unsigned long sGetFixedSize() { return 12; }

    bool Equals(const CD_OSTREL_BASE&) const override { return false; }
    // Needs the data set: its Number of Frames shapes the frames, and it
    // receives a copy of what was read. Refused without one, and for an
    // encapsulated stream when the set gives at most one frame. An
    // uncompressed frame counts as JPEG Baseline when the set holds
    // (3111,1102).
    int Read(const void* slot, const CDVariableArea& area, NDcm::CSet* set, NDcm::CTag tag) override;
    // Always 0.
    int Write(void* slot, char* variableBase, unsigned long* offset) const override;
    // Only for Pixel Data (7FE0,0010).
    int ReadFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, int* empty) override;
    unsigned long GetFixedSize() const override { return 12; }
    unsigned long GetBufferSize() const override;
    bool CanRead(const void* slot, const CDVariableArea& area) const override;

protected:
    explicit CD_OSTREL_PIXELDATA(bool);

private:
    void SetKindFrom(const NDcm::CPixelData& pixelData);

    std::unique_ptr<NDcm::CPixelData> m_pixelData;
    int m_kind = kindUnset;
};
