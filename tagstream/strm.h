// NDcm::CStrm: the DICOM byte stream of the toolkit. It sits over a file (a
// disk file, a memory file or any other CFile) and reads or writes data
// sets in one transfer syntax: the Part 10 preamble and meta information,
// element heads, values, sequences and pixel data. Large binary values and
// pixel-data fragments read from a disk file stay there as references.
// NDcm::PART10INFO: the three UIDs of a Part 10 file's meta information.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/types.h"
#include "tagstream/tag.h"
#include "tagstream/vr.h"

#include <map>
#include <memory>
#include <vector>

class CFile;

namespace NDcm {

class CDump;
class CElement;
class CFragment;
class COther;
class CPixelData;
class CSequence;
class CSet;
class CValue;

struct PART10INFO {
    CGUID m_sopClassUID; // (0002,0002)
    CGUID m_sopInstanceUID; // (0002,0003)
    CGUID m_transferSyntaxUID; // (0002,0010)
};

class CStrm {
public:
    enum EMode { modeRead = 0, modeWrite = 1 };
    using ElementIterator = std::vector<CElement>::const_iterator;

    // Over a new empty memory file; callers open or attach the real file.
    explicit CStrm(EMode mode, CDump* dump = nullptr);
    CStrm(EMode mode, std::shared_ptr<CFile> file, CDump* dump = nullptr);
    virtual ~CStrm();
    CStrm(const CStrm&) = delete;
    CStrm& operator=(const CStrm&) = delete;

    // A new reference to the file under the stream.
    virtual std::shared_ptr<CFile> GetFileStore();

    // ---- the file -------------------------------------------------------
    // Opens a disk file for reading, or creates one for writing; false,
    // logged, the old file kept, when that fails. A file opened for writing
    // takes its path when the stream lets it go (Close, another Open or
    // Attach, the destructor), and only when no write failed and no
    // exception is leaving the stream's owner: a failed write leaves no
    // file, and the file it would have replaced stays. A root given for a
    // read lets only a file inside that folder be opened (CFile::SetRoot).
    bool Open(const CString& path, const CString& root = CString());
    // The position is the file's own.
    void Attach(std::shared_ptr<CFile> file);
    // Replaces the file by a new empty memory file.
    void Close();
    void Flush();
    ULONGLONG GetPosition() const;
    ULONGLONG GetLength() const;
    CString GetName() const;
    // False, logged, when the file refuses.
    bool Seek(LONGLONG offset, UINT from);
    bool SeekToEnd();
    // True only when all count bytes were read; the end of the file gives
    // false without a log line, a file error false with one.
    bool Read(void* buffer, unsigned int count);
    // The bytes the stream can still deliver from its position; the largest
    // number when the file cannot tell. Lengths read from the data are
    // checked against it before memory is taken for them.
    ULONGLONG GetRemaining() const;
    // Reads count bytes into out, growing it only as bytes arrive, so that a
    // length from the data never sizes memory the data does not hold.
    bool ReadBytes(std::vector<char>* out, unsigned int count);

    // ---- options and state ---------------------------------------------
    void SetDump(CDump* dump) { m_dump = dump; }
    void ChangeIndent(int delta);
    void SetAllowFileRefs(bool allow) { m_allowFileRefs = allow; }
    void SetForcePixelDataAsVROB(bool force) { m_forcePixelDataAsOB = force; }
    bool GetForcePixelDataAsVROB() const { return m_forcePixelDataAsOB; }
    void SetContainedFileOffset(ULONGLONG offset) { m_containedFileOffset = offset; }
    ULONGLONG GetContainedFileOffset() const { return m_containedFileOffset; }
    void SetTransferSyntax(const CGUID& uid);
    CGUID GetTransferSyntax() const { return m_transferSyntax; }
    bool IsLittleEndian() const { return m_littleEndian; }
    bool IsExplicitVR() const { return m_explicitVR; }
    // 8 or 12 bytes: the head the element has in this stream.
    int GetHeadLength(const CElement& element) const;
    int GetHeadLength(CTag tag, EVR vr) const;
    // Whether the file lies on disk (it is then read through a buffer).
    bool HoldsDiskFile() const;
    // Whether the file that values read may refer to (GetFileStore) lies on
    // disk, where large values and fragments then stay as references.
    bool StoresValuesOnDisk();

    // ---- Part 10 and transfer syntax -----------------------------------
    // Bytes 128 to 131 after the position read "DICM"; the position stays.
    bool IsPart10File();
    // A deflated data set is inflated here and read from memory from then
    // on: the stream's transfer syntax becomes Explicit VR Little Endian and
    // its positions are those of the inflated data; info keeps the file's.
    void ReadPart10HeaderX(PART10INFO* info, CGUID* implementationClassUID);
    bool ReadPart10Header(PART10INFO* info, CGUID* implementationClassUID);
    // Guesses and sets the transfer syntax of a file without meta information.
    bool GuessTransfer();

