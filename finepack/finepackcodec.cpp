/*
 * Encodes and decodes monochrome images through the Clarivo engine. Encoding makes a description
 * and an engine for one call, compresses into a buffer of estimated capacity and trims it to the
 * bytes written. Decoding goes through a state object, whose engine is given the stream at
 * construction and expands it at the state's current level. A caller that keeps the state can
 * append data, change the level and refresh again. Buffer sizes on the decoding side come from the
 * image size halved once per level.
 */
#include "finepack/finepackcodec.h"

#include "codec/codecexception.h"
#include "finepack/ceutil.h"
#include "finepack/engines/cemanager.h"
#include "finepack/engines/clarivo.h"
#include "finepack/pressivo.h"
#include "finepack/storebytes.h"

#include <cstring>
#include <new>

using NFinePack::LogInformation;

const wchar_t* const CFinePack::kEnableROISupport = L"enable-ROI-support";

// Answers null when memory is short, instead of throwing while another exception is being handled.
CGException* CCodecStateException::CreateCopy() const { return new (std::nothrow) CCodecStateException(*this); }

namespace NFinePack {

// Each step rounds up, as the bands of the transform do, so a positive size never reaches zero: 5
// becomes 3, 2, then 1.
CSize HalveToLevel(CSize size, int level) {
    for (int i = 0; i < level; ++i) {
        size.cx = (size.cx + 1) / 2;
        size.cy = (size.cy + 1) / 2;
    }
    return size;
}

} // namespace NFinePack

namespace {

// The engine receives the address of desc, so desc has to outlive the engine.
std::unique_ptr<Korvex_Clari_Vo> MakeEngine(CEImageDesc& desc) {
    std::unique_ptr<MCompressorExpander> engine = CEManager::GetCEManager()->GetCE(crexClarivo, &desc);
    auto* clarivo = dynamic_cast<Korvex_Clari_Vo*>(engine.get());
    if (clarivo == nullptr) return nullptr;
    // Ownership moves only after the cast has succeeded; an engine of another type is still
    // deleted by the first pointer.
    engine.release();
    return std::unique_ptr<Korvex_Clari_Vo>(clarivo);
}

CString EngineText(const MCompressorExpander& engine) { return CString::FromUtf8(engine.GetErrorText()); }

} // namespace

bool CFinePack::Refuse(int id, const wchar_t* text) const {
    LogInformation(id, NGEventLog::CMessage(text) << GetInfo().ToString());
    return false;
}

bool CFinePack::CanEncodePixelData(const CCodecMetaData& meta) const {
    if (meta.m_bOverlay) return Refuse(12505, L"%1: no overlay support");
    if (meta.m_nBitsAllocated != 16) {
        LogInformation(13587, NGEventLog::CMessage(L"%1: only 16 allocated is supported, current image contains %2")
                                  << GetInfo().ToString() << meta.m_nBitsAllocated);
        return false;
    }
    return CanEncodeImage(meta);
}

