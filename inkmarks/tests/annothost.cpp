// The mouse and timer messages of the annotation test host.
#include "annothost.h"

namespace NTest {

BEGIN_MESSAGE_MAP(CAnnotHost, CVViewport)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONUP()
ON_WM_TIMER()
END_MESSAGE_MAP()

} // namespace NTest
