// CForwardiaProtocol: one auto-transmit protocol (which event, for which
// origins, when, to where, what kinds of objects) kept as one sub-key of the
// "Forwardia" key, and the two tests a caller makes when an event happens:
// does the study's origin count, and is the protocol active now.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/types.h"

#include <utility>

class CGKey;
class COleDateTime;

// The events that can start an auto-transmission; stored as a DWORD.
enum EForwardiaTriggers : unsigned int {
    eForwardiaDisabled = 0,
    eForwardiaStudyReceived = 1,
    eForwardiaKeyImagesDefined = 2,
    eForwardiaSaveAfterViewing = 3,
    eForwardiaSaveAfterAcquisition = 4,
    eForwardiaSaveAfterQC = 5,
    eForwardiaQCMatchSuccessful = 6,
    eForwardiaQCMatchFailed = 7,
    eForwardiaStudyStatusChanged = 8,
    eForwardiaInputFolder = 9,
};

namespace NForwardiaTriggers {
// The display text of a trigger; empty for a value that names none.
CString GetText(EForwardiaTriggers trigger);
} // namespace NForwardiaTriggers

namespace NForwardiaWeekday {
// The bit of a weekday (1 = Sunday ... 7 = Saturday) in a days-of-week mask.
DWORD GetFlag(int day);
// Monday to Friday.
inline constexpr DWORD kWorkingDays = 0x7C;
} // namespace NForwardiaWeekday

class CForwardiaProtocol {
public:
    // Bits of the trigger-active word.
    static constexpr DWORD kActiveAlways = 0x001;
    static constexpr DWORD kActiveInside = 0x002;
    static constexpr DWORD kActiveWindow = 0x100;
    static constexpr DWORD kActiveDays = 0x200;

    CForwardiaProtocol() = default;
    CForwardiaProtocol(const CForwardiaProtocol&) = default;
    CForwardiaProtocol& operator=(const CForwardiaProtocol&) = default;
    ~CForwardiaProtocol() = default;

    CGUID GetUid() const { return m_uid; }
    void SetUid(CGUID uid) { m_uid = std::move(uid); }
    CString GetName() const { return m_name; }
    void SetName(CString name) { m_name = std::move(name); }
    CString GetDescription() const { return m_description; }
    void SetDescription(CString description) { m_description = std::move(description); }
    // Lines separated by CR LF.
    CString GetScript() const { return m_script; }
    void SetScript(CString script) { m_script = std::move(script); }
    EForwardiaTriggers GetTrigger() const { return m_trigger; }
    void SetTrigger(EForwardiaTriggers trigger) { m_trigger = trigger; }
    bool GetSendImages() const { return m_sendImages; }
    void SetSendImages(bool send) { m_sendImages = send; }
    bool GetSendKeyNotes() const { return m_sendKeyNotes; }
    void SetSendKeyNotes(bool send) { m_sendKeyNotes = send; }
    bool GetSendRefKeyImages() const { return m_sendRefKeyImages; }
    void SetSendRefKeyImages(bool send) { m_sendRefKeyImages = send; }
    bool GetSendStructuredReports() const { return m_sendStructuredReports; }
    void SetSendStructuredReports(bool send) { m_sendStructuredReports = send; }
    bool GetSendPresentationStates() const { return m_sendPresentationStates; }
    void SetSendPresentationStates(bool send) { m_sendPresentationStates = send; }
    bool GetSendOtherIODs() const { return m_sendOtherIODs; }
    void SetSendOtherIODs(bool send) { m_sendOtherIODs = send; }
    bool GetSendNewIODs() const { return m_sendNewIODs; }
    void SetSendNewIODs(bool send) { m_sendNewIODs = send; }
    bool GetSendStudyStatusID() const { return m_sendStudyStatusID; }
    void SetSendStudyStatusID(bool send) { m_sendStudyStatusID = send; }

    // Whether the trigger concerns studies that come from somewhere.
    bool IsOriginRelevant() const;
    bool IsOrigin(CGUID origin) const;
    // Whether the protocol is active at the given local time.
    bool CheckDateTime(const COleDateTime& time) const;

    // Loads from the sub-key of parent named by uid; false only when that
    // sub-key cannot be opened. Missing values take their read defaults.
    bool ReadFromRegistry(const CGKey& parent, CGUID uid);
    // Stores every value into the sub-key named by the UID; false at the
    // first value that cannot be written (those before it stay written).
    bool WriteToRegistry(const CGKey& parent) const;

    // The values only the sending side interprets; stored, not used here.
    bool m_allOrigins = true;
    RG<CGUID> m_originUids;
    bool m_edited = false;
    DWORD m_triggerActive = kActiveAlways | kActiveWindow | kActiveDays;
    DWORD m_triggerTimeLow = 9 * 3600;
    DWORD m_triggerTimeHigh = 17 * 3600;
    DWORD m_daysOfWeek = NForwardiaWeekday::kWorkingDays;
    RG<CGUID> m_destinationUids;
    bool m_deleteAfterSend = false;
    DWORD m_schedule = 1;
    DWORD m_transmissionTime = 17 * 3600;
    DWORD m_delayTime = 5;
    DWORD m_sendPriority = 0;
    DWORD m_transmissionType = 0;
    DWORD m_transmissionFormat = 0;
    CString m_compressionParameters;
    CString m_folder;
    bool m_archive = false;

private:
    bool InsideWindow(const COleDateTime& time) const;

    CGUID m_uid;
    CString m_name;
    CString m_description;
    CString m_script;
    EForwardiaTriggers m_trigger = eForwardiaStudyReceived;
    bool m_sendImages = true;
    bool m_sendKeyNotes = true;
    bool m_sendRefKeyImages = false;
    bool m_sendStructuredReports = true;
    bool m_sendPresentationStates = true;
    bool m_sendOtherIODs = true;
    bool m_sendNewIODs = false;
    bool m_sendStudyStatusID = false;
};
