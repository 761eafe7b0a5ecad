/*
 * Turns the loosely typed arguments of automation calls into tag formats, a DICOM query or
 * worklists, and turns results back into arrays of VARIANTs. PNewSafeArray brings the accepted
 * shapes of input to one owned COleSafeArray, and the readers walk such an array element by
 * element. Output is built in local arrays and handed over only when complete. The readers and
 * builders catch what is thrown and report failure as false, usually with a text in the error
 * string or in the command handler, where a client can fetch it. Smaller functions combine result
 * codes and tell whether a call may run now.
 */
#include "common/services/lvcomutils.h"

#include "basecraft/strutil.h"
#include "common/services/comqueryitem.h"
#include "common/services/commonlogtext.h"
#include "common/services/lvcomcommandhandler.h"
#include "common/services/systeminfo.h"
#include "orderlink/risaccess.h"
#include "orderlink/risfacade.h"
#include "orderlink/rislist.h"
#include "orderlink/rismetalistitem.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"
#include "platform/automationbus.h"
#include "platform/comvariant.h"
#include "platform/typelib.h"
#include "platform/ui/wnd.h"
#include "tagstream/set.h"
#include "tagstream/validator.h"

#include <cwctype>
#include <new>

namespace {

constexpr RISRESULT kComRisListReturned = 0x4000A;
constexpr RISRESULT kComRisRefused = static_cast<RISRESULT>(0x80040017u);
constexpr UINT kComUtilsMaxMessage = 256;

// The JScript-array reader's log lines.
constexpr int kLogJsTypeInfoCount = 31325;
constexpr int kLogJsTypeInfo = 31326;
constexpr int kLogJsTypeAttributes = 31327;
constexpr int kLogJsVarDesc = 31328;
constexpr int kLogJsName = 31329;
constexpr int kLogJsIdsOfName = 31330;
constexpr int kLogJsInvoke = 31331;
constexpr int kLogJsValueType = 31332;

CString ComUtilsNumber(long long n) {
    CString text;
    text.Format(L"%lld", n);
    return text;
}

CString ComUtilsExceptionMessage(const CException* e) {
    wchar_t buffer[kComUtilsMaxMessage + 1] = {};
    if (e) e->GetErrorMessage(buffer, kComUtilsMaxMessage + 1);
    return CString(buffer);
}

void ComUtilsLogJsError(int id, LONG index = -1) {
    NLVCommonLog::LogIf(NGEventLog::Error, id, [&](NGEventLog::CMessage& message) {
        if (index >= 0) message << static_cast<long>(index);
    });
}

// A script's array object read member by member through its type
// information: each property holds one element, a number or a text.
std::unique_ptr<COleSafeArray> ComUtilsReadScriptArray(IDispatch* dispatch) {
    // A null object leaves as a _com_error, which the CException handler in PNewSafeArray lets
    // pass; failed type-information and property calls further down are logged and give null
    // instead.
    if (!dispatch) throw _com_error(E_POINTER);
    CComPtr<IDispatch> held(dispatch);
    UINT infoCount = 0;
    if (FAILED(dispatch->GetTypeInfoCount(&infoCount))) {
        ComUtilsLogJsError(kLogJsTypeInfoCount);
        return nullptr;
    }
    CComPtr<ITypeInfo> info;
    if (infoCount == 0 || FAILED(dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info)) || !info) {
        ComUtilsLogJsError(kLogJsTypeInfo);
        return nullptr;
    }
    const TYPELIB_TYPE& type = info->GetType();
    if (type.memberCount > 0 && !type.members) {
        ComUtilsLogJsError(kLogJsTypeAttributes);
        return nullptr;
    }
    auto array = std::make_unique<COleSafeArray>();
    // One slot per member, in the order of the type information: the property's position, not its
    // name, becomes the index. A single member that can't be read drops the whole array, so that
    // the caller doesn't get one with holes.
    array->CreateOneDim(VT_VARIANT, type.memberCount);
    for (UINT i = 0; i < type.memberCount; ++i) {
        const LONG index = static_cast<LONG>(i);
        const TYPELIB_MEMBER& member = type.members[i];
        if (!member.name) {
            ComUtilsLogJsError(kLogJsVarDesc, index);
            return nullptr;
        }
        BSTR name = nullptr;
        if (FAILED(info->GetMemberName(member.id, &name)) || !name || !*name) {
            SysFreeString(name);
            ComUtilsLogJsError(kLogJsName, index);
            return nullptr;
        }
        DISPID id = 0;
        wchar_t* names[] = {name};
        const HRESULT found = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        // The names array only borrows this string, so it can be freed as soon as the lookup is
        // over, and before the result is tested, so that both paths release it.
        SysFreeString(name);
        if (FAILED(found)) {
            ComUtilsLogJsError(kLogJsIdsOfName, index);
            return nullptr;
        }
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        CComVariant value;
        if (FAILED(dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value, nullptr,
                                    nullptr))) {
            ComUtilsLogJsError(kLogJsInvoke, index);
            return nullptr;
        }
        // One element that is neither a text nor a VT_I4, such as a VT_R8 of 1.5, rejects the
        // whole array.
        if (value.vt != VT_BSTR && value.vt != VT_I4) {
            ComUtilsLogJsError(kLogJsValueType, index);
            return nullptr;
        }
        array->PutElement(index, static_cast<const VARIANT*>(&value));
    }
    return array;
}

