// NDcm::CPixelData: the value of Pixel Data (7FE0,0010): the transfer
// syntax of its bytes and its frames, each frame (NDcm::CFrame) a list of
// fragments (NDcm::CFragment). Native pixel data has one fragment per frame.
// A fragment names its bytes through a CFileStore: memory, or the range of
// the file it was read from, fetched when asked for, optionally ahead of
// time on a worker thread.
#pragma once

#include "basecraft/filestore.h"
#include "basecraft/guid.h"
#include "basecraft/locks.h"
#include "platform/types.h"
#include "tagstream/vr.h"

#include <functional>
#include <memory>
#include <vector>

class CFile;
class CMemFile2;

namespace NDcm {

class CDump;
class CReadAhead;
class CStrm;

class CFragment : public CGLockableObject {
public:
    // An empty store, little endian.
    CFragment();
    // The store and the flag of the other; no read-ahead.
    CFragment(const CFragment& other);
    CFragment& operator=(const CFragment&) = delete;
    // littleEndian: false when 16-bit words must be swapped before use.
    CFragment(const CFileStore& store, bool littleEndian);
    // The whole memory file, little endian.
    explicit CFragment(std::shared_ptr<CMemFile2> file);
    // A copy of the bytes in memory.
    explicit CFragment(const std::vector<BYTE>& bytes, bool littleEndian = true);
    // Waits for a pending read-ahead first.
    ~CFragment();

    unsigned int GetLength() const { return m_store.GetLength(); }
    bool IsLittleEndian() const { return m_littleEndian; }
    bool IsInMemory() const { return m_store.IsMemory(); }

    // From the stream: with keepReference and a disk file under the stream,
    // a reference to the bytes at the stream's position (the stream moves
    // past them); otherwise the bytes are read into memory. A file error is
    // logged and gives false.
    bool ReadFrom(CStrm* strm, unsigned int length, EVR vr, bool keepReference);
    // The store becomes file from its current position, length bytes.
    void SetFileStore(const std::shared_ptr<CFile>& file, unsigned int length, bool littleEndian);
    // The bytes in little-endian order: a memory store as it is; a file
    // store read into new memory when read is set or when it must be
    // swapped, else the file store itself. Failures are logged and give an
    // empty store.
    CFileStore GetLittleEndianFileStore(bool read);
    // Starts reading the bytes of a file store ahead of use, through the
    // handle of file (opened on the store's path when it has none; null: a
    // handle of its own). then, when given, runs on the reading thread
    // with the bytes once all arrived, before they can be taken; not for
    // bytes that must be swapped, nor when no read starts.
    void PrefetchData(CFile* file, std::function<void(const CFileStore&)> then = {});
    // The bytes into the stream; byteData says that they are never swapped,
    // pad that an odd length gets a zero byte.
    void WriteToX(CStrm* strm, bool byteData, bool pad) const;
    void Dump(CDump* dump) const;

private:
    friend class CFrame;

    // The bytes in new little-endian memory (the fragment's store stays).
    CFileStore ReadIntoMemory();
    // Takes the pending read-ahead, waiting for it; its bytes, or an empty store.
    CFileStore TakeReadAhead();
    CFileStore m_store;
    bool m_littleEndian = true;
    std::shared_ptr<CReadAhead> m_readAhead;
};

class CFrame {
public:
    CFrame() = default;
    // Copies every fragment (stores shared).
    CFrame(const CFrame& other);
    CFrame& operator=(const CFrame& other);
    // One fragment over the store.
    CFrame(const CFileStore& store, bool littleEndian);
    // One fragment over the whole memory file, little endian.
    explicit CFrame(std::shared_ptr<CMemFile2> file);
    ~CFrame();

    void AddFragment(const CFragment& fragment);
    // Replace all fragments by one over the store, or over the whole memory file.
    void SetFileStore(const CFileStore& store, bool littleEndian);
    void SetLittleEndianFileStore(std::shared_ptr<CMemFile2> file);
    // The sum of the fragments' lengths.
    unsigned int GetLength() const;
    int GetFragmentCount() const { return static_cast<int>(m_fragments.size()); }
    // The index must be below GetFragmentCount(): std::out_of_range otherwise.
    const CFragment& GetFragment(int index) const;
    CFragment& GetFragment(int index);

    // The bytes in little-endian order: the one fragment's own store when
    // that serves, else the fragments read into one new memory store.
    CFileStore GetLittleEndianFileStore(bool read) const;
    // Reads the bytes into memory for good, so that the file may go.
    void ReleaseFileLock() const;
    // Read-ahead of a frame of one fragment (then as the fragment's);
    // others are read when used.
    void PrefetchData(CFile* file, std::function<void(const CFileStore&)> then = {}) const;
    // Native: the first fragment's bytes. Encapsulated: an item head and
    // the bytes of each fragment.
    void WriteUncompressedToX(CStrm* strm, bool byteData, bool pad) const;
    void WriteCompressedToX(CStrm* strm, bool byteData, bool pad) const;
    void Dump(CDump* dump) const;

private:
    // All fragments into one memory store; kept as the only fragment when keep is set.
    CFileStore Read(bool keep) const;

    mutable std::vector<std::unique_ptr<CFragment>> m_fragments;
};

class CPixelData {
public:
    // No frames, an empty transfer syntax.
    CPixelData();
    ~CPixelData();
    CPixelData(const CPixelData&) = delete;
    CPixelData& operator=(const CPixelData&) = delete;

    CGUID GetTransferSyntax() const { return m_transferSyntax; }
    // The frames stay as they are.
    void SetTransferSyntax(CGUID transferSyntax) { m_transferSyntax = transferSyntax; }
    // True for every syntax but the native ones, the empty one included.
    bool IsCompressed() const;
    bool IsEmpty() const { return m_frames.empty(); }
    int GetFrameCount() const { return static_cast<int>(m_frames.size()); }
    // The index must be below GetFrameCount(): std::out_of_range otherwise.
    const CFrame& GetFrame(int index) const;
    CFrame& GetFrame(int index);

    // Deletes the frames and empties the transfer syntax.
    void Empty();
    // Empty, then copies of the other's frames and its transfer syntax.
    void Copy(const CPixelData& other);
    // Empty, then the transfer syntax and every frame of the list, moved
    // here in order; the list is left empty.
    bool SetFrames(std::vector<std::unique_ptr<CFrame>>* frames, CGUID transferSyntax);
    // 0xFFFFFFFF for compressed pixel data, 0 without frames, else the frame
    // count times the length of the first frame's first fragment.
    unsigned int GetLength() const;
    // The bytes the value takes in a stream: native GetLength(); encapsulated
    // the offset table, the items and the delimiter.
    ULONGLONG GetStrmLength() const;
    void Dump(CDump* dump) const;

private:
    // Deletes each frame at or after the index and shortens the list to it.
    void DeleteFramesFrom(int index);

    CGUID m_transferSyntax;
    std::vector<std::unique_ptr<CFrame>> m_frames;
};

} // namespace NDcm
