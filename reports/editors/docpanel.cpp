/*
 * Answers the report page's script calls out of the editor's sink. CDocPanelFactory holds one
 * reference to a counted external object and sets it as UI handler on each page's document; the
 * page gets it back through GetExternal, turns a member name into an id by kMembers, and Invoke
 * checks the call before Run passes it to the sink. Init has to come before SetInDocument. A page
 * may keep the object longer than the factory lives, so the factory clears the sink as it goes.
 */
#include "reports/editors/docpanel.h"

#include "basecraft/eventlog.h"
#include "basecraft/xmlutil.h"
#include "platform/ui/webbrowser.h"
#include "tagstream/dicomxml.h"
#include "tagstream/set.h"

namespace {

// Ids start at 1 because 0 is COM's id for an object's default member. A new member needs an id
// here, a row in kMembers and a case in Run, whose default branch answers with the study UID.
enum EMember : DISPID {
    kXml = 1,
    kSetXml,
    kChanged,
    kSetChanged,
    kReadyToLeave,
    kSetReadyToLeave,
    kLinkClicked,
    kReadOnly,
    kStudyUID,
};

// argCount may be 0 or 1 only: Invoke converts just the first argument, to argType, and ignores
// argType when there is none.
struct SMember {
    const wchar_t* name;
    DISPID id;
    UINT argCount;
    VARTYPE argType;
};
constexpr SMember kMembers[] = {
    {L"Xml", kXml, 0, VT_EMPTY},
    {L"SetXml", kSetXml, 1, VT_BSTR},
    {L"Changed", kChanged, 0, VT_EMPTY},
    {L"SetChanged", kSetChanged, 1, VT_BOOL},
    {L"ReadyToLeave", kReadyToLeave, 0, VT_EMPTY},
    {L"SetReadyToLeave", kSetReadyToLeave, 1, VT_BOOL},
    {L"LinkClicked", kLinkClicked, 1, VT_BSTR},
    {L"ReadOnly", kReadOnly, 0, VT_EMPTY},
    {L"StudyUID", kStudyUID, 0, VT_EMPTY},
};

void LogRefused(const CString& reason) {
    NGEventLog::Log(NGEventLog::Error, 31827,
                    NGEventLog::CMessage(L"The report page sent a document that was refused: %1") << reason);
}

} // namespace

IDocPanelSink::~IDocPanelSink() = default;