// A copy of an array as the array type it holds.
std::unique_ptr<COleSafeArray> ComUtilsCopyArray(SAFEARRAY* source, VARTYPE type) {
    if (!source) return nullptr;
    SAFEARRAY* copy = nullptr;
    if (FAILED(SafeArrayCopy(source, &copy)) || !copy) return nullptr;
    return std::make_unique<COleSafeArray>(copy, static_cast<VARTYPE>(VT_ARRAY | type));
}

std::unique_ptr<COleSafeArray> ComUtilsSingle(VARTYPE type, const void* value) {
    auto array = std::make_unique<COleSafeArray>();
    array->CreateOneDim(type, 1);
    array->PutElement(0, value);
    return array;
}

// These three types keep their 32 bits in the same place of the VARIANT, so that callers can read
// lVal whichever of them it is.
bool ComUtilsIsNumber(VARTYPE type) { return type == VT_I4 || type == VT_INT || type == VT_UINT; }

CString ComUtilsTagFormat(unsigned long tag) {
    CString text;
    // Eight digits with leading zeros: 0x100020 becomes "@00100020@". The mask keeps the value to
    // 32 bits where unsigned long is wider.
    text.Format(L"@%08lx@", tag & 0xFFFFFFFFul);
    return text;
}

// A hexadecimal number, optionally behind "0x", with nothing but blanks
// around it. Longer numbers keep their last eight digits.
bool ComUtilsParseHexTag(const CString& text, unsigned int* tag) {
    const std::wstring s(text.GetString());
    // Reads one number from position at to the end of the text and writes *tag only on success.
    // The optional 0x is skipped only when a hexadecimal digit follows it.
    auto number = [&](std::size_t at) {
        while (at < s.size() && std::iswspace(s[at])) ++at;
        if (at < s.size() && (s[at] == L'+' || s[at] == L'-')) return false;
        if (at + 1 < s.size() && s[at] == L'0' && (s[at + 1] == L'x' || s[at + 1] == L'X') && at + 2 < s.size() &&
            std::iswxdigit(s[at + 2]))
            at += 2;
        unsigned int value = 0;
        std::size_t digits = 0;
        for (; at < s.size() && std::iswxdigit(s[at]); ++at, ++digits) {
            const wchar_t c = s[at];
            const unsigned int d = c <= L'9' ? c - L'0' : (c | 0x20) - L'a' + 10;
            // Each digit shifts the earlier ones up by four bits, and those beyond 32 bits fall
            // out: "123456789" gives 0x23456789.
            value = value << 4 | d;
        }
        if (!digits) return false;
        while (at < s.size() && std::iswspace(s[at])) ++at;
        if (at != s.size()) return false;
        *tag = value;
        return true;
    };
    std::size_t start = 0;
    while (start < s.size() && std::iswspace(s[start])) ++start;
    // Tried first with the 0x already taken off, which also admits blanks behind it: "0x 100020"
    // gives 0x100020. An upper-case 0X goes through the plain call.
    if (start + 1 < s.size() && s[start] == L'0' && s[start + 1] == L'x' && number(start + 2)) return true;
    return number(start);
}

