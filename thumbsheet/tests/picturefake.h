// Packed DIBs made for the tests, as hosts hand pictures over.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <memory>
#include <vector>

// A 24-bit packed DIB of width x height, left half red, right half blue.
inline std::unique_ptr<std::vector<BYTE>> Picture(int width, int height) {
    auto v = std::make_unique<std::vector<BYTE>>(40, 0);
    const auto put = [&](int at, std::uint32_t x) {
        for (int i = 0; i < 4; ++i) (*v)[static_cast<std::size_t>(at + i)] = static_cast<BYTE>(x >> (8 * i));
    };
    put(0, 40), put(4, static_cast<std::uint32_t>(width)), put(8, static_cast<std::uint32_t>(height));
    (*v)[12] = 1, (*v)[14] = 24;
    const int stride = (width * 3 + 3) / 4 * 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < stride; ++x) {
            const int pixel = x / 3, channel = x % 3; // blue, green, red
            const bool red = pixel < width / 2;
            v->push_back(pixel < width && ((red && channel == 2) || (!red && channel == 0)) ? 255 : 0);
        }
    return v;
}
