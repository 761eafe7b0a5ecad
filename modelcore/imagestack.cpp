#include "modelcore/imagestack.h"

#include <atomic>

namespace {

std::atomic<CDImageStack::CFactory*>& Registered() {
    static std::atomic<CDImageStack::CFactory*> factory{nullptr};
    return factory;
}

} // namespace

CDImageStack::CFactory::CFactory() { Registered().store(this); }

CDImageStack::CFactory::~CFactory() {
    CFactory* self = this;
    Registered().compare_exchange_strong(self, nullptr);
}

void CDImageStack::ComputeImageStacks(RGR<CDImageStack>* stacks, const CDStudy* study) {
    if (CFactory* factory = Registered().load()) factory->CreateImageStacks(stacks, study);
}
