// Pixel Data (7FE0,0010) in streams: native pixel data cut into frames,
// encapsulated pixel data as a basic offset table and fragments grouped
// into frames, and the writing of both with their offset tables.
#include "tagstream/strm.h"

#include "basecraft/guidts.h"
#include "platform/file.h"
#include "tagstream/dump.h"
#include "tagstream/pixeldata.h"
#include "tagstream/set.h"
#include "tagstream/strmimpl.h"
#include "tagstream/tags.h"
#include "tagstream/transfersyntax.h"

namespace NDcm {

using NStrm::Log;

namespace {

constexpr CTag tagNumberOfFrames{0x0028, 0x0008};
constexpr CTag tagTrailingPadding{0xFFFC, 0xFFFC};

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

// The frames that the fragments make: by the offset table when it matches
// the fragments' places, else repaired to one frame or one per fragment.
bool BuildFrames(std::vector<CFragment>& fragments, const std::vector<unsigned int>& table, ULONGLONG firstFragment,
                 const std::vector<ULONGLONG>& itemPositions, const CSet& set, const CGUID& transferSyntax,
                 FrameList* frames) {
    int n = 1;
    if (transferSyntax != uidTSMPEG2MainProfileMainLevel) {
        bool readable = true;
        n = DeclaredFrames(set, &readable);
        if (!readable || n < 1) {
            Log(NGEventLog::Warning, 13649,
                [] { return NGEventLog::CMessage(L"Found empty or zero frame count, assuming value '1'"); });
            n = 1;
        }
    }
    std::vector<std::size_t> starts;
    bool matched = true;
    std::size_t i = 0;
    for (std::size_t f = 0; f < fragments.size() && i < table.size(); ++f) {
        const ULONGLONG offset = itemPositions[f] - firstFragment;
        if (table[i] < offset) {
            Log(NGEventLog::Warning, 10344, [&] {
                return NGEventLog::CMessage(
                           L"frame #%1: Basic Offset Table entry %2 does not match fragment position %3")
                       << i << table[i] << offset;
            });
            matched = false;
            break;
        }
        if (table[i] == offset) {
            starts.push_back(f);
            ++i;
        }
    }
    if (matched && i < table.size()) {
        Log(NGEventLog::Warning, 10345,
            [] { return NGEventLog::CMessage(L"Basic Offset Table contains more entries than actual frames"); });
        matched = false;
    }
    if (matched && (table.empty() || static_cast<int>(starts.size()) != n)) matched = false;
    if (!matched) {
        if (n != static_cast<int>(fragments.size()) && n != 1) {
            Log(NGEventLog::Error, 10347,
                [] { return NGEventLog::CMessage(L"Basic Offset Table invalid - pixel data cannot be interpreted"); });
            return false;
        }
        if (!table.empty())
            Log(NGEventLog::Warning, 10346,
                [] { return NGEventLog::CMessage(L"Basic Offset Table invalid - repairing"); });
        starts.clear();
        for (int k = 0; k < n; ++k) starts.push_back(static_cast<std::size_t>(k));
    }
    for (std::size_t k = 0; k < starts.size(); ++k) {
        auto frame = std::make_unique<CFrame>();
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : fragments.size();
        for (std::size_t f = starts[k]; f < end; ++f) frame->AddFragment(fragments[f]);
        frames->push_back(std::move(frame));
    }
    return true;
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
            Log(NGEventLog::Warning, 10350, [&] {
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
            Log(NGEventLog::Error, 10351,
                [] { return NGEventLog::CMessage(L"pixel data frame count incorrect, was reset to single frame"); });
            n = 1;
        }
        // A negative count or one above the bytes cannot be meant.
        if (n < 0 || static_cast<unsigned int>(n) > length) n = 1;
        if (length % static_cast<unsigned int>(n) > 1) {
            Log(NGEventLog::Warning, 10352, [] {
                return NGEventLog::CMessage(L"#frames does not match %1, treated as single-frame") << tagPixelData;
            });
            n = 1;
        }
        if (nested && n != 1) {
            Log(NGEventLog::Warning, 13305, [] {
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
        Log(NGEventLog::Error, 12872, [] {
            return NGEventLog::CMessage(L"failed to read pixel data because bits allocated %1 was not found, or is 0")
                   << tagBitsAllocated;
        });
        // The bytes are still read, as the VR has them: words for OW,
        // bytes otherwise; a data set is not lost for one missing number.
        bitsAllocated = vr == EVR_OW ? 16 : 8;
    }
    if (bitsAllocated != 8 && bitsAllocated != 16)
        Log(NGEventLog::Information, 12873,
            [&] { return NGEventLog::CMessage(L"bits allocated is %1") << bitsAllocated; });
    if (vr == EVR_OB && bitsAllocated != 8 && !IsCompressedTS(m_transferSyntax)) {
        Log(NGEventLog::Information, 12874, [&] {
            return NGEventLog::CMessage(L"uncompressed pixel data with VR = OB and bits allocated = %1")
                   << bitsAllocated;
        });
        vr = EVR_OW;
    }
    return fragment->ReadFrom(this, length, vr, m_allowFileRefs);
}

bool CStrm::ReadPixelDataEncapsulated(CPixelData* pixelData, const CSet& set) {
    if (!IsCompressedTS(m_transferSyntax)) {
        Log(NGEventLog::Error, 10348, [&] {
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
            Log(NGEventLog::Warning, 10349,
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
                Log(NGEventLog::Error, 10343, [] { return NGEventLog::CMessage(L"malformatted Basic Offset Table"); });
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
    if (!BuildFrames(fragments, table, firstFragment, itemPositions, set, m_transferSyntax, &frames)) return false;
    return pixelData->SetFrames(&frames, m_transferSyntax);
}

// ---- writing ---------------------------------------------------------------------

void CStrm::WritePixelDataX(const CPixelData& pixelData) {
    if (pixelData.IsCompressed())
        WritePixelDataCompressedX(pixelData);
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
    for (int i = 0; i < pixelData.GetFrameCount(); ++i) pixelData.GetFrame(i).WriteUncompressedToX(this, false, false);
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

void CStrm::WritePixelDataCompressedX(const CPixelData& pixelData) {
    WritePixelDataCompressedHeadX();
    WriteBasicOffsetTableX(pixelData);
    for (int i = 0; i < pixelData.GetFrameCount(); ++i) pixelData.GetFrame(i).WriteCompressedToX(this, true, true);
    WritePixelDataCompressedTailX();
}

void CStrm::WriteBasicOffsetTableX(const CPixelData& pixelData) {
    if (pixelData.GetTransferSyntax() == uidTSMPEG2MainProfileMainLevel) {
        WriteElementHeadX(tagItem, EVR_NONE, 0);
        return;
    }
    const int frames = pixelData.GetFrameCount();
    WriteElementHeadX(tagItem, EVR_NONE, 4u * static_cast<unsigned int>(frames));
    // Each entry is where a frame's first item begins: every fragment of the
    // frames before takes its item head and its bytes padded to even.
    unsigned int offset = 0;
    for (int i = 0; i < frames; ++i) {
        WriteUInt32(offset);
        const CFrame& frame = pixelData.GetFrame(i);
        for (int f = 0; f < frame.GetFragmentCount(); ++f) {
            const unsigned int length = frame.GetFragment(f).GetLength();
            offset += 8 + length + length % 2;
        }
    }
}

void CStrm::WriteEmptyBasicOffsetTableX(int frameCount) {
    WriteElementHeadX(tagItem, EVR_NONE, 4u * static_cast<unsigned int>(frameCount));
    for (int i = 0; i < frameCount; ++i) WriteUInt32(0);
}

void CStrm::FillEmptyBasicOffsetTableX(ULONGLONG tablePosition, const RG<ULONGLONG>& positions) {
    const ULONGLONG back = GetPosition();
    const auto count = static_cast<unsigned int>(positions.GetSize());
    m_file->Seek(static_cast<LONGLONG>(tablePosition), CFile::begin);
    WriteElementHeadX(tagItem, EVR_NONE, 4 * count);
    for (ULONGLONG position : positions)
        WriteUInt32(static_cast<unsigned int>(position - tablePosition - 4ULL * count - 8));
    m_file->Seek(static_cast<LONGLONG>(back), CFile::begin);
}

} // namespace NDcm
