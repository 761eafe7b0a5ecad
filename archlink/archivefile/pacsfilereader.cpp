/*
 * Reads an archive image file into a DICOM set whose frames are ranges of the file, not loaded
 * bytes. Read checks the header and takes either the whole set in one go or, for an image, the
 * elements up to the pixel data. In the second case the compression id and frame count choose how
 * the frame offsets are found, and each way ends in ReadPixelData, which cuts the frames and
 * attaches them. Repairs come last, because they remove tags that the frame cutting depends on.
 */
#include "archlink/archivefile/pacsfilereader.h"

#include "archlink/archivefile/pacsfileexceptions.h"
#include "archlink/archivefile/pacstags.h"
#include "basecraft/eventlog.h"
#include "basecraft/filestore.h"
#include "basecraft/guidts.h"
#include "platform/exception.h"
#include "platform/file.h"
#include "tagstream/pixeldata.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"

#include <string>
#include <vector>

namespace {

CString Decimal(long long value) { return CString(std::to_wstring(value)); }

} // namespace

CPacsFileReader::CPacsFileReader(std::shared_ptr<CFile> file, unsigned length, ERepair repair, bool image)
    : m_file(std::move(file)), m_length(length), m_repair(repair), m_image(image) {}

// A failure discards the half-filled set here, whereas the overload below can leave the caller's
// set partly filled.
std::unique_ptr<NDcm::CSet> CPacsFileReader::Read() {
    auto set = std::make_unique<NDcm::CSet>();
    Read(set.get());
    return set;
}

void CPacsFileReader::Read(NDcm::CSet* set) {
    try {
        NDcm::CStrm strm(NDcm::CStrm::modeRead, m_file);
        // Every read starts at the file's beginning, so that one reader
        // serves several reads of its file.
        strm.Seek(0, CFile::begin);
        NDcm::PART10INFO info;
        strm.ReadPart10HeaderX(&info, nullptr);
        // Such a file has its data set read as explicit big endian. The syntax of the frames is
        // not lost by this: it comes from the compression id.
        if (strm.GetTransferSyntax() == NDcm::uidTSPressivo) strm.SetTransferSyntax(NDcm::uidTSExplicitBigEndian);
        if (strm.GetTransferSyntax() != NDcm::uidTSExplicitBigEndian)
            throw CGInvalidDataException(L"Failed to read the set, unsupported transfer syntax: " +
                                         strm.GetTransferSyntax().ToString());
        strm.SetForcePixelDataAsVROB(true);
        if (m_image)
            ReadImage(&strm, set);
        else
            ReadSet(&strm, set);
        if (m_repair != eRepairNone) Repair(set, m_repair);
    } catch (CException* e) {
        throw CGExceptionWrapMFC(e);
    }
}

void CPacsFileReader::ReadSet(NDcm::CStrm* strm, NDcm::CSet* set) {
    if (!strm->ReadSet(set, m_length, NPacs::tagNoTag)) throw CPacsFileReaderException(L"Failed to read the set");
}

void CPacsFileReader::ReadImage(NDcm::CStrm* strm, NDcm::CSet* set) {
    // Stops ahead of the pixel data, leaving its element head for ReadPixelData to read.
    if (!strm->ReadSet(set, m_length, NDcm::tagPixelData))
        throw CPacsFileReaderException(L"Failed to read the set (up to the pixel data)");
    const cr_ex_type id = GetNorvixCompressionId(set);
    int frames = 1;
    if (!set->GetValue(NPacs::tagNumberOfFrames, &frames)) frames = 1;
    // The order of the tests matters. JPEG needs the offset table even for a single frame, as its
    // frames lie in items, and MPEG-2 is one piece of data whatever the frame count says. Only for
    // the other ids does the count decide.
    if (id == crexJpeg)
        ReadMultiFramePixelData(strm, id, frames, set, true);
    else if (id == crexMpeg2)
        ReadMpeg2PixelData(strm, set);
    else if (frames == 1)
        ReadSingleFramePixelData(strm, id, set);
    else
        ReadMultiFramePixelData(strm, id, frames, set, false);
    set->RemoveValue(NPacs::tagPixelDataGroupLength);
}

