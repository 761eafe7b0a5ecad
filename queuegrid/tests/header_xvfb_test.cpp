// The worklist control on a real X display: header.
#include "xvfb_fixture.h"
