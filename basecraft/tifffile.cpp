// Reading and writing uncompressed TIFF files. The reader walks the first
// image directory itself, bounding every offset and count by the file
// image, and refuses what it cannot hand over as 8-bit gray or RGB samples.
#include "basecraft/tifffile.h"

#include "basecraft/eventlog.h"
#include "platform/exception.h"
#include "platform/file.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Parses a classic TIFF held in memory and writes one to a CFile. SetImageInfo clears the old
// state, checks the header, then has ReadEntry decode each 12-byte directory entry and ParseTag
// store its values in members, after which CheckRepresentable tests those members together. Only
// when all of that succeeds is m_bInfoValid set; GetImageData refuses to run without it, because
// it copies strips by the offsets and counts checked there. WriteFile does not use the parsed
// strip data: it computes the offsets first, then writes header, pixels, directory and outlying
// values in that order.
enum ETiffType { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5 };

// Bytes per value of the TIFF field types; 0 for types this reader does not know.
std::size_t TypeSize(int type) {
    // The size 0 for an unknown type is relied on: InFile() then answers false, and ReadEntry does
    // not divide by it.
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7: return 1; // BYTE, ASCII, SBYTE, UNDEFINED
    case 3:
    case 8: return 2; // SHORT, SSHORT
    case 4:
    case 9:
    case 11:
    case 13: return 4; // LONG, SLONG, FLOAT, IFD
    case 5:
    case 10:
    case 12: return 8; // RATIONAL, SRATIONAL, DOUBLE
    default: return 0;
    }
}

// Low byte first, to match the "II" header that WriteFile puts out. Bits above the low 16 are
// dropped.
void PutTiffWord(std::vector<BYTE>& v, unsigned w) {
    v.push_back(static_cast<BYTE>(w));
    v.push_back(static_cast<BYTE>(w >> 8));
}

void PutTiffDword(std::vector<BYTE>& v, std::uint32_t d) {
    PutTiffWord(v, d & 0xFFFF);
    PutTiffWord(v, d >> 16);
}

} // namespace

// One decoded directory entry. ReadEntry fills it without judging the values, so InFile() must be
// asked before anything at valueAt is read.
struct CGFileFormatTiff::CEntry {
    unsigned tag = 0;
    int type = 0;
    std::uint32_t count = 0;
    // Where the values lie in the file image: the entry's own value field
    // when they fit into its 4 bytes, else the offset it holds.
    std::size_t valueAt = 0;
    // Position of the entry's own 4-byte value field, kept even when valueAt points elsewhere.
    std::size_t fieldAt = 0;
    const BYTE* file = nullptr;
    std::size_t fileSize = 0;

    std::size_t ValueSize() const { return TypeSize(type); }
    // All count values lie within the file image.
    bool InFile() const {
        const std::size_t size = ValueSize();
        // Dividing the remaining bytes avoids the product count * size, which could overflow. With
        // 10 bytes left and SHORT values, a count of 5 passes and 6 fails. A count of 0 passes
        // too, so callers that need a value check for one.
        return size != 0 && valueAt <= fileSize && count <= (fileSize - valueAt) / size;
    }
};

// Puts back the values that hold when a tag is absent, so nothing of a previous file survives into
// the next parse. m_pFile and m_nFileSize are left for SetImageInfo to set.
void CGFileFormatTiff::Reset() {
    m_nPhotometric = 1;
    m_bPhotometricSet = false;
    m_bBigEndian = false;
    m_nResolutionUnit = 1;
    // A file without tag 258 keeps this 1 and is refused by CheckRepresentable, which wants 8.
    m_nBitsPerSample = 1;
    // Larger than any height, so without tag 278 the whole image counts as one strip.
    m_nRowsPerStrip = 0xFFFFFFFF;
    m_nSamplesPerPixel = 1;
    m_fXResolution = m_fYResolution = 1.0f;
    m_nCompression = 0;
    m_nStrips = 0;
    m_stripByteCounts.clear();
    m_stripOffsets.clear();
    m_strImageDescription.Empty();
    m_strSoftware.Empty();
    m_nWidth = m_nHeight = 0;
    m_nBitsPerPixel = m_nBitsPerPixelOrg = 0;
    m_bColor = 0;
    m_bTopDown = 1;
    m_ePlanConf = PlanConfContig;
    m_bInfoValid = false;
}

