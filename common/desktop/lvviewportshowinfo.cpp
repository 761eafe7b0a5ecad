// The patient information of the image an application viewport shows.
#include "common/desktop/lvviewport.h"

bool CLVViewport::ShowInfo() { return false; }
