// The peer of open_lumivue.cpp in DCMTK and plain Qt: reads the stored
// study's DICOMDIR (DcmDicomDir), takes the image record of the lowest
// Instance Number of its series, loads that file with DicomImage, windows
// it by the file's first window, and draws getOutputData(8) scaled to fit
// into a frameless widget over the first monitor. Once painted it prints
// the same "painted <ns>" line and ends at once, as ours does; with
// --stay it stays up until it is ended (the start-to-image runs of
// bench/studystart watch its picture on the screen).
//   storeopen_dcmtk <folder of storeopen_make> [--stay]
#include "firstpaint/firstpaint_common.h"
#include "storeopen/storeopen_common.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdicdir.h>
#include <dcmtk/dcmdata/dcdirrec.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The file of the series' image with the lowest Instance Number; empty when
// the directory holds none.
std::string FirstImageFile(const std::string& folder) {
    DcmDicomDir dir((folder + "/DICOMDIR").c_str());
    if (dir.error().bad()) return {};
    DcmDirectoryRecord& root = dir.getRootRecord();
    DcmDirectoryRecord* patient = root.cardSub() ? root.getSub(0) : nullptr;
    DcmDirectoryRecord* study = patient && patient->cardSub() ? patient->getSub(0) : nullptr;
    DcmDirectoryRecord* series = study && study->cardSub() ? study->getSub(0) : nullptr;
    if (!series) return {};
    std::string file;
    long lowest = LONG_MAX;
    for (unsigned long i = 0; i < series->cardSub(); ++i) {
        DcmDirectoryRecord* image = series->getSub(i);
        Sint32 number = 0;
        OFString id;
        if (image->findAndGetSint32(DCM_InstanceNumber, number).bad() ||
            image->findAndGetOFStringArray(DCM_ReferencedFileID, id).bad() || number >= lowest)
            continue;
        lowest = number;
        file = id.c_str();
    }
    for (char& c : file)
        if (c == '\\') c = '/';
    return file.empty() ? file : folder + "/" + file;
}

class CView : public QWidget {
public:
    CView(QImage image, bool stay) : m_image(std::move(image)), m_stay(stay) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setWindowFlags(Qt::FramelessWindowHint);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        {
            QPainter painter(this);
            painter.fillRect(rect(), Qt::black);
            const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
            const QRect place(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
            painter.drawImage(place, m_image);
        }
        if (!m_painted) {
            m_painted = true;
            NFirstPaint::ReportPainted();
            if (m_stay) return;
            // As ours, it ends at the paint: the processor time of both runs
            // up to it.
            std::fflush(stdout);
            std::_Exit(0);
        }
    }

private:
    QImage m_image;
    bool m_stay;
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv) {
    const bool stay = argc == 3 && std::string(argv[2]) == "--stay";
    if (argc != 2 && !stay) {
        std::fprintf(stderr, "usage: storeopen_dcmtk <folder of storeopen_make> [--stay]\n");
        return 2;
    }
    NStoreOpen::Phase("main");
    QApplication app(argc, argv);
    NStoreOpen::Phase("window layer");
    const std::string file = FirstImageFile(NStoreOpen::StudyFolder(argv[1]));
    NStoreOpen::Phase("study loaded");
    if (file.empty()) {
        std::fprintf(stderr, "no image in the DICOMDIR\n");
        return 1;
    }
    DicomImage image(file.c_str());
    if (image.getStatus() != EIS_Normal) {
        std::fprintf(stderr, "DicomImage failed on %s\n", file.c_str());
        return 1;
    }
    if (image.getWindowCount() > 0) image.setWindow(0);
    const void* data = image.getOutputData(8);
    if (!data) return 1;
    const int columns = static_cast<int>(image.getWidth()), rows = static_cast<int>(image.getHeight());
    CView view(QImage(static_cast<const uchar*>(data), columns, rows, columns, QImage::Format_Grayscale8).copy(), stay);
    view.setGeometry(QGuiApplication::primaryScreen()->geometry());
    view.show();
    NStoreOpen::Phase("image read");
    return app.exec();
}
