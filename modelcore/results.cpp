#include "modelcore/results.h"

#include "tagstream/set.h"

CDResults::CDResults() : m_set(std::make_unique<NDcm::CSet>()) {}

CDResults::~CDResults() = default;
