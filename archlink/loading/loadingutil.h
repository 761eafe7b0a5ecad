// NPacsLoading: the steps that the PACS study loader's parts share: logging
// with a fixed id, the text of a COM error, selections that may find
// nothing, the data set of a description element, the XML text of an
// element with its namespaces, and the path of an object in its container.
#pragma once

#include "basecraft/eventlog.h"
#include "platform/com.h"
#include "platform/cstring.h"
#include "platform/xmldom.h"

#include <memory>

class CDImage;
class CDPatient;

namespace NDcm {
class CSet;
}

namespace NPacsLoading {

void LogIfOn(NGEventLog::EKind kind, int id, const NGEventLog::CMessage& message);
// The description the error carries, else its code as text.
CString ComErrorText(const _com_error& e);
// The single node below node, or none when node is none.
IXMLDOMNodePtr SelectIfPresent(IXMLDOMNode* node, const CString& xpath);
// The element's dicom:set child as a data set; none without one.
std::unique_ptr<NDcm::CSet> ReadElementSet(IXMLDOMNode* element);
// The element's XML with the namespace declarations in scope on it, so
// that the text reads alone as the element did in its document.
CString ElementXml(IXMLDOMNode* element);
// The file of an object stored in a "CIFS" container: cad, the 4 name
// characters from position 6, the 8 from position 10 and the whole name,
// separated by "\". A name that is empty or holds "\", "/" or ".." could
// lead elsewhere on the share: it throws CStudyLoaderException.
CString ContainerFilePath(const CString& cad, const CString& name);
// Throws CStudyLoaderException for such a name.
void CheckFileNameX(const CString& name);
// The first image of the first series of the first study; null when the tree has none.
CDImage* FirstImage(CDPatient* patient);

} // namespace NPacsLoading
