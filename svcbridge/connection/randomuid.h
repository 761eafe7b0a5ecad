// RandomUid: a UID for a record or a job where the installation's UID
// generator is not to be asked (it may have no serial number).
#pragma once

#include "basecraft/guid.h"

// A UID of the 2.25 root made of 128 random bits.
CGUID RandomUid();
