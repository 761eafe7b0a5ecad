#include "tagwidgets/displayconv.h"

#include "basecraft/eventlog.h"
#include "platform/nls.h"
#include "platform/oledatetime.h"
#include "platform/wintime.h"
#include "tagstream/dictionary.h"
#include "tagstream/value.h"
#include "tagwidgets/translator.h"

#include <exception>

namespace NVevavAzo {

namespace {

CString PersonNameForDisplay(CString value) {
    if (value.Find(L'=') >= 0) value = CTranslator::Instance()->SelectPNRepresentation(value);
    int end = value.GetLength();
    while (end > 0 && value[end - 1] == L'^') --end;
    value = value.Left(end);
    value.Replace(L"^", L", ");
    return value;
}

CString PersonNameFromDisplay(CString text) {
    int end = text.GetLength();
    while (end > 0 && text[end - 1] == L',') --end;
    text = text.Left(end);
    text.Replace(L", ", L"^");
    text.Replace(L",", L"^");
    return text;
}

// Date, ", " and time; the date alone when there is no time text; empty
// when there is no date text.
CString DateAndTime(const SYSTEMTIME& time) {
    const CString date = NPlat::GetDateFormatW(time);
    if (date.IsEmpty()) return date;
    const CString clock = NPlat::GetTimeFormatW(time);
    return clock.IsEmpty() ? date : date + L", " + clock;
}

CString FromTables(NDcm::CTag tag, const CString& value) {
    const CTranslatorTable* table = CTranslator::Instance()->FindTable(tag);
    CString display;
    if (table && !table->IsEmpty() && table->FindDisplay(value, &display)) return display;
    return value;
}

} // namespace

CString GetDisplayString(NDcm::CTag tag, const CString& value) {
    const NDcm::EVR vr = NDcm::GetVR(tag, true, nullptr);
    SYSTEMTIME time;
    switch (vr) {
    case NDcm::EVR_PN: return PersonNameForDisplay(value);
    case NDcm::EVR_DA:
    case NDcm::EVR_DT:
        if (NDcm::CValue::GetDateTimeFromString(&time, value, vr)) {
            const CString text = vr == NDcm::EVR_DA ? NPlat::GetDateFormatW(time) : DateAndTime(time);
            return text.IsEmpty() ? value : text;
        }
        break;
    case NDcm::EVR_TM:
        if (NDcm::CValue::GetDateTimeFromString(&time, value, vr)) {
            // A time that cannot be shown in the locale's form stays as stored
            // rather than vanishing.
            const CString text = NPlat::GetTimeFormatW(time);
            return text.IsEmpty() ? value : text;
        }
        break;
    default: break;
    }
    return FromTables(tag, value);
}

CString GetDicomString(NDcm::CTag tag, const CString& text) {
    const NDcm::EVR vr = NDcm::GetVR(tag, true, nullptr);
    if (vr == NDcm::EVR_PN) return PersonNameFromDisplay(text);
    if (vr == NDcm::EVR_DA || vr == NDcm::EVR_TM || vr == NDcm::EVR_DT) {
        const CString trimmed = CString(text).Trim();
        if (trimmed.IsEmpty()) return trimmed;
        try {
            COleDateTime value;
            if (NPlat::VarDateFromStr(trimmed, &value)) return NDcm::CValue::GetStringFromDateTime(value, vr);
        } catch (const std::exception& e) {
            if (NGEventLog::IsBeingLogged(NGEventLog::Error))
                NGEventLog::Log(NGEventLog::Error, 10501, NGEventLog::CMessage(L"%1") << e.what());
        }
    }
    const CTranslatorTable* table = CTranslator::Instance()->FindTable(tag);
    CString dicom;
    if (table && table->FindDicom(text, &dicom)) return dicom;
    return text;
}

CString GetDisplayString(const COleDateTime& value) {
    SYSTEMTIME time;
    if (value.GetStatus() != COleDateTime::valid || !value.GetAsSystemTime(time)) return CString();
    return DateAndTime(time);
}

} // namespace NVevavAzo
