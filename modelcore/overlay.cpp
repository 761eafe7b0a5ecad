/*
 * Turns the overlay planes of a DICOM image into frames of one byte per pixel and paints them into
 * a caller's buffer. Reading a repeating group takes its geometry and then either unpacks the
 * group's own bits at once or, when it has none, marks the overlay as embedded and leaves its
 * frame stores empty. ReadEmbeddedData fills such a frame later from the decoded pixels. Until
 * then there is nothing to paint for it.
 */
#include "modelcore/overlay.h"

#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/modellog.h"
#include "tagstream/other.h"
#include "tagstream/pixeldata.h"
#include "tagstream/value.h"

#include <algorithm>
#include <ostream>

namespace {

// Overlay groups have even numbers only: index 0 is group 0x6000, 1 is 0x6002 and 15 is 0x601E.
NDcm::CTag InGroup(int index, unsigned short element) {
    return NDcm::CTag(static_cast<unsigned short>(0x6000 + 2 * index), element);
}

} // namespace

void CDOverlay::CopyMetaData(const CDOverlay& other) {
    m_type = other.m_type;
    m_firstFrame = other.m_firstFrame;
    m_embedded = other.m_embedded;
    m_left = other.m_left;
    m_top = other.m_top;
    m_width = other.m_width;
    m_height = other.m_height;
    m_bitPosition = other.m_bitPosition;
    // Only the number of frames is taken over; the stores start empty and the bits have to be
    // supplied separately.
    m_frames.assign(other.m_frames.size(), CFileStore());
}

void CDOverlay::SetRect(const CRect& rect) {
    m_left = rect.left;
    m_top = rect.top;
    m_width = rect.Width();
    m_height = rect.Height();
}

bool CDOverlay::RefersFrame(int frame) const {
    // Frames are numbered as in the image: with a first frame of 2 and three frames, 2 to 4 are
    // covered.
    const int at = frame - m_firstFrame;
    return at >= 0 && at < GetFrameCount();
}

const CFileStore* CDOverlay::FrameStore(int frame) const {
    return RefersFrame(frame) ? &m_frames[frame - m_firstFrame] : nullptr;
}

const BYTE* CDOverlay::GetData(int frame) const {
    const CFileStore* store = FrameStore(frame);
    return store && store->IsMemory() ? store->GetData() : nullptr;
}

// The buffer holds one byte per pixel of the area, row after row without padding. Only set pixels
// are written, as 1, so whatever the buffer held elsewhere remains and several overlays can be
// painted into the same buffer.
void CDOverlay::CopyDataTo(BYTE* buffer, const CRect& area, int frame) const {
    const BYTE* bits = GetData(frame);
    if (!bits) return;
    // Only the intersection is copied. An overlay at column 10, 20 wide, painted into an area of
    // columns 0 to 24 fills columns 10 to 24, its own column 0 landing on buffer column 10.
    const int left = std::max(m_left, static_cast<int>(area.left));
    const int top = std::max(m_top, static_cast<int>(area.top));
    const int right = std::min(m_left + m_width, static_cast<int>(area.right));
    const int bottom = std::min(m_top + m_height, static_cast<int>(area.bottom));
    if (left >= right || top >= bottom) return;
    const int stride = area.Width();
    for (int y = top; y < bottom; ++y) {
        const BYTE* from = bits + static_cast<std::size_t>(y - m_top) * m_width;
        BYTE* to = buffer + static_cast<std::size_t>(y - area.top) * stride;
        for (int x = left; x < right; ++x)
            if (from[x - m_left]) to[x - area.left] = 1;
    }
}

