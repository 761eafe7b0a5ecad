/*
 * Loads and stores one auto-transmit protocol as named values of its own sub-key, and answers
 * whether it applies to an origin and a moment. ReadFromRegistry and WriteToRegistry mirror each
 * other: both use the same value names and the same marker for blank list entries. CheckDateTime
 * combines the bits of m_triggerActive with InsideWindow and the weekday mask, while IsOrigin
 * first asks IsOriginRelevant whether the trigger looks at origins at all.
 */
#include "forwardia/forwardiaprotocol.h"

#include "basecraft/gkey.h"
#include "basecraft/strutil.h"
#include "platform/oledatetime.h"

namespace {

// Reader and writer must share this text; after a change to it, markers already stored would be
// read as ordinary entries.
const wchar_t* const kEmptyEntry = L"<empty>";

// A list value: the marker stands for an empty entry, real empty entries
// are dropped. Left alone when the value is missing.
void ReadUidList(const CGKey& key, const wchar_t* name, RG<CGUID>* uids) {
    RG<CString> texts;
    if (!key.GetTagRGCString(&texts, name, true, kEmptyEntry)) return;
    uids->RemoveAll();
    CGUID::Convert(texts, uids);
}

bool WriteUidList(CGKey* key, const wchar_t* name, const RG<CGUID>& uids) {
    RG<CString> texts;
    CGUID::Convert(uids, &texts);
    return key->SetTagRGCString(name, texts, false, kEmptyEntry);
}

} // namespace

namespace NForwardiaTriggers {

CString GetText(EForwardiaTriggers trigger) {
    // The position is the trigger's value, so the order must follow EForwardiaTriggers: 5 gives
    // "Save After QC", and 10, past the last entry, gives an empty text.
    static const wchar_t* const texts[] = {
        L"<Disabled>",
        L"Study Received",
        L"Key Images Defined (Status=Authorized)",
        L"Save After Viewing",
        L"Save After Acquisition",
        L"Save After QC",
        L"QC Match Successful",
        L"QC Match Failed",
        L"Study Status ID changed in Data Selector",
        L"Images received in input folder",
    };
    const unsigned int index = static_cast<unsigned int>(trigger);
    return index < sizeof(texts) / sizeof(texts[0]) ? CString(texts[index]) : CString();
}

} // namespace NForwardiaTriggers

namespace NForwardiaWeekday {

// The mask with 31 keeps the shift defined for any int. Monday, 2, gives 0x04 and Friday, 6, gives
// 0x40; bits 2 to 6 together are the 0x7C of kWorkingDays.
DWORD GetFlag(int day) { return DWORD{1} << (static_cast<unsigned int>(day) & 31u); }

} // namespace NForwardiaWeekday

bool CForwardiaProtocol::IsOriginRelevant() const {
    switch (m_trigger) {
    case eForwardiaStudyReceived:
    case eForwardiaSaveAfterQC:
    case eForwardiaQCMatchSuccessful:
    case eForwardiaQCMatchFailed: return true;
    default: return false;
    }
}

bool CForwardiaProtocol::IsOrigin(CGUID origin) const {
    // For other triggers the origin list has no effect. Where it counts and m_allOrigins is off,
    // an empty list matches no origin.
    if (!IsOriginRelevant() || m_allOrigins) return true;
    for (int i = 0; i < m_originUids.GetSize(); ++i)
        if (m_originUids[i] == origin) return true;
    return false;
}

bool CForwardiaProtocol::InsideWindow(const COleDateTime& time) const {
    const DWORD s = static_cast<DWORD>(time.GetHour() * 3600 + time.GetMinute() * 60 + time.GetSecond());
    const DWORD low = m_triggerTimeLow, high = m_triggerTimeHigh;
    // Equal limits mean the whole day, not a single second.
    if (low == high) return true;
    // Limits are seconds since midnight and both belong to the window: up to 61200, 17:00:00 is
    // inside and 17:00:01 outside. With low above high, as in 22:00 (79200) to 6:00 (21600), the
    // last line lets 23:00 pass by its first test and 5:00 by its second, while noon passes
    // neither.
    if (low < high) return s >= low && s <= high;
    // Across midnight.
    return s >= low || s <= high;
}

