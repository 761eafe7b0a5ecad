/*
 * Turns a DICOM byte stream into a patient tree of one image plus one receiver per frame.
 * ReadDicom passes over the stream twice: a scan walks the element heads to find the pixel data
 * and notes a few values in CPixelDataScan, then the stream goes back and the bytes between the
 * two noted positions are parsed into a set. The scan's compression id and the header fix the
 * transfer syntax, and that decides how the pixel data is cut into frames. The stream must
 * therefore be able to seek backwards, and it is placed at the first frame only at the very end.
 */
#include "archlink/archivefile/dcmcommonutil.h"

#include "archlink/archivefile/imageattributes.h"
#include "archlink/archivefile/packetframe.h"
#include "archlink/archivefile/pacstags.h"
#include "basecraft/eventlog.h"
#include "basecraft/exceptions.h"
#include "basecraft/filestore.h"
#include "basecraft/guidts.h"
#include "basecraft/strutil.h"
#include "finepack/ceutil.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "platform/exception.h"
#include "platform/file.h"
#include "tagstream/charsetinfo.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"
#include "tagstream/transfersyntax.h"
#include "tagstream/value.h"

#include <cwchar>
#include <string>

namespace {

// The length by which DICOM marks an element whose end is shown by a delimiter instead of a byte
// count.
constexpr unsigned kUndefinedLength = 0xFFFFFFFFu;

// What the scan of a stream finds up to the first byte of its pixel data.
struct CPixelDataScan {
    NDcm::PART10INFO m_info;
    // Stays 0 when the stream has no Bits Allocated, and then a big-endian stream keeps its
    // big-endian syntax.
    int m_bitsAllocated = 0;
    NDcm::EVR m_pixelDataVR = NDcm::EVR_OB;
    // Stream positions: the data set start and the pixel data head bound the part that is parsed
    // in the second pass, and the pixel data value is the base to which frame offsets are added.
    ULONGLONG m_dataSetStart = 0;
    ULONGLONG m_pixelDataHead = 0;
    ULONGLONG m_pixelDataValue = 0;
    unsigned m_pixelDataLength = 0;
    bool m_encapsulated = false;
    int m_numberOfFrames = 1;
    int m_compressionId = 0;
    // A single offset of 0 unless the stream brings a table, so that compressed pixel data without
    // a table counts as one frame filling the whole value.
    RG<unsigned> m_frameOffsets{0u};
};

void LogIfOn(NGEventLog::EKind kind, int id, const NGEventLog::CMessage& message) {
    if (NGEventLog::IsBeingLogged(kind)) NGEventLog::Log(kind, id, message);
}

// Reads count bytes and drops them, a bounded piece at a time: the count
// comes from the stream and sizes no memory.
bool SkipBytes(NDcm::CStrm* strm, unsigned count) {
    thread_local BYTE scratch[4096];
    while (count > 0) {
        // 10000 bytes, for example, go in pieces of 4096, 4096 and 1808.
        const unsigned piece = count < sizeof scratch ? count : static_cast<unsigned>(sizeof scratch);
        if (!strm->Read(scratch, piece)) return false;
        count -= piece;
    }
    return true;
}

// Goes back to the element's head and reads the whole value, sequences of
// undefined length included, dropping it.
bool SkipElement(NDcm::CStrm* strm, ULONGLONG elementStart) {
    // The caller has already consumed the head, and ReadValue needs the tag, VR and length from
    // it, so the head is read a second time.
    if (!strm->Seek(static_cast<LONGLONG>(elementStart), CFile::begin)) return false;
    NDcm::CTag tag;
    NDcm::EVR vr = NDcm::EVR_NONE;
    unsigned length = 0;
    const NDcm::CSet context;
    if (!strm->ReadElementHead(&tag, &vr, &length, context)) return false;
    NDcm::CValue value(vr);
    return strm->ReadValue(&value, tag, vr, length, context);
}

// An empty value counts as success and leaves *out as it was, so the defaults of CPixelDataScan
// survive an element that is present without content.
bool ReadNumber(NDcm::CStrm* strm, NDcm::EVR vr, unsigned length, int* out) {
    NDcm::CValue value(vr);
    const NDcm::CSet context;
    if (!value.ReadFrom(strm, length, context)) return false;
    if (!value.IsEmpty()) value.Get(out);
    return true;
}

// Visits the top-level elements in stream order. The loop ends only at Pixel Data or at a read
// that fails, so a stream without Pixel Data gives false. Values noted here count only if their
// elements come before Pixel Data.
bool ScanForPixelData(CPixelDataScan* scan, NDcm::CStrm* strm) {
    if (!strm->Seek(0, CFile::begin)) return false;
    if (!strm->ReadPart10Header(&scan->m_info, nullptr)) return false;
    scan->m_dataSetStart = strm->GetPosition();
    const NDcm::CSet context;
    for (;;) {
        // Kept before the head is read: SkipElement returns to it, and for Pixel Data it marks
        // where the data set to be parsed ends.
        const ULONGLONG elementStart = strm->GetPosition();
        NDcm::CTag tag;
        NDcm::EVR vr = NDcm::EVR_NONE;
        unsigned length = 0;
        if (!strm->ReadElementHead(&tag, &vr, &length, context)) return false;
        if (tag == NDcm::tagPixelData) {
            // With undefined length the value starts with an item holding the offset table. It is
            // passed over, so that m_pixelDataValue lies on the item head of the first frame: 8
            // bytes into the value for an empty table, 20 for a table of 12 bytes.
            if (length == kUndefinedLength) {
                scan->m_encapsulated = true;
                BYTE item[8];
                if (!strm->Read(item, sizeof item)) return false;
                // The item length is little endian whatever the data set's byte order: bytes 10 01
                // 00 00 (hex) give 272.
                const unsigned table = item[4] | item[5] << 8 | item[6] << 16 | static_cast<unsigned>(item[7]) << 24;
                if (!SkipBytes(strm, table)) return false;
            }
            scan->m_pixelDataHead = elementStart;
            scan->m_pixelDataValue = strm->GetPosition();
            scan->m_pixelDataLength = length;
            scan->m_pixelDataVR = vr;
            return true;
        }
        if (tag == NPacs::tagNumberOfFrames) {
            if (!ReadNumber(strm, vr, length, &scan->m_numberOfFrames)) return false;
        } else if (tag == NDcm::tagBitsAllocated) {
            if (!ReadNumber(strm, vr, length, &scan->m_bitsAllocated)) return false;
        } else if (tag == NPacs::tagNorvixCompressionId) {
            if (!ReadNumber(strm, vr, length, &scan->m_compressionId)) return false;
        } else if (tag == NPacs::tagNorvixFrameOffsetTable) {
            NDcm::CValue value(vr);
            if (!value.ReadFrom(strm, length, context)) return false;
            if (!value.IsEmpty()) value.Get(&scan->m_frameOffsets);
        } else if (length != 0 && length != kUndefinedLength) {
            // A known length can be passed over unparsed. The end of an undefined length is found
            // only by parsing the content, so that case goes to SkipElement, as does an empty
            // value.
            if (!SkipBytes(strm, length)) return false;
        } else if (!SkipElement(strm, elementStart)) {
            return false;
        }
    }
}

// A compression id other than 0 outranks the syntax in the header. Id 0, which also stands for a
// stream without the element, lets the header decide. An unlisted id gives a default CGUID, and
// ReadDicom tests for that with IsValid before it plans any frame.
CGUID TransferSyntaxFromCompressionId(const CPixelDataScan& scan) {
    const CGUID& header = scan.m_info.m_transferSyntaxUID;
    switch (scan.m_compressionId) {
    case 0:
        // Single bytes have no byte order, so OB data with 8 bits allocated can be named little
        // endian. OB with 16 bits, or another VR, stays big endian.
        if (header == NDcm::uidTSExplicitBigEndian)
            return scan.m_pixelDataVR == NDcm::EVR_OB && scan.m_bitsAllocated == 8 ? NDcm::uidTSExplicitLittleEndian
                                                                             : NDcm::uidTSExplicitBigEndian;
        if (header == NDcm::uidTSOstrelWavelet) return NDcm::uidTSOstrelWaveletProgressive;
        return header;
    case 16: return NDcm::uidTSRLELossless;
    case 17: return NDcm::uidTSJPEG8BitDefault;
    case 18: return NDcm::uidTSJPEG12BitDefault;
    case 19: return NDcm::uidTSJPEGLosslessDefault;
    case 20: return NDcm::uidTSOstrelPressivo20;
    case 21: return NDcm::uidTSOstrelPressivo21;
    case 22: return NDcm::uidTSOstrelPressivo22;
    case 23: return NDcm::uidTSOstrelPressivo23;
    case 29: return NDcm::uidTSOstrelPressivo29;
    case 27: return NDcm::uidTSOstrelClarivo;
    default: return CGUID();
    }
}

// The frame sizes of the layout, checked against what the stream holds:
// false when they do not fit (the sizes come from the stream).
bool PlanFrames(const CPixelDataScan& scan, const CGUID& ts, int imageFrames, ULONGLONG remaining,
                std::vector<int>* sizes, unsigned* first, bool* items) {
    *first = 0;
    *items = scan.m_encapsulated;
    if (scan.m_encapsulated) {
        // Every frame takes at least its 8-byte item head.
        if (scan.m_numberOfFrames < 1 || static_cast<ULONGLONG>(scan.m_numberOfFrames) > remaining / 8) return false;
        // Size 0 stands for not yet known: each receiver takes its size from the item head.
        sizes->assign(static_cast<std::size_t>(scan.m_numberOfFrames), 0);
        return true;
    }
    const unsigned length = scan.m_pixelDataLength;
    // The whole value must still lie ahead in the stream, which also bounds the frames cut from it
    // below.
    if (length == kUndefinedLength || length > remaining) return false;
    // Compressed frames in a value of known length are cut at the offset table, the last one
    // ending with the value. Offsets 0, 1000 and 2500 in 4000 bytes give sizes 1000, 1500 and
    // 1500.
    if (NDcm::IsCompressedTS(ts)) {
        const RG<unsigned>& offsets = scan.m_frameOffsets;
        const int n = offsets.GetSize();
        if (n < 1) return false;
        for (int k = 0; k < n; ++k) {
            const unsigned end = k + 1 < n ? offsets[k + 1] : length;
            // Refuses empty frames and offsets that fall back. As each offset must lie below the
            // next and the last below the length, every frame lies inside the value. The upper
            // limit keeps the size within an int.
            if (end <= offsets[k] || end - offsets[k] > 0x7FFFFFFFu) return false;
            sizes->push_back(static_cast<int>(end - offsets[k]));
        }
        *first = offsets[0];
        // The archive's JPEG frames lie in items whose offsets point behind
        // the item heads: each receiver reads its frame's head, so that it
        // gets the frame alone, as the archive file reader does.
        if (scan.m_compressionId == crexJpeg) {
            // A first offset of 16 becomes 8, the start of that frame's item head; below 8 there
            // is no room for a head.
            if (*first < 8) return false;
            *first -= 8;
            *items = true;
            // The sizes worked out above have served as a check of the table; the receivers now
            // take theirs from the item heads.
            sizes->assign(sizes->size(), 0);
        }
        return true;
    }
    // Uncompressed frames are equal shares of the value. No more frames than bytes are accepted,
    // so a share is at least 1 byte. A remainder belongs to no frame: 5003 bytes in 10 frames give
    // 500 each and leave 3.
    if (imageFrames < 1 || static_cast<unsigned>(imageFrames) > length) return false;
    const unsigned size = length / static_cast<unsigned>(imageFrames);
    if (size > 0x7FFFFFFFu) return false;
    sizes->assign(static_cast<std::size_t>(imageFrames), static_cast<int>(size));
    return true;
}

std::unique_ptr<CDPatient> CreatePatientFromSet(std::unique_ptr<NDcm::CSet> set) {
    // Missing UIDs must be filled in here, while the set is still at hand: the image takes it over
    // below.
    if (!set->FindValue(NDcm::tagStudyInstanceUID)) set->InsertValue(NDcm::tagStudyInstanceUID, CString(L"1"));
    if (!set->FindValue(NDcm::tagSeriesInstanceUID)) set->InsertValue(NDcm::tagSeriesInstanceUID, CString(L"1"));
    // Built from the image upwards, each level handing its ownership to the one above.
    auto image = std::make_unique<CDImage>(std::move(set));
    auto series = std::make_unique<CDSeries>();
    series->AddImage(std::move(image), CGUID());
    auto study = std::make_unique<CDStudy>();
    study->AddSeries(std::move(series));
    auto patient = std::make_unique<CDPatient>();
    patient->AddStudy(std::move(study));
    return patient;
}

} // namespace

