// Writing with the stream: element heads, texts, number lists and binary
// values padded to even lengths, data sets with recomputed group lengths,
// sequences and items with lengths computed in advance, the Part 10
// preamble and meta information, and raw copies of encoded files.
#include "tagstream/strm.h"

#include "basecraft/guidts.h"
#include "basecraft/strutil.h"
#include "platform/file.h"
#include "tagstream/appinfo.h"
#include "tagstream/charsetinfo.h"
#include "tagstream/dicomexception.h"
#include "tagstream/dictionary.h"
#include "tagstream/dump.h"
#include "tagstream/element.h"
#include "tagstream/other.h"
#include "tagstream/pixeldata.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/strmimpl.h"
#include "tagstream/strmwriteguard.h"
#include "tagstream/tags.h"
#include "tagstream/transfersyntax.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

namespace NDcm {

using NGEventLog::LogIf;
using NStrm::HasCause;
using NStrm::TakeText;

namespace {

constexpr ULONGLONG kUndefinedLength = 0xFFFFFFFF;

// A computed length that a 32-bit head cannot carry becomes the undefined length.
unsigned int HeadLength(ULONGLONG length) {
    // 0xFFFFFFFE is already treated as too long. WriteElementsX, CalculateSetLength and
    // CalculateSequenceLength use the same limit, and it has to stay the same in all of them, or
    // computed lengths would no longer match what is written.
    return length >= 0xFFFFFFFE ? 0xFFFFFFFF : static_cast<unsigned int>(length);
}

// Values may be written without a set around them, and then the default character set applies. It
// is static because a reference to it is returned.
const CCharsetInfo& CharsetOf(const CSet* set) {
    static const CCharsetInfo kDefault;
    return set ? set->GetCharsetInfo() : kDefault;
}

} // namespace

namespace {

// What one outermost write call gathers before handing it on; larger
// writes go to the file as they are.
constexpr std::size_t kGatherBytes = 128 * 1024;

} // namespace

void CStrm::WriteRaw(const void* data, unsigned int count) {
    const CWriteGuard guard(this);
    if (!count) return;
    if (!m_gathersWrites) {
        m_file->Write(data, count);
        return;
    }
    // What is pending goes out first, so the bytes keep their order. With 100 KB pending, another
    // 40 KB cause a flush and are then gathered, while 70 KB cause a flush and go to the file
    // directly. The buffer thus stays within kGatherBytes.
    if (m_pending.size() + count > kGatherBytes) {
        FlushPendingX();
        if (count >= kGatherBytes / 2) {
            m_file->Write(data, count);
            return;
        }
    }
    // Reserving the full size once spares the inserts from moving the buffer while it grows.
    if (m_pending.capacity() < kGatherBytes) m_pending.reserve(kGatherBytes);
    const auto* bytes = static_cast<const BYTE*>(data);
    m_pending.insert(m_pending.end(), bytes, bytes + count);
}

void CStrm::FlushPendingX() {
    if (m_pending.empty()) return;
    try {
        m_file->Write(m_pending.data(), static_cast<UINT>(m_pending.size()));
    } catch (...) {
        // After a failure it is unknown how much reached the file. The bytes are dropped so that a
        // later flush does not write them a second time, and m_writeFailed keeps the failure on
        // record before the exception goes on.
        m_pending.clear();
        m_writeFailed = true;
        throw;
    }
    m_pending.clear();
}

void CStrm::WriteUInt16(unsigned int value) {
    // The value 0x1234 goes out as 34 12 in little endian and as 12 34 in big endian.
    const BYTE b[2] = {static_cast<BYTE>(m_littleEndian ? value : value >> 8),
                       static_cast<BYTE>(m_littleEndian ? value >> 8 : value)};
    WriteRaw(b, 2);
}

void CStrm::WriteUInt32(unsigned int value) {
    BYTE b[4];
    for (int i = 0; i < 4; ++i) b[m_littleEndian ? i : 3 - i] = static_cast<BYTE>(value >> (8 * i));
    WriteRaw(b, 4);
}

// ---- heads -----------------------------------------------------------------------

void CStrm::WriteElementHeadX(CTag tag, EVR vr, unsigned int length) {
    // The head states the padded length, 8 for a value of 7 bytes, so whoever writes the value has
    // to add the pad byte. The undefined length is odd as well and would wrap to 0 if it were
    // raised.
    if (length != 0xFFFFFFFF && length % 2) ++length;
    // This has to come before the dump and the bytes of the head, since it decides between the
    // 2-byte and the 4-byte length field.
    if (TakesUnknownVR(tag, vr, length)) vr = EVR_UN;
    if (m_dump) {
        m_dump->WritePrefix();
        m_dump->WriteElementHead(tag, vr, length);
        if (vr == EVR_SQ || tag.GetGroup() == 0xFFFE || (tag == tagPixelData && length == 0xFFFFFFFF))
            *m_dump << L"// " << GetDescription(tag, CString()) << L"\n";
    }
    // The longest head has 12 bytes: 4 for the tag, 2 for the VR, 2 reserved and 4 for the length.
    // The head is put together here and written in one call.
    BYTE head[12];
    unsigned int size = 0;
    auto put = [&](unsigned int value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            head[size + (m_littleEndian ? i : bytes - 1 - i)] = static_cast<BYTE>(value >> (8 * i));
        size += static_cast<unsigned int>(bytes);
    };
    put(tag.GetGroup(), 2);
    put(tag.GetElem(), 2);
    const unsigned short group = tag.GetGroup();
    if (m_explicitVR && group != 0x0000 && group != 0xFFFE) {
        // The VR goes out as two letters in reading order, low byte first, so it does not pass
        // through put, which would swap it in big endian.
        head[size++] = static_cast<BYTE>(vr & 0xFF);
        head[size++] = static_cast<BYTE>(vr >> 8);
        if (CValue::IsLongVR(vr)) {
            head[size++] = 0;
            head[size++] = 0;
            put(length, 4);
        } else {
            // A defined length fits into two bytes here, because longer values were changed to UN
            // above.
            put(length, 2);
        }
    } else {
        put(length, 4);
    }
    WriteRaw(head, size);
}

bool CStrm::TakesUnknownVR(CTag tag, EVR vr, ULONGLONG length) const {
    // A value too long for a 2-byte length goes out as UN, whose head has 4
    // bytes for it, as DCMTK writes it; readers that know the tag take its
    // own VR again.
    const unsigned short group = tag.GetGroup();
    // The padded length counts: 0xFFFE still fits, 0xFFFF would become 0x10000 and takes UN. The
    // parameter has 64 bits so that the padding cannot wrap. Writing and computing lengths both
    // ask this method, which keeps their head sizes equal.
    return m_explicitVR && group != 0x0000 && group != 0xFFFE && !CValue::IsLongVR(vr) && length != 0xFFFFFFFF &&
           length + length % 2 > 0xFFFF;
}

bool CStrm::WriteElementHead(CTag tag, EVR vr, unsigned int length) {
    try {
        WriteElementHeadX(tag, vr, length);
        return true;
    } catch (CFileException* e) {
        // HasCause is asked before TakeText takes over the exception. Without a cause the method
        // returns false and leaves no entry in the log.
        const bool log = HasCause(e);
        const CString text = TakeText(e);
        if (log) LogIf(NGEventLog::Error, 10333, [&] { return NGEventLog::CMessage(L"%1") << text; });
        return false;
    }
}

// ---- raw bytes -------------------------------------------------------------------

void CStrm::WriteMemDataX(const void* data, unsigned int length, bool raw, bool dataLittleEndian) {
    // raw means that the bytes have no order to adapt, as with texts. Otherwise they are 16-bit
    // words and are swapped in pairs when their order differs from that of the stream.
    if (raw || dataLittleEndian == m_littleEndian) {
        WriteRaw(data, length);
        return;
    }
    // The swap is done in a copy, since the source is const. The block size is even, so no pair is
    // split between two blocks and just the last block can have an odd number of bytes.
    BYTE block[16384];
    const auto* source = static_cast<const BYTE*>(data);
    for (unsigned int done = 0; done < length;) {
        const unsigned int n = std::min<unsigned int>(sizeof block, length - done);
        SwapBytePairs(block, source + done, n);
        // An odd last byte has no partner: it goes out as it is.
        if (n % 2) block[n - 1] = source[done + n - 1];
        WriteRaw(block, n);
        done += n;
    }
}

void CStrm::WriteMemDataX(const void* data, unsigned int length, bool raw, BYTE pad, bool dataLittleEndian) {
    WriteMemDataX(data, length, raw, dataLittleEndian);
    // The counterpart to WriteElementHeadX, which has rounded the length in the head up to the
    // next even number. Without this byte the next head would begin one byte too early.
    if (length % 2) WriteRaw(&pad, 1);
}

// Copies from the current position of the source to its end, with no head, no padding and no
// change of byte order.
void CStrm::WriteFileX(const std::shared_ptr<CFile>& source) {
    const CWriteGuard guard(this);
    std::vector<BYTE> block(kGatherBytes);
    for (;;) {
        const UINT n = source->Read(block.data(), static_cast<UINT>(block.size()));
        if (n == 0) break;
        WriteRaw(block.data(), n);
    }
}

// Adds no pad byte: for an odd length that is left to the caller. The source is read at the given
// offset.
void CStrm::WriteFileRangeX(CFile& source, ULONGLONG offset, unsigned int length, bool raw, bool dataLittleEndian) {
    const CWriteGuard guard(this);
    if (length == 0) return;
    if (m_gathersWrites && (raw || dataLittleEndian == m_littleEndian)) {
        // Disk to disk as it is: the system copies without the bytes
        // passing through the process where it can.
        FlushPendingX();
        // A range shorter than promised is an error, because the head before it may already state
        // the full length.
        if (CFile::CopyRange(source, offset, *m_file, length) != length)
            throw new CFileException(CFileException::endOfFile, -1, source.GetFilePath());
        return;
    }
    // The block has 128 KB or, for shorter ranges, just their length. 128 KB is even, so
    // WriteMemDataX can swap block by block without splitting a pair.
    std::vector<BYTE> block(std::min<std::size_t>(length, kGatherBytes));
    for (unsigned int done = 0; done < length;) {
        const UINT n = std::min<UINT>(static_cast<UINT>(block.size()), length - done);
        UINT got = 0;
        // A read may return fewer bytes than asked for, so it is repeated until the block is full.
        // Zero bytes before that mean that the source ended too soon.
        while (got < n) {
            const UINT r = source.ReadAt(offset + done + got, block.data() + got, n - got);
            if (r == 0) throw new CFileException(CFileException::endOfFile, -1, source.GetFilePath());
            got += r;
        }
        WriteMemDataX(block.data(), n, raw, dataLittleEndian);
        done += n;
    }
}

// ---- values ----------------------------------------------------------------------

void CStrm::WriteStringX(const CString& text, CTag tag, EVR vr, const CSet* set) {
    const CWriteGuard guard(this);
    if (text.IsEmpty()) {
        WriteElementHeadX(tag, vr, 0);
        return;
    }
    if (CValue::IsSpecificCharsetVR(vr)) {
        RG<char> bytes;
        // The text is encoded before the head is written, for two reasons: the number of bytes can
        // differ from the number of characters, and a text that cannot be encoded throws while no
        // head has gone out for it.
        if (!CharsetOf(set).ConvertStringToMultiByte(&bytes, text, CCharsetInfo::GetCharsetDelimiters(vr),
                                                     vr != EVR_PN))
            throw CNoTranslationException(tag, L"failed to encode string: " + text);
        const auto count = static_cast<unsigned int>(bytes.GetSize());
        WriteElementHeadX(tag, vr, count);
        WriteMemDataX(bytes.GetData(), count, true, ' ', true);
        return;
    }
    const auto count = static_cast<unsigned int>(text.GetLength());
    // Texts of these VRs are short: most take no memory of their own.
    char small[64];
    std::string large;
    char* bytes = small;
    if (count > sizeof small) {
        large.resize(count);
        bytes = large.data();
    }
    const std::wstring& chars = text.Str();
    // These VRs take one byte per character, its low eight bits, so the number of characters is
    // also the length for the head.
    for (unsigned int i = 0; i < count; ++i) bytes[i] = static_cast<char>(chars[i] & 0xFF);
    WriteElementHeadX(tag, vr, count);
    // UIDs are padded with a zero byte, other texts with a space. "1.2.840" has 7 characters: the
    // head says 8, and a zero byte follows the text.
    WriteMemDataX(bytes, count, true, vr == EVR_UI ? '\0' : ' ', true);
}

template <class T>
void CStrm::WriteArrayT(const RG<T>& values, CTag tag, EVR vr) {
    const CWriteGuard guard(this);
    const unsigned int size = CValue::GetLengthFromVR(vr);
    // The product is formed in 64 bits, so a huge list is recognized and refused before anything
    // is written instead of wrapping to a small length.
    const ULONGLONG total = static_cast<ULONGLONG>(values.GetSize()) * size;
    if (total > 0xFFFFFFFE) throw new CFileException(CFileException::genericException, -1, GetName());
    // A US list too long for a short head goes out as OW.
    if (vr == EVR_US && total > 0xFFFF && m_explicitVR) vr = EVR_OW;
    // Other lists go out as UN, whose value is little endian in every
    // transfer syntax.
    const bool littleEndian = m_littleEndian || TakesUnknownVR(tag, vr, total);
    WriteElementHead(tag, vr, static_cast<unsigned int>(total));
    // Most lists are one or a few numbers: they take no memory of their own.
    BYTE small[64];
    std::vector<BYTE> large;
    // Up to 64 bytes are put together on the stack; above that the vector is resized first and
    // then supplies the address.
    BYTE* const start = total <= sizeof small ? small : (large.resize(static_cast<std::size_t>(total)), large.data());
    BYTE* b = start;
    auto put = [&](ULONGLONG value, unsigned int count) {
        for (unsigned int i = 0; i < count; ++i)
            b[littleEndian ? i : count - 1 - i] = static_cast<BYTE>(value >> (8 * i));
        b += count;
    };
    for (const T& value : values) {
        if constexpr (std::is_same_v<T, CTag>) {
            put(value.GetGroup(), 2);
            put(value.GetElem(), 2);
        } else if constexpr (std::is_same_v<T, double>) {
            // A 4-byte VR takes the number rounded to float. The bits are copied and not
            // converted, then laid out byte by byte like an integer.
            if (size == 4) {
                const float f = static_cast<float>(value);
                unsigned int bits;
                std::memcpy(&bits, &f, 4);
                put(bits, 4);
            } else {
                ULONGLONG bits;
                std::memcpy(&bits, &value, 8);
                put(bits, 8);
            }
        } else {
            // Negative entries are extended to 64 bits and cut to the size of the VR: -2 becomes
            // 0xFFFE in two bytes, from which ReadArrayT gets -2 again.
            put(static_cast<ULONGLONG>(value), size);
        }
    }
    WriteRaw(start, static_cast<unsigned int>(total));
}

void CStrm::WriteArrayX(const RG<int>& v, CTag tag, EVR vr) { WriteArrayT(v, tag, vr); }
void CStrm::WriteArrayX(const RG<unsigned int>& v, CTag tag, EVR vr) { WriteArrayT(v, tag, vr); }
void CStrm::WriteArrayX(const RG<long long>& v, CTag tag, EVR vr) { WriteArrayT(v, tag, vr); }
void CStrm::WriteArrayX(const RG<unsigned long long>& v, CTag tag, EVR vr) { WriteArrayT(v, tag, vr); }
void CStrm::WriteArrayX(const RG<double>& v, CTag tag, EVR vr) { WriteArrayT(v, tag, vr); }
void CStrm::WriteArrayX(const RG<CTag>& v, CTag tag, EVR vr) { WriteArrayT(v, tag, vr); }

void CStrm::WriteOtherX(const COther& other, CTag tag, EVR vr) {
    const CWriteGuard guard(this);
    const unsigned int length = other.GetLength();
    WriteElementHeadX(tag, vr, length);
    if (length == 0) return;
    // The bytes are asked for in little endian, whatever their order in the object, and are
    // declared as such in the call below. That leaves one decision for the stream: whether to
    // swap.
    const CFileStore bytes = other.GetLittleEndianFileStore(false);
    // A value whose bytes cannot be had must not leave a head without them.
    if (bytes.GetLength() != length || !bytes.GetData())
        throw new CFileException(CFileException::genericException, -1, GetName());
    // OW alone is swapped for a big endian stream, since it consists of words. The other VRs go
    // out as they are, and an odd length gets a zero byte.
    WriteMemDataX(bytes.GetData(), length, vr != EVR_OW, 0, true);
}

// ---- elements, sets and sequences ---------------------------------------------

void CStrm::WriteElementX(CTag tag, const CValue& value, const CSet* set) {
    const CWriteGuard guard(this);
    // Holds the substitute value while written refers to it, so it must live to the end of the
    // method. CalculateValueLength makes the same substitution; if just one of them did, the
    // lengths of items and groups would be wrong.
    CValue described;
    const CValue& written = DescribesWrittenFrames(tag, set, &described) ? described : value;
    written.WriteToX(this, tag, set);
    // Sequences are left out, because their elements have been dumped one by one while they were
    // written.
    if (m_dump && written.GetVR() != EVR_SQ && tag.GetGroup() != 0xFFFE)
        *m_dump << written << L"\t// " << GetDescription(tag, set) << L"\n";
}

// The form that reports failure by its result. A failure can come after the head was written, so
// false does not mean that the output is unchanged.
bool CStrm::WriteElement(CTag tag, const CValue& value, const CSet* set) {
    try {
        WriteElementX(tag, value, set);
        return true;
    } catch (CFileException* e) {
        const bool log = HasCause(e);
        const CString text = TakeText(e);
        if (log) LogIf(NGEventLog::Error, 10337, [&] { return NGEventLog::CMessage(L"%1") << text; });
    } catch (const CGException& e) {
        LogIf(NGEventLog::Error, 10338,
              [&] { return NGEventLog::CMessage(L"failed to write element: %1") << e.ToString(); });
    }
    return false;
}

// Writes from the given element up to stopTag and returns where it stopped, so a caller can put
// something in between and go on from there.
CStrm::ElementIterator CStrm::WriteElementsX(ElementIterator from, CTag stopTag, const CSet& set) {
    const CWriteGuard guard(this);
    const ElementIterator end = set.end();
    ElementIterator it = from;
    for (; it != end && it->GetTag() < stopTag; ++it) {
        // Element 0 of a group holds the group length. Its stored value is ignored and computed
        // again, since it depends on the encoding now in use.
        if (it->GetTag().GetElem() != 0) {
            WriteElementX(it->GetTag(), it->GetValue(), &set);
            continue;
        }
        const ULONGLONG groupLength = CalculateGroupLength(it, end, &set);
        // The element is left out if nothing follows it in its group or if the length does not
        // fit. CalculateSetLength counts its 12 bytes under the same condition.
        if (groupLength == 0 || groupLength >= 0xFFFFFFFE) continue;
        WriteElementHead(it->GetTag(), EVR_UL, 4);
        WriteUInt32(static_cast<unsigned int>(groupLength));
        if (m_dump) *m_dump << static_cast<unsigned int>(groupLength) << L"\n";
    }
    return it;
}

// CTag() stands for no stop tag: it has to rank above the tags in the set, or the loop would end
// too early.
void CStrm::WriteSetX(const CSet& set) { WriteElementsX(set.begin(), CTag(), set); }

bool CStrm::WriteSet(const CSet& set) {
    try {
        WriteSetX(set);
        return true;
    } catch (CFileException* e) {
        const bool log = HasCause(e);
        const CString text = TakeText(e);
        if (log)
            LogIf(NGEventLog::Error, 10363, [&] { return NGEventLog::CMessage(L"failed to write set: %1") << text; });
    } catch (const CGException& e) {
        LogIf(NGEventLog::Error, 10364,
              [&] { return NGEventLog::CMessage(L"failed to write set: %1") << e.ToString(); });
    }
    return false;
}

bool CStrm::DelimitsSequence(CTag tag) const {
    // In implicit VR only a tag that the dictionary knows as a sequence
    // tells a reader that its value is one: any other sequence takes the
    // undefined length, by which readers know a sequence of a tag they do
    // not know.
    return !m_explicitVR && GetVR(tag, false, nullptr) != EVR_SQ;
}

void CStrm::WriteSequenceX(const CSequence& sequence, CTag tag) {
    const CWriteGuard guard(this);
    // The length stands before the items, so it is computed before they are written. For nested
    // sequences the computation is repeated at each level, and the result must match the written
    // bytes exactly, because readers find the next element by it.
    const unsigned int length = DelimitsSequence(tag) ? 0xFFFFFFFF : HeadLength(CalculateSequenceLength(sequence));
    WriteElementHeadX(tag, EVR_SQ, length);
    ChangeIndent(1);
    for (int i = 0; i < sequence.GetSize(); ++i) {
        const CSet& item = sequence.GetAt(i);
        const unsigned int itemLength = HeadLength(CalculateSetLength(item));
        WriteElementHeadX(tagItem, EVR_NONE, itemLength);
        ChangeIndent(1);
        WriteSetX(item);
        // An item gets a delimiter just when its head has the undefined length. After a known
        // length the delimiter would be read as an element too many.
        if (itemLength == 0xFFFFFFFF) WriteElementHeadX(tagItemDelimitation, EVR_NONE, 0);
        ChangeIndent(-1);
    }
    if (length == 0xFFFFFFFF) WriteElementHeadX(tagSequenceDelimitation, EVR_NONE, 0);
    ChangeIndent(-1);
}

// ---- lengths ---------------------------------------------------------------------

ULONGLONG CStrm::CalculateValueLength(const CElement& element, const CSet* set) const {
    CValue described;
    const CValue& value = DescribesWrittenFrames(element.GetTag(), set, &described) ? described : element.GetValue();
    // The character set is needed because the length counts encoded bytes, not characters. The
    // padding is included, as WriteElementHeadX includes it in the head.
    const ULONGLONG length = value.GetStrmLength(CharsetOf(set));
    if (length != kUndefinedLength) return length + length % 2;
    // The undefined length means that the value alone cannot tell its size. For a sequence the
    // items are added up, plus the 8 bytes of the sequence delimiter if WriteSequenceX will write
    // one for this tag.
    if (const CSequence* sequence = value.GetVR() == EVR_SQ ? value.GetSequence() : nullptr)
        return CalculateSequenceLength(*sequence) + (DelimitsSequence(element.GetTag()) ? 8 : 0);
    if (element.GetTag() == tagPixelData) {
        const CPixelData* pixelData = value.GetPixelData();
        if (!pixelData) throw CGArgumentException(L"pixel data value without pixel data");
        ULONGLONG pixelLength = pixelData->GetStrmLength();
        // That length counts an offset per frame unless the syntax is video.
        if (LeavesOffsetTableEmpty(*pixelData, set) && !IsVideoTS(pixelData->GetTransferSyntax()))
            pixelLength -= 4ULL * static_cast<ULONGLONG>(pixelData->GetFrameCount());
        return pixelLength;
    }
    return 0;
}

// Must choose the VR as the writing methods do, because it decides the size of the head. A US list
// of 80000 bytes in explicit VR counts with the head of OW, 12 bytes instead of 8, which makes
// 80012.
ULONGLONG CStrm::CalculateElementLength(const CElement& element, const CSet* set) const {
    EVR vr = element.GetVR();
    const ULONGLONG length = CalculateValueLength(element, set);
    // A long US list is written as OW, any other long value of a short VR
    // as UN: both with the long head.
    if (vr == EVR_US && m_explicitVR && length > 0xFFFF) vr = EVR_OW;
    if (TakesUnknownVR(element.GetTag(), vr, length)) vr = EVR_UN;
    return length + static_cast<ULONGLONG>(GetHeadLength(element.GetTag(), vr));
}

ULONGLONG CStrm::CalculateGroupLength(ElementIterator groupLength, ElementIterator end, const CSet* set) const {
    ULONGLONG length = 0;
    const unsigned short group = groupLength->GetGroup();
    // Starts behind the group length element, which does not count itself, and stops at the first
    // element of another group. This needs the elements of a group to stand next to each other.
    for (ElementIterator it = groupLength + 1; it != end && it->GetGroup() == group; ++it)
        length += CalculateElementLength(*it, set);
    return length;
}

ULONGLONG CStrm::CalculateSetLength(const CSet& set) const {
    ULONGLONG length = 0;
    for (auto it = set.begin(); it != set.end(); ++it) {
        if (it->GetElem() != 0) {
            length += CalculateElementLength(*it, &set);
            continue;
        }
        const ULONGLONG group = CalculateGroupLength(it, set.end(), &set);
        // A group length element takes 12 bytes in both kinds of encoding: tag, VR, 2-byte length
        // and value are 4 + 2 + 2 + 4, and without a VR it is 4 + 4 + 4.
        if (group != 0 && group < 0xFFFFFFFE) length += 12;
    }
    return length;
}

ULONGLONG CStrm::CalculateSequenceLength(const CSequence& sequence) const {
    ULONGLONG length = 0;
    for (int i = 0; i < sequence.GetSize(); ++i) {
        const ULONGLONG item = CalculateSetLength(sequence.GetAt(i));
        // The 8 bytes are the head of the item. Items of 100 and 50 bytes give 108 + 58 = 166, and
        // an empty sequence gives 0. The delimiter of the sequence itself is not included;
        // CalculateValueLength adds it.
        length += item + 8;
        // An item too long for its head is closed by a delimiter.
        if (item >= 0xFFFFFFFE) length += 8;
    }
    return length;
}

// ---- Part 10 -----------------------------------------------------------------------

void CStrm::WritePart10HeaderX(const PART10INFO& info, const CString& text) {
    const CWriteGuard guard(this);
    // The data set would follow uncompressed under a syntax that says it is
    // deflated: no reader could read the file.
    if (info.m_transferSyntaxUID == uidTSDeflatedExplicitLittleEndian)
        throw CDicomException(GetName() + L": data sets are not written in the deflated transfer syntax");
    CSet meta;
    // The zero is a placeholder: WriteElementsX replaces it with the computed length. The element
    // has to be in the set all the same, or no group length would be written.
    meta.InsertValue(tagFileMetaGroupLength, 0u);
    const BYTE version[2] = {0x00, 0x01};
    meta.InsertValue(CTag(0x0002, 0x0001), std::make_unique<COther>(2, version));
    // An empty UID would be an empty required element: it is left out.
    if (info.m_sopClassUID.IsValid()) meta.InsertValue(tagMediaStorageSOPClassUID, info.m_sopClassUID);
    if (info.m_sopInstanceUID.IsValid()) meta.InsertValue(tagMediaStorageSOPInstanceUID, info.m_sopInstanceUID);
    meta.InsertValue(tagTransferSyntaxUID, info.m_transferSyntaxUID);
    const CAppInfo& self = GetAppInfoSelf();
    meta.InsertValue(CTag(0x0002, 0x0012), self.m_implementationUID);
    meta.InsertValue(CTag(0x0002, 0x0013), self.m_implementationVersionName);
    // The meta information is in explicit little endian whatever syntax the data set uses, so the
    // stream is switched for it and switched again at the end.
    SetTransferSyntax(uidTSExplicitLittleEndian);
    CString preamble = L"Trevane Medical Systems/DICOM Part 10 file";
    if (!text.IsEmpty()) preamble += L"/" + text;
    // Cutting at 127 characters leaves room for the 0x1A, which then is the last of the 128 bytes
    // of the preamble.
    if (preamble.GetLength() > 127) preamble = preamble.Left(127);
    preamble += static_cast<wchar_t>(0x1A);
    // 128 bytes of preamble and the 4 bytes "DICM". The zeros fill the space that a short text
    // leaves.
    char bytes[132] = {};
    NGStrUtil::LocaleIndependentCopy(bytes, 128, preamble);
    std::memcpy(bytes + 128, "DICM", 4);
    WriteRaw(bytes, sizeof bytes);
    WriteSetX(meta);
    // From here on the stream uses the syntax just announced in the meta information, so the data
    // set can be written without further preparation.
    SetTransferSyntax(info.m_transferSyntaxUID);
}

// Both kinds of exception end in false, but a file error without a cause is not logged. After
// false, part of the header may already have been written.
bool CStrm::WritePart10Header(const PART10INFO& info, const CString& text) {
    try {
        WritePart10HeaderX(info, text);
        return true;
    } catch (CFileException* e) {
        const bool log = HasCause(e);
        const CString text2 = TakeText(e);
        if (log) LogIf(NGEventLog::Error, 10329, [&] { return NGEventLog::CMessage(L"%1") << text2; });
        return false;
    } catch (const CGException& e) {
        LogIf(NGEventLog::Error, 10329, [&] { return NGEventLog::CMessage(L"%1") << e.ToString(); });
        return false;
    }
}

} // namespace NDcm
