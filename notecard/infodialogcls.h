// CInfoDialogCls: the scripting object that the information page
// "InfoDialog.html" reaches as its external object. It hands the page the
// shown object's attributes as XML text and formats values, tag
// descriptions and the user-interface font for it; as the page's host
// user-interface handler it answers the request for the external object
// with itself.
#pragma once

#include "platform/comauto.h"
#include "platform/ui/webbrowser.h"
#include "platform/xmldom.h"

extern const IID IID_IInfoDialog;
extern const CLSID CLSID_InfoDialog;

// The dispatch ids of the page's members.
enum EInfoDialogDispId : DISPID {
    kInfoDialogXml = 1,
    kInfoDialogGetDisplayString = 2,
    kInfoDialogGetDescription = 3,
    kInfoDialogGetDefaultFont = 4,
    kInfoDialogLanguage = 5,
};

class IInfoDialog : public IDispatch {
public:
    // The XML text of the shown object's document; null without a document.
    virtual HRESULT get_Xml(BSTR* pVal) = 0;
    virtual HRESULT GetDisplayString(ULONG tag, BSTR bstrIn, BSTR* pbstrOut) = 0;
    virtual HRESULT GetDescription(ULONG tag, BSTR bstrBlockID, BSTR* pbstrOut) = 0;
    virtual HRESULT GetDefaultFont(BSTR* pbstrOut) = 0;
    virtual HRESULT get_Language(BSTR* pVal) = 0;
};

class CInfoDialogCls : public IInfoDialog, public IDocHostUIHandler, public IObjectSafety {
public:
    // With one reference, for the creator.
    static CInfoDialogCls* Create();

    // The document to hand out (counted; null allowed) and the window whose monitor group gives the font.
    void SetDocument(IXMLDOMDocument* document);
    void SetOwner(HWND owner) { m_owner = owner; }
    IXMLDOMDocument* GetDocument() const { return m_document.GetInterfacePtr(); }

    // IUnknown
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override;
    // IDispatch: the members by their names (any case) and dispatch ids;
    // arguments are converted to the members' types.
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID iid, wchar_t** names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;
    // IInfoDialog
    HRESULT get_Xml(BSTR* pVal) override;
    HRESULT GetDisplayString(ULONG tag, BSTR bstrIn, BSTR* pbstrOut) override;
    HRESULT GetDescription(ULONG tag, BSTR bstrBlockID, BSTR* pbstrOut) override;
    HRESULT GetDefaultFont(BSTR* pbstrOut) override;
    HRESULT get_Language(BSTR* pVal) override;
    // IDocHostUIHandler
    HRESULT GetHostInfo(DOCHOSTUIINFO* info) override;
    HRESULT GetExternal(IDispatch** external) override;
    // IObjectSafety
    HRESULT GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) override;
    HRESULT SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) override;

private:
    CInfoDialogCls() = default;
    ~CInfoDialogCls() override = default;
    bool Offers(REFIID iid) const;

    ULONG m_refs = 0;
    DWORD m_safety = 0;
    IXMLDOMDocumentPtr m_document;
    HWND m_owner = nullptr;
};
