// Files that the DICOM reader reads PACS images from: CFileStream, the image
// proxy's stream of one image as a read-only file with a read-ahead buffer
// (cheap backward seeks inside it, the stream opened anew for seeks before
// it); and CFileFragment, one byte range of an open container file seen as
// a file of its own.
#pragma once

#include "platform/file.h"
#include "platform/xmldom.h"

#include <memory>
#include <vector>

class CImageProxyWrap;
class ISequentialStream;

class CFileStream : public CFile {
public:
    static constexpr UINT kBufferSize = 1048576;

    // proxy: not owned, must outlive the file; request: the imgread element.
    // Opens the stream (the proxy's exceptions pass through).
    CFileStream(CImageProxyWrap* proxy, IXMLDOMNode* request);
    ~CFileStream() override;

    // Fewer bytes than asked only when the stream ends or fails first.
    UINT Read(void* data, UINT count) override;
    // Forward seeks read and drop bytes and stop where the stream ends;
    // seeks before the buffered block open the stream again. A target
    // before 0 or beyond 32 bits throws bad seek.
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return m_position; }
    // The size the proxy announced for the stream, so that what the stream
    // claims of itself (frame counts, item lengths) is bounded by it; the
    // bytes received so far when the proxy named none (then not known).
    ULONGLONG GetLength() const override { return m_size > m_received ? m_size : m_received; }
    bool IsLengthKnown() const override { return m_size > 0; }
    // Writes are refused: the file is read-only.
    void Write(const void* data, UINT count) override;

private:
    void OpenX();
    void SkipForward(unsigned count);

    CImageProxyWrap* m_proxy;
    IXMLDOMNodePtr m_request;
    std::unique_ptr<ISequentialStream> m_stream;
    // Bytes taken from the stream since it was opened, and delivered to the reader.
    unsigned m_received = 0;
    unsigned m_position = 0;
    unsigned m_size = 0;
    // The last block read from the stream: it ends at m_received; the
    // reader's position lies m_at bytes into it.
    std::vector<BYTE> m_buffer;
    unsigned m_filled = 0;
    unsigned m_at = 0;
};

class CFileFragment : public CFile {
public:
    // container: open, not owned, must outlive the fragment. Seeks it to start.
    CFileFragment(CFile* container, ULONGLONG start, ULONGLONG size);
    ~CFileFragment() override;

    ULONGLONG GetPosition() const override;
    // Unknown origins leave the position and return 0; a target before
    // the range throws bad seek.
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetLength() const override { return m_end - m_start; }
    // Reads stop at the end of the range.
    UINT Read(void* data, UINT count) override;
    UINT ReadAt(ULONGLONG offset, void* data, UINT count) override;
    void Write(const void* data, UINT count) override;

private:
    CFile* m_container;
    ULONGLONG m_start;
    ULONGLONG m_end;
};