// Tests neither overlay nor allocated bits, which CanEncodePixelData does before calling it. The
// last word belongs to a trial engine: the image is accepted only if InitCompress succeeds on it,
// and running out of memory counts as a refusal.
bool CFinePack::CanEncodeImage(const CCodecMetaData& meta) const {
    if (meta.m_ePhotoInterp != PI_MONOCHROME1 && meta.m_ePhotoInterp != PI_MONOCHROME2)
        return Refuse(12504, L"%1: no color support");
    constexpr int kLeast = Korvex_Clari_Vo::kMinDimension;
    if (meta.m_size.cx < kLeast || meta.m_size.cy < kLeast) {
        LogInformation(13413, NGEventLog::CMessage(L"%1: image size smaller than %2x%3 pixels not supported")
                                  << GetInfo().ToString() << kLeast << kLeast);
        return false;
    }
    CEImageDesc desc;
    if (!NCEUtil::BuildImageDesc(meta, crexClarivo, desc)) return false;
    try {
        const auto engine = MakeEngine(desc);
        return engine && engine->InitCompress();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

CFileStore CFinePack::EncodeImpl(const CFileStore& plain, const CCodecMetaData& meta, CPixelPadding,
                                 CString params) const {
    // The ROI parameter is the only one accepted besides an empty string; it turns on the engine's
    // region switch, which is otherwise turned off here.
    const bool tiled = params == kEnableROISupport;
    if (!params.IsEmpty() && !tiled)
        throw CCodecArgumentException(this, params, L"Invalid encode params passed: " + params);
    CEImageDesc desc;
    NCEUtil::BuildImageDesc(meta, crexClarivo, desc);
    const auto engine = MakeEngine(desc);
    if (!engine) throw CCodecException(this, L"Failed to create the Compressor Expander for Clarivo");
    engine->SetRegionSwitch(tiled);

    const CStoreBytes source(plain);
    const DWORD capacity = NFinePack::EncodeCapacityX(this, meta.GetByteSize());
    CFileStore result = AllocX(capacity);
    unsigned in = source.Size();
    // Goes in as the room offered and comes back as the bytes written. With a capacity of 1000 and
    // 900 bytes written, EndCompress is offered the remaining 100; if it adds 20, the result is
    // cut to 920.
    unsigned written = capacity;
    if (!engine->Compress(source.Data(), &in, result.GetData(), &written))
        throw CCodecException(this, L"Compress failed: " + EngineText(*engine));
    unsigned added = capacity - written;
    if (!engine->EndCompress(result.GetData() + written, &added))
        throw CCodecException(this, L"EndCompress failed: " + EngineText(*engine));
    result.SetLength(written + added);
    // Growth is only logged; the larger stream is still returned.
    if (result.GetLength() > source.Size())
        LogInformation(13589, NGEventLog::CMessage(L"Encoding in Clarivo resulted in increased filesize. Source "
                                                   L"size: %1 bytes, Destination size: %2 bytes")
                                  << source.Size() << result.GetLength());
    return result;
}

ref_ptr<CCodecState> CFinePack::CreateState(const CCodecMetaData& encoded, const CFileStore& encodedData) const {
    return ref_ptr<CCodecState>(new CCodecStateClarivo(encoded, encodedData));
}

void CFinePack::DecodeImpl(CFileStore* plain, const CFileStore& encoded, const CCodecMetaData& encodedMeta,
                           CCodecState* state) const {
    // A state of another codec knows nothing of this stream: a state of our
    // own at its level takes its place.
    ref_ptr<CCodecState> own;
    // The cast gives null both for a missing state and for one of another class. The replacement
    // then starts at level 0, the full size, or at the level of the state passed in.
    auto* clarivo = dynamic_cast<CCodecStateClarivo*>(state);
    if (clarivo == nullptr) {
        own = CreateState(encodedMeta, encoded);
        own->SetLevel(state != nullptr ? state->GetLevel() : 0);
        clarivo = static_cast<CCodecStateClarivo*>(own.get());
    }
    CCodecMetaData decoded = GetDecodedMetaData(encodedMeta);
    decoded.m_size = NFinePack::HalveToLevel(decoded.m_size, clarivo->GetLevel());
    const LONGLONG bytes = decoded.GetByteSize();
    // AllocX takes a 32-bit size, and a larger value would be cut by the cast to a buffer that is
    // too small.
    if (bytes < 0 || bytes > static_cast<LONGLONG>(0xFFFFFFFFu))
        throw CCodecException(this, L"Clarivo Decompression failed");
    CFileStore store = AllocX(static_cast<DWORD>(bytes));
    // The store's length goes along as the capacity. The caller's store is assigned only after
    // success, so a failed decode leaves it unchanged.
    if (!clarivo->RefreshInto(store.GetData(), store.GetLength()))
        throw CCodecException(this, L"Clarivo Decompression failed");
    *plain = store;
}

// ----------------------------------------------------------------------------

CCodecStateClarivo::CCodecStateClarivo(const CCodecMetaData& meta, const CFileStore& encoded) : m_meta(meta) {
    // A failure on the way leaves m_engine null instead of throwing. GetSuggestedLevel then
    // answers 0, the refresh and append calls answer false, and TranslateROIToFragment throws.
    if (!NCEUtil::BuildImageDesc(meta, crexClarivo, m_desc)) return;
    try {
        auto engine = MakeEngine(m_desc);
        if (!engine || !engine->InitExpand()) return;
        const CStoreBytes bytes(encoded);
        if (!engine->BeginExpand(bytes.Data(), bytes.Size(), 0, 0)) return;
        // Set last, so a non-null engine has passed both InitExpand and BeginExpand.
        m_engine = std::move(engine);
    } catch (const std::bad_alloc&) {}
}

CCodecStateClarivo::~CCodecStateClarivo() = default;

// Finds the highest level, up to the engine's count, whose reduction 2^level does not exceed 1 /
// scale, so the image is not reduced further than the scale asks. A scale of 0.3 gives 3.33: 2
// fits and 4 does not, so the level is 1. The size goes in as the full size and comes back as that
// of the level.
int CCodecStateClarivo::GetSuggestedLevel(double scale, CSize* size) const {
    if (!m_engine) return 0;
    const int levels = m_engine->GetLevelCount();
    int level = 0;
    while (level < levels && static_cast<double>(1 << (level + 1)) <= 1.0 / scale) ++level;
    if (size != nullptr) *size = NFinePack::HalveToLevel(*size, level);
    return level;
}

std::size_t CCodecStateClarivo::LevelBytes() const {
    CCodecMetaData level = m_meta;
    level.m_size = NFinePack::HalveToLevel(level.m_size, GetLevel());
    const LONGLONG bytes = level.GetByteSize();
    return bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
}

// No capacity is passed in, so the destination must have room for LevelBytes() bytes at the
// current level.
bool CCodecStateClarivo::RefreshToLevel(void* destination) const { return RefreshInto(destination, LevelBytes()); }

bool CCodecStateClarivo::RefreshInto(void* destination, std::size_t capacity) const {
    if (!m_engine) return false;
    return m_engine->RefreshToLevel(GetLevel(), destination, capacity);
}

bool CCodecStateClarivo::AppendData(CFileStore moreEncoded) {
    if (!m_engine) return false;
    const CStoreBytes bytes(moreEncoded);
    std::size_t done = 0;
    while (done < bytes.Size()) {
        unsigned left = static_cast<unsigned>(bytes.Size() - done);
        const int used = m_engine->AppendData(bytes.Data() + done, &left);
        // The engine may take only part of what it is offered, so the loop goes on from there. A
        // call that takes nothing has to end it, or it would never finish; pieces taken earlier
        // are not withdrawn.
        if (used < 1) return false;
        done += static_cast<std::size_t>(used);
    }
    return true;
}

CBufferFragment CCodecStateClarivo::TranslateROIToFragment(int level, const CRect& region) const {
    if (!m_engine) throw CCodecStateException(L"TranslateROIToFragment failed, state unknown");
    CStreamFragment fragment;
    m_engine->TranslateRegion(level, region.left, region.top, region.right - region.left, region.bottom - region.top,
                              &fragment, 1);
    CBufferFragment result;
    // An empty or negative fragment leaves the result as constructed; a negative offset would turn
    // into a huge one in the unsigned cast.
    if (fragment.length > 0 && fragment.offset >= 0) {
        result.m_length = fragment.length;
        result.m_offset = static_cast<ULONGLONG>(fragment.offset);
    }
    return result;
}

// The size follows the state's current level, so metadata fetched before a level change no longer
// fits the next refresh.
CCodecMetaData CCodecStateClarivo::GetDecodedMetaData(const CCodec* codec, const CCodecMetaData& encoded) const {
    CCodecMetaData decoded = codec->GetDecodedMetaData(encoded);
    decoded.m_size = NFinePack::HalveToLevel(decoded.m_size, GetLevel());
    return decoded;
}