void ComUtilsTellHandler(ILVComCommandHandler* handler, const CString& text) {
    if (handler) handler->SetLastError(text);
}

} // namespace

namespace NLVComUtils {

CString CreateError(CString text, bool info) {
    return (info ? CString(L"Could not get Info for a COM client: ") : CString(L"Could not query for a COM client: ")) +
           text;
}

CString CreateExceptionError(CString text, CException* e, bool info) {
    // The message is fetched first, since Delete ends the exception. This function takes the
    // exception over, and the caller must not touch it again.
    const CString message = ComUtilsExceptionMessage(e);
    if (e) e->Delete();
    return CreateError(L"Exception " + text + message, info);
}

long ReturnHResult(const RG<long>& results) {
    // E_NOINTERFACE counts as no answer and is the result only when nothing else is listed. The
    // first other failure ends the loop and wins; without one, the last success stays. So
    // E_NOINTERFACE, S_OK, E_FAIL gives E_FAIL, and S_FALSE, S_OK gives S_OK.
    long current = E_NOINTERFACE;
    for (int i = 0; i < results.GetSize(); ++i) {
        const long r = results[i];
        if (r == E_NOINTERFACE) continue;
        current = r;
        if (r < 0) break;
    }
    return current;
}

long ReturnHResult(long a, long b) {
    RG<long> results;
    results.Add(a);
    results.Add(b);
    return ReturnHResult(results);
}

bool IsNonServerEventActive() {
    ILVSystemInfo_01* info = CSystemInfo::Instance();
    ICOMApp* app = info ? info->GetCOMApp() : nullptr;
    if (!app) return false;
    return app->IsInEvent() && !app->GetServerMode();
}

long HasModalDialog(CString method, CUIDeskTop* desktop, ILVComCommandHandler* handler) {
    CWnd* window = desktop ? desktop->GetWindow() : nullptr;
    if (!window) return S_OK;
    // A modal dialog disables its owner, the desktop window's top-level
    // frame: the desktop window itself stays enabled under it.
    CWnd* frame = window->GetTopLevelParent();
    if (window->IsWindowEnabled() && (!frame || frame->IsWindowEnabled())) return S_OK;
    // A disabled window alone isn't enough: the method is refused only when some enabled top-level
    // popup, taken to be the dialog, exists as well. Otherwise the call may go on.
    for (CWnd* top : NUi::GetTopLevelWindows()) {
        if (top && top->IsWindowEnabled() && (top->GetStyle() & WS_POPUP)) {
            ComUtilsTellHandler(handler, L"Can not use method " + method + L" while a modal dialog is on screen");
            return RPC_E_SERVERCALL_RETRYLATER;
        }
    }
    return S_OK;
}

std::unique_ptr<COleSafeArray> PNewSafeArray(const VARIANT& value) {
    // The caller owns the result, which is a copy, a one-element wrap or a script array read out,
    // and null for a shape not listed here. So a plain VT_I4 of 5 becomes a VT_I4 array with 5 at
    // index 0.
    const VARTYPE type = value.vt;
    if (type == (VT_ARRAY | VT_I4) || type == (VT_ARRAY | VT_BSTR) || type == (VT_ARRAY | VT_VARIANT))
        return ComUtilsCopyArray(value.parray, type & VT_TYPEMASK);
    if (type == (VT_BYREF | VT_ARRAY | VT_VARIANT)) {
        auto* referenced = static_cast<SAFEARRAY**>(value.byref);
        return referenced ? ComUtilsCopyArray(*referenced, VT_VARIANT) : nullptr;
    }
    // A reference to a VARIANT is followed one level: the inner one must itself hold an array of
    // VARIANTs, directly or by reference. An inner number or text gives null, while the same value
    // passed directly is wrapped.
    if (type == (VT_BYREF | VT_VARIANT)) {
        const VARIANT* inner = value.pvarVal;
        if (!inner) return nullptr;
        if (inner->vt == (VT_BYREF | VT_ARRAY | VT_VARIANT)) {
            auto* referenced = static_cast<SAFEARRAY**>(inner->byref);
            return referenced ? ComUtilsCopyArray(*referenced, VT_VARIANT) : nullptr;
        }
        if (inner->vt == (VT_ARRAY | VT_VARIANT)) return ComUtilsCopyArray(inner->parray, VT_VARIANT);
        return nullptr;
    }
    try {
        switch (type) {
        case VT_I4: return ComUtilsSingle(VT_I4, &value.lVal);
        case VT_BSTR: return ComUtilsSingle(VT_BSTR, value.bstrVal);
        case VT_VARIANT: return ComUtilsSingle(VT_VARIANT, &value);
        case VT_DISPATCH: return ComUtilsReadScriptArray(value.pdispVal);
        default: return nullptr;
        }
    } catch (CException* e) {
        e->Delete();
        return nullptr;
    }
}

bool ReadFormatArray(RG<CString>* formats, COleSafeArray* tags, CString* error) {
    try {
        if (!tags || tags->GetDim() != 1) {
            *error = CreateError(L"array with DICOM tags was not single dimensioned", true);
            return false;
        }
        if (tags->GetLBound(1) != 0) {
            *error = CreateError(L"array with DICOM tags did not start at 0", true);
            return false;
        }
        const LONG upper = tags->GetUBound(1);
        // An empty array has the upper bound -1, so the loop doesn't run and the result is true
        // with no formats added.
        for (LONG i = 0; i <= upper; ++i) {
            const CString n = ComUtilsNumber(static_cast<long long>(i) + 1);
            CComVariant element;
            tags->GetVariantElement(i, &element);
            if (element.vt == VT_BSTR) {
                const CString text(element.bstrVal ? CString(element.bstrVal, static_cast<int>(SysStringLen(element.bstrVal)))
                                                   : CString());
                if (text.IsEmpty()) {
                    *error = CreateError(L"Element " + n + L" of the DICOM tag array was empty", false);
                    return false;
                }
                // Text that starts with @ is taken as a finished format; other text is wrapped, so
                // "00100020" becomes "@00100020@", the same form a number gets.
                formats->Add(text[0] == L'@' ? text : L"@" + text + L"@");
            } else if (ComUtilsIsNumber(element.vt)) {
                formats->Add(ComUtilsTagFormat(static_cast<unsigned long>(static_cast<ULONG>(element.lVal))));
            } else if (element.vt == VT_EMPTY) {
                // An empty element is tolerated only in the last place, as an end mark: two
                // elements with the second one empty give one format.
                if (i != upper) {
                    *error = CreateError(L"Element " + n + L" of the DICOM tag array had a VT_EMPTY mark", false);
                    return false;
                }
            } else {
                *error = CreateError(L"Element " + n + L" of the DICOM tag array was not a valid 32 bit number, VT " +
                                         ComUtilsNumber(element.vt),
                                     false);
                return false;
            }
        }
        return true;
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    *error = CreateError(L"Exception occurred reading the Input arrays", false);
    return false;
}

bool ReadOleArrays(NDcm::CSet* query, const VARIANT& tags, const VARIANT& values, ILVComCommandHandler* handler) {
    auto fail = [&](const wchar_t* text) {
        ComUtilsTellHandler(handler, CreateError(text, false));
        return false;
    };
    try {
        const std::unique_ptr<COleSafeArray> tagArray = PNewSafeArray(tags);
        const std::unique_ptr<COleSafeArray> valueArray = PNewSafeArray(values);
        if (!tagArray || !valueArray) return fail(L"arrays could not be read");
        if (tagArray->GetDim() != 1) return fail(L"array with DICOM tags was not single dimensioned");
        if (valueArray->GetDim() != 1) return fail(L"array with Query values was not single dimensioned");
        if (tagArray->GetLBound(1) != 0) return fail(L"array with DICOM tags did not start at 0");
        if (valueArray->GetLBound(1) != 0) return fail(L"array with Query values did not start at 0");
        const LONG upper = tagArray->GetUBound(1);
        // The arrays are read in pairs by index, so unequal sizes are refused before anything goes
        // into the query.
        if (valueArray->GetUBound(1) != upper)
            return fail(L"size of array with Query values was different from the size of the array with DICOM tags");
        for (LONG i = 0; i <= upper; ++i) {
            const CString n = ComUtilsNumber(static_cast<long long>(i) + 1);
            CComVariant tagValue;
            tagArray->GetVariantElement(i, &tagValue);
            unsigned int tag = 0;
            if (ComUtilsIsNumber(tagValue.vt)) {
                // The signed element is reread as unsigned, which restores tags from 0x80000000
                // upward: CreateOutputArrays writes 0x80000010 as -2147483632, and that comes back
                // here as 0x80000010.
                tag = static_cast<unsigned int>(static_cast<ULONG>(tagValue.lVal));
            } else if (tagValue.vt == VT_BSTR) {
                const CString text(tagValue.bstrVal ? tagValue.bstrVal : L"");
                // Text that isn't hexadecimal ends the list: the pairs read so far stay in the
                // query and the charset step still runs.
                if (!ComUtilsParseHexTag(text, &tag)) break;
            } else if (tagValue.vt == VT_EMPTY) {
                if (i == upper) break;
                ComUtilsTellHandler(handler,
                                    CreateError(L"Element " + n + L" of the DICOM tag array had a VT_EMPTY mark", false));
                return false;
            } else {
                ComUtilsTellHandler(handler, CreateError(L"Element " + n +
                                                             L" of the DICOM tag array was not a valid 32 bit number, VT " +
                                                             ComUtilsNumber(tagValue.vt),
                                                         false));
                return false;
            }
            CComVariant value;
            valueArray->GetVariantElement(i, &value);
            if (value.vt != VT_BSTR) {
                ComUtilsTellHandler(handler,
                                    CreateError(L"Element " + n + L" of the values array was not a valid string", false));
                return false;
            }
            // Private creator elements are passed over, as they are in CreateOutputArrays; their
            // value must still be a text, since that check comes first.
            const NDcm::CTag dicomTag(tag);
            if (!dicomTag.IsPrivateCreator())
                query->InsertValue(dicomTag, CString(value.bstrVal ? value.bstrVal : L""));
        }
        NDcm::CCharsetInfo charset;
        // This waits until the loop is done because the character set is worked out from the query
        // itself, whose elements must be in place by then.
        if (!NDcmValidator::ValidateCharsetInfo(&charset, *query)) return false;
        query->SetCharsetInfo(charset);
        return true;
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    return fail(L"Exception occurred reading the Input arrays");
}

namespace {

// The error texts of the output arrays for what was thrown.
template <class F>
bool ComUtilsBuildOutput(CString* error, F&& build) {
    // Runs build and turns what it throws into an error text and false. COleException stands
    // before its base CException, or the general branch would take it and its message would be
    // lost; CreateExceptionError deletes it after reading.
    try {
        build();
        return true;
    } catch (COleException* e) {
        *error = CreateExceptionError(L"Ole Exception occurred creating the output array:", e, true);
    } catch (CException* e) {
        e->Delete();
        *error = CreateError(L"Exception occurred creating the output array", true);
    } catch (const std::bad_alloc&) {
        *error = CreateError(L"Exception Memory Exception occurred creating the output array:Out of memory.", true);
    } catch (...) {
        *error = CreateError(L"Exception occurred creating the output array", true);
    }
    return false;
}

BSTR ComUtilsAllocText(const CString& text) {
    BSTR b = SysAllocStringLen(text.GetString(), static_cast<UINT>(text.GetLength()));
    if (!b) throw std::bad_alloc();
    return b;
}

} // namespace

bool CreateOutputArray(VARIANT* out, const RG<CString>& texts, CString* error) {
    return ComUtilsBuildOutput(error, [&] {
        // Built locally and detached only at the end: when an element fails, the destructor frees
        // the partial array and *out keeps what it held. On success *out is overwritten without
        // being cleared.
        COleSafeArray array;
        array.CreateOneDim(VT_VARIANT, static_cast<ULONG>(texts.GetSize()));
        for (int i = 0; i < texts.GetSize(); ++i) {
            CComVariant element;
            element.vt = VT_BSTR;
            element.bstrVal = ComUtilsAllocText(texts[i]);
            array.PutElement(i, static_cast<const VARIANT*>(&element));
        }
        *out = array.Detach();
    });
}

bool CreateOutputArrays(VARIANT* tags, VARIANT* values, const NDcm::CSet& set, CString* error) {
    return ComUtilsBuildOutput(error, [&] {
        // The arrays have a fixed size, so the elements are counted first, with the same private
        // creator test as in the filling loop; if the two tests differed, the index would overrun
        // the arrays or leave empty slots at the end.
        ULONG count = 0;
        for (const NDcm::CElement& element : set)
            if (!element.GetTag().IsPrivateCreator()) ++count;
        COleSafeArray tagArray;
        COleSafeArray valueArray;
        tagArray.CreateOneDim(VT_VARIANT, count);
        valueArray.CreateOneDim(VT_VARIANT, count);
        LONG index = 0;
        for (const NDcm::CElement& element : set) {
            if (element.GetTag().IsPrivateCreator()) continue;
            CComVariant tag;
            tag.vt = VT_I4;
            tag.lVal = static_cast<LONG>(element.GetTag().GetValue());
            tagArray.PutElement(index, static_cast<const VARIANT*>(&tag));
            CComVariant value;
            value.vt = VT_BSTR;
            value.bstrVal = ComUtilsAllocText(element.GetValue().GetUnformattedString());
            valueArray.PutElement(index, static_cast<const VARIANT*>(&value));
            ++index;
        }
        *tags = tagArray.Detach();
        *values = valueArray.Detach();
    });
}

bool GetRisLists(RGR<IRisList>* lists, CString names, ILVComCommandHandler* handler) {
    RG<CString> wanted;
    NGStrUtil::Split(&wanted, names, L"\\");
    if (wanted.GetSize() == 0) return true;
    // Holds the names not yet matched. Empty parts are dropped, so a doubled or trailing backslash
    // asks for nothing, and whatever remains after the search is reported as not found.
    RG<CString> left;
    for (int i = 0; i < wanted.GetSize(); ++i)
        if (!wanted[i].IsEmpty()) left.Add(wanted[i]);
    auto isWanted = [&](const CString& description) {
        for (int i = 0; i < left.GetSize(); ++i)
            if (left[i] == description) return true;
        return false;
    };
    IRisAccess* access = NRRisFacade::Access();
    if (!access) {
        ComUtilsTellHandler(handler, CreateError(L"Could not find worklist(s): '" + NGStrUtil::Join(left, L"', '") + L"'",
                                                 false));
        return false;
    }
    RGR<IRisMetaListItem> metaList;
    access->QueryMetaList(&metaList);
    // Lists are appended in the order of the meta list, not of the names, and those already
    // appended stay in *lists when a later one fails.
    for (int i = 0; i < metaList.GetSize() && left.GetSize() > 0; ++i) {
        IRisMetaListItem* item = metaList[i];
        if (!item || !CComQueryItem::IsSuitableListType(item->GetType()) || !isWanted(item->GetDescription())) continue;
        ref_ptr<IRisList> list;
        const RISRESULT result = access->QueryList(ref_ptr<IRisMetaListItem>(item), &list);
        if (result == kComRisRefused) return false;
        if (result != kComRisListReturned || !list) {
            ComUtilsTellHandler(handler, CreateError(L"Could not connect to worklist " + item->GetDescription(), false));
            return false;
        }
        lists->Add(list.get());
        const CString itemName = item->GetDescription();
        const CString listName = list->GetDescription();
        RG<CString> remaining;
        bool removedItemName = false;
        // One request for the item's name is used up, while each one equal to the opened list's
        // own description is dropped. With item "CT", list "CT Today" and the names CT, CT, CT
        // Today, one CT remains and must be met by a further item.
        for (int k = 0; k < left.GetSize(); ++k) {
            if (!removedItemName && left[k] == itemName) {
                removedItemName = true;
                continue;
            }
            if (left[k] == listName) continue;
            remaining.Add(left[k]);
        }
        left = remaining;
    }
    if (left.GetSize() > 0) {
        ComUtilsTellHandler(handler, CreateError(L"Could not find worklist(s): '" + NGStrUtil::Join(left, L"', '") + L"'",
                                                 false));
        return false;
    }
    return true;
}

ref_ptr<IRisList> GetRisList(CString name, ILVComCommandHandler* handler) {
    RGR<IRisList> lists;
    // Only a single match counts: an empty name yields no list and several names may yield more
    // than one, and both give an empty pointer, as does a failure.
    if (GetRisLists(&lists, name, handler) && lists.GetSize() == 1) return ref_ptr<IRisList>(lists[0]);
    return ref_ptr<IRisList>();
}

} // namespace NLVComUtils
