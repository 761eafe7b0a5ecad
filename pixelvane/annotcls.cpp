#include "pixelvane/annotcls.h"

#include "pixelvane/annotviewport.h"

#include <atomic>

namespace {
std::atomic<CVAnnotCLS::FCreate> g_createCLS{nullptr};
std::atomic<CVAnnotViewport::FIsCaliperEnabled> g_caliper{nullptr};
} // namespace

ref_ptr<CVAnnotCLS> CVAnnotCLS::CreateInstance(CDImageStack* stack) {
    const FCreate create = g_createCLS.load();
    return create ? create(stack) : ref_ptr<CVAnnotCLS>();
}

void CVAnnotCLS::SetFactory(FCreate create) { g_createCLS = create; }

bool CVAnnotViewport::IsCaliperEnabled(const CString& modality, bool full) {
    const FIsCaliperEnabled query = g_caliper.load();
    return query && query(modality, full);
}

void CVAnnotViewport::SetCaliperQuery(FIsCaliperEnabled query) { g_caliper = query; }
