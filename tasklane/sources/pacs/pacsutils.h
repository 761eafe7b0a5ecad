// NPacsUtils: the record functions of the PACS source. The worklist query
// template made from the log-on response when a source opens (which also
// says whether the user may use the worklist), the translation of PACS
// worklist nodes into the availability and exam-notes attributes, the
// study keys of a loader, the exam key of a node reference, the PACS work
// folder, and display texts of coded values turned back into DICOM codes.
// DOM failures raise _com_error for the calling operation to report.
#pragma once

#include "platform/cstring.h"
#include "platform/xmldom.h"
#include "tagstream/tag.h"

#include <memory>

namespace NDcm {
class CSet;
}

namespace NPacsUtils {

// The queryworklist request of the worklist with that id, with one empty
// val per query field of the worklist; null (13415 logged) when the log-on
// response offers the user no worklist with exactly that id.
IXMLDOMDocument2Ptr CreateWorklistQueryTemplate(IXMLDOMNode* logonResponse, const CString& worklistId);
void SetWorklistAttributes(IXMLDOMElement* queryWorklist, const CString& wlid, const CString& wlclass,
                           const CString& name, const CString& queryname);
// (0008,0056) present and other than the on-line text.
bool IsNotOnline(const NDcm::CSet& set);
// (3115,1701) and (0032,000A) as text, present also when empty.
std::unique_ptr<NDcm::CSet> CreateStudyKeys(const NDcm::CSet& set);
bool HasExamNotes(const NDcm::CSet& set);
// (0008,0056) on-line or near-line and (3115,1703) "Y" or "N" from the
// worklist node's loc and info children.
void SetAvailabilityAndExamNotes(NDcm::CSet* set, IXMLDOMNode* node);
CString GetWorkFolder();
// The eky attribute (in the PACS product namespace) of the node
// reference's root element; empty, 13418 logged, when the text is no XML.
CString GetExamKey(const CString& nodeRef);
// The first display text of the tag that begins with the value, case
// ignored; else the value.
CString FindDisplayString(const CString& value, NDcm::CTag tag);
// The DICOM code a typed value stands for: asterisks removed, completed to
// a display text, translated back.
CString ToDicomCode(const CString& value, NDcm::CTag tag);

} // namespace NPacsUtils
