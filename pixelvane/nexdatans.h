// The namespace of the PACS's data vocabulary (prefix "nexdata"): one
// constant for the view states read here and the PACS requests and answers
// of the PACS client and the PACS source.
#pragma once

inline constexpr const wchar_t* STR_NEXDATA_XML_NAMESPACE = L"x-schema:NexdataSchema.xml";
