// Pixel Data (7FE0,0010) in streams: native pixel data cut into frames,
// encapsulated pixel data as a basic offset table and fragments grouped
// into frames, and the writing of both with their offset tables.
#include "tagstream/strm.h"

#include "basecraft/guidts.h"
#include "platform/file.h"
#include "tagstream/dicomexception.h"
#include "tagstream/dump.h"
#include "tagstream/pixeldata.h"
#include "tagstream/set.h"
#include "tagstream/strmimpl.h"
#include "tagstream/strmwriteguard.h"
#include "tagstream/tags.h"
#include "tagstream/transfersyntax.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace NDcm {

using NGEventLog::LogIf;

namespace {

constexpr CTag tagNumberOfFrames{0x0028, 0x0008};
constexpr CTag tagTrailingPadding{0xFFFC, 0xFFFC};
constexpr CTag tagExtendedOffsetTable{0x7FE0, 0x0001};
constexpr CTag tagExtendedOffsetTableLengths{0x7FE0, 0x0002};

using FrameList = std::vector<std::unique_ptr<CFrame>>;

// The frame count a set declares: 1 when absent; readable tells whether a
// present value is one integer.
int DeclaredFrames(const CSet& set, bool* readable) {
    *readable = true;
    const CValue* value = set.FindValue(tagNumberOfFrames, &set);
    if (!value) return 1;
    int frames = 0;
    *readable = value->Get(&frames);
    return frames;
}

// The first bytes of a fragment; fewer when it is shorter or cannot be read.
std::string FragmentHead(CFragment& fragment, UINT count) {
    CFileStore store = fragment.GetLittleEndianFileStore(false);
    count = std::min(count, store.GetLength());
    std::string head(count, '\0');
    if (store.IsMemory()) {
        if (count) std::memcpy(head.data(), store.GetData(), count);
        return head;
    }
    store.SetLength(count);
    try {
        head.resize(store.Read(reinterpret_cast<BYTE*>(head.data())));
    } catch (CException* e) {
        e->Delete();
        head.clear();
    }
    return head;
}

// Whether a fragment begins a frame of its own: a JPEG or JPEG-LS start of
// image, a JPEG 2000 codestream or JP2 signature, or, in RLE, the header of
// 16 numbers whose first offset is 64.
bool BeginsFrame(const std::string& head, bool rle) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(head[i]); };
    if (rle)
        return head.size() >= 8 && byte(0) >= 1 && byte(0) <= 15 && head.compare(1, 3, std::string(3, '\0')) == 0 &&
               head.compare(4, 4, std::string("\x40\0\0\0", 4)) == 0;
    return (head.size() >= 3 && byte(0) == 0xFF && byte(1) == 0xD8 && byte(2) == 0xFF) ||
           (head.size() >= 4 && byte(0) == 0xFF && byte(1) == 0x4F && byte(2) == 0xFF && byte(3) == 0x51) ||
           (head.size() >= 8 && head.compare(0, 8, std::string("\0\0\0\x0CjP  ", 8)) == 0);
}

// The index of each frame's first fragment from a table of offsets (counted
// from the first fragment item), when every entry names the start of a
// fragment item in order from the first; empty otherwise, logged.
std::vector<std::size_t> MatchTable(const std::vector<ULONGLONG>& table, const std::vector<ULONGLONG>& itemOffsets,
                                    const wchar_t* name) {
    std::vector<std::size_t> starts;
    std::size_t i = 0;
    for (std::size_t f = 0; f < itemOffsets.size() && i < table.size(); ++f) {
        // The first entry must be the first fragment: no fragment belongs to no frame.
        if (table[i] < itemOffsets[f] || (i == 0 && table[i] != itemOffsets[f])) {
            LogIf(NGEventLog::Warning, 10344, [&] {
                return NGEventLog::CMessage(L"frame #%1: %2 entry %3 does not match fragment position %4")
                       << i << name << table[i] << itemOffsets[f];
            });
            return {};
        }
        if (table[i] == itemOffsets[f]) {
            starts.push_back(f);
            ++i;
        }
    }
    if (i < table.size()) {
        LogIf(NGEventLog::Warning, 10345,
              [&] { return NGEventLog::CMessage(L"%1 contains more entries than actual frames") << name; });
        return {};
    }
    return starts;
}

