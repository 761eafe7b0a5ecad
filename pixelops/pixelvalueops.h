// The pixel-value operations: a switch between signed and unsigned
// samples, a change of the stored bits and the inversion of grey values.
// Each rewrites rescale, window or LUT attributes so that the image keeps
// its appearance and its measured values.
#pragma once

#include "pixelops/processimage.h"

// Unsigned samples become signed and back, moved by half the range of the
// stored bits, so that every value still fits them.
class CChangeSignImage : public CProcessImage {
public:
    CChangeSignImage() : CProcessImage(true) {}

    bool ProcessFrame(const CCodecMetaData& dstMeta, void* dst, const CCodecMetaData& srcMeta,
                      const void* src) override;
    ref_ptr<CDOverlay> ProcessOverlay(ref_ptr<CDOverlay>) override { return nullptr; }
    bool PostProcess(CDImage* dst, const CDImage* src) override;
    bool PreCreatePixelData(CDMetaPixelData* dstMeta) override;

private:
    int m_half = 0;           // half the range of the stored bits
    bool m_toSigned = false;  // the destination is signed
};

// Samples shifted to a new number of stored bits (1 to 16), in 8-bit words
// up to 8 bits, else 16-bit words.
class CChangeBitsImage : public CProcessImage {
public:
    explicit CChangeBitsImage(int newBits) : CProcessImage(true), m_newBits(newBits) {}

    bool ProcessFrame(const CCodecMetaData& dstMeta, void* dst, const CCodecMetaData& srcMeta,
                      const void* src) override;
    ref_ptr<CDOverlay> ProcessOverlay(ref_ptr<CDOverlay>) override { return nullptr; }
    bool PostProcess(CDImage* dst, const CDImage* src) override;
    bool PreCreatePixelData(CDMetaPixelData* dstMeta) override;

private:
    int m_newBits;
    int m_oldBits = 0;
};

// MONOCHROME1 against MONOCHROME2 (or RGB colours inverted): each stored
// value v becomes m - v, m the largest unsigned value of the stored bits,
// or -1 - v for signed samples.
class CInvertImage : public CProcessImage {
public:
    CInvertImage() : CProcessImage(true) {}

    bool ProcessFrame(const CCodecMetaData& dstMeta, void* dst, const CCodecMetaData& srcMeta,
                      const void* src) override;
    ref_ptr<CDOverlay> ProcessOverlay(ref_ptr<CDOverlay> overlay) override { return overlay; }
    bool PostProcess(CDImage* dst, const CDImage* src) override;
    bool PreCreatePixelData(CDMetaPixelData* dstMeta) override;

private:
    // The value that v' = pivot - v turns around.
    int m_pivot = 0;
};
