// Shared buffers: reference-counted blocks of 8-bit or 16-bit data that
// deliverables hand each other (OB and OW values among them). CSharedBuf is
// the read-only view; the writable kinds differ in the allocator that owns
// the data: array new (CSharedBufNew), the shared heap, zeroed
// (CSharedBufHeap), or malloc (CSharedBufMalloc).
#pragma once

#include "basecraft/refobject.h"
#include "platform/types.h"

class CSharedBuf : public CRefObject {
public:
    // Size of the data in bytes.
    unsigned int GetLength() const { return m_nLength; }
    const void* GetData() const { return m_pData; }
    // True for 8-bit elements, false for 16-bit ones.
    bool IsBytes() const { return m_bBytes; }
    unsigned int GetCount() const { return m_bBytes ? m_nLength : m_nLength / 2; }
    // Null for the read-only view, the data for the writable kinds.
    virtual void* GetWritableData() { return nullptr; }

protected:
    // count elements: the length is count bytes, or 2 × count for 16-bit elements.
    CSharedBuf(bool bytes, void* data, unsigned int count)
        : m_nLength(bytes ? count : 2 * count), m_pData(data), m_bBytes(bytes) {}
    ~CSharedBuf() override = 0;

    static unsigned int ElementSize(bool bytes) { return bytes ? 1 : 2; }

    unsigned int m_nLength;
    void* m_pData;
    bool m_bBytes;
};

// Equal when of the same element kind with the same bytes.
bool operator==(const CSharedBuf& a, const CSharedBuf& b);

class CSharedBufWritable : public CSharedBuf {
public:
    void* GetWritableData() override { return m_pData; }
    // Changes the element kind and count, keeping the leading bytes.
    virtual void SetSize(bool bytes, unsigned int count);
    virtual void* Allocate(unsigned int bytes) = 0;
    virtual void Free(void* data) = 0;

protected:
    using CSharedBuf::CSharedBuf;
    // The data goes back to its allocator with the last reference.
    void Destroy() override;
};

class CSharedBufNew : public CSharedBufWritable {
public:
    // Adopts data (from new BYTE[]); without data allocates the elements
    // unless count is 0.
    CSharedBufNew(bool bytes, BYTE* data = nullptr, unsigned int count = 0);
    void* Allocate(unsigned int bytes) override;
    void Free(void* data) override;

protected:
    ~CSharedBufNew() override = default;
};

class CSharedBufHeap : public CSharedBufWritable {
public:
    // Adopts data (from the shared heap); without data allocates the
    // elements zeroed.
    CSharedBufHeap(bool bytes, void* data = nullptr, unsigned int count = 0);
    void* Allocate(unsigned int bytes) override;
    void Free(void* data) override;

protected:
    ~CSharedBufHeap() override = default;
};

class CSharedBufMalloc : public CSharedBufWritable {
public:
    // Adopts data (from malloc); without data mallocs the elements, also
    // for count 0.
    CSharedBufMalloc(bool bytes, void* data = nullptr, unsigned int count = 0);
    void SetSize(bool bytes, unsigned int count) override;
    void* Allocate(unsigned int bytes) override;
    void Free(void* data) override;

protected:
    ~CSharedBufMalloc() override = default;
};