void CPacsFileReader::ReadMpeg2PixelData(NDcm::CStrm* strm, NDcm::CSet* set) {
    RG<unsigned> offsets;
    // The whole video is one frame starting 16 bytes into the value. ReadPixelData takes another 8
    // bytes off its size, so a value of 5016 bytes gives a frame of 4992.
    offsets.Add(16);
    ReadPixelData(strm, crexMpeg2, &offsets, set, true);
}

void CPacsFileReader::ReadSingleFramePixelData(NDcm::CStrm* strm, cr_ex_type id, NDcm::CSet* set) {
    RG<unsigned> offsets;
    // One frame from the value's first byte to its last.
    offsets.Add(0);
    ReadPixelData(strm, id, &offsets, set, false);
}

void CPacsFileReader::ReadMultiFramePixelData(NDcm::CStrm* strm, cr_ex_type id, int frames, NDcm::CSet* set,
                                              bool encapsulated) {
    RG<unsigned> offsets;
    const NDcm::CValue* table = set->FindValue(NPacs::tagNorvixFrameOffsetTable, set);
    if (!table || !table->Get(&offsets))
        throw CGInvalidDataException(L"Failed to read tag DCM_NORVIX_FRAME_OFFSET_TABLE");
    // The table sets how many frames are built, so it must agree with the count that the set
    // announces.
    if (offsets.GetSize() != frames)
        throw CGInvalidDataException(L"DCM_NORVIX_FRAME_OFFSET_TABLE size (" + Decimal(offsets.GetSize()) +
                                     L") is different from DCM_IMGNUMBEROFFRAMES (" + Decimal(frames) + L")");
    ReadPixelData(strm, id, &offsets, set, encapsulated);
}

// Expects the stream at the pixel data's element head and offsets relative to the value. A frame's
// size is the gap to the next offset. With encapsulated data the offsets point behind the 8-byte
// item heads, so each gap also covers the head that follows: offsets 16 and 1024 give 1008 - 8 =
// 1000 bytes.
void CPacsFileReader::ReadPixelData(NDcm::CStrm* strm, cr_ex_type id, RG<unsigned>* offsets, NDcm::CSet* set,
                                    bool encapsulated) {
    NDcm::CTag tag;
    NDcm::EVR vr = NDcm::EVR_NONE;
    unsigned length = 0;
    if (!strm->ReadElementHead(&tag, &vr, &length, *set))
        throw CPacsFileReaderException(L"Unable to read element head of pixel data");
    const ULONGLONG start = strm->GetPosition();
    const ULONGLONG fileLength = strm->GetLength();
    // Taken before the value's length is added as a closing offset, which gives the last frame its
    // end: offsets 0 and 1000 with length 2500 give sizes 1000 and 1500.
    const int n = offsets->GetSize();
    offsets->Add(length);
    // The transfer syntax is fixed by the id before any frame is made: an
    // unknown id fails here, not after the frames were built.
    const CGUID syntax = NCEUtil::NorvixCompressionIdToTransferSyntax(id);
    std::vector<std::unique_ptr<NDcm::CFrame>> frames;
    frames.reserve(static_cast<std::size_t>(n));
    // Every frame is a range of one store over the value: the file is
    // looked at once, not once per frame.
    const CFileStore value(strm->GetFileStore(), start, length);
    int byteData = -1; // not known before the first frame
    for (int i = 0; i < n; ++i) {
        // Offsets that fall back turn negative in the cast, 3000 followed by 2000 giving -1000, so
        // the one test below catches them along with empty frames.
        int size = static_cast<int>((*offsets)[i + 1] - (*offsets)[i]);
        if (size < 1)
            throw CGInvalidDataException(L"Detected invalid pixeldataframe offset, i = " + Decimal(i) + L"cbyte= " +
                                         Decimal(size));
        if (encapsulated) {
            size -= 8;
            // Offsets at most 8 bytes apart leave no room for the frame
            // behind the next item head.
            if (size < 1)
                throw CGInvalidDataException(L"Detected invalid pixeldataframe offset, i = " + Decimal(i) +
                                             L"cbyte= " + Decimal(size));
        }
        // Added in 64 bits, so a frame beyond 4 GB does not wrap round to a position inside the
        // file.
        const ULONGLONG first = start + (*offsets)[i];
        // A frame is read only when used: one that the file cannot hold
        // would fail far from here.
        if (first > fileLength || fileLength - first < static_cast<ULONGLONG>(size))
            throw CGInvalidDataException(L"Pixel data frame " + Decimal(i) + L" of " + Decimal(size) +
                                         L" bytes at " + Decimal(static_cast<long long>(first)) +
                                         L" reaches past the end of the file (" +
                                         Decimal(static_cast<long long>(fileLength)) + L" bytes)");
        // Worked out once, for the first frame. Bits Allocated is read only for uncompressed OB
        // data, so a compressed file may lack it. Uncompressed OB with 16 bits allocated does not
        // count as byte data.
        if (byteData < 0)
            byteData = vr == NDcm::EVR_OB && !(id == crexUncompressed && GetBitsAllocated(set) != 8) ? 1 : 0;
        CFileStore store = value.Skip((*offsets)[i]);
        // Without the cut the range would run on past this frame to the end of the value.
        store.SetLength(static_cast<UINT>(size));
        frames.push_back(std::make_unique<NDcm::CFrame>(store, byteData == 1));
    }
    auto pixelData = std::make_unique<NDcm::CPixelData>();
    pixelData->SetFrames(&frames, syntax);
    set->InsertPixelData(std::move(pixelData));
}

