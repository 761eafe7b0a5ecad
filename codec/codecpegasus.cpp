#include "codec/codecpegasus.h"

#include "basecraft/crashhandler_guard.h"
#include "basecraft/eventlog.h"
#include "codec/codec.h"
#include "codec/codecexception.h"
#include "codec/codeclibpegasus.h"

#include <array>
#include <cstring>
#include <limits>
#include <new>

using namespace NImaging;

namespace {

constexpr int kClipEntries = 4096;

bool IsMonochrome(const CCodecMetaData& meta) {
    return meta.m_ePhotoInterp == PI_MONOCHROME1 || meta.m_ePhotoInterp == PI_MONOCHROME2;
}

// Entry i of the table for b bits stored is i, cut to 2^b - 1: decoded
// values that overshoot the stored range are clipped to its top. Built on
// first use, each kind once, and kept.
template <class T, int Tables>
const T* ClipTable(int bitsStored) {
    static const auto tables = [] {
        std::array<std::array<T, kClipEntries>, Tables> all;
        for (int b = 0; b < Tables; ++b) {
            const int top = (1 << b) - 1;
            for (int i = 0; i < kClipEntries; ++i) all[b][i] = static_cast<T>(i < top ? i : top);
        }
        return all;
    }();
    return tables[bitsStored].data();
}

} // namespace

CCodecPegasus::CCodecPegasus(DWORD operation, DWORD flags, DWORD second) {
    std::memset(&m_block, 0, sizeof m_block);
    m_block.size = sizeof m_block;
    m_block.version = kVersion;
    m_block.op = operation;
    m_block.minorVersion = operation == OP_JPEG2000_COMPRESS || operation == OP_JPEG2000_EXPAND ? 3 : 2;
    m_block.opFlags = flags;
    m_block.second = second;
    m_block.flags |= PF_REGION_SET;
}

CCodecPegasus& CCodecPegasus::operator=(const CCodecPegasus& other) {
    std::memcpy(&m_block, &other.m_block, sizeof m_block);
    m_staged = other.m_staged;
    return *this;
}

DWORD CCodecPegasus::QuantisationOf(int quality) {
    // ceil(64 - 0.64 Q) from quality 50 on, ceil(1600 / Q) below, in
    // integers so that 75 gives exactly 16.
    long q;
    if (quality >= 50)
        q = (6400L - 64L * quality + 99) / 100;
    else if (quality > 0)
        q = (1600L + quality - 1) / quality;
    else
        q = 255;
    return static_cast<DWORD>(q < 0 ? 0 : q > 255 ? 255 : q);
}

void CCodecPegasus::SetJpegLossyCompression(int quality, const CCodecMetaData& meta) {
    BITMAPINFOHEADER& head = m_block.head;
    head.biSize = sizeof(BITMAPINFOHEADER);
    head.biWidth = meta.m_size.cx;
    head.biHeight = meta.m_size.cy;
    head.biPlanes = 1;
    head.biSizeImage = static_cast<DWORD>(meta.m_nSamplesPerPixel * meta.m_size.cx * meta.m_size.cy);
    head.biClrUsed = 0;
    m_block.opFlags |= 0x1000200;
    m_block.jpeg.mode = 2;
    if (!IsMonochrome(meta)) {
        // Colour in 16-bit words is coded with 12-bit precision.
        const bool wide = meta.m_nBitsAllocated > 8;
        head.biCompression = wide ? BI_RGB12 : 0;
        head.biBitCount = wide ? 48 : 24;
        m_block.jpeg.colour = 1;
    } else {
        m_block.jpeg.colour = 0;
        m_block.opFlags |= 1;
        if (meta.m_nBitsAllocated == 8) {
            head.biCompression = 0;
            head.biBitCount = 8;
        } else {
            head.biBitCount = 16;
            head.biCompression = BI_GR12;
            m_block.opFlags |= 4;
        }
    }
    m_block.jpeg.quantisation = m_block.jpeg.quantisation2 = QuantisationOf(quality);
}

void CCodecPegasus::SetJpegLossyDecompression(const CCodecMetaData& meta) {
    // The layer decodes only the image the description names.
    m_block.head.biSize = sizeof(BITMAPINFOHEADER);
    m_block.head.biWidth = meta.m_size.cx;
    m_block.head.biHeight = meta.m_size.cy;
    if (!IsMonochrome(meta)) {
        m_block.jpeg.outputDepth = meta.m_nBitsAllocated > 8 ? 48 : 24;
        // What decoding yields is RGB for these (CBaseJfif's decoded
        // description); other colour data keeps the stream's components.
        m_block.jpeg.ycc = meta.m_ePhotoInterp == PI_YBR_FULL || meta.m_ePhotoInterp == PI_YBR_FULL_422;
    } else {
        m_block.jpeg.outputDepth = static_cast<DWORD>(meta.m_nBitsAllocated);
        const int stored = meta.m_nBitsStored;
        if (meta.m_nBitsAllocated == 8)
            m_block.clipTable = stored >= 0 && stored < 8 ? ClipTable<BYTE, 8>(stored) : nullptr;
        else
            m_block.clipTable = stored >= 0 && stored < 12 ? ClipTable<WORD, 12>(stored) : nullptr;
    }
    m_block.opFlags |= 0x1200200;
}

