#pragma once

namespace devstack {

class StopSignalWatcher;

// Runs TOLVEN as its own entry does, on the main thread until it ends or a
// stop signal comes (not at all when one came already); its exit status.
int runTolven(StopSignalWatcher& signals);

} // namespace devstack
