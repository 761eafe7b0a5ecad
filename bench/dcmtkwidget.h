// The DCMTK peer of the benchmarks that put a CT file on the screen:
// DicomImage's load, setWindow and getOutputData(8) drawn by
// QPainter::drawImage into a frameless widget of plain Qt, scaled to fit
// the widget when its size differs from the picture's (a widget of
// another shape than the picture's is black beside it).
#pragma once

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QWidget>

namespace NBench {

class CDcmtkWidget : public QWidget {
public:
    // A square of size pixels at (x, y) of the screen.
    explicit CDcmtkWidget(int size, int x = 50, int y = 50) : CDcmtkWidget(QRect(x, y, size, size)) {}
    // The rectangle of the screen.
    explicit CDcmtkWidget(const QRect& geometry) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setWindowFlags(Qt::FramelessWindowHint);
        setGeometry(geometry);
        show();
    }

    // Loads, windows and paints the file at once; null when that worked, else what failed.
    const char* Draw(const char* path, double centre, double width) {
        DicomImage image(path);
        if (image.getStatus() != EIS_Normal) return "DicomImage failed";
        image.setWindow(centre, width);
        const void* data = image.getOutputData(8);
        if (!data) return "no output data";
        const int columns = static_cast<int>(image.getWidth()), rows = static_cast<int>(image.getHeight());
        const QImage picture(static_cast<const uchar*>(data), columns, rows, columns, QImage::Format_Grayscale8);
        m_image = &picture;
        repaint();
        m_image = nullptr;
        return nullptr;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (!m_image) return;
        QSize fitted = m_image->size();
        fitted.scale(size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), fitted);
        target.moveCenter(rect().center());
        if (target != rect()) {
            const QRegion rest = QRegion(rect()) - target;
            for (const QRect& r : rest) painter.fillRect(r, Qt::black);
        }
        painter.drawImage(target, *m_image);
    }

private:
    const QImage* m_image = nullptr;
};

} // namespace NBench
