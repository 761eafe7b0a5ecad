// The judge of the start-to-image runs: watches a rectangle of the screen
// and says when it shows what was asked for, the same way for every
// program, so that neither side's own report of its paint is taken on
// trust (a paint on a backing store is not yet on the screen).
//   studystart_screenwatch
// Reads one request a line from standard input, "<kind> <x> <y> <width>
// <height> <seconds>", grabs the rectangle about every millisecond and
// answers "seen <CLOCK_MONOTONIC ns>" once it shows the kind, or "timeout"
// after the seconds. Kinds:
//   row    a list's row: mostly light pixels with some dark ones (text);
//   image  a grey picture: most pixels neither black nor light, in a few levels.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>

namespace {

long long Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

int Grey(QRgb pixel) { return (qRed(pixel) * 299 + qGreen(pixel) * 587 + qBlue(pixel) * 114) / 1000; }

bool Shows(const std::string& kind, const QImage& image) {
    const long pixels = static_cast<long>(image.width()) * image.height();
    if (pixels == 0) return false;
    long dark = 0, light = 0, middle = 0;
    bool levels[256] = {};
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = Grey(row[x]);
            levels[grey] = true;
            if (grey < 100) ++dark;
            if (grey >= 200) ++light;
            if (grey >= 16 && grey < 200) ++middle;
        }
    }
    if (kind == "row") return light * 10 >= pixels * 6 && dark >= 12;
    int distinct = 0;
    for (bool level : levels) distinct += level;
    return middle * 2 >= pixels && distinct >= 3;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "no screen\n");
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream words(line);
        std::string kind;
        int x = 0, y = 0, width = 0, height = 0;
        double seconds = 0;
        if (!(words >> kind >> x >> y >> width >> height >> seconds) || (kind != "row" && kind != "image")) {
            std::printf("bad request\n");
            std::fflush(stdout);
            continue;
        }
        const long long until = Now() + static_cast<long long>(seconds * 1e9);
        bool seen = false;
        while (!seen && Now() < until) {
            const QImage grab = screen->grabWindow(0, x, y, width, height).toImage().convertToFormat(QImage::Format_RGB32);
            seen = Shows(kind, grab);
            if (!seen) {
                const timespec pause{0, 1000000};
                nanosleep(&pause, nullptr);
            }
        }
        if (seen)
            std::printf("seen %lld\n", Now());
        else
            std::printf("timeout\n");
        std::fflush(stdout);
    }
    return 0;
}
