// LV_LISTCTRL_API marks what the list controller's library exports: the
// controller, its interface and events, and the command classes that other
// modules derive their own RIS commands from.
#pragma once

#define LV_LISTCTRL_API __attribute__((visibility("default")))