void CCodecPegasus::SetJpegLossyRegion(const CRect& region) {
    m_block.jpeg.part = 1;
    m_block.jpeg.regionLeft = static_cast<DWORD>(region.left);
    m_block.jpeg.regionTop = static_cast<DWORD>(region.top);
    m_block.jpeg.regionWidth = static_cast<DWORD>(region.Width());
    m_block.jpeg.regionHeight = static_cast<DWORD>(region.Height());
}

DWORD CCodecPegasus::GetDstLength() const { return static_cast<DWORD>(m_block.put.rear - m_block.put.front); }

CString CCodecPegasus::GetVersion() { return CCodecLibPegasus::Instance()->GetVersion(); }

void CCodecPegasus::CallPegasusX(CFileStore* output, const CFileStore& input, const CCodec* codec) {
    long result = TryCallPegasus(output, input, codec);
    if (result == RES_DONE) return;
    if (result == RES_PUT_NEED_SPACE) {
        const ULONGLONG doubled = 2ULL * output->GetLength();
        if (doubled > std::numeric_limits<UINT>::max())
            throw CCodecException(codec, L"Compression: Compress failed, output too large");
        try {
            *output = CFileStore::CreateMemory(static_cast<UINT>(doubled));
        } catch (const std::bad_alloc&) {
            throw CCodecException(codec, L"Compression: out of memory");
        }
        result = TryCallPegasus(output, input, codec);
        if (result == RES_DONE) return;
        if (result == RES_PUT_NEED_SPACE)
            throw CCodecException(codec, L"Compression: Compress failed, output too large");
        if (NGEventLog::IsBeingLogged(NGEventLog::Information))
            NGEventLog::Log(NGEventLog::Information, 13510,
                            NGEventLog::CMessage(
                                L"Compression: output exceeds uncompressed size (verify compression parameters)."));
    }
    if (result == RES_ERR) {
        CString text;
        text.Format(L"Compression: Error reported while compressing (pegasus) status:%d", int(m_block.status));
        throw CCodecException(codec, text);
    }
    CString text;
    text.Format(L"Compression: Unexpected return value in (pegasus):%ld", result);
    throw CCodecException(codec, text);
}

long CCodecPegasus::TryCallPegasus(CFileStore* output, const CFileStore& input, const CCodec* codec) {
    SetFilestores(output, input);
    CCodecLibPegasus* lib = CCodecLibPegasus::Instance();
    long result = RES_ERR;
    const bool done = NGCrashHandler::RunGuarded([&] {
        REGION* region = GetRegionImpl();
        const bool colour = region && (region->flags & RF_COLOUR);
        result = lib->Pegasus(&m_block, REQ_INIT);
        if (colour) region->flags |= RF_COLOUR;
        if (result == RES_DONE) result = lib->Pegasus(&m_block, REQ_EXEC);
        lib->Pegasus(&m_block, REQ_TERM);
    });
    if (!done) throw CCodecException(codec, L"Compression: Unexpected Exception (pegasus)");
    return result;
}

void CCodecPegasus::SetFilestores(CFileStore* output, const CFileStore& input) {
    static BYTE s_none = 0;
    BYTE* data = input.GetData();
    UINT length = input.GetLength();
    if (!data && input.HasFile() && length > 0) {
        // Pixel data that stays in its file is read for the run.
        m_staged.resize(length);
        length = input.Read(m_staged.data());
        data = m_staged.data();
    }
    if (!data) {
        data = &s_none;
        length = 0;
    }
    m_block.get.start = m_block.get.front = data;
    m_block.get.rear = m_block.get.end = data + length;
    m_block.get.complete = 1;
    if (!output) return;
    // The layer writes into memory only.
    if (!output->IsMemory()) *output = CFileStore::CreateMemory(output->GetLength());
    BYTE* out = output->GetData();
    m_block.put.start = m_block.put.front = m_block.put.rear = out;
    m_block.put.end = out + output->GetLength();
    m_block.put.extra = 0;
}

const BITMAPINFOHEADER& CCodecPegasus::QueryX(DWORD kind, const CCodec* codec) {
    m_block.queryKind = kind;
    CCodecLibPegasus* lib = CCodecLibPegasus::Instance();
    bool answered = false;
    NGCrashHandler::RunGuarded([&] { answered = lib->PegasusQuery(&m_block); });
    if (!answered) throw CCodecException(codec, L"PegasusQuery failed");
    return m_block.head;
}

BITMAPINFOHEADER CCodecPegasus::QueryHeaderX(DWORD kind, const CFileStore& encoded, const CCodec* codec) {
    SetFilestores(nullptr, encoded);
    return QueryX(kind, codec);
}
