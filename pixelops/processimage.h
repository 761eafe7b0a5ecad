// CProcessImage: the frame-by-frame frame of every pixel operation: it
// fetches the source description and frames, lets the operation describe
// and compute the destination, and replaces the destination's pixel data
// (uncompressed, Explicit VR Little Endian) only once every frame worked.
#pragma once

#include "basecraft/refobject.h"
#include "modelcore/overlay.h"

class CCodecMetaData;
class CDImage;
class CDMetaPixelData;

class CProcessImage {
public:
    CProcessImage(const CProcessImage&) = default;
    CProcessImage& operator=(const CProcessImage&) = default;

    // All frames of src, or one (the destination then has one frame; -1:
    // all). dst and src may be the same image. False, logged, with dst
    // unchanged, when any step or frame fails.
    bool Process(CDImage* dst, const CDImage* src);
    bool Process(CDImage* dst, const CDImage* src, int frame);
    // One frame from a raw buffer of the description's size.
    bool Process(CDImage* dst, const void* src, const CDMetaPixelData& meta);

    // A veto before anything is done.
    virtual bool PreProcess(CDImage* dst);
    // One destination frame from one source frame; false when the source's
    // format is not one the operation handles (logged).
    virtual bool ProcessFrame(const CCodecMetaData& dstMeta, void* dst, const CCodecMetaData& srcMeta,
                              const void* src) = 0;
    virtual ref_ptr<CDOverlay> ProcessOverlay(ref_ptr<CDOverlay> overlay) = 0;
    // The destination's attributes after its pixel data were replaced; src
    // is null for a raw buffer.
    virtual bool PostProcess(CDImage* dst, const CDImage* src);
    // Turns the copy of the source description into the destination's.
    virtual bool PreCreatePixelData(CDMetaPixelData* dstMeta);

protected:
    explicit CProcessImage(bool useNormalized) : m_useNormalized(useNormalized) {}
    // Not virtual: operations live on the stack of the function using them.
    ~CProcessImage() = default;

    // Logs 10755 for a source format the operation does not handle; false.
    static bool RefuseFormat(const CCodecMetaData& srcMeta);

    bool m_useNormalized;

private:
    bool ProcessImage(CDImage* dst, const CDImage* src, int frame);
};
