// LV_ORDERLINK_API marks the interfaces and base classes that RIS plug-ins
// derive from and that callers cast between: they keep default visibility
// even where a plug-in compiles with hidden visibility, so that every
// module sees OrderLink's one copy of their type information.
#pragma once

#define LV_ORDERLINK_API __attribute__((visibility("default")))
