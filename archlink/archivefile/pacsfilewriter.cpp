/*
 * Writes a data set as one big-endian Part 10 file and converts its pixel data, when it has any,
 * to the codec chosen for it. WriteSet puts out the header and hands an image to WriteImage, which
 * settles the compression id, records it in the set and picks a layout. The single-frame path
 * knows its size before it writes the pixel data head. The multi-frame path writes placeholders,
 * streams the frames while it collects their offsets, then seeks back to fill in the length and,
 * if there is one, the table. Both share one stream, so each step must leave its position and
 * transfer syntax right for the next.
 */
#include "archlink/archivefile/pacsfilewriter.h"

#include "archlink/archivefile/pacsfileexceptions.h"
#include "archlink/archivefile/pacstags.h"
#include "basecraft/eventlog.h"
#include "basecraft/filestore.h"
#include "basecraft/guidts.h"
#include "codec/codec.h"
#include "modelcore/frame.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/setasimage.h"
#include "platform/file.h"
#include "tagstream/pixeldata.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"

#include <cstring>
#include <string>

namespace {

const NDcm::CTag kItemDelimitation(0xFFFE, 0xE00D);

void LogInformation(int id, const wchar_t* text) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Information))
        NGEventLog::Log(NGEventLog::Information, id, NGEventLog::CMessage(text));
}

// A count that cannot be read is taken as 1. Zero or a negative number is passed on as it is;
// WriteImage refuses it, except for MPEG-2, where the count is not used.
int FrameCountOf(const NDcm::CSet& set) {
    int frames = 1;
    if (!set.GetValue(NPacs::tagNumberOfFrames, &frames)) frames = 1;
    return frames;
}

// Writes in little-endian order while alive: the items of encapsulated
// pixel data have little-endian heads inside the big-endian data set.
class CLittleEndianItems {
public:
    explicit CLittleEndianItems(NDcm::CStrm* strm) : m_strm(strm), m_saved(strm->GetTransferSyntax()) {
        strm->SetTransferSyntax(NDcm::uidTSExplicitLittleEndian);
    }
    // Restoring here also covers an exception thrown between the two switches. Each use sits in a
    // block of its own, because the table and the pixel data head that are rewritten afterwards
    // must be big-endian again.
    ~CLittleEndianItems() { m_strm->SetTransferSyntax(m_saved); }
    CLittleEndianItems(const CLittleEndianItems&) = delete;
    CLittleEndianItems& operator=(const CLittleEndianItems&) = delete;

private:
    NDcm::CStrm* m_strm;
    CGUID m_saved;
};

// The bytes in new memory with one zero byte more.
CFileStore EvenCopy(const CFileStore& bytes) {
    // A frame of 101 bytes gets 102 bytes of memory. Bytes that are not in memory are read
    // straight into the copy, and a short read is an error.
    CFileStore copy = CFileStore::CreateMemory(bytes.GetLength() + 1);
    if (bytes.IsMemory())
        std::memcpy(copy.GetData(), bytes.GetData(), bytes.GetLength());
    else if (bytes.Read(copy.GetData()) != bytes.GetLength())
        throw CPacsFileWriterException(L"Failed to convert frame to PACS compression format.");
    return copy;
}

} // namespace

CPacsFileWriter::CPacsFileWriter(CFile* file) : m_strm(CreateOutputStream(file)) {}

// Defined here because the header only declares CStrm, and the unique_ptr needs the complete type
// to delete it.
CPacsFileWriter::~CPacsFileWriter() = default;

std::unique_ptr<NDcm::CStrm> CPacsFileWriter::CreateOutputStream(CFile* file) {
    // A reference that does not own the file: the caller keeps it open.
    std::shared_ptr<CFile> unowned(file, [](CFile*) {});
    return std::make_unique<NDcm::CStrm>(NDcm::CStrm::modeWrite, unowned);
}

void CPacsFileWriter::WriteSet(NDcm::CSet* set, NPacs::EPreferredCodec preferred) {
    NDcm::PART10INFO info;
    info.m_sopClassUID = set->GetUIDX(NDcm::tagSOPClassUID);
    info.m_sopInstanceUID = set->GetUIDX(NDcm::tagSOPInstanceUID);
    // The header names big-endian even when the frames are compressed; the codec is told only by
    // the private compression id that WriteImage inserts.
    info.m_transferSyntaxUID = NDcm::uidTSExplicitBigEndian;
    m_strm->WritePart10HeaderX(info, CString());
    if (set->GetPixelData())
        WriteImage(set, preferred);
    else if (!m_strm->WriteSet(*set))
        throw CPacsFileWriterException(L"Failed to write the set");
    m_strm->Flush();
}

