// EViewChanges: the kinds of unsaved work of the studies being left, one bit
// each. Leaving finds them, the Save Data dialog offers them and the save
// stores what is left set.
#pragma once

#include "platform/types.h"

enum EViewChanges : DWORD {
    VC_NONE = 0,
    VC_NEW_STATUS = 0x02, // the chosen study status differs from the one offered
    VC_MARK_SEEN = 0x04, // the study is to be marked "SEEN"
    VC_NEW_OBJECTS = 0x10, // new studies, series or images
    VC_PRESENTATION_STATES = 0x20, // changed presentation states
    VC_REPORTS = 0x40, // reports and structured reports
    VC_KEY_NOTE = 0x80, // a new key-image note
    VC_OTHER_OBJECT = 0x100, // another changed object
};
