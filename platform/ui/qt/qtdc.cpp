// Drawing onto a window's or bitmap's pixels with QPainter.
#include "platform/ui/dc.h"
#include "platform/ui/dibcopy.h"
#include "platform/ui/qt/qtinternal.h"
#include "platform/ui/scanfill.h"

#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygon>
#include <QRegion>
#include <QStringList>
#include <QTransform>

#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <utility>

namespace NUi {

namespace {

std::atomic<bool> g_fontMerging{true};

} // namespace

void SetFontMerging(bool on) { g_fontMerging = on; }

bool IsFontMerging() { return g_fontMerging; }

QFont ToQFont(const LOGFONTW& lf) {
    QFont font(QString::fromWCharArray(lf.lfFaceName));
    if (lf.lfHeight != 0)
        font.setPixelSize(std::abs(static_cast<int>(lf.lfHeight)));
    else
        font.setPixelSize(11);
    if (lf.lfWeight > 0 && lf.lfWeight <= 1000) font.setWeight(static_cast<QFont::Weight>(lf.lfWeight));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    font.setStyleHint(QFont::SansSerif);
    int strategy = QFont::PreferDefault;
    if (!g_fontMerging) strategy |= QFont::NoFontMerging;
    if (lf.lfQuality == NONANTIALIASED_QUALITY) strategy |= QFont::NoAntialias;
    font.setStyleStrategy(QFont::StyleStrategy(strategy));
    if (!g_fontMerging) {
        // Qt gives a font without merging the face it finds for the script
        // of the first text laid out in it, and keeps that face for every
        // script: a Japanese text measured first would bind a Japanese face,
        // a metric or a Latin text the named one. Asking a metric now binds
        // the named face (or what fontconfig puts for it) whatever comes
        // first; fonts of the same description share what Qt loaded.
        QFontMetrics(font).ascent();
    }
    return font;
}

TEXTMETRICW TextMetrics(const QFontMetrics& m) {
    TEXTMETRICW tm;
    tm.tmAscent = m.ascent();
    tm.tmDescent = m.descent();
    tm.tmHeight = m.height();
    tm.tmExternalLeading = m.leading();
    tm.tmAveCharWidth = m.averageCharWidth();
    tm.tmMaxCharWidth = m.maxWidth();
    return tm;
}

namespace {

int Flags(UINT format) {
    int flags = 0;
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            flags |= Qt::AlignVCenter;
        else if (format & DT_BOTTOM)
            flags |= Qt::AlignBottom;
        else
            flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
    }
    if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    if (format & DT_SINGLELINE) flags |= Qt::TextSingleLine;
    if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
    if (!(format & DT_NOPREFIX)) flags |= Qt::TextShowMnemonic;
    return flags;
}

bool SameFont(const LOGFONTW& a, const LOGFONTW& b) {
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfQuality == b.lfQuality &&
           std::wcsncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

QImage::Format FormatOf(int bitsPerPixel) {
    switch (bitsPerPixel) {
    case 8: return QImage::Format_Grayscale8;
    case 16: return QImage::Format_Grayscale16;
    default: return QImage::Format_RGB32;
    }
}

// A view of pixels that copies nothing.
QImage View(const CPixels& pixels) {
    return QImage(reinterpret_cast<const uchar*>(pixels.Data()), pixels.width, pixels.height, pixels.stride,
                  FormatOf(pixels.bitsPerPixel));
}

// How a pen or brush mixes with the destination.
struct CMix {
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    bool draws = true;
    int colour = -1; // a colour the mix stands for (0 black, 1 white), else the pen's or brush's
};

CMix Mix(int rop2) {
    using M = QPainter::CompositionMode;
    switch (rop2) {
    case R2_BLACK: return {M::CompositionMode_SourceOver, true, 0};
    case R2_WHITE: return {M::CompositionMode_SourceOver, true, 1};
    case R2_NOP: return {M::CompositionMode_SourceOver, false, -1};
    case R2_NOT: return {M::RasterOp_NotDestination};
    case R2_XORPEN: return {M::RasterOp_SourceXorDestination};
    case R2_NOTXORPEN: return {M::RasterOp_NotSourceXorDestination};
    case R2_MASKPEN: return {M::RasterOp_SourceAndDestination};
    case R2_MERGEPEN: return {M::RasterOp_SourceOrDestination};
    case R2_NOTCOPYPEN: return {M::RasterOp_NotSource};
    case R2_NOTMASKPEN: return {M::RasterOp_NotSourceOrNotDestination};
    case R2_NOTMERGEPEN: return {M::RasterOp_NotSourceAndNotDestination};
    case R2_MASKNOTPEN: return {M::RasterOp_NotSourceAndDestination};
    case R2_MASKPENNOT: return {M::RasterOp_SourceAndNotDestination};
    case R2_MERGENOTPEN: return {M::RasterOp_NotSourceOrDestination};
    case R2_MERGEPENNOT: return {M::RasterOp_SourceOrNotDestination};
    default: return {};
    }
}

// The mode of a raster operation with a source; false for one that is not drawn.
bool SourceMode(DWORD rop, QPainter::CompositionMode* mode) {
    using M = QPainter::CompositionMode;
    switch (rop) {
    case SRCCOPY: *mode = M::CompositionMode_SourceOver; return true;
    case SRCPAINT: *mode = M::RasterOp_SourceOrDestination; return true;
    case SRCAND: *mode = M::RasterOp_SourceAndDestination; return true;
    case SRCINVERT: *mode = M::RasterOp_SourceXorDestination; return true;
    case SRCERASE: *mode = M::RasterOp_SourceAndNotDestination; return true;
    case NOTSRCCOPY: *mode = M::RasterOp_NotSource; return true;
    case NOTSRCERASE: *mode = M::RasterOp_NotSourceAndNotDestination; return true;
    case MERGEPAINT: *mode = M::RasterOp_NotSourceOrDestination; return true;
    default: return false;
    }
}

// A view of a device-independent bitmap's rows as they lie in memory (a
// bottom-up one upside down); null when the colour table is missing.
QImage DibView(const void* bits, const BITMAPINFO& info, const CDibLayout& layout) {
    const auto* data = static_cast<const uchar*>(bits);
    switch (layout.bitCount) {
    case 32: return QImage(data, layout.width, layout.height, layout.stride, QImage::Format_RGB32);
    case 24: return QImage(data, layout.width, layout.height, layout.stride, QImage::Format_BGR888);
    case 16: return QImage(data, layout.width, layout.height, layout.stride, QImage::Format_RGB555);
    default: break;
    }
    // The table runs past the declared one entry, as far as the header says.
    const RGBQUAD* table = info.bmiColors;
    bool grey = layout.colors == 256;
    for (int i = 0; grey && i < 256; ++i)
        grey = table[i].rgbRed == i && table[i].rgbGreen == i && table[i].rgbBlue == i;
    if (grey) return QImage(data, layout.width, layout.height, layout.stride, QImage::Format_Grayscale8);
    // Setting a table on a view of constant data would copy the pixels: the
    // view is made over non-constant data and never written through.
    QImage image(const_cast<uchar*>(data), layout.width, layout.height, layout.stride, QImage::Format_Indexed8);
    QList<QRgb> colours(256, qRgb(0, 0, 0)); // indexes past the table are black
    for (int i = 0; i < layout.colors; ++i) colours[i] = qRgb(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue);
    image.setColorTable(colours);
    return image;
}

// Draws on one QImage over the context's pixels with one painter for the
// context's life; the painter's clipping, origin, mode and font change
// only when the context's do.
class CQtDC : public IDCImpl {
public:
    explicit CQtDC(CPixels* pixels) : m_pixels(pixels) { Wrap(); }
    ~CQtDC() override {
        if (m_painter.isActive()) m_painter.end();
    }

    void Line(const CDrawState& s, CPoint from, CPoint to) override {
        const CMix mix = Mix(s.rop2);
        QPainter* p = Paint(s, mix);
        if (!p) return;
        UseLinePen(p, s, mix);
        DrawGdiLine(p, s, from, to);
        p->setBackgroundMode(Qt::TransparentMode);
    }

    void Polyline(const CDrawState& s, const POINT* points, int count) override {
        const CMix mix = Mix(s.rop2);
        QPainter* p = Paint(s, mix);
        if (!p || s.penStyle == PS_NULL) return;
        UseLinePen(p, s, mix);
        if (s.penWidth <= 1 && s.penStyle == PS_SOLID) {
            // Segment by segment, so that each has its first pixel as a line does.
            for (int i = 1; i < count; ++i)
                DrawGdiLine(p, s, CPoint(points[i - 1].x, points[i - 1].y), CPoint(points[i].x, points[i].y));
        } else {
            p->drawPolyline(ToPolygon(points, count));
        }
        p->setBackgroundMode(Qt::TransparentMode);
    }

    void Polygon(const CDrawState& s, const POINT* points, int count) override {
        PolyPolygon(s, points, &count, 1);
    }

    // The inside comes from our own scan filling, so that what a brush
    // covers is the same pixels as a mask of the shape; the outline is then
    // drawn over it.
    void PolyPolygon(const CDrawState& s, const POINT* points, const int* counts, int polygons) override {
        const CMix mix = Mix(s.rop2);
        QPainter* p = Paint(s, mix);
        if (!p) return;
        if (s.hasBrush) FillSpans(p, PolygonSpans(points, counts, polygons, s.polyFillMode), Colour(s.brushColor, mix));
        if (s.penStyle == PS_NULL) return;
        UseLinePen(p, s, mix);
        p->setBrush(Qt::NoBrush);
        for (int i = 0; i < polygons; points += counts[i], ++i) p->drawPolygon(ToPolygon(points, counts[i]));
        p->setBackgroundMode(Qt::TransparentMode);
    }

    void DrawPath(const CDrawState& s, const CPath& path, bool stroke, bool fill) override {
        const CMix mix = Mix(s.rop2);
        QPainter* p = Paint(s, mix);
        if (!p || (!stroke && !fill)) return;
        QPainterPath shape;
        shape.setFillRule(s.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
        for (const CPathFigure& figure : path) {
            if (figure.kind == CPathFigure::EKind::Ellipse) {
                // Through the centres of the outline's pixels, as Ellipse draws it.
                shape.addEllipse(QRectF(figure.bounds.left, figure.bounds.top, figure.bounds.Width(),
                                        figure.bounds.Height()));
                continue;
            }
            if (figure.points.empty()) continue;
            shape.moveTo(figure.points[0].x, figure.points[0].y);
            for (std::size_t i = 1; i < figure.points.size(); ++i) shape.lineTo(figure.points[i].x, figure.points[i].y);
            // Filling closes every figure; a stroke closes only the closed ones.
            if (figure.closed || !stroke) shape.closeSubpath();
        }
        if (fill && !FillPathSpans(p, s, path, Colour(s.brushColor, mix))) {
            p->setPen(Qt::NoPen);
            p->setBrush(Brush(s, mix));
            p->drawPath(shape);
        }
        if (stroke) {
            if (fill) {
                // The stroke closes open figures too once they were filled.
                QPainterPath closed;
                closed.setFillRule(shape.fillRule());
                for (const QPolygonF& polygon : shape.toSubpathPolygons()) closed.addPolygon(polygon), closed.closeSubpath();
                shape = closed;
            }
            UseLinePen(p, s, mix);
            p->setBrush(Qt::NoBrush);
            p->drawPath(shape);
            p->setBackgroundMode(Qt::TransparentMode);
        }
    }

    void Rectangle(const CDrawState& s, const CRect& r) override {
        const CMix mix = Mix(s.rop2);
        QPainter* p = Paint(s, mix);
        if (!p) return;
        if (s.hasBrush) p->fillRect(ToQRect(r), Colour(s.brushColor, mix));
        if (s.penStyle != PS_NULL) {
            UseLinePen(p, s, mix);
            p->setBrush(Qt::NoBrush);
            // The outline lies inside the rectangle, as GDI draws it.
            p->drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
            p->setBackgroundMode(Qt::TransparentMode);
        }
    }

    void Ellipse(const CDrawState& s, const CRect& r) override {
        const CMix mix = Mix(s.rop2);
        QPainter* p = Paint(s, mix);
        if (!p) return;
        if (s.hasBrush) FillSpans(p, EllipseSpans(r), Colour(s.brushColor, mix));
        if (s.penStyle == PS_NULL) return;
        UseLinePen(p, s, mix);
        p->setBrush(Qt::NoBrush);
        p->drawEllipse(QRect(r.left, r.top, r.Width(), r.Height()));
        p->setBackgroundMode(Qt::TransparentMode);
    }

    void Fill(const CDrawState& s, const CRect& r, COLORREF color) override {
        if (QPainter* p = Paint(s, CMix{})) p->fillRect(ToQRect(r), ToQColor(color));
    }

    void TextOut(const CDrawState& s, int x, int y, const CString& text) override {
        QPainter* p = Paint(s, CMix{});
        if (!p) return;
        UseFont(s.font);
        const QString shown = ToQ(text);
        // An escapement turns the text about its reference point, counter-clockwise in tenths
        // of a degree: 900 runs it upward, its cell to the right of the point.
        const bool turned = s.font.lfEscapement % 3600 != 0;
        if (turned) {
            p->save();
            p->translate(x, y);
            p->rotate(-s.font.lfEscapement / 10.0);
            x = y = 0;
        }
        p->setPen(ToQColor(s.textColor));
        if (s.bkMode == OPAQUE) {
            // The painter fills the text's cell from the layout it draws:
            // measuring first would lay out each text not measured before twice.
            p->setBackgroundMode(Qt::OpaqueMode);
            p->setBackground(ToQColor(s.bkColor));
            p->drawText(x, y + m_metrics->ascent(), shown);
            p->setBackgroundMode(Qt::TransparentMode);
        } else {
            p->drawText(x, y + m_metrics->ascent(), shown);
        }
        if (turned) p->restore();
    }

    int DrawText(const CDrawState& s, const CString& text, CRect* rect, UINT format) override {
        const QFontMetrics& metrics = FontMetrics(s.font);
        const int flags = Flags(format);
        const QRect area = ToQRect(*rect);
        QString shown = ToQ(text);
        if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) {
            // Text of several lines is cut line by line, as GDI cuts it: the
            // whole text measured as one line would lose all but the first.
            if (format & DT_SINGLELINE) {
                shown = Elided(shown, area.width());
            } else {
                QStringList lines = shown.split(QLatin1Char('\n'));
                for (QString& line : lines) line = Elided(line, area.width());
                shown = lines.join(QLatin1Char('\n'));
            }
        }
        if (format & DT_CALCRECT) {
            const QRect within(area.x(), area.y(), (format & DT_WORDBREAK) ? area.width() : 0x3FFFFFFF, 0x3FFFFFFF);
            const QString key = m_fontTag + QChar(3) + QString::number(flags) + QChar(1) + QString::number(within.x()) +
                                QChar(1) + QString::number(within.y()) + QChar(1) + QString::number(within.width()) +
                                QChar(1) + shown;
            CMeasured& measured = Measured();
            QSize bound;
            if (const auto found = measured.bounds.constFind(key); found != measured.bounds.constEnd()) {
                bound = found.value();
            } else {
                bound = metrics.boundingRect(within, flags, shown).size();
                CMeasured::Keep(measured.bounds, key, bound);
            }
            rect->right = rect->left + bound.width();
            rect->bottom = rect->top + bound.height();
            return bound.height();
        }
        QPainter* p = Paint(s, CMix{});
        if (!p) return 0;
        UseFont(s.font);
        const bool clip = !(format & DT_NOCLIP);
        if (clip) {
            // Inside the context's clipping, which the painter holds in device coordinates.
            p->save();
            p->setClipRect(area, Qt::IntersectClip);
        }
        if (s.bkMode == OPAQUE) p->fillRect(metrics.boundingRect(area, flags, shown), ToQColor(s.bkColor));
        p->setPen(ToQColor(s.textColor));
        QRect used;
        p->drawText(area, flags, shown, &used);
        if (clip) p->restore();
        return used.height();
    }

    CSize TextExtent(const LOGFONTW& font, const CString& text) override {
        const QFontMetrics& metrics = FontMetrics(font);
        return CSize(Advance(font, ToQ(text)), metrics.height());
    }

    TEXTMETRICW Metrics(const LOGFONTW& font) override { return TextMetrics(FontMetrics(font)); }

    bool Blit(const CDrawState& s, const CRect& dest, const CPixels& source, const CRect& from, DWORD rop) override {
        QPainter::CompositionMode mode;
        if (!SourceMode(rop, &mode)) return false;
        Draw(s, mode, dest, View(source), from);
        return true;
    }

    bool BlitDib(const CDrawState& s, const CRect& dest, const void* bits, const BITMAPINFO& info,
                 const CDibLayout& layout, const CRect& from, DWORD rop) override {
        QPainter::CompositionMode mode;
        if (!SourceMode(rop, &mode)) return false;
        // QPainter would convert a whole 8-bit bitmap first, on its thread
        // pool when it is large: waking those threads costs a cine's window
        // thread more than the copy itself. An unscaled copy goes through the
        // colour table here, in one pass.
        if (rop == SRCCOPY) {
            CRect device = dest;
            device.OffsetRect(s.origin.x, s.origin.y);
            if (CopyIndexedDib(m_pixels, device, bits, info, layout, from, s.clip.get())) return true;
        }
        // A bottom-up bitmap's source rectangle counts rows from its bottom
        // row, which is the first in memory: the same rows, upside down.
        Draw(s, mode, dest, DibView(bits, info, layout), from, !layout.topDown);
        return true;
    }

    bool PatBlt(const CDrawState& s, const CRect& dest, DWORD rop) override {
        CMix mix;
        QColor colour = ToQColor(s.brushColor);
        switch (rop) {
        case PATCOPY: break;
        case PATINVERT: mix.mode = QPainter::RasterOp_SourceXorDestination; break;
        case DSTINVERT: mix.mode = QPainter::RasterOp_NotDestination; break;
        case BLACKNESS: colour = Qt::black; break;
        case WHITENESS: colour = Qt::white; break;
        default: return false;
        }
        if ((rop == PATCOPY || rop == PATINVERT) && !s.hasBrush) return true;
        if (QPainter* p = Paint(s, mix)) p->fillRect(ToQRect(dest), colour);
        return true;
    }

private:
    // The painter, set for the state and mix; null when nothing is drawn.
    QPainter* Paint(const CDrawState& s, const CMix& mix) {
        if (!mix.draws || (s.clip && s.clip->empty())) return nullptr;
        // A window's pixels are made anew when it changes size (the caller
        // may let messages through while it holds a context).
        if (reinterpret_cast<const uchar*>(m_pixels->Data()) != m_image.constBits() ||
            m_pixels->width != m_image.width() || m_pixels->height != m_image.height()) {
            if (m_painter.isActive()) m_painter.end();
            Wrap();
        }
        if (m_image.isNull()) return nullptr;
        if (!m_painter.isActive()) {
            if (!m_painter.begin(&m_image)) return nullptr;
            m_clip.reset();
            m_transformed = true;
            m_mode = QPainter::CompositionMode_SourceOver;
            m_smooth = false;
            m_fontSet = false;
        }
        if (s.clip != m_clip) {
            m_painter.resetTransform();
            if (s.clip) {
                QRegion region;
                QList<QRect> rects;
                rects.reserve(static_cast<qsizetype>(s.clip->size()));
                for (const CRect& r : *s.clip) rects.append(ToQRect(r));
                region.setRects(rects.constData(), static_cast<int>(rects.size()));
                m_painter.setClipRegion(region);
            } else {
                m_painter.setClipping(false);
            }
            m_clip = s.clip;
            m_transformed = true;
        }
        if (m_transformed || !(s.origin == m_origin)) {
            m_painter.setTransform(QTransform::fromTranslate(s.origin.x, s.origin.y));
            m_origin = s.origin;
            m_transformed = false;
        }
        if (mix.mode != m_mode) {
            m_painter.setCompositionMode(mix.mode);
            m_mode = mix.mode;
        }
        const bool smooth = s.stretchMode == HALFTONE;
        if (smooth != m_smooth) {
            m_painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            m_smooth = smooth;
        }
        return &m_painter;
    }

    // Copies the source rectangle of the image into the destination; a
    // width or height of opposite signs on the two sides mirrors.
    void Draw(const CDrawState& s, QPainter::CompositionMode mode, const CRect& dest, const QImage& image,
              const CRect& from, bool upsideDown = false) {
        CMix mix;
        mix.mode = mode;
        QPainter* p = Paint(s, mix);
        if (!p || image.isNull()) return;
        const QRect target = ToQRect(Covered(dest));
        const QRect source = ToQRect(Covered(from));
        const bool flipX = (dest.Width() < 0) != (from.Width() < 0);
        const bool flipY = ((dest.Height() < 0) != (from.Height() < 0)) != upsideDown;
        if (flipX || flipY) {
            p->setTransform(QTransform(flipX ? -1 : 1, 0, 0, flipY ? -1 : 1,
                                       s.origin.x + (flipX ? target.left() + target.right() + 1 : 0),
                                       s.origin.y + (flipY ? target.top() + target.bottom() + 1 : 0)));
            m_transformed = true;
        }
        if (target.size() == source.size())
            p->drawImage(target.topLeft(), image, source);
        else
            p->drawImage(QRectF(target), image, QRectF(source));
    }

    void Wrap() {
        m_image = QImage(reinterpret_cast<uchar*>(m_pixels->Data()), m_pixels->width, m_pixels->height,
                         m_pixels->stride, FormatOf(m_pixels->bitsPerPixel));
    }

    static QPolygon ToPolygon(const POINT* points, int count) {
        QPolygon polygon(count);
        for (int i = 0; i < count; ++i) polygon.setPoint(i, points[i].x, points[i].y);
        return polygon;
    }

    static QColor Colour(COLORREF c, const CMix& mix) {
        return mix.colour == 0 ? QColor(Qt::black) : mix.colour == 1 ? QColor(Qt::white) : ToQColor(c);
    }

    // The gaps of a broken line take the background colour when it is opaque.
    // Qt draws a one-pixel line over its pixels from the lower end of its
    // longer axis up to, not including, the higher end, whichever way it
    // runs; GDI from its first point up to, not including, its last. A line
    // that runs backwards is drawn one step along, towards its first point.
    static void DrawGdiLine(QPainter* p, const CDrawState& s, CPoint from, CPoint to) {
        const int dx = to.x - from.x, dy = to.y - from.y;
        // A one-pixel solid line along a row or a column covers the pixels
        // from its first point up to its last, which a rectangle fill
        // covers at a fifth of the cost of Qt's stroking (a viewport's
        // frame is four lines of a monitor's width or height each).
        if (s.penWidth <= 1 && s.penStyle == PS_SOLID && (dx == 0) != (dy == 0)) {
            const QRect covered = dy == 0 ? QRect(dx > 0 ? from.x : to.x + 1, from.y, std::abs(dx), 1)
                                          : QRect(from.x, dy > 0 ? from.y : to.y + 1, 1, std::abs(dy));
            p->fillRect(covered, p->pen().color());
            return;
        }
        const bool alongX = std::abs(dx) >= std::abs(dy);
        if (s.penWidth > 1 || (alongX ? dx >= 0 : dy >= 0)) {
            p->drawLine(from.x, from.y, to.x, to.y);
            return;
        }
        const bool diagonal = std::abs(dx) == std::abs(dy);
        const int sx = alongX || diagonal ? (dx < 0 ? 1 : -1) : 0;
        const int sy = !alongX || diagonal ? (dy < 0 ? 1 : -1) : 0;
        p->drawLine(to.x + sx, to.y + sy, from.x + sx, from.y + sy);
    }

    static void UseLinePen(QPainter* p, const CDrawState& s, const CMix& mix) {
        p->setPen(Pen(s, mix));
        p->setBackgroundMode(s.bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
        p->setBackground(QBrush(Colour(s.bkColor, mix)));
    }

    static QPen Pen(const CDrawState& s, const CMix& mix) {
        QPen pen(Colour(s.penColor, mix));
        pen.setWidth(s.penWidth);
        pen.setCapStyle(Qt::FlatCap);
        // The broken styles are those of one-pixel pens, in pixels on and
        // off; a wider pen draws them solid.
        if (s.penWidth <= 1) {
            switch (s.penStyle) {
            case PS_DASH: pen.setDashPattern({18, 6}); break;
            case PS_DOT: pen.setDashPattern({3, 3}); break;
            case PS_DASHDOT: pen.setDashPattern({9, 6, 3, 6}); break;
            case PS_DASHDOTDOT: pen.setDashPattern({9, 3, 3, 3, 3, 3}); break;
            default: break;
            }
        }
        return pen;
    }

    // A path of outlines only, or of one ellipse, fills the scan filler's
    // pixels as the shapes drawn directly do; false for a mix, which Qt fills.
    static bool FillPathSpans(QPainter* p, const CDrawState& s, const CPath& path, const QColor& colour) {
        if (path.size() == 1 && path[0].kind == CPathFigure::EKind::Ellipse) {
            FillSpans(p, EllipseSpans(path[0].bounds), colour);
            return true;
        }
        std::vector<POINT> points;
        std::vector<int> counts;
        for (const CPathFigure& figure : path) {
            if (figure.kind != CPathFigure::EKind::Lines) return false;
            for (const CPoint& point : figure.points) points.push_back({point.x, point.y});
            counts.push_back(static_cast<int>(figure.points.size()));
        }
        FillSpans(p, PolygonSpans(points.data(), counts.data(), static_cast<int>(counts.size()), s.polyFillMode), colour);
        return true;
    }

    static void FillSpans(QPainter* p, const std::vector<CSpan>& spans, const QColor& colour) {
        for (const CSpan& span : spans) p->fillRect(QRect(span.left, span.y, span.right - span.left, 1), colour);
    }

    static QBrush Brush(const CDrawState& s, const CMix& mix) {
        return s.hasBrush ? QBrush(Colour(s.brushColor, mix)) : QBrush(Qt::NoBrush);
    }

    const QFontMetrics& FontMetrics(const LOGFONTW& font) {
        if (!m_metrics || !SameFont(font, m_fontKey) || m_fontMerged != IsFontMerging()) {
            m_font = ToQFont(font);
            m_metrics.emplace(m_font);
            m_fontKey = font;
            m_fontMerged = IsFontMerging();
            m_fontSet = false;
            // What SameFont compares, and the merging.
            qsizetype face = 0;
            while (face < LF_FACESIZE && font.lfFaceName[face]) ++face;
            m_fontTag = QString::asprintf("%ld,%ld,%ld,%d,%d,%d,%d,%d,", static_cast<long>(font.lfHeight),
                                          static_cast<long>(font.lfWidth), static_cast<long>(font.lfWeight),
                                          font.lfItalic, font.lfUnderline, font.lfStrikeOut, font.lfQuality,
                                          m_fontMerged ? 1 : 0) +
                        QString::fromWCharArray(font.lfFaceName, face);
        }
        return *m_metrics;
    }

    // What laying texts out found, for the thread: contexts come and go with
    // each paint, and a paint measures the texts the last one did (an
    // opaque background would cost each text a second layout, a corner
    // text is measured, cut and drawn twice). Each answer is kept for the
    // font's tag, the text and what else it depends on.
    struct CMeasured {
        QHash<QString, int> advances;
        QHash<QString, QString> elided;
        QHash<QString, QSize> bounds;
        template <class T>
        static void Keep(QHash<QString, T>& hash, const QString& key, const T& value) {
            if (hash.size() >= 1024) hash.clear();
            hash.insert(key, value);
        }
    };
    static CMeasured& Measured() {
        thread_local CMeasured measured;
        return measured;
    }

    // The advance of a text in the font, laid out as drawing it does.
    int Advance(const LOGFONTW& font, const QString& text) {
        const QFontMetrics& metrics = FontMetrics(font);
        const QString key = m_fontTag + QChar(1) + text;
        CMeasured& measured = Measured();
        if (const auto found = measured.advances.constFind(key); found != measured.advances.constEnd())
            return found.value();
        const int advance = metrics.horizontalAdvance(text);
        CMeasured::Keep(measured.advances, key, advance);
        return advance;
    }

    // A line cut with an ellipsis to the width, in the font FontMetrics made last.
    QString Elided(const QString& line, int width) {
        const QString key = m_fontTag + QChar(2) + QString::number(width) + QChar(1) + line;
        CMeasured& measured = Measured();
        if (const auto found = measured.elided.constFind(key); found != measured.elided.constEnd())
            return found.value();
        const QString cut = m_metrics->elidedText(line, Qt::ElideRight, width);
        CMeasured::Keep(measured.elided, key, cut);
        return cut;
    }

    void UseFont(const LOGFONTW& font) {
        FontMetrics(font);
        if (!m_fontSet) {
            m_painter.setFont(m_font);
            m_fontSet = true;
        }
    }

    CPixels* m_pixels;
    QImage m_image; // over m_pixels' bits
    QPainter m_painter;
    std::shared_ptr<const CRects> m_clip; // what the painter clips to
    CPoint m_origin;
    bool m_transformed = true; // the painter's transform is not the origin's
    QPainter::CompositionMode m_mode = QPainter::CompositionMode_SourceOver;
    bool m_smooth = false;
    LOGFONTW m_fontKey;
    QFont m_font;
    std::optional<QFontMetrics> m_metrics;
    bool m_fontSet = false; // the painter has m_font
    bool m_fontMerged = true; // m_font falls back to other families
    QString m_fontTag; // m_fontKey and m_fontMerged as text, for the measured texts
};

} // namespace

std::unique_ptr<IDCImpl> CreateQtDC(CPixels* pixels) {
    if (!pixels || pixels->width <= 0 || pixels->height <= 0) return nullptr;
    return std::make_unique<CQtDC>(pixels);
}

} // namespace NUi
