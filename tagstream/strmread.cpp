// Reading with the stream: element heads in every encoding, values, data
// sets and sequences of defined and undefined length, texts, number lists
// and binary values, with the recovery rules for damaged files.
#include "tagstream/strm.h"

#include "basecraft/guidts.h"
#include "basecraft/strutil.h"
#include "platform/file.h"
#include "tagstream/charsetinfo.h"
#include "tagstream/dicomexception.h"
#include "tagstream/dictionary.h"
#include "tagstream/dump.h"
#include "tagstream/element.h"
#include "tagstream/other.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/strmimpl.h"
#include "tagstream/tags.h"

#include <cstring>
#include <type_traits>

namespace NDcm {

using NStrm::Log;
using NStrm::TakeText;

namespace {

// ReadValueX and ReadSet compare this with the result of GetNormalizedTag, not with the tag as
// read. The first uses it to keep such a value as plain bytes, the second to leave the element out
// of the set.
constexpr CTag tagThumbnailSequence{0x0009, 0x1010};

// Plain ASCII from the space to the tilde, 0x20 to 0x7E. ReadElementHeadX uses it to tell an
// unfamiliar VR made of two characters, which it can work around, from bytes that are no VR.
bool IsPrintable(unsigned int byte) { return byte >= 0x20 && byte < 0x7F; }

// A sequence head, an item or delimiter head, or pixel data of undefined
// length: the dump shows the description on the head's own line.
bool DescribesOnHead(CTag tag, EVR vr, unsigned int length) {
    return vr == EVR_SQ || tag.GetGroup() == 0xFFFE || (tag == tagPixelData && length == 0xFFFFFFFF);
}

} // namespace

// ---- element heads -----------------------------------------------------------

bool CStrm::ReadElementHeadX(CTag* tagOut, EVR* vrOut, unsigned int* lengthOut, const CSet& set) {
    // The position is needed just for the offset that the dump prints, so it is not asked for
    // otherwise.
    const ULONGLONG start = m_dump ? GetPosition() : 0;
    BYTE raw[8];
    if (!Read(raw, 4)) return false;
    const CTag tag(static_cast<unsigned short>(ToHost16(raw)), static_cast<unsigned short>(ToHost16(raw + 2)));
    // A tag that was read stays even when the rest of the head is missing:
    // the set reader tells the end of the data from a broken head by it.
    *tagOut = tag;
    // vr is what the caller gets, readVR what stood in the data. They differ when a nonstandard VR
    // is replaced, and readVR stays EVR_NONE when the head carries no VR.
    EVR vr = EVR_NONE;
    EVR readVR = EVR_NONE;
    unsigned int length = 0;
    const unsigned short group = tag.GetGroup();
    // Groups 0x0000 and 0xFFFE have no VR in their heads even in an explicit syntax: four bytes of
    // tag are followed by four bytes of length. Taking the explicit branch for them would read the
    // low half of the length as VR letters.
    if (!m_explicitVR || group == 0x0000 || group == 0xFFFE) {
        if (!Read(raw, 4)) return false;
        length = ToHost32(raw);
        vr = GetVR(tag, false, &set);
        // With no VR in the head, an element that the dictionary does not know can have an
        // undefined length just as a sequence, so it is read as one, up to its delimiter.
        if (vr == EVR_UN && length == 0xFFFFFFFF) vr = EVR_SQ;
    } else {
        if (!Read(raw, 4)) return false;
        // The first letter goes into the low byte, which is how EVR values are built: "US", the
        // bytes 0x55 0x53, becomes 0x5355. The result does not depend on the byte order of the
        // stream, unlike the numbers around it.
        readVR = static_cast<EVR>(raw[0] | raw[1] << 8);
        // The long VRs, those added to the standard after the first 27
        // included, have two reserved bytes and a 32-bit length.
        if (CValue::IsLongVR(readVR)) {
            if (!Read(raw, 4)) return false;
            length = ToHost32(raw);
        } else {
            // A short VR has its 16-bit length in the last two of the four bytes just read, so
            // nothing more is taken from the stream and the head is 8 bytes long instead of 12.
            length = ToHost16(raw + 2);
        }
        vr = readVR;
        if (!CValue::IsValidVR(readVR)) {
            // Two printable characters are taken for a VR that this code does not know, and
            // reading goes on under a substitute. Anything else suggests that the position is not
            // at a head at all, so the length could not be relied on either.
            if (!IsPrintable(raw[0]) || !IsPrintable(raw[1]))
                throw CDicomException(L"illegal VR: " + EVR__ToString(readVR));
            // OT becomes OW for pixel data and LT elsewhere. Other unknown VRs become UN, which
            // gives ReadValueX the chance to find the proper VR by the tag.
            if (readVR == static_cast<EVR>('O' | 'T' << 8))
                vr = tag == tagPixelData ? EVR_OW : EVR_LT;
            else
                vr = EVR_UN;
            Log(NGEventLog::Warning, 10320, [&] {
                return NGEventLog::CMessage(L"%1: nonstandard VR: %2: changed to: %3")
                       << tag << EVR__ToString(readVR) << EVR__ToString(vr);
            });
        }
    }
    // An odd length is reported but kept as it is, since the bytes that follow were laid out by
    // it. The undefined length 0xFFFFFFFF is odd too and has to be excepted.
    if (length % 2 && length != 0xFFFFFFFF)
        Log(NGEventLog::Warning, 10331,
            [&] { return NGEventLog::CMessage(L"%1: illegal length: %2") << tag << length; });
    *vrOut = vr;
    *lengthOut = length;
    if (m_dump) {
        *m_dump << CString(FormatString(L"%08d: ", static_cast<int>(start)));
        m_dump->WritePrefix();
        // The dump shows the VR as it stood in the data, even where another one is returned to the
        // caller.
        m_dump->WriteElementHead(tag, readVR ? readVR : vr, length);
        if (DescribesOnHead(tag, vr, length)) *m_dump << L"// " << GetDescription(tag, &set) << L"\n";
    }
    return true;
}

// Turns a CGException into a logged false. The tag may already be set at that point, and ReadSet
// depends on this to name the element that failed. A CFileException is thrown as a pointer and
// passes through to the caller.
bool CStrm::ReadElementHead(CTag* tag, EVR* vr, unsigned int* length, const CSet& set) {
    try {
        return ReadElementHeadX(tag, vr, length, set);
    } catch (const CGException& e) {
        Log(NGEventLog::Error, 10332,
            [&] { return NGEventLog::CMessage(L"Failed to read element head: %1") << e.ToString(); });
        return false;
    }
}

// ---- values ----------------------------------------------------------------------

bool CStrm::ReadValueX(CValue* value, CTag tag, EVR vr, unsigned int length, const CSet& set) {
    // Heads of group 0xFFFE mark structure and have no value of their own. The value stays
    // untouched, which is why ReadSet looks for the item delimiter before it asks whether the
    // value is valid.
    if (tag.GetGroup() == 0xFFFE) return true;
    // UN values switch the encoding for themselves; it is put back after.
    struct SRestore {
        // The destructor does nothing while this is null. Once it is set, the saved encoding comes
        // back on every way out, an exception included; otherwise the elements after the value
        // would be read in the wrong encoding.
        CStrm* strm = nullptr;
        CGUID syntax;
        bool explicitVR = false, littleEndian = false;
        ~SRestore() {
            if (!strm) return;
            strm->m_transferSyntax = syntax;
            strm->m_explicitVR = explicitVR;
            strm->m_littleEndian = littleEndian;
        }
    } restore;
    if (vr == EVR_UN) {
        // The dictionary, with the set as context, may know the VR that the writer did not. A
        // value marked UN is then read by its real type instead of as bytes.
        const EVR known = GetVR(tag, false, &set);
        if (known != EVR_UN && known != EVR_NONE) {
            Log(NGEventLog::Information, 10335,
                [&] { return NGEventLog::CMessage(L"%1: UN changed to: %2") << tag << EVR__ToString(known); });
            vr = known;
        } else if (length == 0xFFFFFFFF) {
            // An unknown element of undefined length is a sequence in
            // implicit little endian: reading it as one keeps its items.
            vr = EVR_SQ;
        }
        // The content of a UN element is in implicit little endian whatever the syntax around it.
        // The old state is saved before the switch because SetTransferSyntax replaces it. In an
        // implicit syntax there is nothing to switch.
        if (m_explicitVR) {
            restore.syntax = m_transferSyntax;
            restore.explicitVR = m_explicitVR;
            restore.littleEndian = m_littleEndian;
            restore.strm = this;
            SetTransferSyntax(uidTSImplicitLittleEndian);
        }
    }
    // A thumbnail sequence of known length is read as one block of bytes, so its items are not
    // parsed for a value that ReadSet drops anyway. With the undefined length this is not
    // possible: its end is found just by reading the items.
    if (vr == EVR_SQ && tag.IsPrivate() && length != 0xFFFFFFFF && GetNormalizedTag(tag, set) == tagThumbnailSequence)
        vr = EVR_UN;
    // Without a length, the end of a value can be found just for sequences and for pixel data in
    // fragments. Unknown elements have become EVR_SQ above, so what arrives here is a VR that
    // needs a number.
    if (length == 0xFFFFFFFF && vr != EVR_SQ && tag != tagPixelData) {
        Log(NGEventLog::Error, 10336, [&] { return NGEventLog::CMessage(L"%1: illegal length: -1") << tag; });
        return false;
    }
    CValue read(vr, tag == tagPixelData);
    // The value is built in a local object and swapped into the caller's at the end. The swap
    // takes place even when ReadFrom fails, so the caller must go by the returned result and not
    // by whether the value has content.
    const bool ok = read.ReadFrom(this, length, set);
    if (m_dump && read.GetVR() != EVR_SQ && !(tag == tagPixelData && length == 0xFFFFFFFF))
        *m_dump << read << L"\t// " << GetDescription(tag, &set) << L"\n";
    value->SwapContent(&read);
    return ok;
}

// The form for callers that do not expect file exceptions: these are logged and become false. A
// CGException is not caught here. ReadSet calls ReadValueX itself because it has to run its own
// recovery after a failure.
bool CStrm::ReadValue(CValue* value, CTag tag, EVR vr, unsigned int length, const CSet& set) {
    try {
        return ReadValueX(value, tag, vr, length, set);
    } catch (CFileException* e) {
        const CString text = TakeText(e);
        Log(NGEventLog::Error, 10334, [&] { return NGEventLog::CMessage(L"%1") << text; });
        return false;
    }
}

bool CStrm::ReadString(CString* text, EVR vr, unsigned int length, const CSet& set) {
    // The text is emptied first, so a failed read leaves an empty string and not the previous
    // content.
    text->Empty();
    if (length == 0) return true;
    // The count is passed on as an int below, so a length of 2 GB or more is refused before memory
    // is taken for it.
    if (length >= 0x80000000u) {
        Log(NGEventLog::Error, 10339, [&] { return NGEventLog::CMessage(L"%1: string value too long") << length; });
        return false;
    }
    char small[64];
    std::vector<char> large;
    const char* bytes = small;
    // Texts of up to 63 bytes use the buffer on the stack; from 64 bytes on, the vector takes
    // over.
    if (length < sizeof small) {
        if (!Read(small, length)) return false;
    } else {
        if (!ReadBytes(&large, length)) return false;
        bytes = large.data();
    }
    // Zero bytes at the end are padding and are cut off, while trailing spaces stay. For a UID
    // "1.2.840" stored in 8 bytes, count goes from 8 to 7. A value of nothing but zeros gives an
    // empty text.
    unsigned int count = length;
    while (count > 0 && bytes[count - 1] == '\0') --count;
    // VRs that depend on the character set are decoded with what the set knows about it at this
    // moment. The others are widened without regard to it or to the locale.
    if (CValue::IsSpecificCharsetVR(vr))
        *text = set.GetCharsetInfo().MultiByteToWideChar(bytes, count, vr);
    else
        *text = NGStrUtil::LocaleIndependentCopy(bytes, static_cast<int>(count));
    return true;
}

template <class T>
bool CStrm::ReadArrayT(RG<T>* values, EVR vr, unsigned int length) {
    values->RemoveAll();
    // The size of an entry comes from the VR in the data, not from T. A list of int can therefore
    // be filled from 16-bit values, and a list of double from 4-byte floats.
    const unsigned int size = CValue::GetLengthFromVR(vr);
    if (size == 0) return false;
    const ULONGLONG start = GetPosition();
    // The division drops an incomplete last entry: 7 bytes of a 2-byte VR give 3 entries, of which
    // 6 bytes are read. The product count * size cannot exceed length, so it does not overflow.
    const unsigned int count = length / size;
    // Most lists are one or a few numbers: they take no memory of their own.
    char small[64];
    std::vector<char> large;
    const char* bytes = small;
    if (count * size <= sizeof small) {
        if (!Read(small, count * size)) return false;
    } else {
        if (!ReadBytes(&large, count * size)) return false;
        bytes = large.data();
    }
    // The list gets its size after the bytes have arrived, so a failed read leaves it empty.
    values->SetSize(static_cast<int>(count));
    const auto* b = reinterpret_cast<const BYTE*>(bytes);
    for (unsigned int i = 0; i < count; ++i, b += size) {
        T& out = (*values)[static_cast<int>(i)];
        if constexpr (std::is_same_v<T, CTag>) {
            out = CTag(static_cast<unsigned short>(ToHost16(b)), static_cast<unsigned short>(ToHost16(b + 2)));
        } else if constexpr (std::is_same_v<T, double>) {
            // The bits are put in host order as an integer and then copied into a float.
            // Converting the integer itself would turn the bit pattern into a number of that size.
            if (size == 4) {
                const unsigned int bits = ToHost32(b);
                float f;
                std::memcpy(&f, &bits, 4);
                out = f;
            } else {
                const ULONGLONG bits = ToHost64(b);
                std::memcpy(&out, &bits, 8);
            }
        } else {
            ULONGLONG raw = size == 2 ? ToHost16(b) : size == 4 ? ToHost32(b) : ToHost64(b);
            if constexpr (std::is_signed_v<T>) {
                // Signed entries extend the sign of shorter values.
                const unsigned int bits = size * 8;
                // For a 2-byte 0xFFFE, bit 15 is set and all bits from 16 up are filled with ones,
                // which makes -2. The test for 64 bits comes first because a shift by the full
                // width of the type is undefined.
                if (bits < 64 && raw >> (bits - 1) & 1) raw |= ~0ULL << bits;
            }
            out = static_cast<T>(raw);
        }
    }
    if (count * size != length) {
        Log(NGEventLog::Information, 13308, [&] {
            return NGEventLog::CMessage(L"Incorrect DICOM element length (%1) for array at offset %2")
                   << length << start;
        });
        // Skips the remainder that made no full entry. In the example of 7 bytes the stream stands
        // at start + 6 and must move to start + 7, or the next head would be read from the wrong
        // place.
        if (!Seek(static_cast<LONGLONG>(start + length), CFile::begin)) return false;
    }
    return true;
}

bool CStrm::ReadArray(RG<int>* v, EVR vr, unsigned int length) { return ReadArrayT(v, vr, length); }
bool CStrm::ReadArray(RG<unsigned int>* v, EVR vr, unsigned int length) { return ReadArrayT(v, vr, length); }
bool CStrm::ReadArray(RG<long long>* v, EVR vr, unsigned int length) { return ReadArrayT(v, vr, length); }
bool CStrm::ReadArray(RG<unsigned long long>* v, EVR vr, unsigned int length) { return ReadArrayT(v, vr, length); }
bool CStrm::ReadArray(RG<double>* v, EVR vr, unsigned int length) { return ReadArrayT(v, vr, length); }
bool CStrm::ReadArray(RG<CTag>* v, EVR vr, unsigned int length) { return ReadArrayT(v, vr, length); }

bool CStrm::ReadOther(COther* other, EVR vr, unsigned int length) {
    // OW values consist of 16-bit words and depend on the byte order; other binary VRs are passed
    // on without a swap here.
    const bool swap = vr == EVR_OW && !m_littleEndian;
    // Above 128 KB (0x20000) the value is not loaded: the store records its place in the file, and
    // the stream skips over it. The swap is not done now but handed to the COther together with
    // the store.
    if (length > 0x20000 && m_allowFileRefs && StoresValuesOnDisk()) {
        // A value that the file cannot hold is refused here, not when it is used.
        if (length > GetRemaining()) return false;
        CFileStore store(GetFileStore(), GetPosition(), length);
        store.SetContainerOffset(m_containedFileOffset);
        other->SetFileStore(store, swap);
        return Seek(length, CFile::current);
    }
    return other->Read(this, static_cast<int>(length), swap);
}

// ---- data sets and sequences ----------------------------------------------------

bool CStrm::ReadSet(CSet* set, unsigned int length, CTag stopTag) {
    if (length == 0) return true;
    const ULONGLONG start = GetPosition();
    const bool undefined = length == 0xFFFFFFFF;
    bool measuring = false;
    CTag measuredGroup;
    ULONGLONG groupStart = 0;
    unsigned int groupLength = 0;
    CTag lastTag;
    bool first = true;
    // Taken from the link to the enclosing sequence, which therefore has to be set before the
    // call. Items do not get the tolerance for trailing zeros that an outermost set gets.
    const bool item = set->GetSeqEncap() != nullptr;
    ULONGLONG elementStart = start;

    auto trailingZeros = [&]() -> bool {
        // Zeros instead of data: a file that ends in padding is read, one
        // that goes on with something unreadable is not.
        if (!Seek(static_cast<LONGLONG>(elementStart), CFile::begin)) return false;
        // In a Part 10 file the set ends here, without a look at the bytes that follow.
        if (IsPart10File()) return true;
        try {
            BYTE zeros[1024];
            const UINT read = ReadUpTo(zeros, sizeof zeros);
            bool allZero = true;
            for (UINT i = 0; i < read; ++i) allZero = allZero && zeros[i] == 0;
            // A buffer that was filled completely could have more data behind it, so the zeros
            // must end before it does: 600 zero bytes to the end of the data are accepted, 1024
            // are not.
            if (allZero && read < sizeof zeros) {
                Log(NGEventLog::Warning, 10354,
                    [&] { return NGEventLog::CMessage(L"%1: ignored trailing zeros") << GetName(); });
                return true;
            }
        } catch (CFileException* e) {
            const CString text = TakeText(e);
            Log(NGEventLog::Error, 10353, [&] { return NGEventLog::CMessage(L"%1") << text; });
            return false;
        }
        Log(NGEventLog::Error, 10355, [&] { return NGEventLog::CMessage(L"%1: failed to parse file") << GetName(); });
        return false;
    };

    for (;;) {
        if (!undefined || measuring) {
            const ULONGLONG position = GetPosition();
            if (!undefined) {
                // The last value went past the end of the set. The check is made before each head,
                // so that no element is started outside the given length.
                if (position - start > length) {
                    Log(NGEventLog::Error, 10356, [] { return NGEventLog::CMessage(L"set exceeded length"); });
                    return false;
                }
                if (position - start == length) {
                    // The set ends together with the group being measured. No further head will be
                    // read that could close the measurement below, so the comparison is made here
                    // as well.
                    if (measuring && position - groupStart != groupLength)
                        Log(NGEventLog::Information, 10357,
                            [&] { return NGEventLog::CMessage(L"%1: incorrect group length") << measuredGroup; });
                    return true;
                }
            }
        }
        CTag tag;
        EVR vr = EVR_NONE;
        unsigned int elementLength = 0;
        const ULONGLONG headStart = GetPosition();
        elementStart = headStart;
        const bool head = ReadElementHead(&tag, &vr, &elementLength, *set);
        // The first head of another group, or a head that cannot be read, ends the measured group
        // at headStart. If its value ended at offset 500 and the next group begins at 600, the
        // stated length must be 100. A difference is just logged: elements are found by their own
        // lengths.
        if (measuring && (!head || tag.GetGroup() != measuredGroup.GetGroup())) {
            if (headStart - groupStart != groupLength)
                Log(NGEventLog::Information, 10358,
                    [&] { return NGEventLog::CMessage(L"%1: incorrect group length") << measuredGroup; });
            measuring = false;
        }
        auto failed = [&]() -> bool {
            // No tag was read at all, so the data ended exactly between two elements or inside a
            // tag. For a set of undefined length this counts as its end, even without a delimiter;
            // a set with a length has been cut short.
            if (tag.IsUndefined()) return undefined;
            if (tag == CTag(0u) && !item) return trailingZeros();
            Log(NGEventLog::Error, 10359,
                [&] { return NGEventLog::CMessage(L"%1: failed to read DICOM element: %2") << GetName() << tag; });
            return false;
        };
        if (!head) return failed();
        if (tag >= stopTag) {
            // Steps back over the head, 8 or 12 bytes, so that the next reader finds the element
            // with the stop tag whole.
            Seek(-static_cast<LONGLONG>(GetPosition() - headStart), CFile::current);
            return true;
        }
        CValue value;
        bool read = false;
        try {
            read = ReadValueX(&value, tag, vr, elementLength, *set);
        } catch (CFileException* e) {
            const CString text = TakeText(e);
            Log(NGEventLog::Error, 10334, [&] { return NGEventLog::CMessage(L"%1") << text; });
        }
        if (!read) return failed();
        if (tag == tagItemDelimitation) {
            if (undefined) return true;
            Log(NGEventLog::Error, 10361, [&] { return NGEventLog::CMessage(L"%1: unexpected delimiter tag") << tag; });
            return false;
        }
        if (!value.IsValid()) {
            Log(NGEventLog::Error, 10360, [&] { return NGEventLog::CMessage(L"%1: invalid DICOM element") << tag; });
            return false;
        }
        bool checkOrder = true;
        // The length in a group length element counts from the byte after its value, which is
        // where the stream stands now. groupLength is cleared first so that an empty value leaves
        // zero.
        if (tag.IsGroupLength()) {
            measuring = true;
            measuredGroup = tag;
            groupStart = GetPosition();
            groupLength = 0;
            value.Get(&groupLength);
            if (tag == CTag(0u)) {
                // An empty value counts as zero.
                unsigned int zero = 0;
                value.Get(&zero);
                // Eight zero bytes parse as (0000,0000) with length 0 in explicit syntaxes too,
                // since group 0x0000 has no VR. As the first element this is let through and not
                // remembered for the order check; later in an outermost set it is taken for the
                // start of padding.
                if (zero == 0 && first) {
                    checkOrder = false;
                } else if (zero == 0 && !item) {
                    return trailingZeros();
                }
            }
        }
        if (checkOrder) {
            // Wrong order and repeated tags give a warning and no failure. lastTag follows the tag
            // just read, so the elements 0010, 0008, 0009 of one group give a single warning, at
            // 0008.
            if (!lastTag.IsUndefined() && !(tag > lastTag))
                Log(NGEventLog::Warning, 10362, [&] {
                    return NGEventLog::CMessage(L"%1: tag is out of order following tag: %2") << tag << lastTag;
                });
            lastTag = tag;
        }
        first = false;
        // Both VRs have to be tested because ReadValueX turns this sequence into UN when its
        // length is known. The value has been read by now, so the stream stands at the next
        // element.
        if ((value.GetVR() == EVR_SQ || value.GetVR() == EVR_UN) && tag.IsPrivate() &&
            GetNormalizedTag(tag, *set) == tagThumbnailSequence) {
            Log(NGEventLog::Information, 13653,
                [] { return NGEventLog::CMessage(L"Removing PACS thumbnail sequence"); });
            continue;
        }
        set->InsertValueImpl(tag, &value, set);
    }
}

// Items go to the sequence if there is one, otherwise into the map under the offset of their
// heads. With neither, they are read and dropped, which still moves the stream and fills the dump.
bool CStrm::ReadSequence(CSequence* sequence, unsigned int length,
                         std::map<ULONGLONG, std::unique_ptr<CSet>>* itemsByOffset) {
    if (length == 0) return true;
    // Reading, dumping, comparing and freeing a data set all recurse into its
    // items: a file nesting sequences without end must not exhaust the stack.
    // Real objects, structured reports included, stay far below this depth.
    constexpr int kMaxSequenceDepth = 128;
    if (m_sequenceDepth >= kMaxSequenceDepth) {
        Log(NGEventLog::Error, 13309,
            [&] { return NGEventLog::CMessage(L"sequences nested deeper than %1 levels") << kMaxSequenceDepth; });
        return false;
    }
    const bool undefined = length == 0xFFFFFFFF;
    // With the undefined length, end is the largest number, so the loop does not stop by position
    // but by the sequence delimiter or a failure.
    const ULONGLONG end = undefined ? ~0ULL : GetPosition() + length;
    ChangeIndent(1);
    ++m_sequenceDepth;
    // Puts back the indent and the depth on every return and on exceptions. A depth left too high
    // would make later sequences hit the limit.
    struct SUnindent {
        CStrm* strm;
        ~SUnindent() {
            strm->ChangeIndent(-1);
            --strm->m_sequenceDepth;
        }
    } unindent{this};
    const CSet empty;
    while (GetPosition() < end) {
        const ULONGLONG itemStart = GetPosition();
        CTag tag;
        EVR vr = EVR_NONE;
        unsigned int itemLength = 0;
        if (!ReadElementHead(&tag, &vr, &itemLength, empty)) return false;
        if (tag == tagSequenceDelimitation) {
            if (undefined) return true;
            Log(NGEventLog::Error, 10341, [] { return NGEventLog::CMessage(L"unexpected sequence delimiter tag"); });
            return false;
        }
        if (tag != tagItem) {
            Log(NGEventLog::Error, 10342,
                [&] { return NGEventLog::CMessage(L"expected item element not found, tag found: %1") << tag; });
            return false;
        }
        // With end at 1000, the position at 900, 100 bytes remaining and an item of 120, the item
        // is cut to 100. If more data follows the sequence, the length is left alone, and the
        // check after the loop catches the overrun.
        if (!undefined && itemLength != 0xFFFFFFFF && itemLength > end - GetPosition() &&
            GetRemaining() == end - GetPosition()) {
            // The sequence ends with the data and its last item claims more
            // than both hold (an element taken out without mending the
            // length): the item is what the data holds.
            Log(NGEventLog::Warning, 13310, [&] {
                return NGEventLog::CMessage(L"%1: item at offset %2 runs past the end of its sequence and of the data")
                       << GetName() << itemStart;
            });
            itemLength = static_cast<unsigned int>(end - GetPosition());
        }
        auto itemSet = std::make_unique<CSet>();
        itemSet->SetEncap(sequence);
        if (!sequence) {
            // An item kept in the map by its offset still counts as an item:
            // it inherits no character set, but its reading rules are an item's.
            static const CSequence kDetached;
            itemSet->SetEncap(&kDetached);
        }
        ChangeIndent(1);
        const bool read = ReadSet(itemSet.get(), itemLength, CTag());
        ChangeIndent(-1);
        // An item that failed is discarded, while those before it stay in the sequence or in the
        // map.
        if (!read) return false;
        if (sequence) {
            sequence->InsertSet(sequence->GetSize(), std::move(itemSet));
        } else if (itemsByOffset) {
            // kDetached was needed just while ReadSet ran. In the map the item belongs to no
            // sequence, so the link is taken off before it is stored.
            itemSet->SetEncap(nullptr);
            (*itemsByOffset)[itemStart] = std::move(itemSet);
        }
    }
    // The loop also ends when an item went past the end of the sequence, and that must not pass
    // for a proper end.
    if (GetPosition() > end) {
        Log(NGEventLog::Error, 10340, [] { return NGEventLog::CMessage(L"sequence exceeded length"); });
        return false;
    }
    return true;
}

} // namespace NDcm
