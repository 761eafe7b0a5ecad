// Reads the toolkit's definition tables that a viewer's first study needs
// (the DICOMDIR record types, the data dictionary, the IOD model's early
// tags) on a thread of their own, so that their first use finds them read.
#pragma once

namespace NDcm {

// Once a process; the tables' first users load them as before when it is
// not called, or wait for the thread when it is under way. Called after the
// program's environment is set (the tables' folder comes from it).
void StartDefinitionTables();

} // namespace NDcm