// Does no bounds check: the caller must have shown that bits / 8 bytes exist at p. Bytes 01 02
// give 0x0102 in a big-endian file and 0x0201 in a little-endian one.
std::uint32_t CGFileFormatTiff::ReadNbit(const BYTE* p, int bits) const {
    switch (bits) {
    case 8: return p[0];
    case 16: return m_bBigEndian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
    case 32:
        // The bytes are widened to unsigned before the shift, since a byte of 0x80 or more shifted
        // by 24 would not fit a signed int.
        return m_bBigEndian ? (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3])
                            : (std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0]);
    default: return 0;
    }
}

bool CGFileFormatTiff::ReadEntry(std::size_t at, CEntry* e) const {
    // Comparing at first keeps the subtraction from wrapping around. The 12 bytes are tag (2),
    // type (2), count (4) and value field (4).
    if (at > m_nFileSize || m_nFileSize - at < 12) return false;
    e->file = m_pFile;
    e->fileSize = m_nFileSize;
    e->tag = ReadNbit(m_pFile + at, 16);
    e->type = static_cast<int>(ReadNbit(m_pFile + at + 2, 16));
    e->count = ReadNbit(m_pFile + at + 4, 32);
    e->fieldAt = at + 8;
    const std::size_t size = TypeSize(e->type);
    // Two SHORT values fill the 4 bytes and are read in place; with three, 3 > 4 / 2 and the field
    // is taken as an offset. That offset is not checked here but by InFile().
    e->valueAt = size != 0 && e->count <= 4 / size ? e->fieldAt : ReadNbit(m_pFile + at + 8, 32);
    return true;
}

// The values of an integer entry (BYTE, SHORT or LONG).
bool CGFileFormatTiff::ReadArray(const CEntry& e, std::vector<std::uint32_t>* values) {
    values->clear();
    // The range check comes before reserve(), so a huge count in a damaged entry cannot ask for
    // memory out of proportion to the file. Failure returns plain false and records no error; the
    // caller decides whether it matters.
    if ((e.type != kByte && e.type != kShort && e.type != kLong) || !e.InFile()) return false;
    const int bits = static_cast<int>(e.ValueSize() * 8);
    values->reserve(e.count);
    for (std::uint32_t i = 0; i < e.count; ++i)
        values->push_back(ReadNbit(m_pFile + e.valueAt + i * e.ValueSize(), bits));
    return true;
}

// Reads two 32-bit numbers, numerator first. The value is 0 on failure, and a zero denominator
// counts as corrupt. The division is done in double because a float cannot hold every 32-bit
// integer: 300 / 1 gives 300.0, 1 / 4 gives 0.25.
bool CGFileFormatTiff::ReadRational(const CEntry& e, float* value) {
    *value = 0.0f;
    if (e.type != kRational || e.count < 1 || !e.InFile()) return Corrupt();
    const std::uint32_t numerator = ReadNbit(m_pFile + e.valueAt, 32);
    const std::uint32_t denominator = ReadNbit(m_pFile + e.valueAt + 4, 32);
    if (denominator == 0) return Corrupt();
    *value = static_cast<float>(static_cast<double>(numerator) / denominator);
    return true;
}

