/*
 * Converts worklist definitions kept in older registry keys into the present form.
 * UpgradeImplementation is the entry: under a machine-wide lock and within a registry transaction
 * it converts the "Internal" key, then the old local worklists, removes the old keys, and writes
 * defaults if no definition exists by then. Old query texts pass through two stages: field names
 * become [dcm...] tokens, and the tokens with their conditions become elements of a data set.
 * RepairActiveQuery uses the same two stages to recover the query of one worklist from an old key
 * that is still present.
 */
#include "tasklane/listupgrade.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/gkeytransaction.h"
#include "platform/sharedfile.h"
#include "tagstream/set.h"
#include "tasklane/lists/metalistdwl.h"
#include "tasklane/lists/metalistlvwl.h"
#include "tasklane/lists/metalistpsl.h"
#include "tasklane/sources/source.h"

#include <cwchar>
#include <cwctype>
#include <memory>

using NGEventLog::CMessage;
using NGEventLog::LogIf;

namespace NListUpgrade {

namespace {

// The field names of the old query language in the order they are
// replaced: a name that contains another ("OtherPatientID") comes first.
const struct {
    const wchar_t* name;
    unsigned int tag;
} kOldFields[] = {
    {L"StudyTime", 0x00080030},        {L"StudyInstanceUID", 0x0020000D}, {L"StudyID", 0x00200010},
    {L"StudyDate", 0x00080020},        {L"StudyDescription", 0x00081030}, {L"Status1", 0x0032000A},
    {L"Status", 0x31091002},           {L"StationName", 0x00081010},      {L"Rows", 0x00280010},
    {L"ReferringPhysician", 0x00080090}, {L"ReceiveDateTime", 0x3109100A}, {L"ReasonForStudy", 0x00321030},
    {L"ReadingPhysician", 0x00081060}, {L"Protocol", 0x00181030},         {L"PerfPhysician", 0x00081050},
    {L"PatientSex", 0x00100040},       {L"PatientName", 0x00100010},      {L"OtherPatientID", 0x00101000},
    {L"PatientID", 0x00100020},        {L"PatientBirthDate", 0x00100030}, {L"Origin", 0x31091008},
    {L"NrOfSeries", 0x00201206},       {L"NrOfImages", 0x00201208},       {L"Modality", 0x00080061},
    {L"InstitutionName", 0x00080080},  {L"InstDepartmentName", 0x00081040}, {L"Folder", 0x31091009},
    {L"DeleteLock", 0x31091003},       {L"Columns", 0x00280011},          {L"BodyPart", 0x00180015},
    {L"AccessionNumber", 0x00080050},
};

// Serves both as the UID of the definition and as the name of its key, so converting again opens
// the same key instead of adding a second list.
constexpr const wchar_t* kDicomWorklistUid = L"1.2.999.31.4107.3.5";

CString TrimStart(const CString& text) {
    CString out = text;
    out.TrimLeft();
    return out;
}

bool StartsWithNoCase(const CString& text, const wchar_t* word) {
    const int length = static_cast<int>(std::wcslen(word));
    return text.GetLength() >= length && text.Left(length).CompareNoCase(word) == 0;
}

// A whole text of hexadecimal digits, at most eight of them.
bool ParseHex(const CString& text, unsigned long* value) {
    CString digits = text;
    digits.Trim();
    // Eight digits are the most a 32-bit tag can have. The digits are checked one by one because
    // wcstoul would accept a sign or "0x" and stop silently at the first wrong character. On
    // failure the caller's value is not touched.
    if (digits.IsEmpty() || digits.GetLength() > 8) return false;
    for (int i = 0; i < digits.GetLength(); ++i)
        if (!std::iswxdigit(static_cast<wint_t>(digits[i]))) return false;
    *value = std::wcstoul(digits.GetString(), nullptr, 16);
    return true;
}

CString ReplaceFieldNames(const CString& text) {
    CString replaced = text;
    // The order of the table counts: were "Status" replaced before "Status1", the latter would end
    // as a token followed by a stray 1. The tokens hold only lower-case letters, digits and
    // brackets, so later passes find no field name in them.
    for (const auto& field : kOldFields) replaced.Replace(field.name, FormatTagToken(field.tag).GetString());
    return replaced;
}

// One quoted value from the start of text (the first two apostrophes);
// old date variables become the "%TODAY" form, "%" wildcards "*".
bool ParseQuotedValue(CString* value, CString* text) {
    // Text before the first apostrophe is skipped, which is how the second call for a "Between"
    // gets past the word joining its two values. If an apostrophe is missing, value and text stay
    // unchanged.
    const int first = text->Find(L'\'');
    const int second = first < 0 ? -1 : text->Find(L'\'', first + 1);
    if (first < 0 || second < 0) return false;
    *value = text->Mid(first + 1, second - first - 1);
    *text = TrimStart(text->Mid(second + 1));
    if (StartsWithNoCase(*value, L"%DATE")) {
        // "DATE" may be written in any case; the day offset after it stays.
        CString rest = value->Mid(5);
        // '%DATE-7%' leaves "-7%" after the cut and "-7" here, and becomes %TODAY-7%. A plain
        // '%DATE%' becomes %TODAY%.
        rest.Remove(L'%');
        *value = L"%TODAY" + rest + L"%";
    } else {
        value->Replace(L"%", L"*");
    }
    return true;
}

// Several conditions on one tag are gathered into one value with the DICOM separator: 'CT'
// followed by 'MR' gives CT\MR.
void AddCondition(NDcm::CSet* set, NDcm::CTag tag, const CString& value) {
    const NDcm::CValue* old = set->FindValue(tag);
    set->InsertValue(tag, old ? old->GetUnformattedString() + L"\\" + value : value);
}

// Each round takes one token and the condition behind it. From "[dcm00080061]='CT' and
// [dcm00100010] LIKE 'SM%'" the first round stores CT; the second finds its token behind the "and"
// and stores SM*. Words between conditions are passed over without being interpreted.
void ConvertQueryConditions(NDcm::CSet* set, const CString& query) {
    CString text = query;
    while (!text.IsEmpty()) {
        const int open = text.Find(L"[dcm");
        const int close = text.Find(L']');
        // Leaves the rest in text, which brings up the warnings after the loop. A round that goes
        // on has removed at least one token, so the loop ends.
        if (open < 0 || close < 0 || close < open) break;
        const CString tagText = text.Mid(open + 4, close - open - 4);
        text = TrimStart(text.Mid(close + 1));
        unsigned long tag = 0;
        const bool known = ParseHex(tagText, &tag);
        CString value;
        bool taken = false;
        if (text.Left(1) == L"=") {
            text = text.Mid(1);
            taken = ParseQuotedValue(&value, &text);
        } else if (StartsWithNoCase(text, L"LIKE")) {
            text = text.Mid(4);
            taken = ParseQuotedValue(&value, &text);
        } else if (StartsWithNoCase(text, L"Between")) {
            text = text.Mid(7);
            CString from, to;
            // Two dates become a DICOM range: '20200101' and '20200131' give 20200101-20200131.
            // The first call has to run first, since it moves text on to the second value.
            if (ParseQuotedValue(&from, &text) && ParseQuotedValue(&to, &text)) {
                value = from + L"-" + to;
                taken = true;
            }
        }
        // A condition with an unreadable tag or another operator is left out. The quoted value is
        // read even if the tag is not usable, so that text moves past it.
        if (taken && known) AddCondition(set, NDcm::CTag(static_cast<unsigned int>(tag)), value);
    }
    if (text.IsEmpty()) return;
    LogIf(NGEventLog::Warning, 12765,
          [&] { return CMessage(L"Worklist query could not be completely converted:%1") << query; });
    for (const NDcm::CElement& element : *set) {
        LogIf(NGEventLog::Warning, 12766, [&] {
            return CMessage(L" - %1 %2") << element.GetTag().ToString() << element.GetValue().GetUnformattedString();
        });
    }
}

void AddEmptyKeys(NDcm::CSet* set, const RG<CString>& tags) {
    for (const CString& text : tags) {
        unsigned long tag = 0;
        // Tag 0 is refused like unreadable text. One bad entry is logged and skipped, and the
        // others are still added.
        if (!ParseHex(text, &tag) || tag == 0) {
            LogIf(NGEventLog::Error, 12777, [&] { return CMessage(L"Could not convert tag:%1") << text; });
            continue;
        }
        set->InsertEmptyValue(NDcm::CTag(static_cast<unsigned int>(tag)));
    }
}

RGQ<CSource> OneLocalSource() {
    RGQ<CSource> sources;
    auto local = std::make_unique<CSource>();
    local->SetType(L"Local");
    sources.Add(std::move(local));
    return sources;
}

} // namespace

CString FormatTagToken(unsigned int tag) {
    CString token;
    // Padded to eight digits, so 0x00080061 becomes [dcm00080061]. ConvertQueryConditions looks
    // for exactly this opening and the closing bracket, so the two must change together.
    token.Format(L"[dcm%08x]", tag);
    return token;
}

// Names are compared without regard to case. ConvertOldWorklist casts the number to ERisListType,
// so the table has to agree with that enumeration; an unknown name is logged and gives -1.
int OldListType(const CString& name) {
    static const struct {
        const wchar_t* name;
        int type;
    } types[] = {{L"Modality", 6}, {L"Unread", 7}, {L"Unverified", 8}, {L"Review", 9}};
    for (const auto& t : types)
        if (name.CompareNoCase(t.name) == 0) return t.type;
    LogIf(NGEventLog::Error, 12775, [&] { return CMessage(L"Unknown list type: %1") << name; });
    return -1;
}

// The names must be replaced first, because the second stage recognises conditions only by their
// tokens.
void ConvertOldQuery(NDcm::CSet* set, const CString& text) { ConvertQueryConditions(set, ReplaceFieldNames(text)); }

void ConvertInternalLists(const CGKey& worklists, const CGKey& internal) {
    bool patients = true, studies = true;
    internal.GetTagBool(&patients, L"PatientRootList");
    internal.GetTagBool(&studies, L"StudyRootList");
    // Takes the studies flag before the patients flag, the reverse of the order in which they are
    // read above.
    CMetaListItemPSL::CreateDefault(worklists, studies, patients);

    CString aeTitle, host;
    DWORD port = 0;
    // A DICOM worklist needs title, host and port. If one is missing no such list is made, but the
    // patient and study lists above have already been dealt with.
    if (!internal.GetTagCString(&aeTitle, L"AETitle") || !internal.GetTagCString(&host, L"Host") ||
        !internal.GetTagDWORD(&port, L"Port"))
        return;
    ref_ptr<CMetaListItemDWL> definition(new CMetaListItemDWL());
    definition->SetUID(CGUID(kDicomWorklistUid));
    definition->SetType(RIS_LIST_DICOM_WORKLIST);
    definition->SetDescription(L"DICOM Modality Worklist");
    definition->SetSource(CSource(aeTitle, host, static_cast<unsigned int>(port)));
    CGKey key;
    if (!key.Open(worklists, kDicomWorklistUid, true) || !definition->Save(&key)) {
        LogIf(NGEventLog::Error, 12776,
              [&] { return CMessage(L"Could not upgrade:%1") << definition->GetDescription(); });
    }
}

// The result tells only whether the old key is gone: true if it never existed or was deleted,
// false if the deletion failed. Worklists that could not be converted are logged further down and
// do not show here.
bool UpgradeOldImplementation(const CGKey& implementations, const CGKey& worklists, const CString& name) {
    CGKey old;
    if (!old.OpenIfExists(implementations, name)) return true;
    CString fileName;
    if (old.GetTagCString(&fileName, L"FileName") && !fileName.IsEmpty()) ConvertOldWorklists(worklists, old);
    // An empty file name marks a key already converted whose removal failed.
    old.SetTagCString(L"FileName", CString());
    // The handle is closed before the key is deleted through its parent.
    old.Close();
    CGKey parent = implementations;
    return parent.DeleteSubKey(name, true);
}

void ConvertOldWorklists(const CGKey& worklists, const CGKey& oldImplementation) {
    CGKey oldWorklists;
    if (!oldWorklists.OpenIfExists(oldImplementation, L"Worklists")) return;
    RG<CString> names;
    if (!oldWorklists.EnumSubKeys(&names)) return;
    for (const CString& name : names) ConvertOldWorklist(worklists, oldWorklists, name);
}

void ConvertOldWorklist(const CGKey& worklists, const CGKey& oldWorklists, const CString& name) {
    CGKey old;
    if (!old.OpenIfExists(oldWorklists, name)) return;
    CString uid, type, query, priorQuery;
    RG<CString> collapse, prior;
    bool eliminate = false;
    DWORD maxPriors = 0;
    // All eight values must be readable. The first that is missing ends the conversion of this
    // worklist, and the caller goes on with the next one.
    if (!old.GetTagCString(&uid, L"UID") || !old.GetTagCString(&type, L"Type") ||
        !old.GetTagCString(&query, L"Query") || !old.GetTagRGCString(&collapse, L"CollapseCriteria") ||
        !old.GetTagRGCString(&prior, L"PriorCriteria") || !old.GetTagCString(&priorQuery, L"PriorQuery") ||
        !old.GetTagBool(&eliminate, L"Eliminate") || !old.GetTagDWORD(&maxPriors, L"MaxNumberOfPriors")) {
        LogIf(NGEventLog::Error, 12778, [&] { return CMessage(L"Could not read old worklist definition: %1") << name; });
        return;
    }
    ref_ptr<CMetaListItemLVWL> definition(new CMetaListItemLVWL());
    // Cleared so that keys a new definition may start with do not mix with the old criteria.
    definition->Collapse().RemoveAll();
    definition->QueryPrior().RemoveAll();
    // A converted worklist keeps its UID: lists and views that name it still find it.
    definition->SetUID(CGUID(uid));
    definition->SetType(static_cast<ERisListType>(OldListType(type)));
    definition->SetDescription(name);
    // The old flag has the opposite sense: Eliminate set means that a study active in the list is
    // not to be shown as a prior.
    definition->SetAllowAsPrior(!eliminate);
    definition->SetMaxNumberOfPriors(static_cast<int>(maxPriors));
    definition->SetSourceActive(OneLocalSource());
    ConvertOldQuery(&definition->QueryActive(), query);
    AddEmptyKeys(&definition->Collapse(), collapse);
    definition->SetSourcePrior(OneLocalSource());
    // The prior criteria are stored as empty keys, which each row later fills with its own values.
    // With Patient ID among them, a row asks for the priors of its own patient.
    AddEmptyKeys(&definition->QueryPrior(), prior);
    ConvertOldQuery(&definition->QueryPrior(), priorQuery);
    CGKey key;
    if (!key.Open(worklists, uid, true) || !definition->Save(&key)) {
        LogIf(NGEventLog::Error, 12779, [&] { return CMessage(L"Could not upgrade:%1") << name; });
    }
}

void UpgradeImplementation(const CString& keyPath) {
    if (keyPath.IsEmpty()) return;
    // Declared before the keys and the transaction and so destroyed after them: another process
    // cannot get in while they are being closed. If the wait runs out, nothing is changed.
    NPlat::CMachineWideLock lock(kUpgradeMutex);
    if (!lock.Lock(kUpgradeWaitMs)) {
        LogIf(NGEventLog::Error, 12780,
              [] { return CMessage(L"Waiting for other process to upgrade TaskLane.dll took to long"); });
        return;
    }
    const int slash = keyPath.ReverseFind(L'\\');
    // The old keys lie beside this implementation's key, so the parent is opened too: "A\B\C"
    // gives "A\B". A path without a backslash serves as its own parent.
    const CString parent = slash < 0 ? keyPath : keyPath.Left(slash);
    CGKey implementations, implementation, worklists;
    if (!implementations.OpenRemote(HKEY_LOCAL_MACHINE, parent, false) ||
        !implementation.OpenRemote(HKEY_LOCAL_MACHINE, keyPath, true) ||
        !worklists.Open(implementation, L"Worklists", true))
        return;
    // The conversion is stored as a whole: a crash half-way leaves the older
    // keys to convert again, never a part of the defaults that would count
    // as the user's definitions from then on.
    CGKeyTransaction txn(implementations);
    // Without a transaction no conversion is started, and the old keys remain for a later run.
    if (!txn.IsActive()) return;

    CGKey internal;
    if (internal.OpenIfExists(implementations, L"Internal")) {
        ConvertInternalLists(worklists, internal);
        internal.Close();
        implementations.DeleteSubKey(L"Internal", true);
    }
    // The old worklists may lie under either name. If the first key cannot be removed, the second
    // is not tried in this run; the emptied file name keeps the first from being converted twice.
    if (!UpgradeOldImplementation(implementations, worklists, L"Local Worklist") ||
        !UpgradeOldImplementation(implementations, worklists, L"LocalWorklist")) {
        LogIf(NGEventLog::Information, 12781, [] {
            return CMessage(L"Old Local Worklist definition could not be removed, will be removed next time");
        });
    }
    RG<CString> names;
    // Has to follow the conversions: a definition that exists by now, converted or from before,
    // keeps the defaults out.
    if (!worklists.EnumSubKeys(&names) || names.IsEmpty()) {
        CMetaListItemPSL::CreateDefault(worklists, true, true);
        CreateDefaultInternalWorklists(worklists);
    }
    txn.Commit();
}

// Looks the worklist up by its description, because ConvertOldWorklist stores the old key name
// there; the comparison is exact, including case. False means that nothing was added to the set.
// True means that a query text was found and put through the conversion, even if parts of it could
// not be converted.
bool RepairActiveQuery(NDcm::CSet* set, const CString& description) {
    const CString head = L"Software\\Ostrel\\Vestral\\5.0\\HIS_RIS\\Implementation\\";
    CGKey old;
    // The second name is tried only if the first does not open, so at most one of the two keys is
    // searched.
    if (!old.OpenTBR(head + L"Local Worklist\\Worklists") && !old.OpenTBR(head + L"LocalWorklist\\Worklists"))
        return false;
    RG<CString> names;
    if (!old.EnumSubKeys(&names)) return false;
    for (const CString& name : names) {
        if (name != description) continue;
        CGKey worklist;
        CString query;
        if (!worklist.OpenIfExists(old, name) || !worklist.GetTagCString(&query, L"Query") || query.IsEmpty())
            return false;
        ConvertOldQuery(set, query);
        return true;
    }
    return false;
}

} // namespace NListUpgrade
