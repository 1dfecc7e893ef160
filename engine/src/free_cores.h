// How many cores other programs leave free at this moment.
//
// Threads that wait at a barrier spin for a while before they sleep. One
// that shares its core with a busy program holds up every barrier of its
// step, and the spinning of the others takes from the programs beside us, so
// a step wants only the cores nobody else is running on.
#pragma once

namespace engine {

// The cores this process may run on, less the tasks of others that are
// runnable now (shared out over all online cores when this process may use
// only some of them); at least 1. Reads /proc/loadavg, so a few microseconds.
int free_cores();

} // namespace engine
