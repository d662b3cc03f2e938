#pragma once
// The engine is dorvanex_engine.dll beside the program, loaded at start rather
// than by the system's loader, so that a missing or broken engine is told to
// the user and ends the program with exit code 1 instead of a loader error.
// The embedding interface's functions are defined here and call into it.

// Loads the engine from the program's own folder (never from the search
// path) and finds every function of the interface. On failure, says so in a
// message box and answers false.
bool loadEngineLibrary();
