// The peer of the program's start: a minimal Qt + DCMTK program that loads
// DCMTK's data dictionary, as any DICOM program does first, and shows one
// frame window over the first monitor. compare.py times both from their
// exec to their first window mapped; the peer stays until it is ended.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdict.h>

#include <QApplication>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
    if (!dcmDataDict.isDictionaryLoaded()) {
        std::fprintf(stderr, "no DICOM dictionary\n");
        return 1;
    }
    QApplication app(argc, argv);
    QWidget frame;
    frame.setWindowTitle("Start peer");
    frame.setGeometry(0, 0, 1280, 1024);
    frame.show();
    return app.exec();
}
