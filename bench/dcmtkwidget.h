// The DCMTK peer of the benchmarks that put a CT file on the screen:
// DicomImage's load, setWindow and getOutputData(8) drawn by
// QPainter::drawImage into a frameless widget of plain Qt.
#pragma once

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

namespace NBench {

class CDcmtkWidget : public QWidget {
public:
    // Shown at (50, 50) with the size of the square picture.
    explicit CDcmtkWidget(int size) : m_size(size) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setWindowFlags(Qt::FramelessWindowHint);
        setGeometry(50, 50, size, size);
        show();
    }

    // Loads, windows and paints the file at once; null when that worked, else what failed.
    const char* Draw(const char* path, double centre, double width) {
        DicomImage image(path);
        if (image.getStatus() != EIS_Normal) return "DicomImage failed";
        image.setWindow(centre, width);
        const void* data = image.getOutputData(8);
        if (!data) return "no output data";
        const QImage picture(static_cast<const uchar*>(data), m_size, m_size, m_size, QImage::Format_Grayscale8);
        m_image = &picture;
        repaint();
        m_image = nullptr;
        return nullptr;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (m_image) painter.drawImage(0, 0, *m_image);
    }

private:
    const int m_size;
    const QImage* m_image = nullptr;
};

} // namespace NBench
