// libFuzzer target over the six codecs of the FinePack plug-in through the
// codec interface: decoding any bytes, and the progressive state of the
// multi-resolution codec (created on a first part, the rest appended, every
// level refreshed, regions translated). Half of the inputs are first encoded
// as an image, then damaged at one byte and cut, so that the decoders meet
// streams that are nearly right; undamaged, they must come back exactly.
// Built with -DLV_FUZZ=ON by clang (scripts/fuzz.sh).
#include "basecraft/exceptions.h"
#include "basecraft/guidts.h"
#include "codec/codec.h"
#include "codec/codecstate.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const CGUID* const kSyntaxes[] = {&NDcm::uidTSOstrelClarivo,    &NDcm::uidTSOstrelPressivo20,
                                  &NDcm::uidTSOstrelPressivo21, &NDcm::uidTSOstrelPressivo22,
                                  &NDcm::uidTSOstrelPressivo23, &NDcm::uidTSOstrelPressivo29};

CFileStore Store(const std::uint8_t* data, std::size_t size) {
    CFileStore store = CFileStore::CreateMemory(static_cast<UINT>(size));
    if (size != 0) std::memcpy(store.GetData(), data, size);
    return store;
}

CCodecMetaData Meta(int which, int width, int height) {
    CCodecMetaData meta;
    const bool eight = which == 2 || which == 4 || which == 5;
    meta.m_ePhotoInterp = which == 5 ? PI_RGB : PI_MONOCHROME2;
    meta.m_nSamplesPerPixel = which == 5 ? 3 : 1;
    meta.m_bPerPlane = which == 5;
    meta.m_nBitsAllocated = meta.m_nBitsStored = eight ? 8 : 16;
    meta.m_nHighBit = meta.m_nBitsStored - 1;
    meta.m_bSigned = which == 3 || which == 4 || (which == 0 && width % 2 != 0);
    meta.m_size = CSize(width, height);
    return meta;
}

// Decodes through a state when there is one; false when the codec refused.
bool Decode(const CCodec& codec, const CFileStore& stream, const CCodecMetaData& meta, CCodecState* state,
            std::string* out) {
    try {
        CFileStore plain;
        codec.DecodeX(&plain, stream, meta, state);
        if (out != nullptr) out->assign(reinterpret_cast<const char*>(plain.GetData()), plain.GetLength());
        return true;
    } catch (const CGException&) {
        return false;
    }
}

void Progressive(const CCodec& codec, const CCodecMetaData& meta, const std::uint8_t* stream, std::size_t size,
                 std::size_t split, std::uint8_t salt) {
    split = split % (size + 1);
    ref_ptr<CCodecState> state = codec.CreateState(meta, Store(stream, split));
    CSize reduced = meta.m_size;
    const int suggested = state->GetSuggestedLevel(1.0 / (1 + salt % 300), &reduced);
    if (suggested < 0 || suggested > 8) std::abort();
    state->AppendData(Store(stream + split, size - split));
    for (int level = 0; level <= 9; ++level) {
        state->SetLevel(level);
        std::string out;
        if (Decode(codec, Store(stream, size), meta, state.get(), &out) &&
            out.size() != static_cast<std::size_t>(state->GetDecodedMetaData(&codec, meta).GetByteSize()))
            std::abort();
        try {
            const CRect region(salt, salt / 2, salt + 1 + salt % 40, salt / 2 + 1 + salt % 70);
            const CBufferFragment fragment = state->TranslateROIToFragment(level, region);
            // A damaged size table may point past the stream; never before
            // the header and the coarse image.
            if (fragment.m_length != 0 && fragment.m_offset < 16) std::abort();
            if (fragment.m_length == 0 && fragment.m_offset != 0) std::abort();
        } catch (const CGException&) {}
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    const int which = data[0] % 6;
    const bool encodeFirst = data[0] / 6 % 2 != 0;
    // The multi-resolution codec wants 128 pixels on one side.
    const int width = which == 0 ? 128 + data[1] % 72 : 1 + data[1] % 64;
    const int height = 1 + data[2] % 160;
    const std::size_t split = data[3] * 37u;
    const std::uint8_t salt = data[4];
    const bool tiled = data[5] % 2 != 0;
    data += 6;
    size -= 6;

    const auto codec = CCodec::CreateInstanceX(*kSyntaxes[which]);
    const CCodecMetaData meta = Meta(which, width, height);
    std::string stream(reinterpret_cast<const char*>(data), size);
    std::string pixels;
    if (encodeFirst) {
        pixels.assign(static_cast<std::size_t>(meta.GetByteSize()), '\0');
        for (std::size_t i = 0; i < pixels.size() && size != 0; ++i) pixels[i] = static_cast<char>(data[i % size]);
        CFileStore encoded;
        try {
            encoded = codec->EncodeX(Store(reinterpret_cast<const std::uint8_t*>(pixels.data()), pixels.size()), meta,
                                     CPixelPadding(), which == 0 && tiled ? L"enable-ROI-support" : L"");
        } catch (const CGException&) {
            // Noise may not fit the room the codecs give a stream.
            return 0;
        }
        stream.assign(reinterpret_cast<const char*>(encoded.GetData()), encoded.GetLength());
        std::string back;
        if (!Decode(*codec, encoded, meta, nullptr, &back) || back != pixels) std::abort();
        // One byte damaged, the end perhaps cut.
        if (!stream.empty() && salt % 3 != 0)
            stream[(split + salt) % stream.size()] ^= static_cast<char>(1 + salt % 255);
        if (salt % 5 == 0) stream.resize(stream.size() * (salt % 7) / 7);
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());
    Decode(*codec, Store(bytes, stream.size()), meta, nullptr, nullptr);
    if (which == 0) Progressive(*codec, meta, bytes, stream.size(), split, salt);
    return 0;
}
