/*
 * Defines the interface's virtual destructor, which every implementation's destructor ends by
 * calling.
 */
#include "gatekeep/accesscontroller.h"

IAccessController::~IAccessController() = default;
