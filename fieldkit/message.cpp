/*
 * Lays out, writes and reads message blocks from the field list that a derived class returns.
 * Write and Read both place the fields through Layout, so two sides understand each other only
 * while GetFields names the same fields in the same order. An absent optional field still takes up
 * its slot but adds nothing to the variable area. Read checks the head and the slots of all
 * present fields before it touches m_presence or a field, so a block refused by those checks
 * leaves the message as it was.
 */
#include "fieldkit/message.h"

#include "basecraft/eventlog.h"
#include "fieldkit/littleendian.h"

#include <algorithm>
#include <cstring>

using namespace NFieldKit;

namespace {

// The tag that messages hand their fields: they read without a data set.
constexpr NDcm::CTag kMessageTag{0xFFFEFFFFu};

} // namespace

// Write stores a single presence byte, so only bits 0 to 7 reach a block. Setting bit 2 turns a
// mask of 0x01 into 0x05.
void CDMessage::SetPresent(int bit, bool present) {
    if (present)
        m_presence |= 1u << bit;
    else
        m_presence &= ~(1u << bit);
}

CDMessage::SLayout CDMessage::Layout(const std::vector<SField>& fields) const {
    SLayout layout;
    layout.presenceByte = std::any_of(fields.begin(), fields.end(), [](const SField& f) { return f.bit >= 0; });
    unsigned long at = sizeof(OSTREL_ID) + (layout.presenceByte ? 1 : 0);
    // The head's numbers align the block to 4, as a record's members would.
    unsigned long widest = 4;
    // Presence plays no part here: slot offsets depend only on the order, sizes and alignments of
    // the fields.
    for (const SField& f : fields) {
        const unsigned long alignment = f.field->GetAlignment();
        widest = std::max(widest, alignment);
        // Integer division rounds up to the next multiple: at 13 with alignment 4 gives 16 / 4 * 4
        // = 16. An alignment of 0 would divide by zero.
        at = (at + alignment - 1) / alignment * alignment;
        layout.slots.push_back(at);
        at += f.field->GetFixedSize();
    }
    // A record ends at a multiple of its widest member: a trailing 16-bit
    // slot leaves two bytes of padding inside the fixed area.
    layout.fixedEnd = (at + widest - 1) / widest * widest;
    // Counted from the unpadded end: with at 18 and widest 4, fixedEnd is 20 and variableStart 24.
    layout.variableStart = static_cast<unsigned long>(Align8(at));
    return layout;
}

std::vector<unsigned long> CDMessage::GetSlotOffsets() const { return Layout(GetFields()).slots; }

unsigned long CDMessage::GetFixedAreaSize() const { return Layout(GetFields()).fixedEnd; }
unsigned long CDMessage::GetVariableAreaOffset() const { return Layout(GetFields()).variableStart; }

unsigned long CDMessage::GetSize() const {
    const std::vector<SField> fields = GetFields();
    unsigned long size = Layout(fields).variableStart;
    // Write allocates this many bytes and passes the fields no limit, so each GetBufferSize must
    // cover what that field's Write appends.
    for (const SField& f : fields)
        if (IsPresent(f)) size += f.field->GetBufferSize();
    return size;
}

void CDMessage::LogBlock(int id, const wchar_t* text, const OSTREL_ID& head) const {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, id, NGEventLog::CMessage(text) << head);
}

int CDMessage::Write(OSTREL_ID** out) const {
    *out = nullptr;
    const std::vector<SField> fields = GetFields();
    const SLayout layout = Layout(fields);
    const unsigned long size = GetSize();
    OSTREL_ID head{};
    std::memcpy(head.code, m_code, 4);
    head.SetVersion(static_cast<std::uint32_t>(m_version));
    if (size > 0xFFFFFFFFul) {
        // More than a head can say.
        LogBlock(m_writeLogId, L"Could not write all data of block: %1", head);
        return 0;
    }
    head.SetLength(static_cast<std::uint32_t>(size));
    OSTREL_ID* block = OstrelAllocBlock(size);
    *out = block;
    *block = head;
    char* bytes = reinterpret_cast<char*>(block);
    if (layout.presenceByte) bytes[sizeof(OSTREL_ID)] = static_cast<char>(m_presence & 0xFF);
    char* variable = bytes + layout.variableStart;
    unsigned long offset = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!IsPresent(fields[i])) continue;
        if (!fields[i].field->Write(bytes + layout.slots[i], variable, &offset)) {
            LogBlock(m_writeLogId, L"Could not write all data of block: %1", head);
            return 0;
        }
    }
    return 1;
}

int CDMessage::Read(const void* block, unsigned long* length, NDcm::CSet*) {
    const unsigned long given = *length;
    *length = 0;
    if (!block) return 0;
    const std::vector<SField> fields = GetFields();
    const SLayout layout = Layout(fields);
    // Has to precede every access to the head: it ensures that the head, the presence byte and all
    // fixed slots lie within the given bytes.
    if (given < layout.fixedEnd) return 0;
    const auto* head = static_cast<const OSTREL_ID*>(block);
    // Another message's code is refused without a log line, unlike an unknown version.
    if (!CheckTag(head)) return 0;
    if (!CheckVersion(head)) {
        LogBlock(m_readLogId, L"Unknown version of module: %1", *head);
        return 0;
    }
    const auto* bytes = static_cast<const char*>(block);
    const unsigned long claimed = head->GetLength();
    const unsigned int presence = layout.presenceByte ? static_cast<unsigned char>(bytes[sizeof(OSTREL_ID)]) : 0u;
    // Goes by the block's own presence byte, because m_presence still describes the message's
    // earlier content.
    auto inBlock = [presence](const SField& f) { return f.bit < 0 || (presence >> f.bit & 1) != 0; };
    // The block is what its head says, and every field is checked against
    // it before any is changed.
    CDVariableArea area;
    // A block that ends at or before variableStart leaves the area at length 0, which holds
    // nothing but an empty range at offset 0.
    if (claimed > layout.variableStart) area = {bytes + layout.variableStart, claimed - layout.variableStart};
    bool sound = claimed <= given && claimed >= layout.fixedEnd;
    // With a claimed length beyond the given bytes, sound is already false and no field gets to
    // see the area.
    for (std::size_t i = 0; sound && i < fields.size(); ++i)
        sound = !inBlock(fields[i]) || fields[i].field->CanRead(bytes + layout.slots[i], area);
    if (!sound) {
        LogBlock(m_readLogId, L"Inconsistent block of module: %1", *head);
        return 0;
    }
    m_read = 1;
    m_presence = presence;
    bool read = true;
    // The call stands before "&& read" so that the remaining fields are still decoded after one
    // has refused. Fields absent from the block keep their old values.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (inBlock(fields[i]))
            // The fields are this message's own members.
            read = const_cast<CD_OSTREL_BASE*>(fields[i].field)
                           ->Read(bytes + layout.slots[i], area, nullptr, kMessageTag) != 0 &&
                   read;
    if (!read) return 0;
    *length = claimed;
    return 1;
}
