/*
 * Turns each call on a handler double into one line of text, so that a test can compare a whole
 * sequence of calls as strings. Describe renders the VARIANT arguments, and the doubles append the
 * line to calls before they decide on a result, so refused calls are on record too. The selector
 * and viewing doubles return the HRESULT the test put in answer, while the Verdo double goes by
 * the command id and calls its advised dispatchers back before it returns.
 */
#include "comdoubles.h"


namespace NTest {
namespace {

std::wstring Text(BSTR text) { return text ? std::wstring(text) : L"(null)"; }

// Clears the old value first, so out must already be an initialized VARIANT; a text left from an
// earlier call is freed here. The caller owns the new string.
void SetText(VARIANT* out, const std::wstring& text) {
    VariantClear(out);
    out->vt = VT_BSTR;
    out->bstrVal = SysAllocString(text.c_str());
}

} // namespace

std::wstring Describe(const VARIANT& value) {
    switch (value.vt) {
    case VT_EMPTY: return L"empty";
    case VT_I4: return std::to_wstring(value.lVal);
    case VT_BSTR: return Text(value.bstrVal);
    default:
        if (value.vt & VT_ARRAY) {
            std::wstring text = L"[";
            // An empty vector has the bounds 0 and -1 and prints as []; the starting values
            // describe the same empty range.
            LONG low = 0, high = -1;
            SafeArrayGetLBound(value.parray, 1, &low);
            SafeArrayGetUBound(value.parray, 1, &high);
            const VARTYPE type = value.vt & ~VT_ARRAY;
            for (LONG i = low; i <= high; ++i) {
                CComVariant element;
                if (type == VT_VARIANT) {
                    SafeArrayGetElement(value.parray, &i, &element);
                } else if (type == VT_BSTR) {
                    // The array hands back a bare BSTR copy, so the type is set by hand; it lets
                    // element free the copy at the end of the round.
                    element.vt = VT_BSTR;
                    SafeArrayGetElement(value.parray, &i, &element.bstrVal);
                } else if (type == VT_I4) {
                    element.vt = VT_I4;
                    SafeArrayGetElement(value.parray, &i, &element.lVal);
                }
                // Commas inside a text are not escaped: the two texts 0010,0010 and 0010,0020
                // print as [0010,0010,0010,0020]. Elements of other types stay VT_EMPTY and print
                // as empty.
                text += (i > low ? L"," : L"") + Describe(element);
            }
            return text + L"]";
        }
        return L"vt" + std::to_wstring(value.vt);
    }
}

HRESULT CSelHandlerDouble::Query(BSTR level, VARIANT tags, VARIANT values, VARIANT* uids) {
    calls.push_back(L"Query " + Text(level) + L" " + Describe(tags) + L" " + Describe(values));
    if (FAILED(answer)) SetLastError(CString(L"selector failed"));
    else SetText(uids, L"1.2.3");
    return answer;
}

HRESULT CSelHandlerDouble::GetInfo(BSTR uids, VARIANT tags, VARIANT* info) {
    calls.push_back(L"GetInfo " + Text(uids) + L" " + Describe(tags));
    if (FAILED(answer)) SetLastError(CString(L"selector failed"));
    else SetText(info, L"info");
    return answer;
}

HRESULT CSelHandlerDouble::QueryWorklistView(VARIANT tags, VARIANT values, LONG showDialog, LONG keepQuery) {
    calls.push_back(L"QueryWorklistView " + Describe(tags) + L" " + Describe(values) + L" " +
                    std::to_wstring(showDialog) + L" " + std::to_wstring(keepQuery));
    return answer;
}

HRESULT CSelHandlerDouble::GetWorklistViewQuery(VARIANT* tags, VARIANT* values) {
    calls.push_back(L"GetWorklistViewQuery");
    // Both outputs are filled whatever answer holds, and neither may be null.
    SetText(tags, L"tags");
    SetText(values, L"values");
    return answer;
}

HRESULT CViewHandlerDouble::Note(std::wstring call, VARIANT* out, const wchar_t* member) {
    calls.push_back(std::move(call));
    // S_FALSE counts as success here and fills the output; a failure leaves it as it was and sets
    // a text such as "GetInfo failed". Members without an output pass null.
    if (out && SUCCEEDED(answer)) SetText(out, std::wstring(member) + L" answer");
    if (FAILED(answer)) SetLastError(CString(member) + L" failed");
    return answer;
}

HRESULT CViewHandlerDouble::GetCurrentlyViewedItems(VARIANT* uids) {
    return Note(L"GetCurrentlyViewedItems", uids, L"GetCurrentlyViewedItems");
}
HRESULT CViewHandlerDouble::GoBack(LONG save, BSTR status) {
    return Note(L"GoBack " + std::to_wstring(save) + L" " + Text(status), nullptr, L"GoBack");
}
HRESULT CViewHandlerDouble::View(VARIANT uids, BSTR protocol, LONG save, BSTR status) {
    return Note(L"View " + Describe(uids) + L" " + Text(protocol) + L" " + std::to_wstring(save) + L" " + Text(status),
                nullptr, L"View");
}
HRESULT CViewHandlerDouble::PreviousItem(BSTR protocol, LONG save, BSTR status) {
    return Note(L"PreviousItem " + Text(protocol) + L" " + std::to_wstring(save) + L" " + Text(status), nullptr,
                L"PreviousItem");
}
HRESULT CViewHandlerDouble::NextItem(BSTR protocol, LONG save, BSTR status) {
    return Note(L"NextItem " + Text(protocol) + L" " + std::to_wstring(save) + L" " + Text(status), nullptr,
                L"NextItem");
}
HRESULT CViewHandlerDouble::Query(BSTR level, VARIANT tags, VARIANT values, VARIANT* uids) {
    return Note(L"Query " + Text(level) + L" " + Describe(tags) + L" " + Describe(values), uids, L"Query");
}
HRESULT CViewHandlerDouble::GetInfo(BSTR uids, VARIANT tags, VARIANT* info) {
    return Note(L"GetInfo " + Text(uids) + L" " + Describe(tags), info, L"GetInfo");
}
bool CViewHandlerDouble::Advise(ILVComViewEventDispatcher* dispatcher) {
    advised.push_back(dispatcher);
    return true;
}
// erase counts what it removed, so a dispatcher that was not advised answers false.
bool CViewHandlerDouble::Unadvise(ILVComViewEventDispatcher* dispatcher) { return std::erase(advised, dispatcher) > 0; }

HRESULT CVerdoHandlerDouble::TriggerCallback(BSTR commandId, BSTR context) {
    calls.push_back(L"TriggerCallback " + Text(commandId) + L" " + Text(context));
    if (Text(commandId) == L"fail") {
        SetLastError(CString(L"Verdo failed"));
        return E_FAIL;
    }
    // Walks a copy, because a callback may advise or unadvise and so change advised during the
    // loop.
    for (ILVComVerdoEventDispatcher* d : std::vector(advised)) d->VerdoCallback(commandId, context);
    return S_OK;
}

} // namespace NTest
