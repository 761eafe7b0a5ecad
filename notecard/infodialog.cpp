#include "notecard/infodialog.h"

#include "notecard/infodialogcls.h"

CInfoDialog::~CInfoDialog() {
    if (m_page) {
        m_page->SetUIHandler(nullptr);
        m_page->Release();
    }
    if (m_object) m_object->Release();
}

void CInfoDialog::Init(IXMLDOMDocument* document, HWND owner) {
    if (!m_object) m_object = CInfoDialogCls::Create();
    m_object->SetDocument(document);
    m_object->SetOwner(owner);
}

void CInfoDialog::SetInDocument(IDispatch* document) {
    if (m_page) {
        m_page->SetUIHandler(nullptr);
        m_page->Release();
        m_page = nullptr;
    }
    if (document) {
        void* custom = nullptr;
        if (document->QueryInterface(IID_ICustomDoc, &custom) == S_OK) m_page = static_cast<ICustomDoc*>(custom);
    }
    if (!m_page) return;
    m_page->SetUIHandler(m_object ? static_cast<IDocHostUIHandler*>(m_object) : nullptr);
}