// The frames that the fragments make: one stream for video; else by the
// extended offset table when the set has one, by the basic offset table
// when it is filled, and when neither serves, one frame of all fragments,
// one frame per fragment, or a frame from each fragment that begins a
// codestream, whichever gives the declared number of frames.
bool BuildFrames(CStrm& strm, std::vector<CFragment>& fragments, const std::vector<unsigned int>& basicTable,
                 ULONGLONG firstFragment, const std::vector<ULONGLONG>& itemPositions, const CSet& set,
                 const CGUID& transferSyntax, FrameList* frames) {
    int n = 1;
    if (!IsVideoTS(transferSyntax)) {
        bool readable = true;
        n = DeclaredFrames(set, &readable);
        if (!readable || n < 1) {
            LogIf(NGEventLog::Warning, 13649,
                  [] { return NGEventLog::CMessage(L"Found empty or zero frame count, assuming value '1'"); });
            n = 1;
        }
    }
    std::vector<ULONGLONG> itemOffsets;
    for (ULONGLONG position : itemPositions) itemOffsets.push_back(position - firstFragment);
    const auto frameCount = static_cast<std::size_t>(n);
    std::vector<std::size_t> starts;
    RG<unsigned long long> extended;
    const CValue* extendedTable = set.FindValue(tagExtendedOffsetTable, &set);
    if (extendedTable && extendedTable->Get(&extended) && !extended.IsEmpty()) {
        starts =
            MatchTable(std::vector<ULONGLONG>(extended.begin(), extended.end()), itemOffsets, L"Extended Offset Table");
        if (starts.size() != frameCount) {
            LogIf(NGEventLog::Warning, 10346,
                  [] { return NGEventLog::CMessage(L"Extended Offset Table invalid - repairing"); });
            starts.clear();
        }
    }
    if (starts.empty() && !basicTable.empty()) {
        starts = MatchTable(std::vector<ULONGLONG>(basicTable.begin(), basicTable.end()), itemOffsets,
                            L"Basic Offset Table");
        if (starts.size() != frameCount) {
            LogIf(NGEventLog::Warning, 10346,
                  [] { return NGEventLog::CMessage(L"Basic Offset Table invalid - repairing"); });
            starts.clear();
        }
    }
    if (starts.empty()) {
        if (frameCount == 1 || frameCount == fragments.size()) {
            for (std::size_t k = 0; k < frameCount; ++k) starts.push_back(k);
        } else {
            const bool rle = transferSyntax == uidTSRLELossless;
            // A stream that spools what it reads (an association) puts the
            // fragments' bytes into their file first.
            try {
                strm.Flush();
            } catch (CException* e) {
                e->Delete();
            }
            for (std::size_t f = 0; f < fragments.size() && starts.size() <= frameCount; ++f)
                if (BeginsFrame(FragmentHead(fragments[f], 8), rle)) starts.push_back(f);
            if (starts.size() != frameCount || starts.front() != 0) {
                LogIf(NGEventLog::Error, 10347, [] {
                    return NGEventLog::CMessage(L"Basic Offset Table invalid - pixel data cannot be interpreted");
                });
                return false;
            }
        }
    }
    for (std::size_t k = 0; k < starts.size(); ++k) {
        auto frame = std::make_unique<CFrame>();
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : fragments.size();
        for (std::size_t f = starts[k]; f < end; ++f) frame->AddFragment(fragments[f]);
        frames->push_back(std::move(frame));
    }
    return true;
}

