// The events of the database service and their blocks: the change event
// (a study added, changed or removed, with the study's or patient's data
// set), the folder event and the new-image events of a locked study. The
// blocks cross from the service program to the clients; every number is
// little-endian and every layout fixed byte by byte.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CSDB_QR_Server;

namespace NDcm {
class CSet;
}

// Event ids of the database service.
constexpr std::uint32_t OSTREL_EVENT_DB_CHANGED = 0x10001;
constexpr std::uint32_t OSTREL_EVENT_DB_FOLDER = 0x10003;
constexpr std::uint32_t OSTREL_EVENT_DB_NEW_IMAGE_LOCKED_STUDY = 0x1000A;

// The 256-byte text head of a change block: the ANSI text, zero-filled,
// without a terminator when it has 256 bytes or more.
class CSDB_Event {
public:
    static constexpr std::size_t kSize = 256;
    explicit CSDB_Event(const CString& text);
    const unsigned char* GetBytes() const { return m_bytes; }

private:
    unsigned char m_bytes[kSize];
};

// The 204-byte folder block: a text no client reads (ANSI, at most 64
// characters, always terminated), the added and the removed folder (UTF-8
// in 68 bytes each, cut at a whole character, no terminator when full).
class CSDB_EventFolder {
public:
    static constexpr std::size_t kSize = 204;
    CSDB_EventFolder(const CString& first, const CString& added, const CString& removed);
    // A received block; IsValid first.
    explicit CSDB_EventFolder(const void* block);

    static bool IsValid(const void* block, unsigned long size) { return block && size == kSize; }
    const unsigned char* GetBytes() const { return m_bytes; }
    CString GetFirst() const;
    CString GetAdded() const;
    CString GetRemoved() const;

private:
    unsigned char m_bytes[kSize];
};

// The change block: the head (0-255), the action (256), the study UID
// (260) and the replaced study UID (328), each ANSI in 68 bytes with at
// most 64 characters, the block's size (396), and from 400 the data set in
// Explicit VR Little Endian, when the event carries one.
class CSDB_EventData {
public:
    enum EAction { actionRemove = 1, actionChange = 2, actionAdd = 3 };
    static constexpr std::size_t kHeadSize = 400;

    // A received block of size bytes is whole: at least the head, and the
    // size it stores is the size received.
    static bool IsValidData(const void* block, unsigned long size);
    // The fields of a valid block.
    static CString GetID(const void* block);
    static EAction GetAction(const void* block);
    static CGUID GetStudyUID(const void* block);
    static CGUID GetStudyUIDReplaced(const void* block);
};

class CSDB_EventChange {
public:
    // The replaced UID is the study's own unless a valid one is given.
    CSDB_EventChange(const CString& id, CSDB_EventData::EAction action, const CGUID& study,
                     const CGUID& replaced = CGUID());
    // A copy in another action for one query level: "STUDY" takes the study
    // block, "PATIENT" the patient block, any other level the general one;
    // the other two blocks and the cache stay empty.
    CSDB_EventChange(const CSDB_EventChange& other, CSDB_EventData::EAction action, const CString& level);
    CSDB_EventChange(const CSDB_EventChange&) = default;
    CSDB_EventChange& operator=(const CSDB_EventChange&) = default;
    ~CSDB_EventChange() = default;

    // Rebuild the study (patient) block with the set, declaring the
    // character sets its texts need (NSvcBridge::WithCharsetsOfTexts); true
    // when it is not empty afterwards.
    bool SetStudy(const NDcm::CSet& study);
    bool SetPatient(const NDcm::CSet& patient);

    // The general, study and patient blocks; null (size 0) while empty.
    const unsigned char* GetData() const { return Start(m_general); }
    const unsigned char* GetDataStudy() const { return Start(m_studyBlock); }
    const unsigned char* GetDataPatient() const { return Start(m_patientBlock); }
    unsigned long GetDataSize() const { return static_cast<unsigned long>(m_general.size()); }
    unsigned long GetDataStudySize() const { return static_cast<unsigned long>(m_studyBlock.size()); }
    unsigned long GetDataPatientSize() const { return static_cast<unsigned long>(m_patientBlock.size()); }

    // Rebuilds the block that starts at block with the set; a pointer to no
    // block of this event changes nothing. Always true.
    bool SetDcmSet(const unsigned char* block, const NDcm::CSet& set);