bool CForwardiaProtocol::CheckDateTime(const COleDateTime& time) const {
    // This bit overrides the rest, so the default word 0x301 is active at all times although its
    // window and day bits are set.
    if (m_triggerActive & kActiveAlways) return true;
    const bool inside = (m_triggerActive & kActiveInside) != 0;
    // Without kActiveInside the test is turned round and asks for a time outside the window.
    if ((m_triggerActive & kActiveWindow) && InsideWindow(time) != inside) return false;
    if (m_triggerActive & kActiveDays) {
        const bool onDay = (m_daysOfWeek & NForwardiaWeekday::GetFlag(time.GetDayOfWeek())) != 0;
        // Window and days must both agree. For 9:00 to 17:00 on working days, 0x302 accepts Monday
        // noon but not Saturday noon, while 0x300 accepts Saturday 20:00 but not Monday 20:00.
        if (onDay != inside) return false;
    }
    return true;
}

bool CForwardiaProtocol::ReadFromRegistry(const CGKey& parent, CGUID uid) {
    m_uid = uid;
    CGKey key;
    if (!key.Open(parent, uid.ToString(), false)) return false;

    // Each field takes its read default when its value is missing; two of
    // them differ from what the constructor gives.
    auto readBool = [&](bool* field, const wchar_t* name, bool def) {
        if (!key.GetTagBool(field, name)) *field = def;
    };
    auto readDword = [&](DWORD* field, const wchar_t* name, DWORD def) {
        if (!key.GetTagDWORD(field, name)) *field = def;
    };
    auto readString = [&](CString* field, const wchar_t* name) {
        if (!key.GetTagCString(field, name, true)) field->Empty();
    };

    readString(&m_name, L"Name");
    readString(&m_description, L"Description");
    DWORD trigger = 0;
    readDword(&trigger, L"Trigger", eForwardiaStudyReceived);
    m_trigger = static_cast<EForwardiaTriggers>(trigger);
    // A stored protocol without this value counts only its listed origins, whereas a new object
    // starts with all origins.
    readBool(&m_allOrigins, L"AllOrigins", false);
    // Cleared here because ReadUidList leaves the list as it is when the value is missing, and the
    // object may have held origins before.
    m_originUids.RemoveAll();
    ReadUidList(key, L"OriginUIDs", &m_originUids);
    RG<CString> lines;
    // The script is stored as one entry per line, blank lines as the marker; the join puts back
    // the CR LF at which WriteToRegistry splits.
    key.GetTagRGCString(&lines, L"Script", true, kEmptyEntry);
    m_script = NGStrUtil::Join(lines, L"\r\n");
    readBool(&m_edited, L"Edited", false);
    readDword(&m_triggerActive, L"TriggerActive", kActiveAlways | kActiveWindow | kActiveDays);
    readDword(&m_triggerTimeLow, L"TriggerTimeLow", 9 * 3600);
    readDword(&m_triggerTimeHigh, L"TriggerTimeHigh", 17 * 3600);
    readDword(&m_daysOfWeek, L"TriggerFlagDaysOfWeek", NForwardiaWeekday::kWorkingDays);
    m_destinationUids.RemoveAll();
    ReadUidList(key, L"DestinationUIDs", &m_destinationUids);
    readBool(&m_deleteAfterSend, L"DeleteAfterSend", false);
    readDword(&m_schedule, L"Schedule", 1);
    readDword(&m_transmissionTime, L"TransmissionTime", 17 * 3600);
    readDword(&m_delayTime, L"DelayTime", 5);
    readDword(&m_sendPriority, L"SendPriority", 0);
    readDword(&m_transmissionType, L"TransmissionType", 0);
    readDword(&m_transmissionFormat, L"TransmissionFormat", 0);
    readString(&m_compressionParameters, L"CompressionParameters");
    readBool(&m_sendKeyNotes, L"KeyNotes", true);
    readBool(&m_sendImages, L"SendImages", true);
    readBool(&m_sendRefKeyImages, L"SendRefKeyImages", false);
    readBool(&m_sendStructuredReports, L"SendStructuredReports", true);
    readBool(&m_sendPresentationStates, L"SendPresentationStates", true);
    readBool(&m_sendOtherIODs, L"OtherIODs", true);
    readBool(&m_sendNewIODs, L"NewIODs", true);
    readBool(&m_sendStudyStatusID, L"SendStudyStatusID", false);
    readString(&m_folder, L"Folder");
    readBool(&m_archive, L"Archive", false);
    return true;
}