// Where each frame's first item begins, counted from the first fragment
// item, and the bytes of each frame's fragments, as they are written: every
// fragment takes its item head and its bytes padded to even.
void WrittenFrames(const CPixelData& pixelData, RG<unsigned long long>* offsets, RG<unsigned long long>* lengths) {
    unsigned long long offset = 0;
    for (int i = 0; i < pixelData.GetFrameCount(); ++i) {
        const CFrame& frame = pixelData.GetFrame(i);
        unsigned long long bytes = 0;
        for (int f = 0; f < frame.GetFragmentCount(); ++f) {
            const unsigned int length = frame.GetFragment(f).GetLength();
            bytes += length + length % 2;
        }
        offsets->Add(offset);
        lengths->Add(bytes);
        offset += bytes + 8ULL * static_cast<unsigned long long>(frame.GetFragmentCount());
    }
}

} // namespace

bool CStrm::ReadPixelData(CPixelData* pixelData, unsigned int length, EVR vr, const CSet& set) {
    if (length == 0xFFFFFFFF) return ReadPixelDataEncapsulated(pixelData, set);
    return ReadPixelDataContiguous(pixelData, length, vr, set);
}

bool CStrm::ReadPixelDataContiguous(CPixelData* pixelData, unsigned int length, EVR vr, const CSet& set) {
    CGUID transferSyntax = m_transferSyntax;
    const bool nested = set.GetSeqEncap() != nullptr;
    if (IsCompressedTS(transferSyntax)) {
        transferSyntax = uidTSExplicitLittleEndian;
        if (!nested)
            LogIf(NGEventLog::Warning, 10350, [&] {
                return NGEventLog::CMessage(L"%1: DICOM violation: compressed TS and contiguous pixeldata at "
                                            L"top-level, reading as explicit little endian")
                       << m_transferSyntax.ToString();
            });
    }
    FrameList frames;
    if (length != 0) {
        bool readable = true;
        int n = DeclaredFrames(set, &readable);
        if (!readable || n == 0) {
            LogIf(NGEventLog::Error, 10351,
                  [] { return NGEventLog::CMessage(L"pixel data frame count incorrect, was reset to single frame"); });
            n = 1;
        }
        // A negative count or one above the bytes cannot be meant.
        if (n < 0 || static_cast<unsigned int>(n) > length) n = 1;
        if (length % static_cast<unsigned int>(n) > 1) {
            LogIf(NGEventLog::Warning, 10352, [] {
                return NGEventLog::CMessage(L"#frames does not match %1, treated as single-frame") << tagPixelData;
            });
            n = 1;
        }
        if (nested && n != 1) {
            LogIf(NGEventLog::Warning, 13305, [] {
                return NGEventLog::CMessage(L"found multiple frames in sublevel pixeldata, changed frame count to 1");
            });
            n = 1;
        }
        int bitsAllocated = set.GetBitsAllocated();
        if (bitsAllocated == 0 && nested) bitsAllocated = 8;
        const unsigned int frameLength = length / static_cast<unsigned int>(n);
        for (int k = 0; k < n; ++k) {
            CFragment fragment;
            if (!ReadFragment(&fragment, frameLength, vr, bitsAllocated)) return false;
            auto frame = std::make_unique<CFrame>();
            frame->AddFragment(fragment);
            frames.push_back(std::move(frame));
        }
        if (length % static_cast<unsigned int>(n) == 1) {
            BYTE pad;
            if (!Read(&pad, 1)) return false;
        }
    }
    return pixelData->SetFrames(&frames, transferSyntax);
}

bool CStrm::ReadFragment(CFragment* fragment, unsigned int length, EVR vr, int bitsAllocated) {
    if (length == 0) return true;
    if (bitsAllocated == 0) {
        LogIf(NGEventLog::Error, 12872, [] {
            return NGEventLog::CMessage(L"failed to read pixel data because bits allocated %1 was not found, or is 0")
                   << tagBitsAllocated;
        });
        // The bytes are still read, as the VR has them: words for OW,
        // bytes otherwise; a data set is not lost for one missing number.
        bitsAllocated = vr == EVR_OW ? 16 : 8;
    }
    if (bitsAllocated != 8 && bitsAllocated != 16)
        LogIf(NGEventLog::Information, 12873,
              [&] { return NGEventLog::CMessage(L"bits allocated is %1") << bitsAllocated; });
    // OB stays a stream of bytes whatever Bits Allocated says, as other
    // readers and writers keep it: 1-bit data packed into bytes is never
    // swapped when the byte order changes.
    if (vr == EVR_OB && bitsAllocated != 8 && !IsCompressedTS(m_transferSyntax))
        LogIf(NGEventLog::Information, 12874, [&] {
            return NGEventLog::CMessage(L"uncompressed pixel data with VR = OB and bits allocated = %1")
                   << bitsAllocated;
        });
    return fragment->ReadFrom(this, length, vr, m_allowFileRefs);
}

