/*
 * Walks the segments of a JPEG stream from SOI to the first frame header and copies out its
 * fields. Each step checks that the bytes it is about to read lie within the length, and the
 * output is written once the whole fixed part is known to be there.
 */
#include "platform/imaging/jpegheader.h"

namespace NImagingJpeg {

namespace {

// JPEG stores words high byte first: 0x02 0x00 is 512.
int Word(const unsigned char* p) { return p[0] << 8 | p[1]; }

// DHT, JPG and DAC share the range but start no frame.
bool IsFrameMarker(unsigned char m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

// Markers without a length: TEM, the restarts, SOI and EOI.
bool IsStandalone(unsigned char m) { return m == 0x01 || (m >= 0xD0 && m <= 0xD9); }

} // namespace

bool ReadFrameHeader(const unsigned char* data, std::size_t length, SFrameHeader* header) {
    if (length < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    std::size_t pos = 2;
    while (pos + 2 <= length) {
        if (data[pos] != 0xFF) return false;
        // Any number of fill bytes may stand before a marker.
        while (pos + 1 < length && data[pos + 1] == 0xFF) ++pos;
        if (pos + 2 > length) return false;
        const unsigned char marker = data[pos + 1];
        pos += 2;
        if (marker == 0xDA || marker == 0xD9) return false;
        if (IsStandalone(marker)) continue;
        if (pos + 2 > length) return false;
        const std::size_t segment = static_cast<std::size_t>(Word(data + pos));
        // The length counts its own two bytes, so less than 2 is malformed.
        if (segment < 2 || pos + segment > length) return false;
        if (IsFrameMarker(marker)) {
            if (segment < 8) return false;
            header->sof = marker;
            header->precision = data[pos + 2];
            header->height = Word(data + pos + 3);
            header->width = Word(data + pos + 5);
            header->components = data[pos + 7];
            return true;
        }
        pos += segment;
    }
    return false;
}

} // namespace NImagingJpeg
