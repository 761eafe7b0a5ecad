// The worklist control on a real X display: caption.
#include "xvfb_fixture.h"
