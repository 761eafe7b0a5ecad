// IAlgorithm: the display algorithm of one pair of stored sample type and
// surface pixel type. It writes a destination rectangle of a surface from
// a frame's stored samples through the display LUT, by nearest sample or by
// bilinear mix with 8-bit weights, burns overlay planes, and finds a frame's
// minimum and maximum. CParams carries the parameters of one call.
#pragma once

#include "pixelvane/surface.h"
#include "pixelvane/transform.h"
#include "platform/geometry.h"

#include <utility>
#include <cstddef>
#include <vector>

class CCodecMetaData;
class CDImage;
class CDPixelData;
class CFileStore;
class CVLUT;

class IAlgorithm {
public:
    class CParams {
    public:
        // One destination axis: per position the source offset (sample
        // index times stride) of the left or upper sample and, when
        // interpolating, the weight 0..256 of its right or lower neighbour.
        // One entry more than the destination extent. Offsets are in a
        // size type: rows times columns of a large image exceed an int.
        struct CData {
            std::ptrdiff_t m_stride = 1;
            std::vector<std::ptrdiff_t> m_offsets;
            std::vector<int> m_weights;
        };

        CParams(bool overlay, int level) : m_overlay(overlay), m_level(level) {}

        // The destination rectangle, the image point under its top-left
        // corner and the scale of the transform.
        void Init(const CRect& dst, CSize src, const CVTransform& transform);
        // Neither swapped nor mirrored, and off from 1:1 by less than a pixel
        // over the whole image.
        bool IsOneToOne() const;
        // One sample per pixel along both axes, off by less than a pixel over
        // the whole image, in any of the eight orientations.
        bool IsUnitScale() const;
        void ComputeTemplates(bool pixelRep);

        bool IsOverlay() const { return m_overlay; }
        int GetLevel() const { return m_level; }
        const CRect& GetRectDst() const { return m_dst; }
        void SetRectDst(const CRect& r) { m_dst = r; }
        CSize GetSizeSrc() const { return m_src; }
        void SetSizeSrc(CSize s) { m_src = s; }
        const NVTransform::CPointImg& GetTopLeft() const { return m_topLeft; }
        const NVTransform::CScale& GetScale() const { return m_scale; }
        void SetOrientation(const NVTransform::CPointImg& topLeft, const NVTransform::CScale& scale) {
            m_topLeft = topLeft;
            m_scale = scale;
        }
        bool IsPixelRep() const { return m_pixelRep; }
        const CData& GetDataX() const { return m_x; }
        const CData& GetDataY() const { return m_y; }

    private:
        bool m_overlay;
        int m_level;
        CRect m_dst;
        CSize m_src;
        NVTransform::CPointImg m_topLeft;
        NVTransform::CScale m_scale;
        bool m_pixelRep = false;
        CData m_x, m_y;
    };

    virtual ~IAlgorithm() = default;
    // The stored value at a sample index (a byte index for RGB pixels,
    // answered as R | G << 8 | B << 16).
    virtual int GetValue(const void* samples, std::size_t index) const = 0;
    // Smallest and largest stored sample of a frame, padding skipped;
    // (0, -1) when the frame cannot be decoded.
    virtual std::pair<int, int> ComputeMinMax(CDImage* image, int frame) const = 0;
    // The same over a frame already decoded and normalised (as the display
    // reads it); (0, -1) when it holds fewer samples than it describes.
    virtual std::pair<int, int> ComputeMinMax(const CDPixelData& data) const = 0;
    // Throws CVDrawingException when the surface has no pixels for the frame.
    virtual void ComputeImageRect(CVSurface* surface, const CVLUT* lut, const CParams& params) const = 0;
    // One byte per source pixel, non-zero where the plane is set; set
    // pixels turn white, the others stay.
    virtual void ComputeOverlayRect(CVSurface* surface, const unsigned char* overlay,
                                    const CParams& params) const = 0;

    // By the normalised description and the surface's display mode.
    static const IAlgorithm* GetInstance(const CCodecMetaData& meta, EVDisplayMode mode);
    // The overlay writer of a surface's bit count.
    static const IAlgorithm* GetOverlayInstance(int bitCount);

    // Raw samples resampled into a new buffer of the destination
    // rectangle's size, without a LUT; the templates must be computed.
    static CFileStore CreateInterpolatedPixelData(const unsigned char* samples, const CParams& params);
    static CFileStore CreateInterpolatedPixelData(const unsigned short* samples, const CParams& params);
};