bool CDOverlay::ReadFromRepeatingGroup(int index) {
    if (index < 0 || index > 15) return false;
    const NDcm::CValue* rows = m_image->FindValue(InGroup(index, 0x0010));
    const NDcm::CValue* columns = m_image->FindValue(InGroup(index, 0x0011));
    if (!rows || !columns) return false;
    int height = 0, width = 0;
    // Both tags must be present, but if either value cannot be read, the image's size stands in
    // for both.
    if (rows->Get(&height) && columns->Get(&width)) {
        m_height = height;
        m_width = width;
    } else {
        const CSize size = m_image->GetSize();
        m_width = size.cx;
        m_height = size.cy;
    }
    if (m_width < 0 || m_height < 0) return false;
    m_type = m_image->GetString(InGroup(index, 0x0040));
    m_type.Trim();
    if (m_type.IsEmpty()) return false;
    if (!m_image->FindValue(InGroup(index, 0x0050))) return false;
    RG<int> origin;
    // The origin is stored as row, then column, counted from 1, so 1 and 1 mean the corner at 0,
    // 0. The tag must exist, but a value that is not two numbers of at least 1 leaves the overlay
    // at the corner.
    m_left = m_top = 0;
    if (m_image->GetValue(InGroup(index, 0x0050), &origin) && origin.GetSize() == 2 && origin[0] >= 1 &&
        origin[1] >= 1) {
        m_top = origin[0] - 1;
        m_left = origin[1] - 1;
    }
    if (!m_image->GetValue(InGroup(index, 0x0102), &m_bitPosition)) return false;
    int frames = m_image->GetFrameCount();
    int count = 0;
    // A frame count of the overlay's own replaces the image's, and only then is the frame origin
    // read, which counts from 1. Count 3 with origin 2 covers image frames 1 to 3, counted from 0.
    if (m_image->GetValue(InGroup(index, 0x0015), &count)) {
        frames = count;
        int origin = 0;
        if (m_image->GetValue(InGroup(index, 0x0051), &origin)) m_firstFrame = origin - 1;
    }
    frames = std::max(frames, 1);

    if (const NDcm::CValue* data = m_image->FindValue(InGroup(index, 0x3000))) {
        const NDcm::COther* other = data->GetOther();
        if (!other) return false;
        const CFileStore bytes = other->GetLittleEndianFileStore(true);
        const ULONGLONG planeBits = static_cast<ULONGLONG>(m_width) * m_height;
        // A plane of no pixels holds nothing to show.
        if (planeBits == 0) return false;
        // Frames follow each other bit by bit, and only the total is rounded up to bytes: two
        // frames of 10 x 10 pixels need 200 bits, or 25 bytes.
        const ULONGLONG needed = (planeBits * frames + 7) / 8;
        const ULONGLONG have = bytes.GetLength();
        // The limit on planeBits keeps the cast to UINT below lossless. It also rejects planes so
        // large that the product with the frame count could have wrapped and made needed too
        // small.
        if (have < needed || !bytes.IsMemory() || planeBits > 0xFFFFFFFFull) {
            NModelLog::Log(NGEventLog::Error, 13529, [&] {
                return NGEventLog::CMessage(L"%1: insufficient amount of data for overlay")
                       << InGroup(index, 0x3000).ToString();
            });
            return false;
        }
        // Rows padded to a whole number of bytes, where the data say so.
        const ULONGLONG rowsInAll = static_cast<ULONGLONG>(frames) * m_height;
        // One frame of 10 x 10 needs 13 bytes. With 20 bytes there are 2 for each row, which is
        // the stride; with 14 there is no whole number per row, so the bits are read as one
        // continuous run.
        const ULONGLONG stride = have > needed && rowsInAll && have % rowsInAll == 0 ? have / rowsInAll : 0;
        // The data hold every frame, which bounds their number.
        m_frames.assign(static_cast<std::size_t>(frames), CFileStore());
        const BYTE* source = bytes.GetData();
        ULONGLONG bit = 0;
        for (int f = 0; f < frames; ++f) {
            CFileStore plane = CFileStore::CreateMemory(static_cast<UINT>(planeBits));
            BYTE* to = plane.GetData();
            for (int y = 0; y < m_height; ++y) {
                // Padded rows start at their own byte; without a stride the position simply runs
                // on across rows and frames. Within a byte the lowest bit comes first, so bit 10
                // is bit 2 of byte 1.
                if (stride) bit = (static_cast<ULONGLONG>(f) * m_height + y) * stride * 8;
                for (int x = 0; x < m_width; ++x, ++bit)
                    to[static_cast<std::size_t>(y) * m_width + x] = (source[bit >> 3] >> (bit & 7)) & 1;
            }
            m_frames[f] = plane;
        }
        return true;
    }
    // Bits in the pixel data cover the image from its corner.
    if (m_left != 0 || m_top != 0) return false;
    const int allocated = m_image->GetEncodedMetaPixelData().m_nBitsAllocated;
    int overlayAllocated = 0;
    const NDcm::CTag firstGroupTag(0x6000, 0x0100);
    if (!m_image->GetValue(InGroup(index, 0x0100), &overlayAllocated)) {
        NModelLog::Log(NGEventLog::Warning, -1, [&] {
            return NGEventLog::CMessage(
                       L"Invalid dicom information, the value of tag %1 is undefined but should be 1 or %2 (ignored)")
                   << firstGroupTag.ToString() << allocated;
        });
    } else if (overlayAllocated != 1 && overlayAllocated != allocated) {
        NModelLog::Log(NGEventLog::Warning, -1, [&] {
            return NGEventLog::CMessage(
                       L"Invalid dicom information, the value of tag %1 is %2 but should be 1 or %3 (ignored)")
                   << firstGroupTag.ToString() << overlayAllocated << allocated;
        });
    }
    // The bits of frames that the pixel data do not hold can never be read.
    const NDcm::CPixelData* pixels = m_image->GetPixelData();
    frames = std::min(frames, std::max(pixels ? pixels->GetFrameCount() : 1, 1));
    m_frames.assign(static_cast<std::size_t>(frames), CFileStore());
    // The stores stay empty until ReadEmbeddedData is called for each frame.
    m_embedded = true;
    return true;
}

