// The Pressivo codecs: plain lossless codecs of the PACS compression ids
// 20 to 23 and 29, each a thin codec over the adaptive lossless engine of
// its id (16-bit or 8-bit samples, unsigned or signed; planar 8-bit RGB).
// They take no parameters and decode without progressive state.
#pragma once

#include "basecraft/eventlog.h"
#include "codec/codec.h"
#include "finepack/ceutil.h"

class CCodecPressivo : public CCodec {
public:
    // Whether some engine can compress the data, whatever this codec's id.
    bool CanEncodePixelData(const CCodecMetaData& meta) const override;
    bool CanEncodeImage(const CCodecMetaData&) const override { return true; }
    cr_ex_type GetCompressionId() const { return m_id; }

protected:
    CCodecPressivo(const CCodecInfo& info, cr_ex_type id) : CCodec(info), m_id(id) {}
    CCodecPressivo(const CCodecPressivo&) = default;

    CFileStore EncodeImpl(const CFileStore& plain, const CCodecMetaData& meta, CPixelPadding padding,
                          CString params) const override;
    // Expands the whole stream; a stream that ends before the frame is full
    // fails.
    void DecodeImpl(CFileStore* plain, const CFileStore& encoded, const CCodecMetaData& encodedMeta,
                    CCodecState* state) const override;

private:
    cr_ex_type m_id;
};

// One class per id, as the factory hands out clones of their prototypes.
template <cr_ex_type Id>
class CCodecPressivoOf : public CCodecPressivo {
public:
    explicit CCodecPressivoOf(const CCodecInfo& info) : CCodecPressivo(info, Id) {}
    std::unique_ptr<CCodec> Clone() const override { return std::unique_ptr<CCodec>(new CCodecPressivoOf(*this)); }
};

using CCodecPressivo20 = CCodecPressivoOf<crexPressivo20>;
using CCodecPressivo21 = CCodecPressivoOf<crexPressivo21>;
using CCodecPressivo22 = CCodecPressivoOf<crexPressivo22>;
using CCodecPressivo23 = CCodecPressivoOf<crexPressivo23>;
using CCodecPressivo29 = CCodecPressivoOf<crexPressivo29>;

namespace NFinePack {

// Bytes of the result store of an encoding: 1.5 times the source, plus 3,
// rounded down to whole words; CCodecException when no store can be that
// large.
DWORD EncodeCapacityX(const CCodec* codec, LONGLONG sourceBytes);
// Writes a log line of kind information when that kind is logged.
void LogInformation(int id, const NGEventLog::CMessage& message);

} // namespace NFinePack