CString CGFileFormatTiff::ReadString(const CEntry& e) {
    if (e.type != kAscii || !e.InFile()) {
        Corrupt();
        return CString();
    }
    const char* text = reinterpret_cast<const char*>(m_pFile + e.valueAt);
    const std::size_t count = e.count;
    // Four characters filling the value field need no terminator.
    if (count == 4 && std::memchr(text, 0, 4) == nullptr) return CString::FromLatin1(std::string_view(text, 4));
    // The last byte must be a terminator, otherwise strlen below could run past the value.
    if (count == 0 || text[count - 1] != '\0') {
        Corrupt();
        return CString();
    }
    // A terminator before the end ends the text early: "ab", 0, "cd", 0 has count 6 but length 2.
    // That is reported through Corrupt(), yet "ab" is still returned.
    const std::size_t length = std::strlen(text);
    if (length != count - 1) Corrupt();
    return CString::FromLatin1(std::string_view(text, length));
}

// Stores one entry's value in the members. False ends the parse with the error already recorded;
// true means stored, ignored or merely noted. Tags are judged one at a time here, and conditions
// that link several tags wait for CheckRepresentable, so the order of entries does not matter to
// them.
bool CGFileFormatTiff::ParseTag(const CEntry& e) {
    std::vector<std::uint32_t> v;
    // Fetches the first value of an integer entry. An entry with count 0 passes ReadArray, so the
    // empty case is caught here before v[0] is touched.
    const auto first = [&](std::uint32_t* value) {
        if (!ReadArray(e, &v) || v.empty()) return false;
        *value = v[0];
        return true;
    };
    std::uint32_t value = 0;
    switch (e.tag) {
    case 256:
    case 257:
        if (!first(&value) || value > INT_MAX) return Corrupt();
        (e.tag == 256 ? m_nWidth : m_nHeight) = static_cast<int>(value);
        return true;
    case 258:
        if (!ReadArray(e, &v)) return Corrupt();
        // Three sizes must agree because a single member holds them: 8,8,8 becomes 8, while 5,6,5
        // is refused. A count of 0 ends in the other branch, so v[0] exists below.
        if (v.size() == 3) {
            if (v[0] != v[1] || v[1] != v[2]) return Fail(kErrDifferentSizes, L"Different sizes for R,G,B");
        } else if (v.size() != 1) {
            return Fail(kErrNotRgbOrGray, L"Non-RGB and non-grayscale image");
        }
        // Clamped so that a large LONG does not turn negative in the cast; CheckRepresentable
        // still refuses it.
        m_nBitsPerSample = static_cast<int>(std::min<std::uint32_t>(v[0], INT_MAX));
        return true;
    case 259:
        if (!first(&value)) return Corrupt();
        m_nCompression = static_cast<int>(std::min<std::uint32_t>(value, INT_MAX));
        if (value != 1) return Fail(kErrCompression, L"Compression not supported");
        return true;
    case 262:
        if (!first(&value)) return Corrupt();
        // 0 passes this test but is refused later, since CheckRepresentable accepts only 1 for one
        // sample and 2 for three.
        if (value > 2) return Fail(kErrPhotometric, L"Unknown or unsupported PhotometricInterpretation");
        m_nPhotometric = static_cast<int>(value);
        m_bPhotometricSet = true;
        return true;
    case 270:
    case 305:
        // An entry that lies outside the file ends the parse, whereas a badly terminated text
        // inside it does not: ReadString's complaint leaves the return value true.
        if (!e.InFile()) return Corrupt();
        (e.tag == 270 ? m_strImageDescription : m_strSoftware) = ReadString(e);
        return true;
    case 273:
    case 279:
        // BYTE is excluded although ReadArray would take it. The lists may arrive in either order
        // and with any length; CheckRepresentable compares them with the strip count.
        if ((e.type != kShort && e.type != kLong) || !ReadArray(e, e.tag == 273 ? &m_stripOffsets : &m_stripByteCounts))
            return Corrupt();
        return true;
    case 277:
        if (!first(&value)) return Corrupt();
        if (value != 1 && value != 3) return Fail(kErrSamplesPerPixel, L"SamplesPerPixel not 1 or 3");
        m_nSamplesPerPixel = static_cast<int>(value);
        return true;
    case 278:
        if (!first(&value)) return Corrupt();
        m_nRowsPerStrip = value;
        return true;
    case 282: return ReadRational(e, &m_fXResolution);
    case 283: return ReadRational(e, &m_fYResolution);
    case 284:
        if (!first(&value)) return Corrupt();
        // Any value other than 1 is taken as separate planes.
        m_ePlanConf = value == 1 ? PlanConfContig : PlanConfSeparate;
        return true;
    case 290:
    case 291:
    case 304: return Fail(kErrResponseCurves, L"Response curves not supported");
    case 292:
    case 293: return Fail(kErrFaxCompression, L"Fax compression not supported");
    case 296:
        if (!first(&value)) return Corrupt();
        m_nResolutionUnit = static_cast<int>(std::min<std::uint32_t>(value, INT_MAX));
        return true;
    case 297:
        // The second value is the number of pages, so both must be present.
        if (!ReadArray(e, &v) || v.size() < 2) return Corrupt();
        if (v[1] != 1) return Fail(kErrMultiPage, L"Multi-page file not supported");
        return true;
    case 317: return Fail(kErrLzw, L"LZW Compression not supported");
    case 320: return Fail(kErrColorMap, L"Color maps not supported");
    case 254:
    case 269:
    case 271:
    case 272:
    case 285:
    case 286:
    case 287:
    case 306:
    case 315:
    case 316:
    case 318:
    case 319: return true;
    default:
        // Tags from 32768 up are the private range of TIFF and are skipped without a note.
        if (e.tag >= 32768) return true;
        // Unknown to this reader: noted, and the image still loads.
        value = ReadNbit(m_pFile + e.fieldAt, 32);
        // Prefers the decoded value to the raw field: a big-endian SHORT 5 has the raw field
        // 0x00050000, but ReadArray yields 5. If the entry is no readable integer, the raw field
        // stays.
        if (ReadArray(e, &v) && !v.empty()) value = v[0];
        CString text;
        text.Format(L"Unsupported tag %x,%x,%x", e.tag, e.type, value);
        Fail(kErrUnsupportedTag, text);
        return true;
    }
}

