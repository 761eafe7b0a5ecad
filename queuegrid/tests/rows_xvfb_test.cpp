// The worklist control on a real X display: rows.
#include "xvfb_fixture.h"
