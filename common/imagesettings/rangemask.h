// CRangeMask: one subtraction mask for a range of frames of a multi-frame
// image: the frames averaged into it, its settings, and the mask buffers it
// computes on first use and keeps. Copies share those buffers.
#pragma once

#include "basecraft/filestore.h"
#include "basecraft/rg.h"
#include "common/imagesettings/dsasettings.h"

class CDImage;

class CRangeMask {
public:
    CRangeMask(int firstFrame, int lastFrame, const RG<int>& maskFrames, const CDSASettings& settings, CDImage* image);

    bool IsInRange(int frame) const { return m_first <= frame && frame <= m_last; }
    // -1 without mask frames.
    int GetFirstMaskFrameIndex() const;
    int GetLastMaskFrameIndex() const;
    const RG<int>& GetMaskFrames() const { return m_maskFrames; }
    const CDSASettings& GetDSASettings() const { return m_settings; }
    // Clears the flag of every frame of the range.
    void MarkFrames(RG<int>* flags) const;

    // The mask to subtract; empty when none can be made (no usable mask
    // frame, or a split line that is neither vertical nor horizontal).
    CFileStore GetMask();
    // The averaged mask without any shift.
    CFileStore GetRawMask();

private:
    CFileStore GetMergeMask();
    CFileStore Average() const;
    CFileStore Shifted(const NVTransform::CSizeImg& shift) const;

    int m_first;
    int m_last;
    RG<int> m_maskFrames;
    CDSASettings m_settings;
    CDImage* m_image;
    CFileStore m_mask;
    CFileStore m_rawMask;
    CFileStore m_halfMask1;
    CFileStore m_halfMask2;
};
