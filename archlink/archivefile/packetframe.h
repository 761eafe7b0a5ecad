// CPacketFrame: the receiver of one frame of an image that arrives as a
// byte stream: it collects the frame's bytes in memory as the loader feeds
// it, and for a frame of encapsulated pixel data first reads its item head.
// Its memory grows with the bytes that arrive, so that sizes announced by a
// stream whose length is not known claim no more than the stream delivers.
#pragma once

#include "basecraft/filestore.h"
#include "platform/types.h"

namespace NDcm {
class CStrm;
}

class CPacketFrame {
public:
    // size: the frame's byte count (ignored for an encapsulated frame, whose
    // item head gives it).
    CPacketFrame(int size, bool encapsulated);
    // Copies share the buffer's memory.
    CPacketFrame(const CPacketFrame&) = default;
    CPacketFrame& operator=(const CPacketFrame&) = default;

    // Takes as many of the missing bytes as the stream's file gives in one
    // read (a disk file: all of them). An encapsulated frame first reads its item head; a head that is
    // no item, or announces more bytes than the stream still has, is left
    // unread and the frame keeps no buffer.
    void OnDataAvailable(NDcm::CStrm* strm);

    bool IsComplete() const { return m_complete; }
    double GetPercentageComplete() const;
    // The stream position of the frame's first byte; all ones before it arrived.
    ULONGLONG GetPixelDataOffset() const { return m_pixelDataOffset; }
    unsigned GetTotalSize() const { return static_cast<unsigned>(m_totalSize); }
    unsigned GetBytesRead() const { return m_bytesRead; }
    bool IsEncapsulated() const { return m_encapsulated; }
    const CFileStore& GetBuffer() const { return m_buffer; }

private:
    void CreateFileStore(unsigned size);
    // Room for more of the frame: the buffer at least doubles, up to the size.
    void Grow();

    CFileStore m_buffer;
    // The frame's byte count; the buffer grows towards it.
    unsigned m_length = 0;
    unsigned m_bytesRead = 0;
    int m_totalSize = 0;
    bool m_encapsulated = false;
    bool m_complete = false;
    ULONGLONG m_pixelDataOffset = ~0ull;
};
