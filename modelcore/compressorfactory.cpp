#include "modelcore/compressorfactory.h"

#include "basecraft/guidts.h"
#include "codec/codec.h"

#include <vector>

namespace {

const wchar_t* const kDescriptions[] = {
    L"Unspecified",
    L"Ostrel None Retired",
    L"Ostrel JPEG Retired",
    L"None",
    L"ZLIB",
    L"WaveletDensivaLossy Retired",
    L"JPEG Lossy",
    L"Wavelet Classic Retired",
    L"JPEG Lossless",
    L"Wavelet Retired",
    L"Run length encoding",
    L"WaveletDensivaLossless Retired",
    L"Trevane Clarivo",
    L"Pressivo",
    L"ClarivoI",
    L"JPEG 2000 Lossless",
    L"JPEG 2000 Lossy",
    L"MPEG2",
};
constexpr int kTypeCount = static_cast<int>(sizeof(kDescriptions) / sizeof(kDescriptions[0]));

struct CPrototype {
    ECompressionType type;
    std::unique_ptr<CCodec> codec;
};

// One codec per syntax that a kind may use, in the order of preference.
const std::vector<CPrototype>& Prototypes() {
    static const std::vector<CPrototype> prototypes = [] {
        const std::pair<ECompressionType, const CGUID*> entries[] = {
            {ctRunLengthEncoding, &NDcm::uidTSRLELossless},
            {ctJpegLossless, &NDcm::uidTSJPEGLosslessDefault},
            {ctJpegLossy, &NDcm::uidTSJPEG8BitDefault},
            {ctJpegLossy, &NDcm::uidTSJPEG12BitDefault},
            {ctJpegLossy, &NDcm::uidTSOstrelJpeg8},
            {ctJpegLossy, &NDcm::uidTSOstrelJpeg12},
            {ctZlib, &NDcm::uidTSOstrelZlib},
            {ctJpeg2000Lossless, &NDcm::uidTSJPEG2000Lossless},
            {ctJpeg2000Lossy, &NDcm::uidTSJPEG2000},
        };
        std::vector<CPrototype> list;
        for (const auto& [type, syntax] : entries) list.push_back({type, CCodec::CreateInstance(*syntax)});
        return list;
    }();
    return prototypes;
}

} // namespace

namespace NDCompressorFactory {

CString GetDescription(ECompressionType type) {
    const int index = static_cast<int>(type);
    return index >= 0 && index < kTypeCount ? CString(kDescriptions[index]) : CString();
}

ECompressionType GetCompressionType(const CString& text) {
    for (int i = 0; i < kTypeCount; ++i)
        if (text == kDescriptions[i]) return static_cast<ECompressionType>(i);
    return ctUnspecified;
}

std::unique_ptr<CCodec> CreateCodec(ECompressionType type, const CCodecMetaData& meta, bool pixelData) {
    for (const CPrototype& prototype : Prototypes()) {
        // A syntax that no codec module serves has the nil codec, which
        // accepts nothing; an entry without any codec never matches.
        if (prototype.type != type || !prototype.codec) continue;
        const bool accepts =
            pixelData ? prototype.codec->CanEncodePixelData(meta) : prototype.codec->CanEncodeImage(meta);
        if (accepts) return prototype.codec->Clone();
    }
    return nullptr;
}

} // namespace NDCompressorFactory