// What the directory allows beyond the tag table: one image of 8-bit gray
// or RGB samples whose strips all lie within the file.
bool CGFileFormatTiff::CheckRepresentable() {
    // Width and height are still 0 when their tags were absent. Zero rows per strip would divide
    // by zero further down.
    if (m_nWidth <= 0 || m_nHeight <= 0 || m_nRowsPerStrip == 0) return Corrupt();
    if (m_nBitsPerSample != 8) {
        CString text;
        text.Format(L"%d bits per sample not supported", m_nBitsPerSample);
        return Fail(kErrBitCount, text);
    }
    // Without tag 262 the meaning follows from the sample count; with it, the two must agree.
    if (!m_bPhotometricSet) m_nPhotometric = m_nSamplesPerPixel == 3 ? 2 : 1;
    if (m_nPhotometric != (m_nSamplesPerPixel == 3 ? 2 : 1))
        return Fail(kErrPhotometric, L"Unknown or unsupported PhotometricInterpretation");
    const std::size_t width = static_cast<std::size_t>(m_nWidth);
    const std::size_t height = static_cast<std::size_t>(m_nHeight);
    const std::size_t samples = static_cast<std::size_t>(m_nSamplesPerPixel);
    // Uncompressed samples must all be in the file.
    if (width * height > m_nFileSize || width * height * samples > m_nFileSize) return Corrupt();
    // Capping at the height makes the default 0xFFFFFFFF mean one strip and keeps the rounding sum
    // below small.
    const std::size_t rows = std::min<std::size_t>(m_nRowsPerStrip, height);
    // Rounded up, as the last strip may be short: 100 rows in strips of 30 give (100 + 29) / 30 =
    // 4. With three separate planes that becomes 12.
    m_nStrips = (height + rows - 1) / rows;
    if (m_ePlanConf == PlanConfSeparate) m_nStrips *= samples;
    // Exact sizes let GetImageData index both lists by strip number without further checks.
    if (m_stripOffsets.size() != m_nStrips || m_stripByteCounts.size() != m_nStrips) return Corrupt();
    for (std::size_t s = 0; s < m_nStrips; ++s)
        if (m_stripOffsets[s] > m_nFileSize || m_stripByteCounts[s] > m_nFileSize - m_stripOffsets[s]) return Corrupt();
    return true;
}

