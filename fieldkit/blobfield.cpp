/*
 * Moves byte strings between message blocks, data sets and a reference-counted buffer. Write puts
 * offset and count into the slot and the bytes into the variable area; Read takes the same way
 * back after CanRead has checked the range. All changes of the held buffer go through SetBuf,
 * which keeps the reference count balanced.
 */
#include "fieldkit/blobfield.h"

#include "basecraft/filestore.h"
#include "basecraft/memfile_sharedbuf.h"
#include "fieldkit/littleendian.h"
#include "tagstream/other.h"
#include "tagstream/set.h"
#include "tagstream/value.h"

#include <cstring>
#include <memory>

using namespace NFieldKit;

CD_OSTREL_OX::~CD_OSTREL_OX() { SetBuf(nullptr); }

void CD_OSTREL_OX::SetBuf(CSharedBuf* buffer) {
    // The order matters when the same buffer is set again: released first, its last reference
    // could go and destroy it.
    if (buffer) buffer->AddRef();
    if (m_buffer) m_buffer->Release();
    m_buffer = buffer;
}

unsigned long CD_OSTREL_OX::GetBufferSize() const {
    if (!m_buffer) return 0;
    const unsigned long length = m_buffer->GetLength();
    // Rounds up to even: 5 bytes reserve 6, 6 bytes reserve 6.
    return length + length % 2;
}

void CD_OSTREL_OX::Decode(const void* slot, bool* bytes, unsigned long* offset, unsigned long* count) const {
    const auto* words = static_cast<const unsigned char*>(slot);
    if (m_kind == EKind::Generic) {
        *bytes = GetU32(words) != 0;
        // Past the flag, the generic slot looks like the others: offset, then count.
        words += 4;
    } else {
        *bytes = m_kind == EKind::Bytes;
    }
    *offset = GetU32(words);
    *count = GetU32(words + 4);
}

bool CD_OSTREL_OX::CanRead(const void* slot, const CDVariableArea& area) const {
    bool bytes = true;
    unsigned long offset = 0, count = 0;
    Decode(slot, &bytes, &offset, &count);
    // With a count of 0 the offset is not looked at. The product is formed in 64 bits, because
    // 0x80000000 words would wrap to 0 bytes in 32 bits and pass the check.
    return count == 0 || area.Holds(offset, static_cast<std::uint64_t>(count) * (bytes ? 1 : 2));
}

int CD_OSTREL_OX::Write(void* slot, char* variableBase, unsigned long* offset) const {
    auto* words = static_cast<unsigned char*>(slot);
    if (m_kind == EKind::Generic) {
        // The flag is 1 for bytes and 0 for words; a field without a buffer is marked as bytes.
        PutU32(words, m_buffer && !m_buffer->IsBytes() ? 0 : 1);
        words += 4;
    }
    PutU32(words, static_cast<std::uint32_t>(*offset));
    std::uint32_t count = 0;
    if (m_buffer) {
        // Counted in the field's own unit, which is the one its reader takes.
        const bool bytes = m_kind == EKind::Generic ? m_buffer->IsBytes() : m_kind == EKind::Bytes;
        // A buffer of 10 bytes is written as count 10 in a byte field and as 5 in a word field.
        count = bytes ? m_buffer->GetLength() : m_buffer->GetLength() / 2;
        if (m_buffer->GetLength()) {
            std::memcpy(variableBase + *offset, m_buffer->GetData(), m_buffer->GetLength());
            // Clears the padding byte after an odd length, so that no stale memory goes out with
            // the block.
            std::memset(variableBase + *offset + m_buffer->GetLength(), 0, GetBufferSize() - m_buffer->GetLength());
        }
    }
    PutU32(words + 4, count);
    *offset += GetBufferSize();
    return 1;
}

int CD_OSTREL_OX::Read(const void* slot, const CDVariableArea& area, NDcm::CSet* set, NDcm::CTag tag) {
    // Checked before anything changes: on failure both the field and the set stay as they were.
    if (!CanRead(slot, area)) return 0;
    bool bytes = true;
    unsigned long offset = 0, count = 0;
    Decode(slot, &bytes, &offset, &count);
    const bool store = set && tag != kNoTag;
    if (count < 1) {
        // An empty blob drops the old buffer, yet the set still gets the element, without a value.
        SetBuf(nullptr);
        if (store) set->InsertEmptyValue(tag);
        return 1;
    }
    const unsigned long length = bytes ? count : 2 * count;
    auto* buffer = new CSharedBufNew(bytes, nullptr, static_cast<unsigned int>(count));
    std::memcpy(buffer->GetWritableData(), area.base + offset, length);
    SetBuf(buffer);
    if (store)
        set->InsertValue(tag, std::make_unique<NDcm::COther>(static_cast<unsigned int>(length),
                                                             reinterpret_cast<const BYTE*>(area.base + offset)));
    return 1;
}

int CD_OSTREL_OX::ReadFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, int* empty) {
    *empty = 0;
    const NDcm::CValue* value = set.FindValue(tag);
    const NDcm::COther* other = value ? value->GetOther() : nullptr;
    // An absent element, or one of another kind, returns 0 with *empty at 0 and leaves the held
    // buffer alone.
    if (!other) return 0;
    const unsigned int length = other->GetLength();
    const CFileStore store = other->GetLittleEndianFileStore(false);
    // Bytes left in a file that can no longer be read are not taken as zeros.
    if (length && (!store.GetData() || store.GetLength() < length)) return 0;
    // An empty element still succeeds, and the field then holds a buffer of length 0, not null as
    // after Read.
    if (length == 0) *empty = 1;
    auto* data = new BYTE[length ? length : 1];
    if (length) std::memcpy(data, store.GetData(), length);
    const bool bytes = m_kind != EKind::Words;
    // The length is passed in elements: 10 bytes make 5 words. A generic field takes its data as
    // bytes.
    SetBuf(new CSharedBufNew(bytes, data, bytes ? length : length / 2));
    return 1;
}