void CPacsFileWriter::WriteImage(NDcm::CSet* set, NPacs::EPreferredCodec preferred) {
    const CDSetAsImage image(set);
    const int frames = FrameCountOf(*set);
    const cr_ex_type id = DetermineCompressionId(preferred, image, frames);
    // A count the pixel data does not hold would write empty frames.
    const int held = set->GetPixelData()->GetFrameCount();
    // MPEG-2 video is written as a single frame whatever Number of Frames says, so 300 declared
    // frames with one held pass here. For the other ids, 300 declared and one held is refused.
    if (id == crexMpeg2 ? held < 1 : (frames < 1 || held != frames))
        throw CPacsFileWriterException(L"Number of frames (" + CString(std::to_wstring(frames)) +
                                       L") does not match the pixel data (" + CString(std::to_wstring(held)) +
                                       L" frames)");
    // The id has to be in the set before a layout method runs, since those methods write the set's
    // elements up to the pixel data.
    NDcm::CValue value(NDcm::EVR_SL);
    value.Set(static_cast<int>(id));
    NPacs::InsertWithoutCreator(set, NPacs::tagNorvixCompressionId, value);
    // A group length counts the bytes of its group, and the old one would no longer fit once the
    // frames are converted.
    set->RemoveValue(NPacs::tagPixelDataGroupLength);
    m_strm->SetForcePixelDataAsVROB(true);
    // JPEG takes the encapsulated layout with an offset table even for one frame. MPEG-2 is
    // encapsulated too, but has no table. The other ids are written without items, and get a table
    // only when there are several frames.
    if (id == crexJpeg)
        WriteMultiFrameImage(CompressionIdToTransferSyntax(id), frames, set, true, true);
    else if (id == crexMpeg2)
        WriteMultiFrameImage(CompressionIdToTransferSyntax(id), 1, set, true, false);
    else if (frames == 1)
        WriteSingleFrameImage(CompressionIdToTransferSyntax(id), set);
    else
        WriteMultiFrameImage(CompressionIdToTransferSyntax(id), frames, set, false, true);
}

CGUID CPacsFileWriter::CompressionIdToTransferSyntax(cr_ex_type id) {
    switch (static_cast<int>(id)) {
    case crexUncompressed: return NDcm::uidTSExplicitBigEndian;
    case crexJpeg: return NDcm::uidTSJPEG8BitDefault;
    // Each Pressivo variant is encoded by its own codec, the one the reader
    // gives its frames: FinePack has no codec of the generic Pressivo syntax.
    case crexPressivo20:
    case crexPressivo21:
    case crexPressivo22:
    case crexPressivo23:
    case crexPressivo29: return NCEUtil::NorvixCompressionIdToTransferSyntax(id);
    case crexClarivo: return NDcm::uidTSOstrelClarivo;
    case crexMpeg2: return NDcm::uidTSMPEG2MainProfileMainLevel;
    default:
        throw CPacsFileWriterException(L"Unknown Norvix Compression type: " +
                                       CString(std::to_wstring(static_cast<int>(id))));
    }
}