namespace NDcmCommonUtil {

std::unique_ptr<CDPatient> ReadDicom(NDcm::CStrm* strm, RGQ<CPacketFrame>& frames, const NDcm::CCharsetInfo* charset) {
    // Emptied first, and again in each handler below, so that a null result never comes with
    // receivers left in the list.
    frames.RemoveAll();
    CPixelDataScan scan;
    if (!ScanForPixelData(&scan, strm)) return nullptr;
    try {
        strm->Seek(static_cast<LONGLONG>(scan.m_dataSetStart), CFile::begin);
        // A data set starting at 300 with the pixel data head at 1500 gives 1200 bytes to parse,
        // which keeps the pixel data itself out of the set.
        const ULONGLONG setLength = scan.m_pixelDataHead - scan.m_dataSetStart;
        // The length is narrowed to 32 bits below: a larger one would be cut, and an equal one is
        // the mark for undefined length.
        if (setLength >= kUndefinedLength) return nullptr;
        std::unique_ptr<CDPatient> patient = CreatePatientFromStream(strm, charset, static_cast<unsigned>(setLength));
        if (!patient || patient->GetStudyCount() < 1) return nullptr;
        CDStudy* study = patient->GetStudy(0);
        if (study->GetSeriesCount() < 1) return nullptr;
        CDSeries* series = study->GetSeries(0);
        if (series->GetImageCount() < 1) return nullptr;
        CDImage* image = series->GetImage(0);
        NPacs::CompleteImageAttributes(image);
        const CGUID ts = TransferSyntaxFromCompressionId(scan);
        if (!ts.IsValid()) {
            LogIfOn(NGEventLog::Error, 12924,
                    NGEventLog::CMessage(L"Unknown transfer syntax for image: %1")
                        << scan.m_info.m_sopInstanceUID.ToString());
            return nullptr;
        }
        std::vector<int> sizes;
        unsigned first = 0;
        bool items = false;
        const ULONGLONG end = strm->GetLength();
        // The comparison keeps the unsigned subtraction from wrapping to a huge number when the
        // stream ends before the value.
        const ULONGLONG remaining = end > scan.m_pixelDataValue ? end - scan.m_pixelDataValue : 0;
        // Without a known length the remaining bytes are passed as all ones, so that PlanFrames
        // does not refuse frames that are still to arrive.
        const bool lengthKnown = strm->GetFileStore()->IsLengthKnown();
        if (!PlanFrames(scan, ts, image->GetFrameCount(), lengthKnown ? remaining : ~0ull, &sizes, &first,
                        &items))
            return nullptr;
        // The image gets one empty store per frame, in the order of the receivers, so store k and
        // receiver k belong to the same frame. The bytes collect in the receivers.
        RG<CFileStore> stores;
        for (const int size : sizes) {
            frames.Add(std::make_unique<CPacketFrame>(size, items));
            stores.Add(CFileStore());
        }
        image->SetEncodedPixelData(image->GetEncodedMetaPixelData(), stores, ts);
        // Parsing the set has moved the stream. The receivers read from wherever it stands, so
        // this seek has to follow all other reading.
        strm->Seek(static_cast<LONGLONG>(scan.m_pixelDataValue + first), CFile::begin);
        return patient;
    } catch (const CGException&) {
        frames.RemoveAll();
        return nullptr;
    } catch (CException* e) {
        // Caught by pointer, the exception has to be deleted by its handler.
        e->Delete();
        frames.RemoveAll();
        return nullptr;
    } catch (const std::exception&) {
        frames.RemoveAll();
        return nullptr;
    }
}

std::unique_ptr<CDPatient> CreatePatientFromStream(NDcm::CStrm* strm, const NDcm::CCharsetInfo* charset,
                                                   unsigned length) {
    auto set = std::make_unique<NDcm::CSet>();
    // Given to the set before the read, so that it is in place when the first text element is met.
    if (charset) set->SetCharsetInfo(*charset);
    // No element is named to stop at, so the length alone bounds the read.
    if (!strm->ReadSet(set.get(), length, NPacs::tagNoTag)) {
        LogIfOn(NGEventLog::Error, 13250, NGEventLog::CMessage(L"failed to read DICOM set"));
        return nullptr;
    }
    return CreatePatientFromSet(std::move(set));
}

// Entries that cannot be used are logged and passed over, the rest still count. For "100;abc" the
// number 100 is offered to AddCharset, while "abc" converts to 0 and is logged as invalid, just as
// a plain "0" or an empty entry would be.
std::unique_ptr<NDcm::CCharsetInfo> CharsetInfoFromString(const CString& numbers) {
    if (numbers.IsEmpty()) return nullptr;
    RG<CString> parts;
    NGStrUtil::Split(&parts, numbers, L";");
    auto info = std::make_unique<NDcm::CCharsetInfo>();
    for (int i = 0; i < parts.GetSize(); ++i) {
        const int n = static_cast<int>(std::wcstol(parts[i].GetString(), nullptr, 10));
        if (n == 0) {
            LogIfOn(NGEventLog::Warning, 13251,
                    NGEventLog::CMessage(L"%1: Ignoring invalid charset number %2") << numbers << parts[i]);
        } else if (!info->AddCharset(n)) {
            LogIfOn(NGEventLog::Warning, 13252,
                    NGEventLog::CMessage(L"%1: Ignoring undefined charset number %2") << numbers << parts[i]);
        }
    }
    // Null instead of an empty object makes CreatePatientFromStream leave the set's own
    // character-set state alone.
    if (info->IsEmpty()) return nullptr;
    return info;
}

} // namespace NDcmCommonUtil
