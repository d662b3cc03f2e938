#pragma once
// The sync controller's own state. Before start() the controller is created;
// start() brings it up once; an operation that must not overlap another
// (making a pairing code, storing a pairing, unpairing, pausing) makes it
// busy until it ends; dispose() ends it for good. Busy keeps whether the
// controller had started, so the end of the operation returns there.
#include <optional>

namespace dx::sync {

enum class ControllerState { Created, BusyBeforeStart, Started, Busy, Disposed };

enum class ControllerEvent { Start, BeginWork, EndWork, Dispose };

// The state an event leads to, or none when the event is refused there.
constexpr std::optional<ControllerState> nextState(ControllerState state, ControllerEvent event) {
    using S = ControllerState;
    using E = ControllerEvent;
    if (state == S::Disposed)
        return std::nullopt;
    switch (event) {
    case E::Dispose: return S::Disposed;
    case E::Start:
        if (state == S::Created)
            return S::Started;
        if (state == S::BusyBeforeStart)
            return S::Busy;
        return std::nullopt;
    case E::BeginWork:
        if (state == S::Created)
            return S::BusyBeforeStart;
        if (state == S::Started)
            return S::Busy;
        return std::nullopt;
    case E::EndWork:
        if (state == S::BusyBeforeStart)
            return S::Created;
        if (state == S::Busy)
            return S::Started;
        return std::nullopt;
    }
    return std::nullopt;
}

constexpr bool isBusy(ControllerState state) {
    return state == ControllerState::BusyBeforeStart || state == ControllerState::Busy;
}
constexpr bool hasStarted(ControllerState state) {
    return state == ControllerState::Started || state == ControllerState::Busy;
}

} // namespace dx::sync