// The order of the tests decides the result. MPEG-2 comes first, so it is kept even for
// eCodecNone; JPEG comes after eCodecNone, so that choice still decompresses it, while the other
// choices keep it. Ten uncompressed frames with Clarivo preferred skip the Clarivo codec test, go
// on as Pressivo, and end uncompressed if the variant's codec refuses them.
cr_ex_type CPacsFileWriter::DetermineCompressionId(NPacs::EPreferredCodec preferred, const CDImage& image,
                                                   int frames) {
    const CGUID current = image.GetTransferSyntax();
    if (current == NDcm::uidTSMPEG2MainProfileMainLevel) return crexMpeg2;
    if (preferred == NPacs::eCodecNone) return crexUncompressed;
    if (current == NDcm::uidTSJPEG8BitDefault) return crexJpeg;
    if (preferred == NPacs::eCodecClarivo) {
        if (frames == 1 && CreateCodec(NDcm::uidTSOstrelClarivo)->CanEncodePixelData(image.GetDecodedMetaPixelData()))
            return crexClarivo;
        LogInformation(13542, L"Cannot encode image in clarivo, using pressivo");
        preferred = NPacs::eCodecPressivo;
    }
    if (preferred == NPacs::eCodecPressivo) {
        // The codec will be fed decoded pixels, so it is asked about the decoded format and not
        // about the one the image is stored in.
        const CDMetaPixelData meta = image.GetDecodedMetaPixelData();
        const cr_ex_type variant = NCEUtil::GetNorvixCompressionIdFromMetaData(meta);
        if (CreateCodec(CompressionIdToTransferSyntax(variant))->CanEncodePixelData(meta)) return variant;
        LogInformation(13543, L"Cannot encode image in pressivo, using uncompressed");
        return crexUncompressed;
    }
    return crexUncompressed;
}

std::unique_ptr<CCodec> CPacsFileWriter::CreateCodec(const CGUID& ts) {
    std::unique_ptr<CCodec> codec = CCodec::CreateInstance(ts);
    if (!codec) throw CPacsFileWriterException(L"Failed to create codec for: " + ts.ToString());
    return codec;
}

CFileStore CPacsFileWriter::FrameBytes(const CDImage& image, const CGUID& ts, int index) {
    // Frames already in the target syntax are not decoded and encoded again, which spares a JPEG
    // source a second lossy pass.
    if (image.GetTransferSyntax() == ts) return CDFrame::ReadEncodedData(&image.GetPixelData()->GetFrame(index));
    const std::unique_ptr<CCodec> codec = CreateCodec(ts);
    CFileStore out;
    if (!image.GetFrame(index).DecodeEncodeTo(&out, nullptr, codec.get(), CString()))
        throw CPacsFileWriterException(L"Failed to convert frame to PACS compression format.");
    return out;
}

// Compressed frames are byte streams whatever their pixel depth. For uncompressed ones, Bits
// Allocated of 8 gives bytes and 16 gives words.
bool CPacsFileWriter::WriteAsByte(const CGUID& ts, NDcm::CSet* set) {
    if (ts != NDcm::uidTSExplicitBigEndian) return true;
    int bits = 0;
    if (!set->GetValue(NDcm::tagBitsAllocated, &bits))
        throw CPacsFileWriterException(L"Failed to read tag TAG_BITSALLOCATED");
    return bits <= 8;
}

void CPacsFileWriter::WriteSingleFrameImage(const CGUID& ts, NDcm::CSet* set) {
    m_strm->WriteElementsX(set->begin(), NDcm::tagPixelData, *set);
    const CDSetAsImage image(set);
    // The frame is converted before the head is written, so the head carries the final size and
    // nothing has to be rewritten.
    const CFileStore bytes = FrameBytes(image, ts, 0);
    const bool asByte = WriteAsByte(ts, set);
    const unsigned size = bytes.GetLength();
    m_strm->WritePixelDataUncompressedHeadX(size);
    const NDcm::CFrame frame(bytes, true);
    frame.WriteUncompressedToX(m_strm.get(), asByte, false);
    m_strm->WritePixelDataUncompressedTailX(size);
}