bool CForwardiaProtocol::WriteToRegistry(const CGKey& parent) const {
    CGKey key;
    // A key that cannot be opened shows in the first write.
    key.Open(parent, m_uid.ToString(), true);
    RG<CString> lines;
    NGStrUtil::Split(&lines, m_script, L"\r\n");

    // The chain stops at the first failure, and undoing the values before it is left to a
    // transaction of the caller, as in CAutoRouteMgr::WriteToRegistry. Some value names differ
    // from their fields, such as "KeyNotes" and "NewIODs"; they must match those in
    // ReadFromRegistry, or the value would read back as its default.
    return key.SetTagCString(L"Name", m_name) && key.SetTagCString(L"Description", m_description) &&
           key.SetTagDWORD(L"Trigger", static_cast<DWORD>(m_trigger)) && key.SetTagBool(L"AllOrigins", m_allOrigins) &&
           WriteUidList(&key, L"OriginUIDs", m_originUids) &&
           key.SetTagRGCString(L"Script", lines, false, kEmptyEntry) && key.SetTagBool(L"Edited", m_edited) &&
           key.SetTagDWORD(L"TriggerActive", m_triggerActive) && key.SetTagDWORD(L"TriggerTimeLow", m_triggerTimeLow) &&
           key.SetTagDWORD(L"TriggerTimeHigh", m_triggerTimeHigh) &&
           key.SetTagDWORD(L"TriggerFlagDaysOfWeek", m_daysOfWeek) &&
           WriteUidList(&key, L"DestinationUIDs", m_destinationUids) &&
           key.SetTagBool(L"DeleteAfterSend", m_deleteAfterSend) && key.SetTagDWORD(L"Schedule", m_schedule) &&
           key.SetTagDWORD(L"TransmissionTime", m_transmissionTime) && key.SetTagDWORD(L"DelayTime", m_delayTime) &&
           key.SetTagDWORD(L"SendPriority", m_sendPriority) &&
           key.SetTagDWORD(L"TransmissionType", m_transmissionType) &&
           key.SetTagDWORD(L"TransmissionFormat", m_transmissionFormat) &&
           key.SetTagCString(L"CompressionParameters", m_compressionParameters) &&
           key.SetTagBool(L"KeyNotes", m_sendKeyNotes) && key.SetTagBool(L"SendImages", m_sendImages) &&
           key.SetTagBool(L"SendRefKeyImages", m_sendRefKeyImages) &&
           key.SetTagBool(L"SendStructuredReports", m_sendStructuredReports) &&
           key.SetTagBool(L"SendPresentationStates", m_sendPresentationStates) &&
           key.SetTagBool(L"OtherIODs", m_sendOtherIODs) && key.SetTagBool(L"NewIODs", m_sendNewIODs) &&
           key.SetTagBool(L"SendStudyStatusID", m_sendStudyStatusID) && key.SetTagCString(L"Folder", m_folder) &&
           key.SetTagBool(L"Archive", m_archive);
}