    // ---- reading elements and values ------------------------------------
    // False when the data ends first; the tag is stored as soon as it is
    // read, so that a head cut short is told from the end of the data.
    // Throws CDicomException for a VR that is not text.
    bool ReadElementHeadX(CTag* tag, EVR* vr, unsigned int* length, const CSet& set);
    bool ReadElementHead(CTag* tag, EVR* vr, unsigned int* length, const CSet& set);
    bool ReadValueX(CValue* value, CTag tag, EVR vr, unsigned int length, const CSet& set);
    bool ReadValue(CValue* value, CTag tag, EVR vr, unsigned int length, const CSet& set);
    bool ReadString(CString* text, EVR vr, unsigned int length, const CSet& set);
    bool ReadArray(RG<int>* values, EVR vr, unsigned int length);
    bool ReadArray(RG<unsigned int>* values, EVR vr, unsigned int length);
    bool ReadArray(RG<long long>* values, EVR vr, unsigned int length);
    bool ReadArray(RG<unsigned long long>* values, EVR vr, unsigned int length);
    bool ReadArray(RG<double>* values, EVR vr, unsigned int length);
    bool ReadArray(RG<CTag>* values, EVR vr, unsigned int length);
    bool ReadOther(COther* other, EVR vr, unsigned int length);
    // Reads elements into the set (those already there stay unless read
    // again) up to the length, or with an undefined length to the end of the
    // data; stops before the first element at or above stopTag.
    bool ReadSet(CSet* set, unsigned int length, CTag stopTag = CTag());
    // Items go to the sequence when one is given, else into the map by the
    // position of their item tag, else they are read and dropped.
    bool ReadSequence(CSequence* sequence, unsigned int length,
                      std::map<ULONGLONG, std::unique_ptr<CSet>>* itemsByOffset = nullptr);
    bool ReadPixelData(CPixelData* pixelData, unsigned int length, EVR vr, const CSet& set);
    bool ReadFragment(CFragment* fragment, unsigned int length, EVR vr, int bitsAllocated);

    // Copies source to target exchanging the bytes of every 16-bit word; an
    // odd length is logged and its last byte not copied.
    static void SwapBytePairs(BYTE* target, const BYTE* source, unsigned int length);

    // ---- writing ---------------------------------------------------------
    void WriteElementHeadX(CTag tag, EVR vr, unsigned int length);
    bool WriteElementHead(CTag tag, EVR vr, unsigned int length);
    bool WriteElement(CTag tag, const CValue& value, const CSet* set);
    void WriteStringX(const CString& text, CTag tag, EVR vr, const CSet* set);
    void WriteArrayX(const RG<int>& values, CTag tag, EVR vr);
    void WriteArrayX(const RG<unsigned int>& values, CTag tag, EVR vr);
    void WriteArrayX(const RG<long long>& values, CTag tag, EVR vr);
    void WriteArrayX(const RG<unsigned long long>& values, CTag tag, EVR vr);
    void WriteArrayX(const RG<double>& values, CTag tag, EVR vr);
    void WriteArrayX(const RG<CTag>& values, CTag tag, EVR vr);
    void WriteOtherX(const COther& other, CTag tag, EVR vr);
    // The set's elements from from up to, not including, the first at or
    // above stopTag; where it stopped.
    ElementIterator WriteElementsX(ElementIterator from, CTag stopTag, const CSet& set);
    void WriteSetX(const CSet& set);
    bool WriteSet(const CSet& set);
    void WriteSequenceX(const CSequence& sequence, CTag tag);
    // Bytes as they are when raw or in the stream's byte order, else with
    // their 16-bit words swapped; the second form writes pad after an odd length.
    void WriteMemDataX(const void* data, unsigned int length, bool raw, bool dataLittleEndian);
    void WriteMemDataX(const void* data, unsigned int length, bool raw, BYTE pad, bool dataLittleEndian);
    // Copies the rest of source from its position.
    void WriteFileX(const std::shared_ptr<CFile>& source);
    // Copies length bytes of source from offset on (its position stays), as
    // WriteMemDataX would write them; CFileException* when source ends first.
    void WriteFileRangeX(CFile& source, ULONGLONG offset, unsigned int length, bool raw, bool dataLittleEndian);
    // Preamble with text, "DICM" and the meta information; the stream then
    // writes in the info's transfer syntax.
    void WritePart10HeaderX(const PART10INFO& info, const CString& text);
    bool WritePart10Header(const PART10INFO& info, const CString& text);
    // The bytes the set takes when written in the current transfer syntax.
    ULONGLONG CalculateSetLength(const CSet& set) const;

