// What the processor offers beyond the build's baseline, asked once at run
// time: vector paths are chosen by a plain call rather than by ifunc
// resolvers, which run before the sanitizers' runtimes are ready.
#pragma once

namespace NPixelVane {

bool HasAvx2();

} // namespace NPixelVane
