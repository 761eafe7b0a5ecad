#include "notecard/infodialogcls.h"

#include "basecraft/guserinfo.h"
#include "tagstream/dictionary.h"
#include "tagwidgets/displayconv.h"
#include "tagwidgets/translator.h"
#include "widgetry/fontinfo.h"
#include "widgetry/monitorsystem.h"

#include "platform/ui/gdi.h"
#include "platform/ui/wnd.h"

#include <cwchar>

const IID IID_IInfoDialog{0x80BB1917, 0x3ACC, 0x4B46, {0x9F, 0xB0, 0xC4, 0xE6, 0xCD, 0x5A, 0xE8, 0xDE}};
const CLSID CLSID_InfoDialog{0x04E415BC, 0x4A2B, 0x4B96, {0xAD, 0x5B, 0xBF, 0xD2, 0x7C, 0xBA, 0x3A, 0xF7}};

namespace {

struct SInfoDialogMember {
    const wchar_t* name;
    DISPID id;
    UINT argCount;
};
constexpr SInfoDialogMember kInfoDialogMembers[] = {
    {L"Xml", kInfoDialogXml, 0},
    {L"GetDisplayString", kInfoDialogGetDisplayString, 2},
    {L"GetDescription", kInfoDialogGetDescription, 2},
    {L"GetDefaultFont", kInfoDialogGetDefaultFont, 0},
    {L"Language", kInfoDialogLanguage, 0},
};

HRESULT InfoDialogText(const CString& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = SysAllocString(text.GetString());
    return S_OK;
}

// A dispatch argument as the member's type; false when it does not convert.
bool InfoDialogArg(const VARIANT& in, VARTYPE vt, VARIANT* out) {
    VariantInit(out);
    if (vt == VT_UI4 && (in.vt == VT_R8 || in.vt == VT_R4)) {
        // Script numbers: a tag may exceed the signed range.
        const double d = in.vt == VT_R8 ? in.dblVal : in.fltVal;
        if (!(d >= 0 && d <= 4294967295.0) || d != static_cast<double>(static_cast<ULONG>(d))) return false;
        out->vt = VT_UI4;
        out->ulVal = static_cast<ULONG>(d);
        return true;
    }
    return VariantChangeType(out, &in, 0, vt) == S_OK;
}

} // namespace

CInfoDialogCls* CInfoDialogCls::Create() {
    auto* object = new CInfoDialogCls;
    object->AddRef();
    return object;
}

void CInfoDialogCls::SetDocument(IXMLDOMDocument* document) { m_document = document; }

bool CInfoDialogCls::Offers(REFIID iid) const {
    return iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IInfoDialog || iid == IID_IDocHostUIHandler ||
           iid == IID_IObjectSafety;
}

HRESULT CInfoDialogCls::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IInfoDialog)
        *object = static_cast<IInfoDialog*>(this);
    else if (iid == IID_IDocHostUIHandler)
        *object = static_cast<IDocHostUIHandler*>(this);
    else if (iid == IID_IObjectSafety)
        *object = static_cast<IObjectSafety*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG CInfoDialogCls::Release() {
    const ULONG left = --m_refs;
    if (!left) delete this;
    return left;
}

HRESULT CInfoDialogCls::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT CInfoDialogCls::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

HRESULT CInfoDialogCls::GetIDsOfNames(REFIID, wchar_t** names, UINT count, LCID, DISPID* ids) {
    if (!names || !ids || count == 0) return E_POINTER;
    for (UINT i = 0; i < count; ++i) ids[i] = -1; // DISPID_UNKNOWN
    if (!names[0]) return DISP_E_UNKNOWNNAME;
    for (const SInfoDialogMember& m : kInfoDialogMembers)
        if (CString(names[0]).CompareNoCase(m.name) == 0) {
            ids[0] = m.id;
            return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
        }
    return DISP_E_UNKNOWNNAME;
}

