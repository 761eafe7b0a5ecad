#include "macrohost/dcmset.h"

#include "basecraft/eventlog.h"
#include "macrohost/dcmsetobjects.h"
#include "modelcore/dicomiod.h"
#include "tagstream/set.h"
#include "tagstream/value.h"

#include <locale>
#include <sstream>

using namespace NDcm;

namespace {

// The VRs whose values scripts read and write as text.
bool IsScriptTextVR(EVR vr) {
    switch (vr) {
    case EVR_AE:
    case EVR_AS:
    case EVR_CS:
    case EVR_DA:
    case EVR_DS:
    case EVR_DT:
    case EVR_IS:
    case EVR_LO:
    case EVR_LT:
    case EVR_PN:
    case EVR_SH:
    case EVR_ST:
    case EVR_TM:
    case EVR_UI:
    case EVR_UT: return true;
    default: return false;
    }
}

} // namespace

namespace NMacroHost {

CString ScriptText(const CValue* value) {
    if (!value) return CString();
    const EVR vr = value->GetVR();
    if (IsScriptTextVR(vr)) return value->GetString();
    switch (vr) {
    case EVR_AT: {
        CTag tag;
        return value->Get(&tag) ? tag.ToString() : CString();
    }
    case EVR_FL:
    case EVR_FD:
    case EVR_OF: {
        double d = 0;
        if (!value->Get(&d)) return CString(); // no number to show
        std::wostringstream out;
        out.imbue(std::locale::classic());
        out << d;
        return CString(out.str());
    }
    case EVR_SS:
    case EVR_SL: {
        int i = 0;
        return value->Get(&i) ? CString(std::to_wstring(i)) : CString();
    }
    case EVR_US:
    case EVR_UL: {
        unsigned int u = 0;
        return value->Get(&u) ? CString(std::to_wstring(u)) : CString();
    }
    case EVR_OB:
    case EVR_OW:
    case EVR_UN:
    case EVR_SQ: return L"Non-string DICOM Value of type" + EVR__ToString(vr);
    default: {
        const CString text = L"Unkown VR: " + EVR__ToString(vr);
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 10829, NGEventLog::CMessage(L"%1") << text);
        return text;
    }
    }
}

} // namespace NMacroHost

namespace {

HRESULT Answer(const CValue* value, VARIANT* out) {
    if (!out) return E_POINTER;
    const CString text = NMacroHost::ScriptText(value);
    VariantInit(out);
    out->vt = VT_BSTR;
    out->bstrVal = SysAllocStringLen(text.GetString(), static_cast<UINT>(text.GetLength()));
    return S_OK;
}

HRESULT AnswerVR(const CValue* value, BSTR* out) {
    if (!out) return E_POINTER;
    *out = SysAllocString(value ? EVR__ToString(value->GetVR()).GetString() : L"");
    return S_OK;
}

// A tag argument: a 32-bit number, groups from 8000 on as unsigned.
HRESULT TagArg(DISPPARAMS* params, long* tag) {
    VARIANT* arg = NMacroHost::Arg(params, 0);
    if (!arg) return DISP_E_BADPARAMCOUNT;
    if (arg->vt == VT_I4) { // as scripts pass a tag
        *tag = arg->lVal;
        return S_OK;
    }
    VARIANT v;
    VariantInit(&v);
    if (SUCCEEDED(VariantChangeType(&v, arg, 0, VT_I4))) {
        *tag = v.lVal;
        return S_OK;
    }
    const HRESULT hr = VariantChangeType(&v, arg, 0, VT_UI4);
    if (FAILED(hr)) return hr;
    *tag = static_cast<long>(static_cast<LONG>(v.ulVal));
    return S_OK;
}

// The members every view has: GetValue and GetVR.
template <class T>
HRESULT InvokeRead(T* self, DISPID id, DISPPARAMS* params, VARIANT* result) {
    long tag = 0;
    HRESULT hr = TagArg(params, &tag);
    if (FAILED(hr)) return hr;
    if (id == NScrTypeLib::DISPID_GetValue) {
        VARIANT value;
        VariantInit(&value);
        hr = self->GetValue(tag, &value);
        if (SUCCEEDED(hr) && result)
            *result = value;
        else
            VariantClear(&value);
        return hr;
    }
    if (id == NScrTypeLib::DISPID_GetVR) {
        BSTR vr = nullptr;
        hr = self->GetVR(tag, &vr);
        if (SUCCEEDED(hr) && result) {
            VariantInit(result);
            result->vt = VT_BSTR;
            result->bstrVal = vr;
        } else {
            SysFreeString(vr);
        }
        return hr;
    }
    return DISP_E_MEMBERNOTFOUND;
}

CTag TagOf(long tag) { return CTag(static_cast<unsigned int>(tag)); }

} // namespace

