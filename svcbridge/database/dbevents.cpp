/*
 * Packs database events into byte blocks and reads them back. Folder events are three fixed text
 * fields; change events are a fixed head, optionally followed by a serialised data set; new-image
 * events are one zero-terminated text with separators. Writer and reader of each block share its
 * offsets or separators, so the two must be changed together. For change blocks, IsValidData comes
 * first, since the getters read at fixed offsets without a check.
 */
#include "svcbridge/database/dbevents.h"

#include "basecraft/eventlog.h"
#include "basecraft/strutil.h"
#include "fieldkit/ansicodepage.h"
#include "fieldkit/charfield.h"
#include "fieldkit/littleendian.h"
#include "svcbridge/database/dcmbytes.h"
#include "svcbridge/wireformat.h"
#include "tagstream/codepage.h"
#include "tagstream/set.h"

#include <cstring>

using NFieldKit::GetU32;
using NFieldKit::PutU32;
using NSvcBridge::GetAnsiText;
using NSvcBridge::PutAnsiText;

namespace {

// Offsets of the change block.
constexpr std::size_t kActionAt = 256;
// Each offset is the previous one plus its field's width: 256 + 4 = 260 after the action, 260 + 68
// = 328 after the study UID, 328 + 68 = 396 after the replaced UID.
constexpr std::size_t kStudyAt = 260;
constexpr std::size_t kReplacedAt = 328;
constexpr std::size_t kSizeAt = 396;
// A UID field of the change block: at most 64 characters and a terminator.
constexpr std::size_t kUidField = 68;
// The limit given to the writer; readers are given the whole 68-byte field, whose last four bytes
// stay zero from the initial fill.
constexpr std::size_t kUidChars = 64;
// The folder block's fields.
constexpr std::size_t kFolderField = 68;

// The text of a received block: up to its first zero or its end.
CString BlockText(const void* block, unsigned long size) {
    if (!block) return CString();
    const auto* bytes = static_cast<const char*>(block);
    // The search for the zero is bounded by the size, so a block that arrives without a terminator
    // is not read past its end.
    return NFieldKit::FromAnsi(bytes, strnlen(bytes, size));
}

void TextBlock(const CString& text, RG<unsigned char>* block) {
    const std::string bytes = NFieldKit::ToAnsi(text);
    // One byte more than the text, for the terminator set below: "abc" makes a block of four
    // bytes, and an empty text a block of one.
    block->SetSize(static_cast<int>(bytes.size() + 1));
    std::memcpy(block->GetData(), bytes.data(), bytes.size());
    block->GetData()[bytes.size()] = 0;
}

// The part of index i, or an empty text.
CString Part(const RG<CString>& parts, int i) { return i < parts.GetSize() ? parts[i] : CString(); }

// A file name that the "," list of the second new-image block cannot carry
// as it is: the separators, or a character the code page lacks.
bool TravelsWhole(const CString& name, unsigned codePage) {
    if (name.Find(L',') >= 0 || name.Find(L'\r') >= 0) return false;
    // The name is encoded and decoded again, because an encoding that succeeds may still have
    // replaced a character; only an identical result counts as whole.
    std::string bytes;
    return NDcm::NCodePage::Encode(codePage, name, &bytes) &&
           NDcm::NCodePage::Decode(codePage, bytes.data(), bytes.size()) == name;
}

} // namespace

CSDB_Event::CSDB_Event(const CString& text) {
    // Clears the array so that bytes behind a short text are zero and not leftover memory.
    std::memset(m_bytes, 0, kSize);
    PutAnsiText(reinterpret_cast<char*>(m_bytes), kSize, text);
}

CSDB_EventFolder::CSDB_EventFolder(const CString& first, const CString& added, const CString& removed) {
    // Three 68-byte fields follow each other at 0, 68 and 136. The first is written with
    // PutAnsiText and the other two with WriteText, so each getter must use the matching reader.
    std::memset(m_bytes, 0, kSize);
    PutAnsiText(reinterpret_cast<char*>(m_bytes), kFolderField - 4, first);
    NFieldKit::WriteText(reinterpret_cast<char*>(m_bytes + kFolderField), kFolderField, added);
    NFieldKit::WriteText(reinterpret_cast<char*>(m_bytes + 2 * kFolderField), kFolderField, removed);
}

// Copies kSize bytes unconditionally; the caller must pass a block that is at least that long.
CSDB_EventFolder::CSDB_EventFolder(const void* block) { std::memcpy(m_bytes, block, kSize); }

CString CSDB_EventFolder::GetFirst() const { return GetAnsiText(reinterpret_cast<const char*>(m_bytes), kFolderField); }

CString CSDB_EventFolder::GetAdded() const {
    CString text;
    NFieldKit::ReadText(reinterpret_cast<const char*>(m_bytes + kFolderField), kFolderField, &text, nullptr, {});
    return text;
}