HRESULT CInfoDialogCls::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                               UINT* argError) {
    const SInfoDialogMember* member = nullptr;
    for (const SInfoDialogMember& m : kInfoDialogMembers)
        if (m.id == id) member = &m;
    if (!member) return DISP_E_MEMBERNOTFOUND;
    if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
    const UINT given = params ? params->cArgs : 0;
    if (given != member->argCount) return DISP_E_BADPARAMCOUNT;
    if (params && params->cNamedArgs) return DISP_E_MEMBERNOTFOUND;
    VARIANT tag, text;
    if (member->argCount == 2) {
        // Arguments come in reverse order.
        if (!InfoDialogArg(params->rgvarg[1], VT_UI4, &tag)) {
            if (argError) *argError = 1;
            return DISP_E_TYPEMISMATCH;
        }
        if (!InfoDialogArg(params->rgvarg[0], VT_BSTR, &text)) {
            if (argError) *argError = 0;
            return DISP_E_TYPEMISMATCH;
        }
    }
    BSTR out = nullptr;
    HRESULT hr = S_OK;
    switch (member->id) {
    case kInfoDialogXml: hr = get_Xml(&out); break;
    case kInfoDialogGetDisplayString: hr = GetDisplayString(tag.ulVal, text.bstrVal, &out); break;
    case kInfoDialogGetDescription: hr = GetDescription(tag.ulVal, text.bstrVal, &out); break;
    case kInfoDialogGetDefaultFont: hr = GetDefaultFont(&out); break;
    default: hr = get_Language(&out); break;
    }
    if (member->argCount == 2) VariantClear(&text);
    if (hr != S_OK) {
        SysFreeString(out);
        return hr;
    }
    if (!result) {
        SysFreeString(out);
        return S_OK;
    }
    VariantInit(result);
    if (member->id == kInfoDialogXml && !out) {
        result->vt = VT_NULL; // no document
    } else {
        result->vt = VT_BSTR;
        result->bstrVal = out;
    }
    return S_OK;
}

HRESULT CInfoDialogCls::get_Xml(BSTR* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    if (m_document) *pVal = SysAllocString(m_document->get_xml().GetString());
    return S_OK;
}

HRESULT CInfoDialogCls::GetDisplayString(ULONG tag, BSTR bstrIn, BSTR* pbstrOut) {
    return InfoDialogText(NVevavAzo::GetDisplayString(NDcm::CTag(tag), CString(bstrIn ? bstrIn : L"")), pbstrOut);
}

HRESULT CInfoDialogCls::GetDescription(ULONG tag, BSTR bstrBlockID, BSTR* pbstrOut) {
    const NDcm::CTag normal = NDcm::GetNormalizedTag(NDcm::CTag(tag), CString(bstrBlockID ? bstrBlockID : L""));
    return InfoDialogText(NVevavAzo::GetTagDescription(normal), pbstrOut);
}

HRESULT CInfoDialogCls::GetDefaultFont(BSTR* pbstrOut) {
    if (!pbstrOut) return E_POINTER;
    CCtlMonitorSystem* system = CCtlMonitorSystem::Instance();
    CCtlMonitorGroup* group = system->GetMonitorGroupForWindow(m_owner ? CWnd::FromHandle(m_owner) : nullptr);
    if (!group && system->GetMonitorGroupCount() > 0) group = &system->GetMonitorGroup(0);
    LOGFONTW font{};
    if (group) {
        if (CFont* f = group->GetFont(nullptr)) f->GetLogFont(&font);
    } else {
        CCtlFontInfo::GetDefaultUiFont().GetLogFont(&font);
    }
    CString text;
    text.Format(L"%dpx %s", -font.lfHeight, font.lfFaceName);
    return InfoDialogText(text, pbstrOut);
}

HRESULT CInfoDialogCls::get_Language(BSTR* pVal) { return InfoDialogText(CGUserInfo::Instance()->GetLanguage(), pVal); }

HRESULT CInfoDialogCls::GetHostInfo(DOCHOSTUIINFO* info) {
    if (!info) return E_POINTER;
    // No flag that opens links in new windows: the page stays where it is.
    *info = DOCHOSTUIINFO{};
    info->cbSize = sizeof(DOCHOSTUIINFO);
    return S_OK;
}

HRESULT CInfoDialogCls::GetExternal(IDispatch** external) {
    if (!external) return E_POINTER;
    *external = static_cast<IInfoDialog*>(this);
    AddRef();
    return S_OK;
}

HRESULT CInfoDialogCls::GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) {
    if (!supported || !enabled) return E_POINTER;
    if (!Offers(iid)) {
        *supported = *enabled = 0;
        return E_NOINTERFACE;
    }
    *supported = INTERFACESAFE_FOR_UNTRUSTED_CALLER;
    *enabled = m_safety;
    return S_OK;
}

HRESULT CInfoDialogCls::SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) {
    if (!Offers(iid)) return E_NOINTERFACE;
    if (mask & ~INTERFACESAFE_FOR_UNTRUSTED_CALLER) return E_FAIL;
    m_safety = (m_safety & ~mask) | (enabled & mask);
    return S_OK;
}
