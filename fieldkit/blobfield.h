// Blob fields: byte strings kept in the variable area of a message block
// and held in memory as a shared, reference-counted buffer. CD_OSTREL_OB
// counts bytes, CD_OSTREL_OW 16-bit words (slot: offset, count);
// CD_OSTREL_OX carries its element kind in its slot (flag, offset, count).
// A blob reserves its byte length rounded up to even, not to 8.
#pragma once

#include "fieldkit/fieldbase.h"

class CSharedBuf;

class CD_OSTREL_OX : public CD_OSTREL_BASE {
public:
    CD_OSTREL_OX() = default;
    // Copies share the buffer.
    CD_OSTREL_OX(const CD_OSTREL_OX& other) : CD_OSTREL_BASE(other), m_kind(other.m_kind) { SetBuf(other.m_buffer); }
    CD_OSTREL_OX& operator=(const CD_OSTREL_OX& other) {
        SetBuf(other.m_buffer);
        return *this;
    }
    ~CD_OSTREL_OX() override;

    // The held buffer, without a new reference; null when there is none.
    const CSharedBuf* GetBuf() const { return m_buffer; }
    // Holds buffer (null drops it): the new one is referenced before the old one is released.
    void SetBuf(CSharedBuf* buffer);
    static unsigned long sGetFixedSize() { return 12; }

    // Blobs are never equal, not even to themselves.
    bool Equals(const CD_OSTREL_BASE&) const override { return false; }
    int Read(const void* slot, const CDVariableArea& area, NDcm::CSet* set, NDcm::CTag tag) override;
    int Write(void* slot, char* variableBase, unsigned long* offset) const override;
    int ReadFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, int* empty) override;
    unsigned long GetFixedSize() const override { return m_kind == EKind::Generic ? 12 : 8; }
    unsigned long GetBufferSize() const override;
    bool CanRead(const void* slot, const CDVariableArea& area) const override;

protected:
    enum class EKind { Generic, Bytes, Words };
    explicit CD_OSTREL_OX(EKind kind) : m_kind(kind) {}

private:
    // The slot's element kind (true: bytes), data offset and element count.
    void Decode(const void* slot, bool* bytes, unsigned long* offset, unsigned long* count) const;

    EKind m_kind = EKind::Generic;
    CSharedBuf* m_buffer = nullptr;
};

class CD_OSTREL_OB : public CD_OSTREL_OX {
public:
    CD_OSTREL_OB() : CD_OSTREL_OX(EKind::Bytes) {}
    static unsigned long sGetFixedSize() { return 8; }
};

class CD_OSTREL_OW : public CD_OSTREL_OX {
public:
    CD_OSTREL_OW() : CD_OSTREL_OX(EKind::Words) {}
    static unsigned long sGetFixedSize() { return 8; }
};