CString CSDB_EventFolder::GetRemoved() const {
    CString text;
    NFieldKit::ReadText(reinterpret_cast<const char*>(m_bytes + 2 * kFolderField), kFolderField, &text, nullptr, {});
    return text;
}

bool CSDB_EventData::IsValidData(const void* block, unsigned long size) {
    // The length test precedes the read at offset 396, which a shorter block would not contain.
    // The stored size must equal the received one, so a block that was cut off or has extra bytes
    // is refused.
    return block && size >= kHeadSize && GetU32(static_cast<const unsigned char*>(block) + kSizeAt) == size;
}

CString CSDB_EventData::GetID(const void* block) {
    return GetAnsiText(static_cast<const char*>(block), CSDB_Event::kSize);
}

CSDB_EventData::EAction CSDB_EventData::GetAction(const void* block) {
    // The number is cast without a range check, so code that switches on the action must expect
    // values EAction does not name.
    return static_cast<EAction>(GetU32(static_cast<const unsigned char*>(block) + kActionAt));
}

CGUID CSDB_EventData::GetStudyUID(const void* block) {
    return CGUID(GetAnsiText(static_cast<const char*>(block) + kStudyAt, kUidField));
}

CGUID CSDB_EventData::GetStudyUIDReplaced(const void* block) {
    return CGUID(GetAnsiText(static_cast<const char*>(block) + kReplacedAt, kUidField));
}

// Without a valid replaced UID the study's own is stored, so the two fields are then equal. Only
// the general block is built here, as a bare head; the study and patient blocks stay empty until
// SetStudy and SetPatient.
CSDB_EventChange::CSDB_EventChange(const CString& id, CSDB_EventData::EAction action, const CGUID& study,
                                   const CGUID& replaced)
    : m_id(id), m_action(action), m_study(study), m_replaced(replaced.IsValid() ? replaced : study) {
    FillData(&m_general, nullptr);
}

// Copies one block of the other event under a new action: "STUDY" and "PATIENT" choose theirs, any
// other level the general one. The remaining two blocks of the new object stay empty.
CSDB_EventChange::CSDB_EventChange(const CSDB_EventChange& other, CSDB_EventData::EAction action, const CString& level)
    : m_id(other.m_id), m_action(action), m_study(other.m_study), m_replaced(other.m_replaced) {
    std::vector<unsigned char>* mine = &m_general;
    const std::vector<unsigned char>* theirs = &other.m_general;
    if (level == L"STUDY") {
        mine = &m_studyBlock;
        theirs = &other.m_studyBlock;
    } else if (level == L"PATIENT") {
        mine = &m_patientBlock;
        theirs = &other.m_patientBlock;
    }
    *mine = *theirs;
    // The head and any data set are taken over byte for byte, so only the action number has to be
    // rewritten. A block the other event never filled is empty and has no offset 256 to write to.
    if (!mine->empty()) PutU32(mine->data() + kActionAt, static_cast<std::uint32_t>(action));
}

void CSDB_EventChange::FillData(std::vector<unsigned char>* block, const NDcm::CSet* set) const {
    // Reserves the zeroed head first, so that the data set is appended behind it. The head is
    // filled in afterwards, when the total size is known and appending can no longer move the
    // vector's memory.
    block->assign(CSDB_EventData::kHeadSize, 0);
    NDcm::CSet copy;
    if (set && !NSvcBridge::AppendSetBytes(NSvcBridge::WithCharsetsOfTexts(*set, &copy), block)) {
        // An empty block is the sign of failure that SetStudy and SetPatient turn into false; a
        // head without its data set would pass for a complete event.
        block->clear();
        return;
    }
    const CSDB_Event head(m_id);
    std::memcpy(block->data(), head.GetBytes(), CSDB_Event::kSize);
    PutU32(block->data() + kActionAt, static_cast<std::uint32_t>(m_action));
    PutAnsiText(reinterpret_cast<char*>(block->data() + kStudyAt), kUidChars, m_study.ToString());
    PutAnsiText(reinterpret_cast<char*>(block->data() + kReplacedAt), kUidChars, m_replaced.ToString());
    // Counts head and data set together, as IsValidData compares it with the size of the whole
    // block.
    PutU32(block->data() + kSizeAt, static_cast<std::uint32_t>(block->size()));
}

bool CSDB_EventChange::SetStudy(const NDcm::CSet& study) {
    FillData(&m_studyBlock, &study);
    return !m_studyBlock.empty();
}

bool CSDB_EventChange::SetPatient(const NDcm::CSet& patient) {
    FillData(&m_patientBlock, &patient);
    return !m_patientBlock.empty();
}

