// Drawing onto a window's or bitmap's pixels with QPainter.
#include "platform/ui/dc.h"
#include "platform/ui/qt/qtinternal.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <cstdlib>

namespace NUi {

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
    return font;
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

class CQtDC : public IDCImpl {
public:
    explicit CQtDC(CPixels* pixels)
        : m_image(reinterpret_cast<uchar*>(pixels->bits.data()), pixels->width, pixels->height, pixels->width * 4,
                  QImage::Format_RGB32) {}

    void Line(const CDrawState& s, CPoint from, CPoint to) override {
        QPainter p(&m_image);
        Prepare(p, s);
        p.setPen(Pen(s));
        p.drawLine(from.x, from.y, to.x, to.y);
    }

    void Rectangle(const CDrawState& s, const CRect& r) override {
        QPainter p(&m_image);
        Prepare(p, s);
        if (s.hasBrush) p.fillRect(ToQRect(r), ToQColor(s.brushColor));
        if (s.penStyle != PS_NULL) {
            p.setPen(Pen(s));
            p.setBrush(Qt::NoBrush);
            // The outline lies inside the rectangle, as GDI draws it.
            p.drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
        }
    }

    void Ellipse(const CDrawState& s, const CRect& r) override {
        QPainter p(&m_image);
        Prepare(p, s);
        p.setPen(s.penStyle == PS_NULL ? QPen(Qt::NoPen) : Pen(s));
        p.setBrush(s.hasBrush ? QBrush(ToQColor(s.brushColor)) : QBrush(Qt::NoBrush));
        p.drawEllipse(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
    }

    void Fill(const CDrawState& s, const CRect& r, COLORREF color) override {
        QPainter p(&m_image);
        Prepare(p, s);
        p.fillRect(ToQRect(r), ToQColor(color));
    }

    void TextOut(const CDrawState& s, int x, int y, const CString& text) override {
        QPainter p(&m_image);
        Prepare(p, s);
        const QFont font = ToQFont(s.font);
        const QFontMetrics metrics(font);
        p.setFont(font);
        if (s.bkMode == OPAQUE)
            p.fillRect(QRect(x, y, metrics.horizontalAdvance(ToQ(text)), metrics.height()), ToQColor(s.bkColor));
        p.setPen(ToQColor(s.textColor));
        p.drawText(x, y + metrics.ascent(), ToQ(text));
    }

    int DrawText(const CDrawState& s, const CString& text, CRect* rect, UINT format) override {
        const QFont font = ToQFont(s.font);
        const QFontMetrics metrics(font);
        const int flags = Flags(format);
        const QRect area = ToQRect(*rect);
        QString shown = ToQ(text);
        if (format & DT_END_ELLIPSIS) shown = metrics.elidedText(shown, Qt::ElideRight, area.width());
        if (format & DT_CALCRECT) {
            const QRect bound = metrics.boundingRect(
                QRect(area.x(), area.y(), (format & DT_WORDBREAK) ? area.width() : 0x3FFFFFFF, 0x3FFFFFFF), flags,
                shown);
            rect->right = rect->left + bound.width();
            rect->bottom = rect->top + bound.height();
            return bound.height();
        }
        QPainter p(&m_image);
        Prepare(p, s);
        p.setFont(font);
        QRect used;
        if (!(format & DT_NOCLIP)) p.setClipRect(area);
        if (s.bkMode == OPAQUE) {
            const QRect bound = metrics.boundingRect(area, flags, shown);
            p.fillRect(bound, ToQColor(s.bkColor));
        }
        p.setPen(ToQColor(s.textColor));
        p.drawText(area, flags, shown, &used);
        return used.height();
    }

    CSize TextExtent(const LOGFONTW& font, const CString& text) override {
        const QFontMetrics metrics(ToQFont(font));
        return CSize(metrics.horizontalAdvance(ToQ(text)), metrics.height());
    }

    TEXTMETRICW Metrics(const LOGFONTW& font) override;

    void Blit(const CDrawState& s, const CRect& dest, const CPixels& source, CPoint from) override {
        const QImage image(reinterpret_cast<const uchar*>(source.bits.data()), source.width, source.height,
                           source.width * 4, QImage::Format_RGB32);
        QPainter p(&m_image);
        Prepare(p, s);
        p.drawImage(QPoint(dest.left, dest.top), image, QRect(from.x, from.y, dest.Width(), dest.Height()));
    }

private:
    static QPen Pen(const CDrawState& s) {
        QPen pen(ToQColor(s.penColor));
        pen.setWidth(s.penWidth);
        pen.setStyle(s.penStyle == PS_DASH ? Qt::DashLine : s.penStyle == PS_DOT ? Qt::DotLine : Qt::SolidLine);
        pen.setCapStyle(Qt::FlatCap);
        return pen;
    }
    static void Prepare(QPainter& p, const CDrawState& s) { p.translate(s.origin.x, s.origin.y); }

    QImage m_image;
};

TEXTMETRICW CQtDC::Metrics(const LOGFONTW& font) {
    const QFontMetrics m(ToQFont(font));
    TEXTMETRICW tm;
    tm.tmAscent = m.ascent();
    tm.tmDescent = m.descent();
    tm.tmHeight = m.height();
    tm.tmExternalLeading = m.leading();
    tm.tmAveCharWidth = m.averageCharWidth();
    tm.tmMaxCharWidth = m.maxWidth();
    return tm;
}

} // namespace

std::unique_ptr<IDCImpl> CreateQtDC(CPixels* pixels) {
    if (!pixels || pixels->width <= 0 || pixels->height <= 0) return nullptr;
    return std::make_unique<CQtDC>(pixels);
}

} // namespace NUi