// Returns 1 when the image can be loaded, otherwise 0. After a failure some members may hold
// values from the refused file, but m_bInfoValid stays false.
int CGFileFormatTiff::SetImageInfo(const void* file, std::size_t size) {
    Reset();
    m_pFile = static_cast<const BYTE*>(file);
    // A null pointer counts as an empty file, so the size test below rejects it before a byte is
    // read.
    m_nFileSize = m_pFile ? size : 0;
    if (m_nFileSize < 8 || !((m_pFile[0] == 'I' && m_pFile[1] == 'I') || (m_pFile[0] == 'M' && m_pFile[1] == 'M')))
        return Corrupt();
    // Must be set before the first ReadNbit, which decodes by it.
    m_bBigEndian = m_pFile[0] == 'M';
    // Anything but classic TIFF (BigTIFF has 43 here) would be misread.
    if (ReadNbit(m_pFile + 2, 16) != 42) return Corrupt();
    const std::size_t directory = ReadNbit(m_pFile + 4, 32);
    if (directory > m_nFileSize || m_nFileSize - directory < 2) return Corrupt();
    const std::size_t entries = ReadNbit(m_pFile + directory, 16);
    // Shows that the whole entry table fits before the loop. With 200 bytes and the directory at
    // 8, (200 - 8 - 2) / 12 allows at most 15 entries.
    if ((m_nFileSize - directory - 2) / 12 < entries) return Corrupt();
    for (std::size_t i = 0; i < entries; ++i) {
        CEntry entry;
        if (!ReadEntry(directory + 2 + 12 * i, &entry)) return Corrupt();
        if (!ParseTag(entry)) return 0;
    }
    if (!CheckRepresentable()) return 0;
    m_nBitsPerPixelOrg = m_nSamplesPerPixel * m_nBitsPerSample;
    m_bTopDown = 1;
    // Only 8 or 24 bits can get here: one or three samples of 8 bits each.
    m_bColor = m_nBitsPerPixelOrg == 24;
    m_nBitsPerPixel = m_bColor ? 24 : 8;
    m_bInfoValid = true;
    return 1;
}

int CGFileFormatTiff::GetImageData(const void* file, std::size_t fileSize, BYTE* out, std::size_t outSize) {
    const BYTE* p = static_cast<const BYTE*>(file);
    // Pixels come from the buffer passed here, not from m_pFile. The strip ranges were checked
    // against m_nFileSize, so a shorter buffer is refused.
    if (!p || !m_bInfoValid || fileSize < m_nFileSize) return Corrupt();
    if (!out || outSize < GetImageDataSize())
        return Fail(kErrTiffCorrupt, L"Output buffer too small for " + m_strFileName);

    const std::size_t width = static_cast<std::size_t>(m_nWidth);
    const std::size_t height = static_cast<std::size_t>(m_nHeight);
    const std::size_t rows = std::min<std::size_t>(m_nRowsPerStrip, height);
    const bool planar = m_ePlanConf == PlanConfSeparate && m_nSamplesPerPixel > 1;
    const std::size_t planes = planar ? static_cast<std::size_t>(m_nSamplesPerPixel) : 1;
    // Bytes of one row within a strip, and the strips of one plane.
    const std::size_t rowBytes = width * static_cast<std::size_t>(m_nSamplesPerPixel) / planes;
    const std::size_t stripsPerPlane = m_nStrips / planes;
    const std::size_t planeBytes = rowBytes * height;
    // What remains for the last strip: 100 rows in strips of 30 leave 100 - 30 * 3 = 10 rows, or
    // 3000 bytes at 300 per row. The last strip of each plane must have exactly this count; the
    // others are only cut to the room left.
    const std::size_t lastBytes = (height - rows * (stripsPerPlane - 1)) * rowBytes;
    for (std::size_t j = 0; j < planes; ++j)
        if (m_stripByteCounts[j * stripsPerPlane + stripsPerPlane - 1] != lastBytes) return Corrupt();

    // Strips shorter than their rows leave the rest of the output zero.
    std::memset(out, 0, GetImageDataSize());
    // Separate planes are not interleaved: the output holds them one after another, planeBytes
    // apart.
    for (std::size_t j = 0; j < planes; ++j) {
        BYTE* const plane = out + j * planeBytes;
        BYTE* dst = plane;
        for (std::size_t i = 0; i < stripsPerPlane; ++i) {
            const std::size_t s = j * stripsPerPlane + i;
            // Each plane takes its own block of the output, so a longer
            // strip can neither run into the next plane nor past the end.
            const std::size_t room = static_cast<std::size_t>(plane + planeBytes - dst);
            const std::size_t n = std::min<std::size_t>(m_stripByteCounts[s], room);
            std::memcpy(dst, p + m_stripOffsets[s], n);
            // In a separate plane the position moves by the strip's nominal size, so a short strip
            // does not shift the rows after it. With samples together the next strip starts right
            // after the bytes copied. Neither step exceeds room, so the next subtraction cannot
            // wrap.
            dst += planar ? std::min(rows * rowBytes, room) : n;
        }
    }
    return 1;
}