void CPacsFileWriter::WriteMultiFrameImage(const CGUID& ts, int frames, NDcm::CSet* set, bool encapsulated,
                                           bool offsetTable) {
    RG<unsigned> offsets;
    offsets.SetSize(frames);
    ULONGLONG tablePosition = 0;
    if (offsetTable) {
        // This table is a placeholder of the final size: three frames take 12 value bytes. The
        // real offsets later overwrite it in place, so its count must not change in between.
        NDcm::CValue table(NDcm::EVR_UL);
        table.Set(offsets);
        NPacs::InsertWithoutCreator(set, NPacs::tagNorvixFrameOffsetTable, table);
        // Writing stops short of the table so that its position can be noted, then goes on from
        // the same element, the table itself included.
        auto next = m_strm->WriteElementsX(set->begin(), NPacs::tagNorvixFrameOffsetTable, *set);
        tablePosition = m_strm->GetPosition();
        m_strm->WriteElementsX(next, NDcm::tagPixelData, *set);
    } else {
        m_strm->WriteElementsX(set->begin(), NDcm::tagPixelData, *set);
    }
    const ULONGLONG pixelPosition = m_strm->GetPosition();
    // The length is not known yet, so 0 stands in until the frames are out. Offsets count from
    // valueStart, just after this head.
    m_strm->WritePixelDataUncompressedHeadX(0);
    const ULONGLONG valueStart = m_strm->GetPosition();
    if (encapsulated) {
        CLittleEndianItems items(m_strm.get());
        m_strm->WriteEmptyBasicOffsetTableX(0);
    }
    WritePixelDataFrames(frames, ts, set, &offsets, encapsulated, valueStart);
    if (encapsulated) {
        CLittleEndianItems items(m_strm.get());
        m_strm->WriteElementHeadX(kItemDelimitation, NDcm::EVR_UL, 0);
    }
    const ULONGLONG length = m_strm->GetPosition() - valueStart;
    // The length field has 32 bits, and all ones would mean an undefined length. The test also
    // covers the offsets that WritePixelDataFrames has narrowed to 32 bits, as none of them lies
    // beyond this length.
    if (length >= 0xFFFFFFFFull) throw CPacsFileWriterException(L"Pixel data too large for an archive file");
    if (offsetTable)
        UpdateMultiFrameOffsetsAndPixelDataSize(tablePosition, offsets, pixelPosition, static_cast<unsigned>(length));
    else
        UpdatePixelDataSize(pixelPosition, static_cast<unsigned>(length));
}

void CPacsFileWriter::WritePixelDataFrames(int frames, const CGUID& ts, NDcm::CSet* set, RG<unsigned>* offsets,
                                           bool encapsulated, ULONGLONG valueStart) {
    // Encapsulated frames are byte streams, so Bits Allocated is not looked up for them.
    const bool asByte = encapsulated || WriteAsByte(ts, set);
    const CDSetAsImage image(set);
    for (int i = 0; i < frames; ++i) {
        // Only one converted frame is held at a time, however many the image has.
        CFileStore bytes = FrameBytes(image, ts, i);
        // An odd frame gets its pad byte inside its item, so that every
        // item, and the value, keeps an even length.
        if (encapsulated && bytes.GetLength() % 2) bytes = EvenCopy(bytes);
        const NDcm::CFrame frame(bytes, true);
        (*offsets)[i] = static_cast<unsigned>(m_strm->GetPosition() - valueStart);
        // The offset must point at the frame's bytes, so the 8 bytes of its item head are added.
        // With the empty offset table item taking 8 bytes, JPEG frames of 101 and 200 bytes start
        // at 16 and, after padding to 102, at 126. Uncompressed frames of 524288 bytes start at 0
        // and 524288.
        if (encapsulated) {
            CLittleEndianItems items(m_strm.get());
            frame.WriteCompressedToX(m_strm.get(), true, false);
            (*offsets)[i] += 8;
        } else {
            frame.WriteUncompressedToX(m_strm.get(), asByte, false);
            m_strm->WritePixelDataUncompressedTailX(bytes.GetLength());
        }
    }
}

void CPacsFileWriter::UpdateMultiFrameOffsetsAndPixelDataSize(ULONGLONG tablePosition, const RG<unsigned>& offsets,
                                                              ULONGLONG pixelDataPosition, unsigned length) {
    // The end is noted first and returned to last, because both rewrites move the position and
    // later output must not land inside the data.
    const ULONGLONG end = m_strm->GetPosition();
    m_strm->Seek(static_cast<LONGLONG>(tablePosition), CFile::begin);
    m_strm->WriteArrayX(offsets, NPacs::tagNorvixFrameOffsetTable, NDcm::EVR_UL);
    m_strm->Seek(static_cast<LONGLONG>(pixelDataPosition), CFile::begin);
    m_strm->WritePixelDataUncompressedHeadX(length);
    m_strm->Seek(static_cast<LONGLONG>(end), CFile::begin);
}

void CPacsFileWriter::UpdatePixelDataSize(ULONGLONG pixelDataPosition, unsigned length) {
    const ULONGLONG end = m_strm->GetPosition();
    m_strm->Seek(static_cast<LONGLONG>(pixelDataPosition), CFile::begin);
    m_strm->WritePixelDataUncompressedHeadX(length);
    m_strm->Seek(static_cast<LONGLONG>(end), CFile::begin);
}
