// CPacsFileWriter: writes a data set as a PACS archive image file: Explicit
// VR Big Endian, the private compression id chosen from a preferred codec
// and what the codecs can encode, the private frame offset table and pixel
// data of explicit length, frames converted one at a time.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "finepack/ceutil.h"
#include "platform/types.h"

#include <memory>

class CCodec;
class CDImage;
class CFile;
class CFileStore;

namespace NDcm {
class CSet;
class CStrm;
} // namespace NDcm

namespace NPacs {

enum EPreferredCodec {
    eCodecNone = 0, // uncompressed, unless the image is MPEG-2 video
    eCodecPressivo = 1, // a Pressivo variant when the codec takes the image
    eCodecClarivo = 2, // Clarivo for one frame when the codec takes it, else as Pressivo
};

} // namespace NPacs

class CPacsFileWriter {
public:
    // Writes from the file's position on; the file stays the caller's and
    // stays open after the writer is gone.
    explicit CPacsFileWriter(CFile* file);
    ~CPacsFileWriter();
    CPacsFileWriter(const CPacsFileWriter&) = delete;
    CPacsFileWriter& operator=(const CPacsFileWriter&) = delete;

    // One whole file. An image set gains (7FD1,1010), for the multi-frame
    // and JPEG layouts (7FD1,1020) of zeros, and loses (7FE0,0000).
    void WriteSet(NDcm::CSet* set, NPacs::EPreferredCodec preferred);

    static CGUID CompressionIdToTransferSyntax(cr_ex_type id);
    static cr_ex_type DetermineCompressionId(NPacs::EPreferredCodec preferred, const CDImage& image, int frames);

private:
    void WriteImage(NDcm::CSet* set, NPacs::EPreferredCodec preferred);
    void WriteSingleFrameImage(const CGUID& ts, NDcm::CSet* set);
    void WriteMultiFrameImage(const CGUID& ts, int frames, NDcm::CSet* set, bool encapsulated, bool offsetTable);
    void WritePixelDataFrames(int frames, const CGUID& ts, NDcm::CSet* set, RG<unsigned>* offsets,
                              bool encapsulated, ULONGLONG valueStart);
    void UpdateMultiFrameOffsetsAndPixelDataSize(ULONGLONG tablePosition, const RG<unsigned>& offsets,
                                                 ULONGLONG pixelDataPosition, unsigned length);
    void UpdatePixelDataSize(ULONGLONG pixelDataPosition, unsigned length);
    // Frame i's bytes in ts: as they are when the image has ts already.
    static CFileStore FrameBytes(const CDImage& image, const CGUID& ts, int index);
    static std::unique_ptr<CCodec> CreateCodec(const CGUID& ts);
    static bool WriteAsByte(const CGUID& ts, NDcm::CSet* set);
    // Writes through the caller's file object, which it never closes.
    static std::unique_ptr<NDcm::CStrm> CreateOutputStream(CFile* file);

    std::unique_ptr<NDcm::CStrm> m_strm;
};