int CGFileFormatTiff::WriteFile(CFile* file) {
    if (m_nBitsPerPixel != 8 && m_nBitsPerPixel != 24 && m_nBitsPerPixel != 32) {
        SetMsgLastError(L"Can only write 8, 24 or 32 bit TIFF files");
        return 0;
    }
    if (!CheckImageData(L"TIFF")) return 0;
    // 32-bit pixels are written as three samples; their fourth byte is dropped.
    const int samples = m_nBitsPerPixel == 32 ? 3 : GetBytesPerPixel();
    const std::size_t width = static_cast<std::size_t>(m_nWidth);
    const std::size_t outRow = static_cast<std::size_t>(samples) * width;
    // The pixels start after the 8-byte header and the directory follows them. 100 x 50 pixels in
    // 24 bits give 300 * 50 + 8 = 15008. Computed in 64 bits so that the size test below sees the
    // true value.
    const std::uint64_t directory = static_cast<std::uint64_t>(outRow) * static_cast<std::uint64_t>(m_nHeight) + 8;
    const bool colorMap = samples == 1 && !m_colorTable.IsEmpty();
    // Must equal the number of entry() calls below, since extra is derived from it.
    const unsigned entries = colorMap ? 12 : 11;
    // Values that do not fit into their entries follow the directory.
    const std::uint64_t extra = directory + 2 + 12 * entries + 4;
    // 2 * 3 * 256 = 1536 bytes is the largest block that can follow, the color map. Passing this
    // test is what permits the 32-bit casts of offsets and sizes below.
    if (extra + 2 * 3 * 256 > 0xFFFFFFFFull) {
        SetMsgLastError(L"Image too large for a TIFF file");
        return 0;
    }

    std::vector<BYTE> head;
    head.push_back('I');
    head.push_back('I');
    PutTiffWord(head, 42);
    PutTiffDword(head, static_cast<std::uint32_t>(directory));

    std::vector<BYTE> dir, values;
    PutTiffWord(dir, entries);
    // Appends one 12-byte entry. Calls must be in ascending tag order, as TIFF demands of a
    // directory. A single SHORT occupies the first two bytes of the value field, with zeros behind
    // it.
    const auto entry = [&](unsigned tag, unsigned type, std::uint32_t count, std::uint32_t value) {
        PutTiffWord(dir, tag);
        PutTiffWord(dir, type);
        PutTiffDword(dir, count);
        if (type == kShort && count == 1) {
            PutTiffWord(dir, value);
            PutTiffWord(dir, 0);
        } else {
            PutTiffDword(dir, value);
        }
    };
    const std::uint32_t height = static_cast<std::uint32_t>(m_nHeight);
    entry(256, kLong, 1, static_cast<std::uint32_t>(m_nWidth));
    entry(257, kLong, 1, height);
    if (samples == 1) {
        entry(258, kShort, 1, 8);
    } else {
        // The offset has to be taken before the values are appended, because it points at the
        // current end of that block.
        entry(258, kShort, static_cast<std::uint32_t>(samples), static_cast<std::uint32_t>(extra + values.size()));
        for (int i = 0; i < samples; ++i) PutTiffWord(values, 8);
    }
    entry(259, kShort, 1, 1);
    // A palette makes the gray values indexes into it.
    entry(262, kShort, 1, colorMap ? 3 : (m_nBitsPerPixel == 8 ? 1 : 2));
    entry(273, kLong, 1, 8);
    entry(274, kShort, 1, 1);
    entry(277, kLong, 1, static_cast<std::uint32_t>(samples));
    // RowsPerStrip as SHORT holds up to 65535 rows; taller images need LONG.
    entry(278, height > 0xFFFF ? kLong : kShort, 1, height);
    entry(279, kLong, 1, static_cast<std::uint32_t>(directory - 8));
    entry(284, kLong, 1, 1);
    if (colorMap) {
        // Red, green and blue lists of 256 values scaled to 0..65535: the
        // table's entries, then a gray ramp for indexes past its end.
        entry(320, kShort, 3 * 256, static_cast<std::uint32_t>(extra + values.size()));
        for (int channel = 0; channel < 3; ++channel)
            for (int i = 0; i < 256; ++i) {
                BYTE c = static_cast<BYTE>(i);
                if (i < m_colorTable.GetSize()) {
                    const RGBQUAD& q = m_colorTable[i];
                    c = channel == 0 ? q.rgbRed : (channel == 1 ? q.rgbGreen : q.rgbBlue);
                }
                // 257 maps the byte range exactly onto 16 bits: 0 stays 0, 128 becomes 32896 and
                // 255 becomes 65535.
                PutTiffWord(values, c * 257u);
            }
    }
    // Offset of the next directory; 0 marks this one as the last. These are the 4 bytes added at
    // the end of extra.
    PutTiffDword(dir, 0);

    try {
        // There is no seeking: the writes must follow the order assumed by the offsets, which are
        // header, rows, directory, values.
        file->Write(head.data(), static_cast<UINT>(head.size()));
        std::vector<BYTE> row(outRow);
        const std::size_t bytesPerPixel = static_cast<std::size_t>(GetBytesPerPixel());
        for (int r = 0; r < m_nHeight; ++r) {
            const BYTE* src = GetFirstByteOfRow(r);
            if (samples == 3) {
                for (std::size_t x = 0; x < width; ++x) {
                    const BYTE* px = src + x * bytesPerPixel;
                    // Source pixels are stored blue, green, red, while the file wants red first.
                    // bytesPerPixel is the source step, 3 or 4, whereas the output step is 3.
                    row[3 * x] = px[2];
                    row[3 * x + 1] = px[1];
                    row[3 * x + 2] = px[0];
                }
            } else {
                std::memcpy(row.data(), src, outRow);
            }
            file->Write(row.data(), static_cast<UINT>(outRow));
        }
    } catch (CFileException* e) {
        // The exception is caught by pointer, so it has to be released here. Part of the file may
        // already have been written when 0 is returned.
        e->Delete();
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 10574, NGEventLog::CMessage(L"Write failed"));
        SetMsgLastError(L"Write failed");
        return 0;
    }
    try {
        file->Write(dir.data(), static_cast<UINT>(dir.size()));
        if (!values.empty()) file->Write(values.data(), static_cast<UINT>(values.size()));
    } catch (CFileException* e) {
        e->Delete();
        SetMsgLastError(L"Write failed");
        return 0;
    }
    return 1;
}
