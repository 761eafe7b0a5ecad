// How many processors the process may run on: the work a task shares out
// among threads is split into no more parts than that.
#pragma once

namespace NPlat {

// The processors of the process's affinity mask (which taskset and
// container limits narrow), at least 1.
unsigned UsableProcessorCount();

} // namespace NPlat