// The page's external object and its host handler in one.
class CDocPanelExternal : public IDispatch, public IDocHostUIHandler {
public:
    // Not owned. Null before Init and after the factory is gone, which Invoke allows for.
    IDocPanelSink* sink = nullptr;
    CGUID studyUid;
    // True until Init says otherwise, so SetXml is refused by default.
    bool readOnly = true;
    HWND owner = nullptr;

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // Both bases derive from IUnknown, and COM identity demands one pointer for it, so
        // IUnknown is always answered through the IDispatch base.
        if (iid == IID_IUnknown || iid == IID_IDispatch)
            *object = static_cast<IDispatch*>(this);
        else if (iid == IID_IDocHostUIHandler)
            *object = static_cast<IDocHostUIHandler*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (!left) delete this;
        return left;
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    // names[0] is the member, matched without regard to case; further names would be argument
    // names, and none are known. Asking for "setxml" alone gives id 2 and S_OK, while "SetXml"
    // with one argument name gives ids 2 and -1 and DISP_E_UNKNOWNNAME.
    HRESULT GetIDsOfNames(REFIID, wchar_t** names, UINT count, LCID, DISPID* ids) override {
        if (!names || !ids || count == 0) return E_POINTER;
        for (UINT i = 0; i < count; ++i) ids[i] = -1;
        if (!names[0]) return DISP_E_UNKNOWNNAME;
        for (const SMember& m : kMembers)
            if (CString(names[0]).CompareNoCase(m.name) == 0) {
                ids[0] = m.id;
                return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
            }
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT* argError) override {
        const SMember* member = nullptr;
        for (const SMember& m : kMembers)
            if (m.id == id) member = &m;
        // Methods and property reads are treated alike, so the page may read Changed or call it. A
        // plain property assignment is turned away; values are set through the Set members.
        if (!member || !(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
        // Null params count as no arguments, so past this check params can't be null for a member
        // that takes one.
        if ((params ? params->cArgs : 0) != member->argCount) return DISP_E_BADPARAMCOUNT;
        if (params && params->cNamedArgs) return DISP_E_MEMBERNOTFOUND;
        VARIANT arg;
        VariantInit(&arg);
        // Converts into a variant of our own, leaving the caller's as it was: a number 1 passed to
        // SetChanged arrives as VARIANT_TRUE. The copy may own a string, hence the VariantClear
        // after Run.
        if (member->argCount == 1 && VariantChangeType(&arg, &params->rgvarg[0], 0, member->argType) != S_OK) {
            if (argError) *argError = 0;
            return DISP_E_TYPEMISMATCH;
        }
        VARIANT out;
        VariantInit(&out);
        // Without a sink the call still succeeds, with an empty result, even for ReadOnly and
        // StudyUID.
        if (sink) Run(member->id, arg, &out);
        VariantClear(&arg);
        // The plain copy hands any string in out over to the caller, so out is cleared only when
        // no result is wanted.
        if (result) {
            *result = out;
        } else {
            VariantClear(&out);
        }
        return S_OK;
    }

    HRESULT GetHostInfo(DOCHOSTUIINFO* info) override {
        if (!info) return E_POINTER;
        *info = DOCHOSTUIINFO{};
        info->cbSize = sizeof(DOCHOSTUIINFO);
        return S_OK;
    }
    HRESULT GetExternal(IDispatch** external) override {
        if (!external) return E_POINTER;
        *external = static_cast<IDispatch*>(this);
        // The caller owns the pointer it receives and will release it.
        AddRef();
        return S_OK;
    }

private:
    // Private, so that the object can only be destroyed by its last Release.
    ~CDocPanelExternal() = default;

    static void Bool(VARIANT* out, bool value) {
        out->vt = VT_BOOL;
        out->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    }
    static void Text(VARIANT* out, const CString& text) {
        out->vt = VT_BSTR;
        out->bstrVal = SysAllocString(text.GetString());
    }

    void Run(DISPID id, const VARIANT& arg, VARIANT* out) {
        switch (id) {
        case kXml:
            // No document gives the page a null, which it can tell apart from empty text.
            if (IXMLDOMDocumentPtr document = sink->GetDocument())
                Text(out, document->get_xml());
            else
                out->vt = VT_NULL;
            break;
        // A null BSTR is a valid empty string in COM, hence the replacement by L"".
        case kSetXml: Bool(out, TakeXml(CString(arg.bstrVal ? arg.bstrVal : L""))); break;
        case kChanged: Bool(out, sink->GetChanged()); break;
        case kSetChanged: sink->SetChanged(arg.boolVal != VARIANT_FALSE); break;
        case kReadyToLeave: Bool(out, sink->GetReadyToLeave()); break;
        case kSetReadyToLeave: sink->SetReadyToLeave(arg.boolVal != VARIANT_FALSE); break;
        case kLinkClicked: sink->OnLinkClicked(CString(arg.bstrVal ? arg.bstrVal : L"")); break;
        case kReadOnly: Bool(out, readOnly); break;
        default: Text(out, studyUid.ToString()); break;
        }
    }

    // Read first into a document of its own, so that a refused text leaves the report's document as it was.
    bool TakeXml(const CString& text) {
        if (readOnly) {
            LogRefused(L"the report is read-only");
            return false;
        }
        // Held for the whole call, so the document that was checked for is the one loaded at the
        // end.
        IXMLDOMDocumentPtr document = sink->GetDocument();
        if (!document) {
            LogRefused(L"no report is shown");
            return false;
        }
        try {
            IXMLDOMDocument2Ptr scratch = NGXml::CreateDocumentX(CString(), false, false, false);
            if (!scratch->loadXML(text)) {
                CString reason = NGXml::FormatParseError(scratch->get_parseError());
                // Keeps the logged reason on one line.
                reason.Replace(L'\n', L' ');
                LogRefused(reason);
                return false;
            }
            // A document type declaration is refused whole: the page never sends one, and
            // its entities, even unresolved, would change what the document says.
            IXMLDOMNodeListPtr top = scratch->get_childNodes();
            for (long i = 0; top && i < top->get_length(); ++i)
                if (top->get_item(i)->get_nodeType() == NODE_DOCUMENT_TYPE) {
                    LogRefused(L"the document declares a document type (DTD)");
                    return false;
                }
            // The conversion serves only as a test here; its result is dropped.
            IXMLDOMElementPtr root = scratch->get_documentElement();
            if (!root || !NDcm::Xml2Dcm(root)) {
                LogRefused(L"the document is no DICOM data set");
                return false;
            }
            // Parses the same text again, into the sink's own document object, so pointers to it
            // held elsewhere see the new content. The changed flag isn't touched.
            if (!document->loadXML(text)) {
                LogRefused(L"the report's document did not take it");
                return false;
            }
            return true;
        } catch (const _com_error& e) {
            // COM failures end here as a logged refusal, so the page gets false instead of an
            // exception passing through Invoke.
            LogRefused(e.Description());
            return false;
        }
    }

    ULONG m_refs = 0;
};

CDocPanelFactory::CDocPanelFactory() {
    m_external = new CDocPanelExternal;
    // The count starts at 0; this reference is the factory's own.
    m_external->AddRef();
}

CDocPanelFactory::~CDocPanelFactory() {
    // The order matters: the page lets go of the handler first, then the sink is cleared while our
    // reference still keeps the object alive, for a script that may hold it longer.
    Unbind();
    m_external->sink = nullptr;
    m_external->Release();
}

bool CDocPanelFactory::Init(IDocPanelSink* sink, const CGUID& studyUid, bool readOnly, HWND owner) {
    // A null sink changes nothing; values from an earlier Init stay in force.
    if (!sink) return false;
    m_external->sink = sink;
    m_external->studyUid = studyUid;
    m_external->readOnly = readOnly;
    m_external->owner = owner;
    return true;
}

void CDocPanelFactory::Unbind() {
    if (!m_page) return;
    // Has to precede the Release, while the page pointer is still ours to use.
    m_page->SetUIHandler(nullptr);
    m_page->Release();
    m_page = nullptr;
}

bool CDocPanelFactory::SetInDocument(IDispatch* document) {
    // Runs before the checks, so the former page is unbound even when the new document is refused.
    Unbind();
    if (!m_external->sink || !document) return false;
    void* custom = nullptr;
    if (document->QueryInterface(IID_ICustomDoc, &custom) != S_OK || !custom) return false;
    // Takes over the reference QueryInterface added; Unbind gives it back, also when SetUIHandler
    // fails below.
    m_page = static_cast<ICustomDoc*>(custom);
    return m_page->SetUIHandler(m_external) == S_OK;
}

IDispatch* CDocPanelFactory::GetExternal() const { return m_external; }
