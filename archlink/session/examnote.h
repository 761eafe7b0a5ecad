// CExamNote: one exam note of a study as the PACS sends it, kept as the
// note's XML element text until the exam-note reader takes its fields.
#pragma once

#include "platform/cstring.h"
#include "platform/xmldom.h"

class CExamNote {
public:
    void ReadFrom(IXMLDOMNode* element) { m_strXml = element ? element->get_xml() : CString(); }
    const CString& GetXml() const { return m_strXml; }

private:
    CString m_strXml;
};
