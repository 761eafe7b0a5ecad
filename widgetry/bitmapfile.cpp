/*
 * Turns a BMP file image into a 32-bit GDI bitmap. LoadFile and LoadResource only fetch the bytes;
 * both end in LoadBytes, which has CGFileFormatBmp check and decode them, repacks the samples into
 * 32-bit pixels and creates the bitmap. ReadColourTable then goes back to the raw file bytes,
 * because the decoded samples no longer hold palette indices.
 */
#include "widgetry/bitmapfile.h"

#include "basecraft/bmpfile.h"
#include "platform/ui/resources.h"

#include <fstream>
#include <iterator>

bool CBitmapFromFile::LoadFile(const CString& path) {
    std::ifstream in(path.ToUtf8(), std::ios::binary);
    if (!in) return false;
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return LoadBytes(bytes.data(), bytes.size());
}

bool CBitmapFromFile::LoadResource(UINT id) {
    const auto bytes = NUi::FindResourceBitmap(id);
    return bytes && LoadBytes(bytes->data(), bytes->size());
}

bool CBitmapFromFile::LoadBytes(const unsigned char* file, std::size_t size) {
    constexpr std::size_t kFileHeader = 14;
    CGFileFormatBmp bmp;
    // The size test comes first because the subtractions below are unsigned: a file of 14 bytes or
    // fewer would wrap to a huge length.
    if (!file || size <= kFileHeader || !bmp.CheckFile(file, size)) return false;
    const BYTE* header = file + kFileHeader;
    if (!bmp.SetImageInfo(header, size - kFileHeader)) return false;
    const int width = bmp.GetWidth(), height = bmp.GetHeight(), bytesPerPixel = bmp.GetBytesPerPixel();
    std::vector<BYTE> samples(bmp.GetImageDataSize());
    if (width <= 0 || height <= 0 || !bmp.GetImageData(header, size - kFileHeader, samples.data(), samples.size()))
        return false;
    // Grey levels (one byte) or R, G, B, rows packed, the top one first.
    std::vector<std::uint32_t> rows(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const BYTE* s = &samples[i * bytesPerPixel];
        // A grey sample 0x80 becomes 0x808080; the samples 0x12, 0x34, 0x56 become 0x123456, which
        // lies in memory blue first, as a 32-bit bitmap expects.
        rows[i] = bytesPerPixel == 1 ? s[0] * 0x010101u : (std::uint32_t{s[0]} << 16 | std::uint32_t{s[1]} << 8 | s[2]);
    }
    DeleteObject();
    if (!CreateBitmap(width, height, 1, 32, rows.data())) return false;
    // Set before ReadColourTable, which takes the depth from this member.
    m_sourceBits = bmp.GetBitsPerPixelOrg();
    ReadColourTable(file, size);
    return true;
}

// The entries after the information header: blue, green, red (and a
// reserved byte, but for the old core header), as many as the header
// says are used, else 2 to the power of the depth.
void CBitmapFromFile::ReadColourTable(const unsigned char* file, std::size_t size) {
    constexpr std::size_t kFileHeader = 14;
    m_colours.clear();
    if (m_sourceBits > 8) return;
    // Reads four bytes, lowest first, or gives 0 where they would run past the end of the file.
    auto dword = [&](std::size_t at) {
        return at + 4 <= size ? DWORD{file[at]} | DWORD{file[at + 1]} << 8 | DWORD{file[at + 2]} << 16 |
                                    DWORD{file[at + 3]} << 24
                              : DWORD{0};
    };
    const DWORD headerSize = dword(kFileHeader);
    const std::size_t entrySize = headerSize == 12 ? 3 : 4;
    const DWORD used = headerSize >= 40 ? dword(kFileHeader + 32) : 0;
    // At 4 bits, a used count of 10 gives 10 entries, while 0 or 300 gives the full 16.
    const std::size_t count = used > 0 && used <= (1u << m_sourceBits) ? used : std::size_t{1} << m_sourceBits;
    for (std::size_t i = 0; i < count; ++i) {
        // With a 40-byte header entry 2 starts at 14 + 40 + 2 * 4 = 62. A table cut off by the end
        // of the file keeps the entries read so far.
        const std::size_t at = kFileHeader + headerSize + i * entrySize;
        if (at + 3 > size) break;
        m_colours.push_back({file[at + 2], file[at + 1], file[at], 0});
    }
}
