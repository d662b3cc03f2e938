#pragma once
// Process-wide settings that must be made before Qt does any work and before
// any thread starts: the programs that run on Windows (the engine's start,
// the test programs) call prepareProcess() first. Nothing on Linux.

namespace dx::platform {

void prepareProcess();

} // namespace dx::platform
