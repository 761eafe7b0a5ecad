// CSubtractContext: the digitally subtracted display of one multi-frame X-ray
// image: its range masks, from the image's mask subtraction description or
// from the user's parameters, the subtraction filter of the frame an image
// context shows, the window that suits a subtracted image, and the mask
// frames that the cine skips.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rgq.h"
#include "common/imagesettings/rangemask.h"

#include <memory>

class CDImage;
class CDWindowLevel;
class CFilterDSA;
class CVCineContext;
class CVImageContext;

namespace NDcm {
class CSet;
}

class CSubtractContext {
public:
    // Null when the image's description yields no range mask.
    static std::unique_ptr<CSubtractContext> CreateInstance(CDImage* image);
    // With last -1 the image's own description when it yields a mask, else
    // one mask averaged over frames first..last (last = first when -1).
    static std::unique_ptr<CSubtractContext> CreateInstance(CDImage* image, int first, int last,
                                                            const CDSASettings& settings);
    ~CSubtractContext();
    CSubtractContext(const CSubtractContext&) = delete;
    CSubtractContext& operator=(const CSubtractContext&) = delete;

    // Replaces the image and every mask by one mask from the parameters.
    void Update(CDImage* image, int first, int last, const CDSASettings& settings);
    const CRangeMask* FindRangeMask(const CVImageContext* context) const;
    bool HasMultipleMasks() const { return m_rangeMasks.GetSize() > 1; }
    int GetLandscapeFactor() const { return m_landscape; }
    void SetLandscapeFactor(int landscape) { m_landscape = landscape; }
    CDWindowLevel GetWindowLevel() const;
    // Installs the subtraction of the context's frame, or none outside every range.
    void SetFilter(CVImageContext* context);
    // Takes the frames outside every range (the mask frames) out of the cine.
    void DeselectMaskFramesFromCine(ref_ptr<CVCineContext> cine) const;

private:
    explicit CSubtractContext(CDImage* image);

    void CreateFromParams(int first, int last, const CDSASettings& settings);
    bool InitFromImage();
    void AddRangeMasks(const NDcm::CSet& item, int frameCount);
    void NormalizeFrameIndices(int& first, int& last, int frameCount) const;

    CDImage* m_image;
    int m_landscape = 0;
    RGQ<CRangeMask> m_rangeMasks;
    ref_ptr<CFilterDSA> m_filter;
};
