// NDcm::Dcm2Xml and NDcm::Xml2Dcm: data sets and DICOMDIR record trees as
// XML elements in the namespace "x-schema:DicomSchema.xml" ("set", "el",
// "seq", "pblock", "pel", "pseq", "dirnode"), and back.
#pragma once

#include "basecraft/bitmask.h"
#include "platform/xmldom.h"

#include <memory>

namespace NDcm {

class CDicomDir;
class CSet;

inline constexpr const wchar_t* STR_DICOM_XML_NAMESPACE = L"x-schema:DicomSchema.xml";

// Options of Dcm2Xml for a set; other bits have no effect.
enum EDcm2XmlOption : unsigned long {
    // OB, OW and UN values as their bytes in base64, not as a description.
    dcm2xmlBinaryData = 1,
    // Pixel data in base64, not as a description: native pixel data whole,
    // its frames one after another in little-endian byte order;
    // encapsulated pixel data frame by frame, "\" between the frames.
    dcm2xmlPixelData = 2,
};

// Binds the XPath prefixes "dicom" and "dicomdir" to the DICOM-XML
// namespace in the node's document, unless the document binds them
// already. Throws _com_error(E_POINTER) for a node outside any document.
void BindDicomXmlPrefixes(IXMLDOMNode* node);

// The "set" element, not yet inserted anywhere; null (logged) on a DOM error.
IXMLDOMElementPtr Dcm2Xml(const CSet& set, IXMLDOMDocument* document, CBitMaskT<unsigned long> options);
// The root "dirnode" element, each record's set written without options;
// null (logged) on a DOM error.
IXMLDOMElementPtr Dcm2Xml(const CDicomDir& dir, IXMLDOMDocument* document);

// The set of a "set" element; null (logged) when the element is no "set" or
// on a DOM error. A binary text that does not decode leaves its value empty,
// with a warning that names the tag.
std::unique_ptr<CSet> Xml2Dcm(IXMLDOMElement* element);
// Adds the records of a "dirnode" element (the root record's set is not
// kept) and those below it to the DICOMDIR. False when the element is no
// "dirnode", its set cannot be read or its record cannot be added.
bool Xml2Dcm(CDicomDir* dir, IXMLDOMElement* element);

} // namespace NDcm
