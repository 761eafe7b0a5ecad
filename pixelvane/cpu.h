// What the processor offers beyond the build's baseline, asked once at run
// time: vector paths are chosen by a plain call rather than by ifunc
// resolvers, which run before the sanitizers' runtimes are ready.
#pragma once

namespace NPixelVane {

bool HasAvx2();
// Whether HasAvx2 may say so where the processor has it: yes until turned
// off, so that the paths of processors without it can be run on one that
// has it.
void AllowAvx2(bool allowed);

} // namespace NPixelVane