    // ---- pixel data -----------------------------------------------------
    // Encapsulated pixel data is written only in a compressed transfer
    // syntax (CDicomException otherwise), with its basic offset table empty
    // when its set holds an extended offset table.
    void WritePixelDataX(const CPixelData& pixelData, const CSet* set = nullptr);
    void WritePixelDataUncompressedHeadX(unsigned int length);
    void WritePixelDataUncompressedTailX(unsigned int length);
    void WritePixelDataCompressedHeadX();
    void WritePixelDataCompressedTailX();
    void WriteEmptyBasicOffsetTableX(int frameCount);
    // Goes back to the table item at tablePosition, fills one offset per
    // frame from the positions of the frames' first fragment items, and returns.
    void FillEmptyBasicOffsetTableX(ULONGLONG tablePosition, const RG<ULONGLONG>& firstFragmentPositions);

protected:
    ULONGLONG CalculateSequenceLength(const CSequence& sequence) const;
    ULONGLONG CalculateValueLength(const CElement& element, const CSet* set) const;
    ULONGLONG CalculateElementLength(const CElement& element, const CSet* set) const;
    ULONGLONG CalculateGroupLength(ElementIterator groupLength, ElementIterator end, const CSet* set) const;

private:
    class CFileBuffer;
    // Marks the stream's write as failed when an exception leaves the scope
    // it guards.
    class CWriteGuard;
    // Gives a file written since Open its path, or removes it after a failed write.
    void FinishWrittenFile();

    // False when no transfer syntax fits; file errors are thrown.
    bool GuessTransferX();
    // Explicit or implicit VR little endian, as the element at the position
    // is written; empty when the data ends. The position stays.
    CGUID GuessDataSetTransferX();
    // Reads the rest of a file of the deflated transfer syntax and goes on
    // reading its inflated data set from memory.
    void InflateDataSetX();
    // After the meta information: the first element decides between
    // explicit and implicit VR when it contradicts the transfer syntax.
    void CheckVRForm();
    void WriteElementX(CTag tag, const CValue& value, const CSet* set);
    // Whether a sequence of this tag is written with the undefined length.
    bool DelimitsSequence(CTag tag) const;
    // Whether a value of this length and VR is written with VR UN.
    bool TakesUnknownVR(CTag tag, EVR vr, ULONGLONG length) const;
    bool ReadPixelDataContiguous(CPixelData* pixelData, unsigned int length, EVR vr, const CSet& set);
    bool ReadPixelDataEncapsulated(CPixelData* pixelData, const CSet& set);
    void WritePixelDataUncompressedX(const CPixelData& pixelData);
    void WritePixelDataCompressedX(const CPixelData& pixelData, bool emptyOffsetTable);
    // Whether encapsulated pixel data goes out with an empty basic offset table.
    static bool LeavesOffsetTableEmpty(const CPixelData& pixelData, const CSet* set);
    // The Extended Offset Table or its Lengths as the set's encapsulated
    // pixel data is written (the set's own value may describe fragments
    // since merged or cut anew); false for another tag, or without such
    // pixel data, where the set's value is written as it is.
    static bool DescribesWrittenFrames(CTag tag, const CSet* set, CValue* value);
    void WriteBasicOffsetTableX(const CPixelData& pixelData);
    template <class T>
    bool ReadArrayT(RG<T>* values, EVR vr, unsigned int length);
    template <class T>
    void WriteArrayT(const RG<T>& values, CTag tag, EVR vr);
    // Up to count bytes, fewer at the end of the data; file errors are thrown.
    UINT ReadUpTo(void* buffer, UINT count);
    void WriteRaw(const void* data, unsigned int count);
    // Hands the gathered bytes to the file; on failure they are dropped and
    // the write counts as failed.
    void FlushPendingX();
    void WriteUInt16(unsigned int value);
    void WriteUInt32(unsigned int value);
    unsigned int ToHost16(const BYTE* bytes) const;
    unsigned int ToHost32(const BYTE* bytes) const;
    ULONGLONG ToHost64(const BYTE* bytes) const;
    // Hands the stream's position back to the file before the file is let go.
    void ReleaseFile();
    void LogSetDump(const wchar_t* text);

    EMode m_mode;
    CGUID m_transferSyntax;
    bool m_littleEndian = false;
    bool m_explicitVR = false;
    bool m_allowFileRefs = true;
    bool m_forcePixelDataAsOB = false;
    std::shared_ptr<CFile> m_file;
    CDump* m_dump = nullptr;
    ULONGLONG m_containedFileOffset = 0;
    // Reading a disk file goes through a buffer of positional reads.
    std::unique_ptr<CFileBuffer> m_buffer;
    // Writing a disk file gathers the bytes of one outermost write call and
    // hands them on when it returns, so that a file takes a few system
    // calls, not one per element, and the file holds every byte written
    // whenever the stream's caller gets control back.
    bool m_gathersWrites = false;
    std::vector<BYTE> m_pending;
    // Write calls under way, one inside the other.
    int m_writeDepth = 0;
    // Sequences being read, one inside the other.
    int m_sequenceDepth = 0;
    // The file opened for writing: its own name while written, and its path.
    CString m_writtenTemp;
    CString m_writtenPath;
    bool m_writeFailed = false;
    // Exceptions on their way when the file was opened for writing.
    int m_exceptionsAtOpen = 0;
};

} // namespace NDcm
