/*
 * Keeps destinations, origins and transmission parameters as values under the application key. For
 * each record type a table pairs value names with member pointers, and the generic readers and
 * writers walk that table, so a field added to a destination or origin table is both read and
 * written. Each destination or origin has a sub-key of its own and is identified by the UID value
 * inside it, not by the key's name. Nothing is cached, so each call opens the keys again. Reading
 * a list can also write, because an entry without a valid UID is given one.
 */
#include "svcbridge/connection/service/cnsettings.h"

#include "basecraft/gkey.h"
#include "basecraft/guidgen.h"
#include "svcbridge/connection/randomuid.h"
#include "tagstream/net/scpaccess.h"

namespace NCnService {

const wchar_t* const kSettingsKey = L"ConnectionService";

namespace {

const wchar_t* const kDestinationsKey = L"ConnectionService\\Destinations";
const wchar_t* const kOriginsKey = L"ConnectionService\\Origins";
const wchar_t* const kUidValue = L"UID";

// The values of a record's key: its named texts, numbers and flags.
template <class T>
struct SFields {
    // The names are what is stored: after renaming one, values written under the old name are no
    // longer found.
    std::vector<std::pair<const wchar_t*, CString T::*>> texts;
    std::vector<std::pair<const wchar_t*, std::uint32_t T::*>> numbers;
    std::vector<std::pair<const wchar_t*, bool T::*>> flags;
};

// This table gives the numbered members their meaning: m_text3 is stored as AETitle, m_text4 as
// HostName and m_number10 as Port.
const SFields<CSCNDestination>& DestinationFields() {
    static const SFields<CSCNDestination> fields{{{L"Name", &CSCNDestination::m_text1},
                                                  {L"Description", &CSCNDestination::m_text2},
                                                  {L"AETitle", &CSCNDestination::m_text3},
                                                  {L"HostName", &CSCNDestination::m_text4},
                                                  {L"TransferSyntaxes", &CSCNDestination::m_text7},
                                                  {L"Compression", &CSCNDestination::m_text13}},
                                                 {{L"Port", &CSCNDestination::m_number10},
                                                  {L"Priority", &CSCNDestination::m_number3},
                                                  {L"Retries", &CSCNDestination::m_number4},
                                                  {L"RetryMinutes", &CSCNDestination::m_number5}},
                                                 {}};
    return fields;
}

const SFields<CSCNOrigin>& OriginFields() {
    static const SFields<CSCNOrigin> fields{{{L"Name", &CSCNOrigin::m_name},
                                             {L"Description", &CSCNOrigin::m_text2},
                                             {L"Alias", &CSCNOrigin::m_text3},
                                             {L"HostName", &CSCNOrigin::m_hostName},
                                             {L"AETitle", &CSCNOrigin::m_aeTitle}},
                                            {{L"Port", &CSCNOrigin::m_port}},
                                            {}};
    return fields;
}

// Used for reading only; no function here writes these values.
const SFields<CSCNTransmitParam>& ParamFields() {
    static const SFields<CSCNTransmitParam> fields{{{L"AETitle", &CSCNTransmitParam::m_text1},
                                                    {L"Description", &CSCNTransmitParam::m_text2},
                                                    {L"HostName", &CSCNTransmitParam::m_text3}},
                                                   {{L"Port", &CSCNTransmitParam::m_number3}},
                                                   {}};
    return fields;
}

template <class T>
void ReadFields(CGKey& key, const SFields<T>& fields, T* record) {
    for (const auto& [name, member] : fields.texts) key.GetTagCString(&(record->*member), name, true);
    for (const auto& [name, member] : fields.numbers) {
        // Read into a local and copied only on success, so a missing number leaves the member's
        // default in place.
        DWORD value = 0;
        if (key.GetTagDWORD(&value, name)) record->*member = value;
    }
    for (const auto& [name, member] : fields.flags) key.GetTagBool(&(record->*member), name);
}

template <class T>
bool WriteFields(CGKey& key, const SFields<T>& fields, const T& record) {
    bool ok = true;
    // The call stands before && ok, so the remaining values are still written after one has
    // failed, while the result stays false.
    for (const auto& [name, member] : fields.texts) ok = key.SetTagCString(name, record.*member) && ok;
    for (const auto& [name, member] : fields.numbers) ok = key.SetTagDWORD(name, record.*member) && ok;
    for (const auto& [name, member] : fields.flags) ok = key.SetTagBool(name, record.*member) && ok;
    return ok;
}

} // namespace

CGUID NewUid() {
    CGUID uid = CGUID::GenerateUID(OSTREL_UID_DATA_DESTINATION);
    // Without the installation's serial number: a UID from a random number.
    return uid.IsValid() ? uid : RandomUid();
}

namespace {

// Each sub-key of the list; a key without its UID gets one, kept.
template <class T>
std::vector<T> ReadList(const wchar_t* path, const SFields<T>& fields) {
    std::vector<T> records;
    CGKey app, list;
    // A list that does not exist and a key that cannot be opened both give an empty result, which
    // the caller cannot tell apart.
    if (!app.OpenApp(CString(), false, false) || !list.OpenIfExists(app, path)) return records;
    RG<CString> names;
    list.EnumSubKeys(&names);
    for (const CString& name : names) {
        CGKey entry;
        if (!entry.Open(list, name)) continue;
        T record;
        CString uid;
        // A text that is no valid UID counts as missing and is overwritten.
        if (!entry.GetTagCString(&uid, kUidValue) || !CGUID(uid).IsValid()) {
            uid = NewUid().ToString();
            // Stored at once, since a UID made anew at each read would not let a client ask for
            // the record it saw in a list.
            entry.SetTagCString(kUidValue, uid);
        }
        record.m_uid = CGUID(uid);
        ReadFields(entry, fields, &record);
        records.push_back(record);
    }
    return records;
}

// Under the key of its UID, else a new key named by the text first given.
template <class T>
bool WriteRecord(const wchar_t* path, const SFields<T>& fields, T record, const CString& label, CGUID* written) {
    CGKey app, list;
    if (!app.OpenApp(CString(), true, false) || !list.Open(app, path, true)) return false;
    // Set before the search below: a new UID matches no key, so the record goes on to get a key
    // name of its own.
    if (!record.m_uid.IsValid()) record.m_uid = NewUid();
    RG<CString> names;
    list.EnumSubKeys(&names);
    CString keyName;
    for (const CString& name : names) {
        CGKey entry;
        CString uid;
        // Matching by UID keeps a renamed record in place: one stored under the key A and now
        // called B is written to A again, with B as its Name.
        if (entry.Open(list, name) && entry.GetTagCString(&uid, kUidValue) && CGUID(uid) == record.m_uid)
            keyName = name;
    }
    if (keyName.IsEmpty()) {
        keyName = label;
        // A name taken by another record, or one that is no key name.
        for (const CString& name : names)
            if (name.CompareNoCase(keyName) == 0) keyName.Empty();
        // Empty here means that the label was empty or taken, and case does not count: "archive"
        // is taken when "Archive" exists. A backslash would be read as a path to nested keys. In
        // these cases the UID's text names the key.
        if (keyName.IsEmpty() || keyName.Find(L'\\') >= 0) keyName = record.m_uid.ToString();
    }
    CGKey entry;
    // The UID goes in before the fields. A failure part of the way returns false and leaves what
    // was already written.
    if (!entry.Open(list, keyName, true) || !entry.SetTagCString(kUidValue, record.m_uid.ToString()) ||
        !WriteFields(entry, fields, record))
        return false;
    if (written) *written = record.m_uid;
    return true;
}

} // namespace

std::vector<CSCNDestination> ReadDestinations() { return ReadList(kDestinationsKey, DestinationFields()); }

std::vector<CSCNOrigin> ReadOrigins() { return ReadList(kOriginsKey, OriginFields()); }

CSCNTransmitParam ReadTransmitParam() {
    CSCNTransmitParam param;
    CGKey app, key;
    if (app.OpenApp(CString(), false, false) && key.OpenIfExists(app, kSettingsKey))
        ReadFields(key, ParamFields(), &param);
    // The own AE title of the DICOM settings, else the one the SCP side
    // takes unset; read quietly, as a missing one has its default.
    if (param.m_text1.IsEmpty()) {
        CGKey dicom;
        if (dicom.OpenVestral(L"DICOM", false, false)) dicom.GetTagCString(&param.m_text1, L"AETitle", true);
        // Tested again because the DICOM settings may lack the title or hold an empty one.
        if (param.m_text1.IsEmpty()) param.m_text1 = NDcm::CScpAccess::kDefaultAETitle;
    }
    return param;
}

SReceiveSettings ReadReceiveSettings() {
    const CSCNTransmitParam param = ReadTransmitParam();
    SReceiveSettings settings;
    settings.aeTitle = param.m_text1;
    // With port 0 the program does not listen for objects at all.
    settings.port = param.m_number3;
    // If the key cannot be opened, acceptUnknown keeps its default; if only the value is missing,
    // it becomes false.
    CGKey app, key;
    if (app.OpenApp(CString(), false, false) && key.OpenIfExists(app, kSettingsKey))
        settings.acceptUnknown = key.GetTagDWORD(L"AcceptUnknownOrigins", 0) != 0;
    return settings;
}

// RetrySeconds is not in the destination's field table, so it is read here on its own and
// WriteDestination leaves a stored one as it is.
bool ReadRetrySeconds(const CGUID& destination, unsigned* seconds) {
    CGKey app, list;
    if (!app.OpenApp(CString(), false, false) || !list.OpenIfExists(app, kDestinationsKey)) return false;
    RG<CString> names;
    list.EnumSubKeys(&names);
    for (const CString& name : names) {
        CGKey entry;
        CString uid;
        if (!entry.Open(list, name) || !entry.GetTagCString(&uid, kUidValue) || CGUID(uid) != destination) continue;
        DWORD value = 0;
        // The search ends at the matching destination even when it has no such value. As seconds
        // is set only on success, a caller can put its own default there first.
        if (!entry.GetTagDWORD(&value, L"RetrySeconds")) return false;
        *seconds = value;
        return true;
    }
    return false;
}

bool WriteDestination(CSCNDestination destination, CGUID* uid) {
    // Copied before the call, because the record is moved into an argument there and the order in
    // which arguments are evaluated is not fixed.
    const CString label = destination.m_text1;
    return WriteRecord(kDestinationsKey, DestinationFields(), std::move(destination), label, uid);
}

bool WriteOrigin(CSCNOrigin origin, CGUID* uid) {
    // Copied ahead of the move, as in WriteDestination.
    const CString label = origin.m_name;
    return WriteRecord(kOriginsKey, OriginFields(), std::move(origin), label, uid);
}

} // namespace NCnService
