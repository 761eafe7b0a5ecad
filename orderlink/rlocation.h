// IRLocation: asked of a RIS item where its study lies, by the location
// kinds of CDBClient::IsSourceType (4: on DICOM media).
#pragma once

#include "orderlink/orderlinkapi.h"

// Callers cast RIS items made in a plug-in to it: its type information is
// exported so that the cast holds across modules.
class LV_ORDERLINK_API IRLocation {
public:
    virtual ~IRLocation() = default;
    // all: every study of the item must lie there, not just one.
    virtual bool IsLocation(int kind, bool all) = 0;
};