// The block is recognised by address, not by content: it must be the current start of one of this
// object's own blocks. Rebuilding can move that memory, so the caller has to fetch the pointer
// again afterwards. A null or foreign pointer changes nothing and still returns true.
bool CSDB_EventChange::SetDcmSet(const unsigned char* block, const NDcm::CSet& set) {
    if (!block) return true;
    for (std::vector<unsigned char>* own :
         std::initializer_list<std::vector<unsigned char>*>{&m_general, &m_studyBlock, &m_patientBlock})
        if (!own->empty() && block == own->data()) FillData(own, &set);
    return true;
}

bool CSDB_EventChange::GetDcmSet(const void* block, unsigned long size, NDcm::CSet* set) {
    bool read = CSDB_EventData::IsValidData(block, size);
    // A block that is only a head is a valid event without data: the result is true and the
    // caller's set is left as it was.
    if (read && size > CSDB_EventData::kHeadSize)
        read = NSvcBridge::ReadSetBytes(static_cast<const unsigned char*>(block) + CSDB_EventData::kHeadSize,
                                        size - CSDB_EventData::kHeadSize, set);
    if (!read && NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 11187, NGEventLog::CMessage(L"Failed to read data set"));
    return read;
}

CSDB_EventNewImageLockedStudy::CSDB_EventNewImageLockedStudy(const CString& aeTitle, const CString& hostName,
                                                             const CGUID& study, const RG<CGUID>& uids)
    : m_aeTitle(aeTitle), m_hostName(hostName), m_study(study), m_uids(uids) {}

// Reads "AE\HOST\1.2\1.2.3\1.2.4" as title, host, study 1.2 and two image UIDs: everything from
// the fourth part on is an image. Missing parts become empty texts.
CSDB_EventNewImageLockedStudy::CSDB_EventNewImageLockedStudy(const void* block, unsigned long size) {
    RG<CString> parts;
    NGStrUtil::Split(&parts, BlockText(block, size), L"\\");
    m_aeTitle = Part(parts, 0);
    m_hostName = Part(parts, 1);
    m_study = CGUID(Part(parts, 2));
    // Without image UIDs the block ends in an empty fourth part.
    const bool none = parts.GetSize() == 4 && parts[3].IsEmpty();
    // Without the check on the empty fourth part, an event with no images would come back with one
    // empty UID.
    for (int i = 3; i < parts.GetSize() && !none; ++i) m_uids.Add(CGUID(parts[i]));
}

void CSDB_EventNewImageLockedStudy::GetData(RG<unsigned char>* block) const {
    // The separator before the image UIDs is written even when there are none. The title and host
    // are not escaped, so a backslash in either would shift the parts behind it.
    TextBlock(m_aeTitle + L"\\" + m_hostName + L"\\" + m_study.ToString() + L"\\" + CGUID::Join(m_uids, L"\\"), block);
}

CSDB_EventNewImageLockedStudy2::CSDB_EventNewImageLockedStudy2(const CString& aeTitle, const CString& hostName,
                                                               const CGUID& study, const CGUID& series,
                                                               const RG<CGUID>& sopUids, const RG<CString>& fileNames)
    : m_aeTitle(aeTitle), m_hostName(hostName), m_study(study), m_series(series), m_sopUids(sopUids),
      m_fileNames(fileNames) {}

CSDB_EventNewImageLockedStudy2::CSDB_EventNewImageLockedStudy2(const void* block, unsigned long size) {
    RG<CString> parts;
    // The six fields are parted by carriage returns and only the two lists by commas, so a file
    // name may contain backslashes here.
    NGStrUtil::Split(&parts, BlockText(block, size), L"\r");
    m_aeTitle = Part(parts, 0);
    m_hostName = Part(parts, 1);
    m_study = CGUID(Part(parts, 2));
    m_series = CGUID(Part(parts, 3));
    CGUID::Split(&m_sopUids, Part(parts, 4), L",");
    NGStrUtil::Split(&m_fileNames, Part(parts, 5), L",");
    // A name that held "," arrives as two: the list no longer pairs with the UIDs.
    if (m_fileNames.GetSize() != m_sopUids.GetSize()) m_fileNames.RemoveAll();
}

void CSDB_EventNewImageLockedStudy2::GetData(RG<unsigned char>* block) const {
    // The setting is read once for all names.
    const unsigned codePage = NFieldKit::GetAnsiCodePage();
    bool whole = true;
    // One unsuitable name is enough to leave out the whole list, since omitting just that one
    // would shift the later names onto the wrong UIDs. After the first failure the remaining names
    // are not tested.
    for (int i = 0; i < m_fileNames.GetSize(); ++i) whole = whole && TravelsWhole(m_fileNames[i], codePage);
    const CString files = whole ? NGStrUtil::Join(m_fileNames, L",") : CString();
    TextBlock(m_aeTitle + L"\r" + m_hostName + L"\r" + m_study.ToString() + L"\r" + m_series.ToString() + L"\r" +
                  CGUID::Join(m_sopUids, L",") + L"\r" + files,
              block);
}
