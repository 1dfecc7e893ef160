// How many cores other programs leave free at this moment.
//
// Threads that wait at a barrier spin for a while before they sleep. One
// that shares its core with a busy program holds up every barrier of its
// step, and the spinning of the others takes from the programs beside us, so
// a step wants only the cores nobody else is running on.
#pragma once

namespace engine {

// The cores this process may run on, less the tasks of other processes that
// are runnable now (shared out over all online cores when this process may
// use only some of them); at least 1. Reads /proc: tens of microseconds.
int free_cores();

// This process's threads that are runnable now, the caller among them (at
// least 1): an OpenMP team that has just finished a step spins for a while,
// and its threads are no other program's.
long own_runnable_threads();

} // namespace engine
