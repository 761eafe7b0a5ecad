// CInfoDialog: how the information area hands its page the scripting
// object: it creates the object once, gives it the shown object's XML
// document and the area's window, and installs it as the host
// user-interface handler of each newly loaded page.
#pragma once

#include "platform/msgqueue.h"

class CInfoDialogCls;
class ICustomDoc;
class IDispatch;
class IXMLDOMDocument;

class CInfoDialog {
public:
    CInfoDialog() = default;
    // Takes the handler off the page held, then lets the page and the object go.
    ~CInfoDialog();
    CInfoDialog(const CInfoDialog&) = delete;
    CInfoDialog& operator=(const CInfoDialog&) = delete;

    // Creates the object on the first call; gives it the document (null
    // allowed, the previous one released) and the owner window.
    void Init(IXMLDOMDocument* document, HWND owner);
    // Detaches the object from the page held, holds the new page (when the
    // document offers ICustomDoc) and installs the object there (no handler
    // before the first Init).
    void SetInDocument(IDispatch* document);

    // The scripting object (not counted for the caller); null before the first Init.
    CInfoDialogCls* GetObject() const { return m_object; }

private:
    CInfoDialogCls* m_object = nullptr; // counted
    ICustomDoc* m_page = nullptr; // counted
};
