// The toolkit throws the foundation's missing-resource exception.
#pragma once

#include "basecraft/resourcenotfound.h"
