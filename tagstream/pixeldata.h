// NDcm::CPixelData: the value of Pixel Data (7FE0,0010): the transfer
// syntax of its bytes and its frames, each frame (NDcm::CFrame) a list of
// fragments (NDcm::CFragment). Native pixel data has one fragment per frame.
#pragma once

#include "basecraft/guid.h"
#include "platform/types.h"

#include <memory>
#include <vector>

namespace NDcm {

// One fragment of pixel data, its bytes held in memory.
class CFragment {
public:
    CFragment() = default;
    // littleEndian: false when 16-bit words must be swapped before use.
    explicit CFragment(std::vector<BYTE> bytes, bool littleEndian = true)
        : m_bytes(std::move(bytes)), m_littleEndian(littleEndian) {}

    unsigned int GetLength() const { return static_cast<unsigned int>(m_bytes.size()); }
    const std::vector<BYTE>& GetBytes() const { return m_bytes; }
    bool IsLittleEndian() const { return m_littleEndian; }

private:
    std::vector<BYTE> m_bytes;
    bool m_littleEndian = true;
};

class CFrame {
public:
    CFrame() = default;
    // Copies every fragment.
    CFrame(const CFrame& other);
    CFrame& operator=(const CFrame& other);
    ~CFrame();

    void AddFragment(const CFragment& fragment);
    // The sum of the fragments' lengths.
    unsigned int GetLength() const;
    int GetFragmentCount() const { return static_cast<int>(m_fragments.size()); }
    // The index must be below GetFragmentCount(): std::out_of_range otherwise.
    const CFragment& GetFragment(int index) const;
    CFragment& GetFragment(int index);

private:
    std::vector<std::unique_ptr<CFragment>> m_fragments;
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

private:
    // Deletes each frame at or after the index and shortens the list to it.
    void DeleteFramesFrom(int index);

    CGUID m_transferSyntax;
    std::vector<std::unique_ptr<CFrame>> m_frames;
};

} // namespace NDcm