// ---- read-only data set
HRESULT CScrClassDcmSet::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    return AnswersDual(iid, object) ? S_OK : E_NOINTERFACE;
}
HRESULT CScrClassDcmSet::GetValue(long tag, VARIANT* value) {
    if (!m_set) return E_FAIL;
    return Answer(m_set->FindValue(TagOf(tag)), value);
}
HRESULT CScrClassDcmSet::GetVR(long tag, BSTR* vr) {
    if (!m_set) return E_FAIL;
    return AnswerVR(m_set->FindValue(TagOf(tag)), vr);
}
HRESULT CScrClassDcmSet::InvokeMember(DISPID id, DISPPARAMS* params, VARIANT* result) {
    return InvokeRead(this, id, params, result);
}

// ---- one DICOM object
HRESULT CScrClassDcmSetImage::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    return AnswersDual(iid, object) ? S_OK : E_NOINTERFACE;
}
HRESULT CScrClassDcmSetImage::GetValue(long tag, VARIANT* value) {
    if (!m_image) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 10825,
                            NGEventLog::CMessage(L"ScrClassDcmSetImage::GetValue() called without image"));
        return E_FAIL;
    }
    return Answer(m_image->FindValue(TagOf(tag)), value);
}
HRESULT CScrClassDcmSetImage::GetVR(long tag, BSTR* vr) {
    if (!m_image) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 10824,
                            NGEventLog::CMessage(L"ScrClassDcmSetImage::GetVR() called without image"));
        return E_FAIL;
    }
    return AnswerVR(m_image->FindValue(TagOf(tag)), vr);
}
HRESULT CScrClassDcmSetImage::InvokeMember(DISPID id, DISPPARAMS* params, VARIANT* result) {
    return InvokeRead(this, id, params, result);
}

// ---- writable data set
HRESULT CScrClassDcmSetWritable::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    return AnswersDual(iid, object) ? S_OK : E_NOINTERFACE;
}
HRESULT CScrClassDcmSetWritable::GetValue(long tag, VARIANT* value) {
    if (!m_set) return E_FAIL;
    return Answer(m_set->FindValue(TagOf(tag)), value);
}
HRESULT CScrClassDcmSetWritable::GetVR(long tag, BSTR* vr) {
    if (!m_set) return E_FAIL;
    return AnswerVR(m_set->FindValue(TagOf(tag)), vr);
}