int CPacsFileReader::GetBitsAllocated(NDcm::CSet* set) {
    int bits = 0;
    if (!set->GetValue(NDcm::tagBitsAllocated, &bits))
        throw CGInvalidDataException(L"Failed to read tag TAG_BITSALLOCATED");
    return bits;
}

// A missing tag means uncompressed, but one that is present and unreadable is an error. The number
// is not checked here; the conversion to a transfer syntax in ReadPixelData does that.
cr_ex_type CPacsFileReader::GetNorvixCompressionId(NDcm::CSet* set) {
    const NDcm::CValue* value = set->FindValue(NPacs::tagNorvixCompressionId, set);
    if (!value) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Information))
            NGEventLog::Log(NGEventLog::Information, 13367,
                            NGEventLog::CMessage(
                                L"DCM_NORVIX_CMPRESSION_ID tag not found, actings as compression type = 0"));
        return crexUncompressed;
    }
    int id = 0;
    if (!value->Get(&id)) throw CGInvalidDataException(L"Failed to read tag DCM_NORVIX_COMPRESSION_ID");
    return static_cast<cr_ex_type>(id);
}

// The bits are independent, so one call can make both repairs.
void CPacsFileReader::Repair(NDcm::CSet* set, unsigned bits) {
    if (bits & eRepairCompressionTags) RemoveNorvixCompressionTags(set);
    if (bits & eRepairThumbnailSequence) RemoveNorvixThumbnailSequence(set);
}

// Both tags describe the pixel data as it lies in the file. Once ReadPixelData has cut the frames
// and set their syntax, the set can do without them.
void CPacsFileReader::RemoveNorvixCompressionTags(NDcm::CSet* set) {
    set->RemoveValue(NPacs::tagNorvixCompressionId, set);
    set->RemoveValue(NPacs::tagNorvixFrameOffsetTable, set);
}

void CPacsFileReader::RemoveNorvixThumbnailSequence(NDcm::CSet* set) {
    set->RemoveValue(NPacs::tagNorvixThumbnailSequence, set);
}