bool CStrm::ReadPixelDataEncapsulated(CPixelData* pixelData, const CSet& set) {
    if (!IsCompressedTS(m_transferSyntax)) {
        LogIf(NGEventLog::Error, 10348, [&] {
            return NGEventLog::CMessage(L"%1: DICOM violation: uncompressed TS does not support fragmented pixeldata")
                   << m_transferSyntax.ToString();
        });
        return false;
    }
    ChangeIndent(1);
    struct SUnindent {
        CStrm* strm;
        ~SUnindent() { strm->ChangeIndent(-1); }
    } unindent{this};
    std::vector<CFragment> fragments;
    std::vector<ULONGLONG> itemPositions;
    std::vector<unsigned int> table;
    ULONGLONG firstFragment = 0;
    for (int item = 0;; ++item) {
        const ULONGLONG itemStart = GetPosition();
        CTag tag;
        EVR vr = EVR_NONE;
        unsigned int length = 0;
        if (!ReadElementHead(&tag, &vr, &length, set)) {
            const ULONGLONG position = GetPosition();
            if (!SeekToEnd() || GetPosition() != position) return false;
            LogIf(NGEventLog::Warning, 10349,
                  [] { return NGEventLog::CMessage(L"missing sequence delimiter for encapsulated pixel data"); });
            break;
        }
        if (tag == tagSequenceDelimitation) break;
        if (tag == tagTrailingPadding) {
            if (!Seek(length, CFile::current)) return false;
            break;
        }
        if (tag != tagItem || length == 0xFFFFFFFF) return false;
        if (item == 0) {
            RG<unsigned int> offsets;
            if (length > GetRemaining() || !ReadArray(&offsets, EVR_UL, length)) {
                LogIf(NGEventLog::Error, 10343,
                      [] { return NGEventLog::CMessage(L"malformatted Basic Offset Table"); });
                return false;
            }
            table.assign(offsets.begin(), offsets.end());
            firstFragment = GetPosition() + m_containedFileOffset;
            continue;
        }
        CFragment fragment;
        if (!ReadFragment(&fragment, length, EVR_OB, set.GetBitsAllocated() ? set.GetBitsAllocated() : 8)) return false;
        fragments.push_back(fragment);
        itemPositions.push_back(itemStart + m_containedFileOffset);
    }
    if (fragments.empty()) return true;
    FrameList frames;
    if (!BuildFrames(*this, fragments, table, firstFragment, itemPositions, set, m_transferSyntax, &frames))
        return false;
    return pixelData->SetFrames(&frames, m_transferSyntax);
}

// ---- writing ---------------------------------------------------------------------

bool CStrm::LeavesOffsetTableEmpty(const CPixelData& pixelData, const CSet* set) {
    // An extended offset table beside it takes the basic table's place.
    return IsVideoTS(pixelData.GetTransferSyntax()) || (set && set->FindValue(tagExtendedOffsetTable, set));
}

bool CStrm::DescribesWrittenFrames(CTag tag, const CSet* set, CValue* value) {
    if (!set || (tag != tagExtendedOffsetTable && tag != tagExtendedOffsetTableLengths)) return false;
    const CPixelData* pixelData = set->GetPixelData();
    if (!pixelData || !pixelData->IsCompressed() || IsVideoTS(pixelData->GetTransferSyntax())) return false;
    RG<unsigned long long> offsets, lengths;
    WrittenFrames(*pixelData, &offsets, &lengths);
    *value = CValue(EVR_OV);
    value->Set(tag == tagExtendedOffsetTable ? offsets : lengths);
    return true;
}

