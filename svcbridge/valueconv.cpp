/*
 * Converts values to COM variants with SetValue and back with GetValue, the overload being chosen
 * by the type of the value. Integers and booleans are stored as such, and the other types as text:
 * enumerations by name, dates in one fixed format, lists joined into a single string. Reading
 * accepts other variant types too, by converting them first. Numbers, named enumerations and
 * timestamps keep their old value when the input cannot be read, so callers should give them one
 * beforehand, while a date becomes invalid instead.
 */
#include "svcbridge/valueconv.h"

#include "basecraft/memfile_sharedbuf.h"
#include "platform/nls.h"
#include "platform/wintime.h"
#include "svcbridge/protocolutils.h"
#include "svcbridge/serviceerror.h"

namespace NSProtocolUtils {

namespace {

// One row of a name table. SetName searches by number and GetName by text, and both take the first
// row that fits, so the order of rows matters where a number appears twice.
struct SName {
    int number;
    const wchar_t* text;
};

// Each enumeration's names in table order; a number may have a second
// name, which is read but never written.
const SName kJobPriority[] = {{0, L"PS_JP_Nil"},  {1, L"PS_JP_Low"},     {2, L"PS_JP_Normal"},
                              {3, L"PS_JP_High"}, {4, L"PS_JP_Highest"}, {5, L"PS_JP_Mac"}};
const SName kJobState[] = {
    {0, L"PS_JS_Nil"},   {1, L"PS_JS_Queued"},   {2, L"PS_JS_Active"},         {3, L"PS_JS_Suspended"},
    {4, L"PS_JS_Error"}, {5, L"PS_JS_Canceled"}, {6, L"PS_JS_ChangePriority"}, {7, L"PS_JS_Mac"}};
const SName kDestinationState[] = {{0, L"PS_DS_Nil"},   {1, L"PS_DS_Ready"},   {2, L"PS_DS_Busy"},
                                   {3, L"PS_DS_Error"}, {4, L"PS_DS_Offline"}, {5, L"PS_DS_Mac"}};
// The number 1 is written as PS_CT_First, the earlier row, while PS_CT_First and PS_CT_Monochrome
// are both read as 1.
const SName kColorType[] = {{0, L"PS_CT_Nil"},   {1, L"PS_CT_First"}, {1, L"PS_CT_Monochrome"},
                            {2, L"PS_CT_Color"}, {3, L"PS_CT_Both"},  {4, L"PS_CT_Mac"}};
// There is no row for 0, so a value of 0 is written as empty text, and reading that text leaves
// the target as it was.
const SName kTransmTblType[] = {{1, L"CNSvc_TT_Pending"}, {2, L"CNSvc_TT_Completed"}};
const SName kCnJobPriority[] = {{0, L"CNSvc_JP_Unspecified"},
                                {1, L"CNSvc_JP_Low"},
                                {2, L"CNSvc_JP_Normal"},
                                {3, L"CNSvc_JP_High"},
                                {4, L"CNSvc_JP_Highest"}};
const SName kCommProtocol[] = {{0, L"CNSvc_CP_Unspecified"}, {1, L"CNSvc_CP_Ostrel_Pipe"}, {2, L"CNSvc_CP_DCM_Socket"}};
const SName kActiveJobStatus[] = {
    {0, L"CNSvc_AJ_Nil"},         {1, L"CNSvc_AJ_Starting"},   {2, L"CNSvc_AJ_Preparing"},
    {4, L"CNSvc_AJ_Compressing"}, {8, L"CNSvc_AJ_Dialing"},    {16, L"CNSvc_AJ_Negotiating"},
    {32, L"CNSvc_AJ_Sending"},    {64, L"CNSvc_AJ_Verifying"}, {128, L"CNSvc_AJ_Closing"}};
// The numbers are single bits, but a name stands for one bit only: a combination such as 2 + 4 = 6
// matches no row and is written as empty text.
const SName kJobStatus[] = {{1, L"CNSvc_JobSubmitted"},
                            {2, L"CNSvc_JobInTransmission"},
                            {4, L"CNSvc_JobSent"},
                            {8, L"CNSvc_JobError"},
                            {16, L"CNSvc_JobCanceled"},
                            {32, L"CNSvc_JobSuspended"},
                            {64, L"CNSvc_JobToCompress"},
                            {128, L"CNSvc_JobInCompression"},
                            {256, L"CNSvc_JobSendSynchronous"},
                            {512, L"CNSvc_JobWaitForStorageCom"},
                            {1024, L"CNSvc_JobStorageComSuccess"},
                            {2048, L"CNSvc_JobSentToBackupDest"}};

// The table's size is deduced from the array, so a row can be added without changing a count. A
// number without a row gives empty text, not an error.
template <std::size_t N>
void SetName(CComVariant* variant, const SName (&names)[N], int number) {
    for (const SName& name : names)
        if (name.number == number) {
            *variant = name.text;
            return;
        }
    *variant = L"";
}

// Empty and null variants, a string variant without a string and a value that cannot be converted
// all give empty text, so callers cannot tell these apart. Other types are converted in a copy,
// because ChangeType works in place and the caller's variant must stay as it is; the integer 42
// becomes "42".
CString TextOf(const CComVariant& variant) {
    if (variant.vt == VT_EMPTY || variant.vt == VT_NULL) return CString();
    if (variant.vt == VT_BSTR) return CString(variant.bstrVal ? variant.bstrVal : L"");
    CComVariant copy(variant);
    if (FAILED(copy.ChangeType(VT_BSTR)) || copy.vt != VT_BSTR) return CString();
    return CString(copy.bstrVal ? copy.bstrVal : L"");
}

// A text that is not in the table leaves *value untouched.
template <class E, std::size_t N>
void GetName(const CComVariant& variant, const SName (&names)[N], E* value) {
    const CString text = TextOf(variant);
    for (const SName& name : names)
        if (text == name.text) {
            *value = static_cast<E>(name.number);
            return;
        }
}

// Fields are padded with zeros, as in 2004/03/15 12:30:05. Milliseconds are left out.
CString FormatDateTime(const SYSTEMTIME& st) {
    return FormatString(L"%04u/%02u/%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                        st.wSecond);
}

// 100 ns units between 1601 and 1970.
constexpr long long kEpochFileTime = 116444736000000000LL;

} // namespace

void SetValue(CComVariant* variant, CString value) { *variant = value.GetString(); }
void SetValue(CComVariant* variant, CGUID value) { *variant = value.ToString().GetString(); }

// Clear comes first because it releases what the variant held; setting vt over a string would lose
// the string.
void SetValue(CComVariant* variant, int value) {
    variant->Clear();
    variant->vt = VT_I4;
    variant->lVal = value;
}
// The bits are kept and the sign is not: 4294967295 is stored as -1, and the unsigned GetValue
// turns it back.
void SetValue(CComVariant* variant, unsigned int value) { SetValue(variant, static_cast<int>(value)); }

// VARIANT_TRUE is -1, not 1, so the bool is mapped rather than assigned.
void SetValue(CComVariant* variant, bool value) {
    variant->Clear();
    variant->vt = VT_BOOL;
    variant->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

// The time is in seconds since 1970 in UTC, and the text shows local time. A time of 0 becomes
// kEpochFileTime in 100 ns units, which is 1970/01/01 00:00:00 before the shift to the local zone.
void SetValue(CComVariant* variant, std::int64_t time) {
    FILETIME utc = NPlat::ToFileTime(static_cast<ULONGLONG>(time * 10000000LL + kEpochFileTime)), local{};
    SYSTEMTIME st{};
    // The lower limit is -11644473600, the start of 1601, where FILETIME begins. The upper one is
    // the last whole second whose FILETIME still fits into a signed 64-bit number. Times outside,
    // and those the platform cannot convert, are written as empty text.
    if (time < -kEpochFileTime / 10000000LL || time > 910692730085LL || !NPlat::FileTimeToLocalFileTime(utc, &local) ||
        !NPlat::FileTimeToSystemTime(local, &st)) {
        *variant = L"";
        return;
    }
    *variant = FormatDateTime(st).GetString();
}

// A null date means no date and gives empty text; a date that is invalid or cannot be converted
// gives a visible message instead.
void SetValue(CComVariant* variant, const COleDateTime& value) {
    SYSTEMTIME st{};
    if (value.GetStatus() == COleDateTime::null)
        *variant = L"";
    else if (value.GetStatus() != COleDateTime::valid || !value.GetAsSystemTime(st))
        *variant = L"Invalid DateTime";
    else
        *variant = FormatDateTime(st).GetString();
}

void SetValue(CComVariant* variant, const RG<CString>& values) { *variant = JoinList(values).GetString(); }
// Goes through the list of texts, so both kinds of list are joined by the same rule.
void SetValue(CComVariant* variant, const RG<CGUID>& values) {
    RG<CString> texts;
    CGUID::Convert(values, &texts);
    SetValue(variant, texts);
}

// The parameter type picks the table, which matters because numbers repeat between them: 3 is
// PS_JP_High as a PS_JobPriority and CNSvc_JP_High as a CNSvc_JobPriority.
void SetValue(CComVariant* variant, PS_JobPriority value) { SetName(variant, kJobPriority, value); }
void SetValue(CComVariant* variant, PS_JobState value) { SetName(variant, kJobState, value); }
void SetValue(CComVariant* variant, PS_DestinationState value) { SetName(variant, kDestinationState, value); }
void SetValue(CComVariant* variant, PS_ColorType value) { SetName(variant, kColorType, value); }
void SetValue(CComVariant* variant, CNSvc_TransmTblType value) { SetName(variant, kTransmTblType, value); }
void SetValue(CComVariant* variant, CNSvc_JobPriority value) { SetName(variant, kCnJobPriority, value); }
void SetValue(CComVariant* variant, CNSvc_CommProtocol value) { SetName(variant, kCommProtocol, value); }
void SetValue(CComVariant* variant, CNSvc_ActiveJobStatus value) { SetName(variant, kActiveJobStatus, value); }
void SetValue(CComVariant* variant, CNSvc_JobStatus value) { SetName(variant, kJobStatus, value); }
void SetValue(CComVariant* variant, ECompressionType value) {
    *variant = NDCompressorFactory::GetDescription(value).GetString();
}

// A buffer has no text form: it is written as empty text, and the matching GetValue leaves its
// target alone.
void SetValue(CComVariant* variant, ref_ptr<CSharedBuf>) { *variant = L""; }
void SetValue(CComVariant* variant, const CSError& value) {
    ref_ptr<CSharedBuf> buffer;
    value.Write(&buffer);
    *variant = L"";
}
void SetValue(CComVariant* variant, const CNSvc_TransmError&) { *variant = L""; }
void SetValue(CComVariant* variant, const CNSvc_TblOperation&) { *variant = L""; }

void GetValue(const CComVariant& variant, CString* value) { *value = TextOf(variant); }
void GetValue(const CComVariant& variant, CGUID* value) { *value = CGUID(TextOf(variant)); }

// An integer variant is taken directly. Anything else is converted into a local copy, so the text
// "42" gives 42, and a failed conversion changes neither the variant nor *value.
void GetValue(const CComVariant& variant, int* value) {
    if (variant.vt == VT_I4) {
        *value = variant.lVal;
        return;
    }
    CComVariant copy;
    if (SUCCEEDED(copy.ChangeType(VT_I4, &variant))) *value = copy.lVal;
}
// Starts from the old bits, so that a failed conversion in the signed overload writes back the
// value that was there.
void GetValue(const CComVariant& variant, unsigned int* value) {
    int bits = static_cast<int>(*value);
    GetValue(variant, &bits);
    *value = static_cast<unsigned int>(bits);
}

// Any value other than 0 counts as true, not just VARIANT_TRUE.
void GetValue(const CComVariant& variant, bool* value) {
    if (variant.vt == VT_BOOL) {
        *value = variant.boolVal != 0;
        return;
    }
    CComVariant copy;
    if (SUCCEEDED(copy.ChangeType(VT_BOOL, &variant))) *value = copy.boolVal != 0;
}

void GetValue(const CComVariant& variant, COleDateTime* value) {
    COleDateTime date;
    if (!NPlat::VarDateFromStr(TextOf(variant), &date)) {
        // The date is made afresh before it is marked, so nothing a failed parse may have left in
        // it reaches the caller.
        date = COleDateTime();
        date.SetStatus(COleDateTime::invalid);
    }
    *value = date;
}

// The way back from local text to seconds in UTC. In a zone one hour ahead of UTC, 1970/01/01
// 01:00:00 becomes kEpochFileTime and so 0. A date that is not valid, or a failed conversion,
// returns early and keeps the old *time.
void GetValue(const CComVariant& variant, std::int64_t* time) {
    COleDateTime date;
    GetValue(variant, &date);
    SYSTEMTIME st{};
    FILETIME local{}, utc{};
    if (date.GetStatus() != COleDateTime::valid || !date.GetAsSystemTime(st) ||
        !NPlat::SystemTimeToFileTime(st, &local) || !NPlat::LocalFileTimeToFileTime(local, &utc))
        return;
    *time = (static_cast<long long>(NPlat::ToU64(utc)) - kEpochFileTime) / 10000000LL;
}

void GetValue(const CComVariant& variant, RG<CString>* values) { SplitList(values, TextOf(variant)); }
void GetValue(const CComVariant& variant, RG<CGUID>* values) {
    RG<CString> texts;
    GetValue(variant, &texts);
    // Emptied before the conversion, so the result holds no GUIDs from an earlier use of the list.
    values->RemoveAll();
    CGUID::Convert(texts, values);
}

void GetValue(const CComVariant& variant, PS_JobPriority* value) { GetName(variant, kJobPriority, value); }
void GetValue(const CComVariant& variant, PS_JobState* value) { GetName(variant, kJobState, value); }
void GetValue(const CComVariant& variant, PS_DestinationState* value) { GetName(variant, kDestinationState, value); }
void GetValue(const CComVariant& variant, PS_ColorType* value) { GetName(variant, kColorType, value); }
void GetValue(const CComVariant& variant, CNSvc_TransmTblType* value) { GetName(variant, kTransmTblType, value); }
void GetValue(const CComVariant& variant, CNSvc_JobPriority* value) { GetName(variant, kCnJobPriority, value); }
void GetValue(const CComVariant& variant, CNSvc_CommProtocol* value) { GetName(variant, kCommProtocol, value); }
void GetValue(const CComVariant& variant, CNSvc_ActiveJobStatus* value) { GetName(variant, kActiveJobStatus, value); }
void GetValue(const CComVariant& variant, CNSvc_JobStatus* value) { GetName(variant, kJobStatus, value); }
// Has no name table here: the factory that gives the description also reads it back. Unlike the
// named enumerations above, *value is assigned whatever the text is.
void GetValue(const CComVariant& variant, ECompressionType* value) {
    *value = NDCompressorFactory::GetCompressionType(TextOf(variant));
}

// These types are written as empty text, so there is nothing to read back and the target keeps its
// contents.
void GetValue(const CComVariant&, ref_ptr<CSharedBuf>*) {}
void GetValue(const CComVariant&, CNSvc_TransmError*) {}
void GetValue(const CComVariant&, CNSvc_TblOperation*) {}
void GetValue(const CComVariant&, CSError* value) { value->Read(nullptr); }

} // namespace NSProtocolUtils
