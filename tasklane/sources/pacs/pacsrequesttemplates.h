// NPacsRequest: the six request templates of the PACS data-request
// protocol, constant for the life of the process, and the one way a request
// document is made from them. The templates are never changed: every
// request fills a document of its own.
#pragma once

#include "platform/cstring.h"
#include "platform/xmldom.h"

namespace NPacsRequest {

inline constexpr const wchar_t kQueryWorklist[] =
    L"<?xml version=\"1.0\" ?><nexdatarequest xmlns=\"x-schema:NexdataSchema.xml\"><queryworklist wlid=\"\" "
    L"wlclass=\"\" queryname=\"\" name=\"\"/></nexdatarequest>";
inline constexpr const wchar_t kExpandWorklistNode[] =
    L"<?xml version=\"1.0\" ?><nexdatarequest xmlns=\"x-schema:NexdataSchema.xml\"><expandwlnode wlid=\"\" "
    L"wlclass=\"\" queryname=\"\" level=\"\" name=\"\"/></nexdatarequest>";
inline constexpr const wchar_t kGetStudyData[] =
    L"<?xml version=\"1.0\" ?><nexdatarequest xmlns=\"x-schema:NexdataSchema.xml\"><getstudydata/></nexdatarequest>";
inline constexpr const wchar_t kFetch[] =
    L"<?xml version=\"1.0\" ?><nexdatarequest xmlns=\"x-schema:NexdataSchema.xml\"><doaction action=\"fetch\" "
    L"checkfetchstatus=\"fetch\"/></nexdatarequest>";
inline constexpr const wchar_t kUpdateStudyStatus[] =
    L"<?xml version=\"1.0\" ?><nexdatarequest xmlns=\"x-schema:NexdataSchema.xml\"><updatestudystatus "
    L"transition=\"Dictate\"/></nexdatarequest>";
inline constexpr const wchar_t kExamNotes[] =
    L"<?xml version=\"1.0\" ?><nexdatarequest xmlns=\"x-schema:NexdataSchema.xml\"><getinfo "
    L"name=\"getexamnotes\"/></nexdatarequest>";

// A new document (not validating, free-threaded, with the schema cache's
// prefixes) holding the template. Throws _com_error.
IXMLDOMDocument2Ptr Load(const wchar_t* templateText);

// A new empty document made the same way, for texts that are not ours (a
// node reference); the caller loads and checks it.
IXMLDOMDocument2Ptr CreateEmpty();

} // namespace NPacsRequest
