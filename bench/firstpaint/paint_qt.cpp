// The first-paint program in plain Qt widgets, the peer of
// paint_lumivue.cpp: the same frames, views and drawing, the same line
// once every view has painted.
#include "firstpaint_common.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

int g_unpainted = 0;

class CView : public QWidget {
public:
    CView(int number, QWidget* parent) : QWidget(parent), m_number(number) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        {
            QPainter painter(this);
            painter.fillRect(rect(), QColor(16, 16, 16));
            const std::vector<unsigned char> ramp = NFirstPaint::Ramp();
            const QImage image(ramp.data(), NFirstPaint::kRampWidth, NFirstPaint::kRampHeight, NFirstPaint::kRampWidth,
                               QImage::Format_Grayscale8);
            const NFirstPaint::SRect place = NFirstPaint::ImageRect(width(), height());
            painter.drawImage(QRect(place.x, place.y, place.width, place.height), image);
            painter.setPen(QColor(255, 200, 0));
            painter.drawLine(width() / 2, 0, width() / 2, height());
            painter.drawLine(0, height() / 2, width(), height() / 2);
            painter.setPen(Qt::white);
            painter.drawText(8, 8 + fontMetrics().ascent(), QString::fromStdWString(NFirstPaint::Caption(m_number)));
        }
        if (!m_painted) {
            m_painted = true;
            if (--g_unpainted == 0) {
                NFirstPaint::ReportPainted();
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            }
        }
    }

private:
    int m_number;
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    std::vector<std::unique_ptr<QWidget>> frames;
    int number = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        const NFirstPaint::SRect place = NFirstPaint::FramePlace(area.x(), area.y(), area.width(), area.height());
        auto frame = std::make_unique<QWidget>();
        frame->setWindowTitle(QStringLiteral("Qt first paint"));
        frame->setGeometry(place.x, place.y, place.width, place.height);
        for (int i = 0; i < 4; ++i) {
            const NFirstPaint::SRect cell = NFirstPaint::Quarter(place.width, place.height, i);
            auto* view = new CView(++number, frame.get());
            view->setGeometry(cell.x, cell.y, cell.width, cell.height);
            ++g_unpainted;
        }
        frame->show();
        frames.push_back(std::move(frame));
    }
    return app.exec();
}
