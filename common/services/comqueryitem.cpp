#include "common/services/comqueryitem.h"

#include "basecraft/strutil.h"
#include "common/services/commonlogtext.h"
#include "common/services/lvcomutils.h"
#include "platform/comvariant.h"

#include <memory>
#include <new>

namespace {

constexpr int kLogSkippedEmpty = 31323;
constexpr int kLogSkippedUnknown = 31324;
constexpr UINT kQueryItemMaxMessage = 256;

CString QueryItemMessage(const CException* e) {
    wchar_t buffer[kQueryItemMaxMessage + 1] = {};
    e->GetErrorMessage(buffer, kQueryItemMaxMessage + 1);
    return CString(buffer);
}

CString QueryItemText(BSTR text) {
    return text ? CString(text, static_cast<int>(SysStringLen(text))) : CString();
}

// One entry appended to items; false with *error set when it is bad.
bool QueryItemAdd(RGQ<CComQueryItem>* items, const CString& entry, CString* error) {
    auto item = std::make_unique<CComQueryItem>();
    if (!item->Init(entry)) {
        *error = item->GetError();
        return false;
    }
    items->Add(std::move(item));
    return true;
}

} // namespace

bool CComQueryItem::Init(CString entry) {
    if (entry.IsEmpty()) {
        error = L"Could not extract Study UID from an empty UID entry string";
        return false;
    }
    const CString invalid = L"Invalid UID entry string: " + entry;
    RG<CString> parts;
    NGStrUtil::Split(&parts, entry, L"\\");
    CString uidPart;
    if (parts.GetSize() == 1) {
        uidPart = parts[0];
    } else if (parts.GetSize() == 2) {
        workList = parts[0];
        uidPart = parts[1];
    } else {
        error = invalid;
        return false;
    }
    RG<CString> uids;
    NGStrUtil::Split(&uids, uidPart, L";");
    CString study;
    if (uids.GetSize() >= 1) study = uids[0];
    if (uids.GetSize() >= 2) seriesUID = CGUID(uids[1]);
    if (uids.GetSize() == 3) instanceUID = CGUID(uids[2]);
    // An image needs the series it lies in; a series UID that is no UID
    // cannot name it.
    const bool orphanInstance = instanceUID.IsValid() && !CGUID::IsValidDicomUID(seriesUID);
    if (uids.GetSize() > 3 || study.IsEmpty() || orphanInstance) {
        error = invalid;
        return false;
    }
    studyUID = study;
    return true;
}

bool CComQueryItem::ReadFromVariant(RGQ<CComQueryItem>* items, const VARIANT& value, CString* error) {
    try {
        if (value.vt == VT_BSTR) return QueryItemAdd(items, QueryItemText(value.bstrVal), error);
        if (value.vt == (VT_BYREF | VT_BSTR))
            return QueryItemAdd(items, value.pbstrVal ? QueryItemText(*value.pbstrVal) : CString(), error);
        const std::unique_ptr<COleSafeArray> array = NLVComUtils::PNewSafeArray(value);
        if (!array) {
            *error = L"Could not generate safearray";
            return false;
        }
        if (array->GetDim() != 1) {
            *error = L"Incorrect dimension of safearray";
            return false;
        }
        const LONG upper = array->GetUBound(1);
        for (LONG i = array->GetLBound(1); i <= upper; ++i) {
            CComVariant element;
            array->GetVariantElement(i, &element);
            if (element.vt == VT_EMPTY) {
                NLVCommonLog::LogIf(NGEventLog::Warning, kLogSkippedEmpty);
            } else if (element.vt == VT_BSTR) {
                if (!QueryItemAdd(items, QueryItemText(element.bstrVal), error)) return false;
            } else {
                const long type = element.vt;
                NLVCommonLog::LogIf(NGEventLog::Warning, kLogSkippedUnknown,
                                    [&](NGEventLog::CMessage& message) { message << type; });
            }
            if (i == upper) break;
        }
        return true;
    } catch (COleException* e) {
        *error = L"Ole Exception occurred during View: " + QueryItemMessage(e);
        e->Delete();
    } catch (CException* e) {
        *error = L"Exception occurred during View";
        e->Delete();
    } catch (const std::bad_alloc& e) {
        *error = L"Memory Exception occurred during View: " + CString::FromUtf8(e.what()).Left(kQueryItemMaxMessage);
    } catch (...) {
        *error = L"Exception occurred during View";
    }
    return false;
}

bool CComQueryItem::IsSuitableListType(ERisListType type) {
    switch (static_cast<int>(type)) {
    case 1:
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 11:
    case 12: return true;
    default: return false;
    }
}
