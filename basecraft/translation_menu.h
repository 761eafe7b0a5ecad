// The menus that translating works on are the window layer's.
#pragma once

#include "platform/ui/menu.h"
