// The keywords of the layout-definition language for the values the text
// writers put back into definitions; a value without one gives a text that
// begins with "Invalid" (and false where a bool is returned).
#pragma once

#include "layoutrules/properties_types.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/orient.h"
#include "platform/cstring.h"

bool WindowFunctionToString(EDWindowFunction function, CString& out);
CString WindowRangeToString(const CDWindowLevel& window);
bool ZoomTypeToString(CVZoom::EType type, CString& out);
bool AnnotationToString(EVAnnotLevel level, CString& out);
CString CutlineSetsToString(ECutlineSetsType type);
bool CineTypeToString(EVCineType type, CString& out);
bool CineDirToString(EVCineDir dir, CString& out);
