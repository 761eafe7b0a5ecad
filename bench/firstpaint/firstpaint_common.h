// What the two first-paint programs share: where a frame stands on its
// monitor, how its four views split it, what each view draws, and the line
// that tells the runner the first frame has been painted.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace NFirstPaint {

struct SRect {
    int x, y, width, height;
};

// Four fifths of the monitor, centred.
inline SRect FramePlace(int left, int top, int width, int height) {
    return {left + width / 10, top + height / 10, width * 4 / 5, height * 4 / 5};
}

// The quarter of a client area of width x height that view index (0..3) takes.
inline SRect Quarter(int width, int height, int index) {
    const int half_w = width / 2, half_h = height / 2;
    const int x = index % 2 ? half_w : 0, y = index / 2 ? half_h : 0;
    return {x, y, index % 2 ? width - half_w : half_w, index / 2 ? height - half_h : half_h};
}

constexpr int kRampWidth = 256;
constexpr int kRampHeight = 64;

// An 8-bit grey ramp, rows top first, as an image a view shows.
inline std::vector<unsigned char> Ramp() {
    std::vector<unsigned char> bits(kRampWidth * kRampHeight);
    for (int y = 0; y < kRampHeight; ++y)
        for (int x = 0; x < kRampWidth; ++x) bits[y * kRampWidth + x] = static_cast<unsigned char>((x + y) & 0xFF);
    return bits;
}

// The image's place in a view: a square margin of 24 pixels.
inline SRect ImageRect(int width, int height) { return {24, 24, width - 48, height - 48}; }

inline std::wstring Caption(int number) { return L"View " + std::to_wstring(number); }

// "painted <monotonic ns>" on standard output; with LV_FIRSTPAINT_MAPS set,
// also the shared objects mapped now ("object <path>") and the peak
// resident set ("hwm <kB>"), read from /proc/self; with LV_FIRSTPAINT_SMAPS
// naming a file, a copy of /proc/self/smaps there, to see where memory went.
inline void ReportPainted() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("painted %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    if (std::getenv("LV_FIRSTPAINT_MAPS")) {
        std::ifstream maps("/proc/self/maps");
        std::set<std::string> objects;
        for (std::string line; std::getline(maps, line);) {
            const auto slash = line.find('/');
            if (slash != std::string::npos && line.find(".so", slash) != std::string::npos) objects.insert(line.substr(slash));
        }
        for (const std::string& object : objects) std::printf("object %s\n", object.c_str());
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0) std::printf("hwm %s\n", line.substr(6).c_str());
    }
    if (const char* smaps = std::getenv("LV_FIRSTPAINT_SMAPS")) {
        std::ifstream in("/proc/self/smaps");
        std::ofstream out(smaps);
        out << in.rdbuf();
    }
    std::fflush(stdout);
}

} // namespace NFirstPaint
