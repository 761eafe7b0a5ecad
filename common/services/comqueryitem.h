// CComQueryItem: one UID entry string of an automation call (the worklist,
// a backslash, then "study;series;instance"; the worklist and the trailing
// UIDs optional), and the reading of a call's argument (one entry or an
// array of them) into a list of entries.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rgq.h"
#include "orderlink/risenums.h"
#include "platform/comauto.h"
#include "platform/cstring.h"

class CComQueryItem {
public:
    CComQueryItem() = default;

    // On false GetError says why; the other fields may be partly set.
    bool Init(CString entry);
    CString GetError() const { return error; }

    // Appends one item per accepted entry; on false *error says why and the
    // items appended before the bad entry stay.
    static bool ReadFromVariant(RGQ<CComQueryItem>* items, const VARIANT& value, CString* error);
    // The list kinds that automation may query.
    static bool IsSuitableListType(ERisListType type);

    CString studyUID;
    CGUID seriesUID;
    CGUID instanceUID;
    CString workList;
    CString error;
};