// A value that does not convert to the attribute's kind writes nothing.
HRESULT CScrClassDcmSetWritable::SetValue(long tagValue, VARIANT value, VARIANT_BOOL* success) {
    if (!success) return E_POINTER;
    bool written = false;
    if (m_set) {
        const CTag tag = TagOf(tagValue);
        VARIANT v;
        VariantInit(&v);
        VariantCopyInd(&v, &value);
        const CValue* existing = m_set->FindValue(tag);
        if (existing) {
            const EVR vr = existing->GetVR();
            if (IsScriptTextVR(vr)) {
                if (SUCCEEDED(VariantChangeType(&v, &v, 0, VT_BSTR)))
                    written = m_set->InsertValue(tag, CString(v.bstrVal ? v.bstrVal : L""));
            } else if (vr == EVR_SL || vr == EVR_SS || vr == EVR_UL || vr == EVR_US) {
                if (SUCCEEDED(VariantChangeType(&v, &v, 0, VT_I4))) {
                    const long long n = v.lVal;
                    const bool fits = vr == EVR_SL || (vr == EVR_SS && n >= -32768 && n <= 32767) ||
                                      (vr == EVR_US && n >= 0 && n <= 65535) || (vr == EVR_UL && n >= 0);
                    if (fits) {
                        m_set->InsertValue(tag, static_cast<int>(v.lVal));
                        written = true;
                    }
                }
            }
        } else if (v.vt == VT_I4) {
            written = m_set->InsertValue(tag, static_cast<int>(v.lVal));
        } else if (v.vt == VT_BSTR) {
            written = m_set->InsertValue(tag, CString(v.bstrVal ? v.bstrVal : L""));
        }
        VariantClear(&v);
    }
    *success = written ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CScrClassDcmSetWritable::InvokeMember(DISPID id, DISPPARAMS* params, VARIANT* result) {
    if (id != NScrTypeLib::DISPID_SetValue) return InvokeRead(this, id, params, result);
    long tag = 0;
    const HRESULT hr = TagArg(params, &tag);
    if (FAILED(hr)) return hr;
    VARIANT* value = NMacroHost::Arg(params, 1);
    if (!value) return DISP_E_BADPARAMCOUNT;
    VARIANT_BOOL ok = VARIANT_FALSE;
    SetValue(tag, *value, &ok);
    if (result) {
        VariantInit(result);
        result->vt = VT_BOOL;
        result->boolVal = ok;
    }
    return S_OK;
}

// ---- wrappers
namespace {
bool RegisterObject(COstrelScript* script, IDispatch* object, const CLSID& clsid, const CString& name) {
    return script->Add(new COstrelScriptObject(object, clsid, name, NMacroHost::ModulePath()));
}
} // namespace

CScrDcmSet::~CScrDcmSet() {
    if (m_object) m_object->Release();
}
bool CScrDcmSet::Init(CSet* set) {
    if (m_object) m_object->Release();
    m_object = new CScrClassDcmSet;
    m_object->AddRef();
    if (set) m_object->SetSet(set);
    return true;
}
void CScrDcmSet::SetDcmSet(CSet* set) {
    if (m_object) m_object->SetSet(set);
}
bool CScrDcmSet::Register(COstrelScript* script, const CString& name) {
    return m_object && RegisterObject(script, m_object, NScrTypeLib::CLSID_ScrClassDcmSet, name);
}

CScrDcmSetImage::CScrDcmSetImage() : m_object(new CScrClassDcmSetImage) { m_object->AddRef(); }
CScrDcmSetImage::~CScrDcmSetImage() { m_object->Release(); }
void CScrDcmSetImage::SetImage(CDDicomIOD* image) { m_object->SetImage(image); }
bool CScrDcmSetImage::Register(COstrelScript* script, const CString& name) {
    return RegisterObject(script, m_object, NScrTypeLib::CLSID_ScrClassDcmSetImage, name);
}

CScrDcmSetWritable::CScrDcmSetWritable() : m_object(new CScrClassDcmSetWritable) { m_object->AddRef(); }
CScrDcmSetWritable::~CScrDcmSetWritable() { m_object->Release(); }
void CScrDcmSetWritable::SetDcmSet(CSet* set) { m_object->SetSet(set); }
const CSet* CScrDcmSetWritable::GetDcmSet() const { return m_object->GetSet(); }
bool CScrDcmSetWritable::Register(COstrelScript* script, const CString& name) {
    return RegisterObject(script, m_object, NScrTypeLib::CLSID_ScrClassDcmSetWritable, name);
}