void CStrm::WritePixelDataX(const CPixelData& pixelData, const CSet* set) {
    const CWriteGuard guard(this);
    // Fragments under a native transfer syntax make a file that no reader
    // can take: the frames must be decoded first.
    if (pixelData.IsCompressed() && !IsCompressedTS(m_transferSyntax))
        throw CDicomException(GetName() + L": pixel data encoded in " + pixelData.GetTransferSyntax().ToString() +
                              L" cannot be written in " + m_transferSyntax.ToString() +
                              L" unless its frames are decoded first");
    if (pixelData.IsCompressed())
        WritePixelDataCompressedX(pixelData, LeavesOffsetTableEmpty(pixelData, set));
    else
        WritePixelDataUncompressedX(pixelData);
}

void CStrm::WritePixelDataUncompressedHeadX(unsigned int length) {
    WriteElementHeadX(tagPixelData, m_forcePixelDataAsOB ? EVR_OB : EVR_OW, length);
}

void CStrm::WritePixelDataUncompressedTailX(unsigned int length) {
    if (length % 2) WriteRaw("\0", 1);
}

void CStrm::WritePixelDataUncompressedX(const CPixelData& pixelData) {
    const unsigned int length = pixelData.GetLength();
    WritePixelDataUncompressedHeadX(length);
    // OB is a stream of bytes in every byte order; only OW is made of words.
    const bool bytes = m_forcePixelDataAsOB;
    for (int i = 0; i < pixelData.GetFrameCount(); ++i) pixelData.GetFrame(i).WriteUncompressedToX(this, bytes, false);
    WritePixelDataUncompressedTailX(length);
}

void CStrm::WritePixelDataCompressedHeadX() {
    WriteElementHeadX(tagPixelData, EVR_OB, 0xFFFFFFFF);
    ChangeIndent(1);
}

void CStrm::WritePixelDataCompressedTailX() {
    WriteElementHeadX(tagSequenceDelimitation, EVR_NONE, 0);
    ChangeIndent(-1);
}

void CStrm::WritePixelDataCompressedX(const CPixelData& pixelData, bool emptyOffsetTable) {
    WritePixelDataCompressedHeadX();
    if (emptyOffsetTable)
        WriteElementHeadX(tagItem, EVR_NONE, 0);
    else
        WriteBasicOffsetTableX(pixelData);
    for (int i = 0; i < pixelData.GetFrameCount(); ++i) pixelData.GetFrame(i).WriteCompressedToX(this, true, true);
    WritePixelDataCompressedTailX();
}

void CStrm::WriteBasicOffsetTableX(const CPixelData& pixelData) {
    if (IsVideoTS(pixelData.GetTransferSyntax())) {
        WriteElementHeadX(tagItem, EVR_NONE, 0);
        return;
    }
    const int frames = pixelData.GetFrameCount();
    WriteElementHeadX(tagItem, EVR_NONE, 4u * static_cast<unsigned int>(frames));
    RG<unsigned long long> offsets, lengths;
    WrittenFrames(pixelData, &offsets, &lengths);
    for (unsigned long long offset : offsets) WriteUInt32(static_cast<unsigned int>(offset));
}

void CStrm::WriteEmptyBasicOffsetTableX(int frameCount) {
    WriteElementHeadX(tagItem, EVR_NONE, 4u * static_cast<unsigned int>(frameCount));
    for (int i = 0; i < frameCount; ++i) WriteUInt32(0);
}

void CStrm::FillEmptyBasicOffsetTableX(ULONGLONG tablePosition, const RG<ULONGLONG>& positions) {
    const CWriteGuard guard(this);
    const ULONGLONG back = GetPosition();
    const auto count = static_cast<unsigned int>(positions.GetSize());
    FlushPendingX();
    m_file->Seek(static_cast<LONGLONG>(tablePosition), CFile::begin);
    WriteElementHeadX(tagItem, EVR_NONE, 4 * count);
    for (ULONGLONG position : positions)
        WriteUInt32(static_cast<unsigned int>(position - tablePosition - 4ULL * count - 8));
    FlushPendingX();
    m_file->Seek(static_cast<LONGLONG>(back), CFile::begin);
}

} // namespace NDcm
