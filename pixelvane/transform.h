// Image space and screen space: the value types of both, the scale between
// them, and CVTransform, which maps points between the spaces for one surface.
#pragma once

class CVOrient;
class CVZoom;

namespace NVTransform {

struct CSizeImg {
    double cx = 0;
    double cy = 0;
};
struct CPointImg {
    double x = 0;
    double y = 0;
};
struct CSizeScr {
    double cx = 0;
    double cy = 0;
};
struct CPointScr {
    double x = 0;
    double y = 0;
};

// Screen pixels per image pixel along the screen's axes; a negative factor
// mirrors that axis, and swap means the screen's x runs along image rows.
struct CScale {
    double x = 1.0;
    double y = 1.0;
    bool swap = false;
};

CSizeScr operator*(const CSizeImg& s, const CScale& k);
// The exact inverse of the product.
CSizeImg operator/(const CSizeScr& s, const CScale& k);

inline CSizeImg operator-(const CPointImg& a, const CPointImg& b) { return {a.x - b.x, a.y - b.y}; }
inline CPointImg operator+(const CPointImg& p, const CSizeImg& s) { return {p.x + s.cx, p.y + s.cy}; }
inline CPointImg operator-(const CPointImg& p, const CSizeImg& s) { return {p.x - s.cx, p.y - s.cy}; }
inline CSizeScr operator-(const CPointScr& a, const CPointScr& b) { return {a.x - b.x, a.y - b.y}; }
inline CPointScr operator+(const CPointScr& p, const CSizeScr& s) { return {p.x + s.cx, p.y + s.cy}; }
inline CPointScr operator-(const CPointScr& p, const CSizeScr& s) { return {p.x - s.cx, p.y - s.cy}; }
inline bool operator==(const CPointImg& a, const CPointImg& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const CSizeImg& a, const CSizeImg& b) { return a.cx == b.cx && a.cy == b.cy; }

// The scale of an image on a surface. For TRUE SIZE, image and screen are
// the image's and the monitor's pixel spacings in one physical unit; else
// the image's size in pixels and the surface's client size.
CScale ComputeScale(CSizeImg image, CSizeScr screen, const CVZoom& zoom, const CVOrient& orient, double aspect);

} // namespace NVTransform

class CVTransform {
public:
    CVTransform() = default;
    CVTransform(const NVTransform::CScale& scale, const NVTransform::CPointScr& screenAnchor,
                const NVTransform::CSizeScr& subPixel, const NVTransform::CPointImg& imageAnchor)
        : m_scale(scale), m_screenAnchor(screenAnchor), m_subPixel(subPixel), m_imageAnchor(imageAnchor) {}

    NVTransform::CPointScr ToScreen(const NVTransform::CPointImg& p) const {
        return m_screenAnchor + m_subPixel + (p - m_imageAnchor) * m_scale;
    }
    NVTransform::CPointImg ToImage(const NVTransform::CPointScr& q) const {
        return m_imageAnchor + ((q - m_subPixel) - m_screenAnchor) / m_scale;
    }

    const NVTransform::CScale& GetScale() const { return m_scale; }
    const NVTransform::CPointScr& GetScreenAnchor() const { return m_screenAnchor; }
    const NVTransform::CSizeScr& GetSubPixelShift() const { return m_subPixel; }
    const NVTransform::CPointImg& GetImageAnchor() const { return m_imageAnchor; }

private:
    NVTransform::CScale m_scale;
    NVTransform::CPointScr m_screenAnchor;
    NVTransform::CSizeScr m_subPixel;
    NVTransform::CPointImg m_imageAnchor;
};
