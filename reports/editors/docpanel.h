// The structured-report page's link to the program: IDocPanelSink is what
// the editor offers the page (the report's DICOM-XML document, the changed
// and ready-to-leave flags, link clicks), and CDocPanelFactory binds a
// sink to each page the browser loads, as the page's external object.
#pragma once

#include "basecraft/guid.h"
#include "platform/cstring.h"
#include "platform/msgqueue.h"
#include "platform/xmldom.h"

class CDocPanelExternal;
class ICustomDoc;
class IDispatch;

class IDocPanelSink {
public:
    virtual ~IDocPanelSink();
    // The report's document; the same one until another report is loaded.
    // Null when there is none.
    virtual IXMLDOMDocumentPtr GetDocument() = 0;
    virtual void OnLinkClicked(const CString& url) = 0;
    virtual bool GetReadyToLeave() = 0;
    virtual void SetReadyToLeave(bool ready) = 0;
    virtual bool GetChanged() = 0;
    virtual void SetChanged(bool changed) = 0;
};

// The page reaches these members of its external object (with
// external.invoke(name, args) over the web channel):
//   Xml             the document's XML text, null without a document
//   SetXml(text)    the edited document: read without DTDs or external
//                   entities and only as a DICOM data set ("set"); it then
//                   replaces the content of the same document. False, the
//                   document unchanged and the parser's reason logged
//                   (31827), for anything else.
//   Changed, SetChanged(flag), ReadyToLeave, SetReadyToLeave(flag)
//   LinkClicked(url)
//   ReadOnly, StudyUID
class CDocPanelFactory {
public:
    CDocPanelFactory();
    ~CDocPanelFactory();
    CDocPanelFactory(const CDocPanelFactory&) = delete;
    CDocPanelFactory& operator=(const CDocPanelFactory&) = delete;

    // What the next page is given; the sink is not owned and must outlive the page's binding.
    bool Init(IDocPanelSink* sink, const CGUID& studyUid, bool readOnly, HWND owner);
    // Binds the external object to the page's document (one offering
    // ICustomDoc), releasing the page bound before. False without Init or
    // for a document that takes no handler.
    bool SetInDocument(IDispatch* document);
    // The external object the page reaches (not counted for the caller).
    IDispatch* GetExternal() const;

private:
    void Unbind();

    CDocPanelExternal* m_external = nullptr;
    ICustomDoc* m_page = nullptr;
};
