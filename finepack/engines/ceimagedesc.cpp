/*
 * Works out samples per pixel and image bytes from the description, keeping the byte size until
 * SetSize drops it.
 */
#include "finepack/engines/ceimagedesc.h"

int CEImageDesc::GetSampleCount() const {
    if (photometric.empty()) return samplesPerPixel != 0 ? samplesPerPixel : 1;
    switch (photometric[0]) {
    case 'M':
    case 'P': return 1;
    case 'R':
    case 'H': return 3;
    case 'A':
    case 'C': return 4;
    case 'Y': return photometric.size() >= 9 ? 2 : 3;
    default: return 1;
    }
}

std::int64_t CEImageDesc::GetByteSize() {
    if (cachedByteSize == 0) {
        // Rounds bits up to whole bytes: 8 gives 1, 12 gives 2.
        const std::int64_t bytesPerSample = (bitsAllocated - 1) / 8 + 1;
        const std::int64_t pixels = static_cast<std::int64_t>(rows) * columns;
        const int samples = GetSampleCount();
        std::int64_t size = pixels * samples * bytesPerSample;
        // 3 x 3 pixels of two 8-bit samples give 18 + 1 = 19 bytes.
        if (samples == 2 && pixels % 2 != 0) size += bytesPerSample;
        cachedByteSize = size;
    }
    return cachedByteSize;
}

void CEImageDesc::SetSize(int newRows, int newColumns) {
    rows = newRows;
    columns = newColumns;
    cachedByteSize = 0;
}
