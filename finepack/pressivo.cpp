/*
 * Encoding and decoding each describe the image from the metadata, get an engine for it from
 * CEManager and run that engine once over the whole frame. Source bytes pass through CStoreBytes,
 * so the engine reads aligned memory, and output goes straight into the result store. Engine
 * failures become CCodecException carrying the engine's own error text, while the capability query
 * answers false instead.
 */
#include "finepack/pressivo.h"

#include "codec/codecexception.h"
#include "finepack/engines/ceimagedesc.h"
#include "finepack/engines/cemanager.h"
#include "finepack/storebytes.h"

#include <limits>

namespace NFinePack {

DWORD EncodeCapacityX(const CCodec* codec, LONGLONG sourceBytes) {
    // For 10 source bytes this gives 15 + 3 = 18, which the return rounds down to 16. The limit is
    // checked on the wide value, before the cast to DWORD could wrap.
    const long double capacity = static_cast<long double>(sourceBytes) * 1.5L;
    const long long whole = static_cast<long long>(capacity) + 3;
    if (sourceBytes < 0 || whole > static_cast<long long>(std::numeric_limits<DWORD>::max()))
        throw CCodecException(codec, L"Compression: image too large");
    return static_cast<DWORD>(whole / 4 * 4);
}

void LogInformation(int id, const NGEventLog::CMessage& message) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Information)) NGEventLog::Log(NGEventLog::Information, id, message);
}

} // namespace NFinePack

using NFinePack::LogInformation;

bool CCodecPressivo::CanEncodePixelData(const CCodecMetaData& meta) const {
    CEImageDesc desc;
    if (!NCEUtil::BuildImageDesc(meta, 0, desc)) return false;
    CEManager* manager = CEManager::GetCEManager();
    const int type = manager->DetermineType(&desc, 7);
    if (type == 0) {
        LogInformation(13583, NGEventLog::CMessage(L"CEManager cannot determine the crextype"));
        return false;
    }
    const auto engine = manager->GetCE(type, &desc);
    if (!engine) {
        LogInformation(13584, NGEventLog::CMessage(L"CEManager cannot get the CE"));
        return false;
    }
    // Starting a compression is the last trial: an engine may exist for the type and still refuse
    // this description.
    return engine->InitCompress();
}

CFileStore CCodecPressivo::EncodeImpl(const CFileStore& plain, const CCodecMetaData& meta, CPixelPadding,
                                      CString params) const {
    VerifyEmptyParamsX(params);
    CEImageDesc desc;
    NCEUtil::BuildImageDesc(meta, m_id, desc);
    CEManager* manager = CEManager::GetCEManager();
    const auto engine = manager->GetCE(manager->DetermineType(&desc, 7), &desc);
    if (!engine) throw CCodecException(this, L"Failed to perform CEManager::GetCEManager()->GetCE");
    if (!engine->InitCompress())
        throw CCodecException(this, L"Compress failed: " + CString::FromUtf8(engine->GetErrorText()));

    const CStoreBytes source(plain);
    const DWORD capacity = NFinePack::EncodeCapacityX(this, meta.GetByteSize());
    CFileStore result = AllocX(capacity);
    // Both counts go in as limits and come back as results: written enters as the room available
    // and returns as the bytes produced.
    unsigned in = source.Size();
    unsigned written = capacity;
    if (!engine->Compress(source.Data(), &in, result.GetData(), &written))
        throw CCodecException(this, L"Compress failed: " + CString::FromUtf8(engine->GetErrorText()));
    // EndCompress gets only the room that Compress left, and added returns as the size of the
    // stream's end, so the two counts sum to the final length.
    unsigned added = capacity - written;
    if (!engine->EndCompress(result.GetData() + written, &added))
        throw CCodecException(this, L"EndCompress failed: " + CString::FromUtf8(engine->GetErrorText()));
    result.SetLength(written + added);
    if (result.GetLength() > source.Size())
        LogInformation(13588, NGEventLog::CMessage(L"Encoding in Pressivo resulted in increased filesize. Source "
                                                   L"size: %1 bytes, Destination size: %2 bytes")
                                  << source.Size() << result.GetLength());
    return result;
}

void CCodecPressivo::DecodeImpl(CFileStore* plain, const CFileStore& encoded, const CCodecMetaData& encodedMeta,
                                CCodecState*) const {
    CEImageDesc desc;
    if (!NCEUtil::BuildImageDesc(encodedMeta, m_id, desc))
        throw CCodecException(this, L"Unsupported photometric interpretation");
    const auto engine = CEManager::GetCEManager()->GetCE(m_id, &desc);
    if (!engine) throw CCodecException(this, L"Failed to create the Compressor Expander");
    // The engine writes through a plain pointer, so a destination not held in memory is replaced
    // by a memory store of the same length.
    if (!plain->IsMemory()) *plain = AllocX(plain->GetLength());
    const CStoreBytes source(encoded);
    unsigned in = source.Size();
    unsigned out = plain->GetLength();
    const bool expanded = engine->InitExpand() && engine->Expand(source.Data(), &in, plain->GetData(), &out);
    // ceEndOfBlocks only says that the stream ended before the room was filled, so it passes here
    // and the length check below decides. With room for 12 bytes and a stream of 6, out is 6 and
    // the call throws.
    if (!expanded && engine->GetErrorCode() != ceEndOfBlocks)
        throw CCodecException(this, CString::FromUtf8(engine->GetErrorText()));
    // A stream that ends early would leave the rest of the frame as it was.
    if (out < plain->GetLength()) throw CCodecException(this, CString::FromUtf8(CeErrorText(ceInputEnded)));
}