bool CDOverlay::ReadEmbeddedData(int frame) {
    if (frame < 0 || frame >= GetFrameCount()) return false;
    const CSize size = m_image->GetSize();
    const int right = std::min(m_left + m_width, static_cast<int>(size.cx));
    const int bottom = std::min(m_top + m_height, static_cast<int>(size.cy));
    // The overlay itself is cut to the image, not just this frame: 600 columns on an image of 512
    // become 512 from here on. The max calls keep the size from turning negative.
    SetRect(CRect(m_left, m_top, std::max(right, m_left), std::max(bottom, m_top)));
    if (m_width <= 0 || m_height <= 0) return false;
    // Without decoded pixels the frame has no bits: no plane for it.
    CFileStore decoded;
    const bool bytes = m_image->GetEncodedMetaPixelData().m_nBitsAllocated == 8;
    const std::size_t sampleSize = bytes ? 1 : 2;
    const std::size_t planeBytes = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    if (!m_image->GetDecodedPixelData(&decoded, frame) || !decoded.IsMemory() ||
        decoded.GetLength() / sampleSize < planeBytes) {
        NModelLog::Log(NGEventLog::Error, -1, [&] {
            return NGEventLog::CMessage(L"%1: no decoded pixel data for the embedded overlay of frame %2")
                   << m_image->GetInstanceUID().ToString() << frame + 1;
        });
        return false;
    }
    const std::size_t samples = decoded.GetLength() / sampleSize;
    CFileStore plane = CFileStore::CreateMemory(static_cast<UINT>(planeBytes));
    const BYTE* source = decoded.GetData();
    BYTE* to = plane.GetData();
    // A position that the sample does not have, such as 12 in 8-bit samples, must not reach the
    // shift, so the loop is skipped.
    const bool inSample = m_bitPosition >= 0 && m_bitPosition < static_cast<int>(8 * sampleSize);
    for (int y = 0; y < m_height && inSample; ++y)
        for (int x = 0; x < m_width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * size.cx + x;
            // The length check above counts only the overlay's own pixels, while rows here are a
            // full image width apart. An overlay of 100 x 100 needs 10000 samples, but on an image
            // 512 wide its last row starts at sample 50688.
            if (at >= samples) continue;
            // Two-byte samples are put together low byte first: 0x34, 0x12 gives 0x1234, whose bit
            // 12 is set.
            const unsigned sample = bytes ? source[at] : source[2 * at] | (source[2 * at + 1] << 8);
            to[static_cast<std::size_t>(y) * m_width + x] = (sample >> m_bitPosition) & 1;
        }
    m_frames[frame] = plane;
    return true;
}

// The origin is printed counting from 1, as DICOM stores it, but the first frame counting from 0,
// as the member holds it.
std::wostream& operator<<(std::wostream& os, const CDOverlay& overlay) {
    const CRect rect = overlay.GetRect();
    return os << (overlay.IsEmbedded() ? L"embedded" : L"standalone") << L" type = " << overlay.GetType().GetString()
              << L" first frame = " << overlay.GetFirstFrame() << L" #frames = " << overlay.GetFrameCount()
              << L" origin = (" << rect.left + 1 << L"," << rect.top + 1 << L")" << L" size = (" << rect.Width() << L","
              << rect.Height() << L")";
}