    // The in-process form handed to a server session.
    static bool IsValid(const CSDB_EventChange* event, unsigned long size) {
        return event && size == sizeof(CSDB_EventChange);
    }
    // Reads the data set of a received block of size bytes into set: true
    // for a block without one; false, logged (11187), for a block that is
    // not whole or whose data set cannot be read.
    static bool GetDcmSet(const void* block, unsigned long size, NDcm::CSet* set);

    const CString& GetID() const { return m_id; }
    CSDB_EventData::EAction GetAction() const { return m_action; }
    const CGUID& GetStudyUID() const { return m_study; }
    const CGUID& GetStudyUIDReplaced() const { return m_replaced; }

    // The cache of the change-event filtering: the level of the cached
    // outcomes, the filters and whether the study matched each.
    CString m_cachedLevel;
    RG<CString> m_cachedFilters;
    std::vector<bool> m_cachedOutcomes;

    // Whether the study matches the query at the level, asked of the
    // session's service program once per distinct filter and level of this
    // event; the first matching answer fills the event's block of the level.
    bool Query(CSDB_QR_Server* session, const NDcm::CSet& query, CString level, CGUID study);

private:
    bool FindQuery(CString level, CString filter, bool* outcome) const;
    void AddQuery(CString level, CString filter, bool outcome);

    static const unsigned char* Start(const std::vector<unsigned char>& block) {
        return block.empty() ? nullptr : block.data();
    }
    // A block of this event's fields, with the set's bytes when given; a
    // set that cannot be written leaves the block empty.
    void FillData(std::vector<unsigned char>* block, const NDcm::CSet* set) const;

    CString m_id;
    CSDB_EventData::EAction m_action;
    CGUID m_study;
    CGUID m_replaced;
    std::vector<unsigned char> m_general;
    std::vector<unsigned char> m_studyBlock;
    std::vector<unsigned char> m_patientBlock;
};

// New images for a locked study, first form: one ANSI text, AE title, host,
// study UID and the image UIDs separated by "\", with its terminating zero.
class CSDB_EventNewImageLockedStudy {
public:
    CSDB_EventNewImageLockedStudy(const CString& aeTitle, const CString& hostName, const CGUID& study,
                                  const RG<CGUID>& uids);
    // A received block of size bytes; its text ends at the first zero or
    // at the end of the block. Missing parts are empty.
    CSDB_EventNewImageLockedStudy(const void* block, unsigned long size);

    void GetData(RG<unsigned char>* block) const;
    const CString& GetAETitle() const { return m_aeTitle; }
    const CString& GetHostName() const { return m_hostName; }
    const CGUID& GetStudyUID() const { return m_study; }
    const RG<CGUID>& GetUIDs() const { return m_uids; }

private:
    CString m_aeTitle;
    CString m_hostName;
    CGUID m_study;
    RG<CGUID> m_uids;
};

// Second form: AE title, host, study UID, series UID, the SOP instance UIDs
// joined by "," and the file names joined by ",", separated by carriage
// returns. The file names stay out of the block (the part is sent empty)
// when one of them holds ",", a carriage return or a character the ANSI
// code page lacks; a receiver keeps file names only when there are as many
// as SOP instance UIDs, since images are found by their UIDs.
class CSDB_EventNewImageLockedStudy2 {
public:
    CSDB_EventNewImageLockedStudy2(const CString& aeTitle, const CString& hostName, const CGUID& study,
                                   const CGUID& series, const RG<CGUID>& sopUids, const RG<CString>& fileNames);
    CSDB_EventNewImageLockedStudy2(const void* block, unsigned long size);

    void GetData(RG<unsigned char>* block) const;
    const CString& GetAETitle() const { return m_aeTitle; }
    const CString& GetHostName() const { return m_hostName; }
    const CGUID& GetStudyUID() const { return m_study; }
    const CGUID& GetSeriesUID() const { return m_series; }
    const RG<CGUID>& GetSopUids() const { return m_sopUids; }
    const RG<CString>& GetFilenames() const { return m_fileNames; }

private:
    CString m_aeTitle;
    CString m_hostName;
    CGUID m_study;
    CGUID m_series;
    RG<CGUID> m_sopUids;
    RG<CString> m_fileNames;
};
