#pragma once

// What the sign-in screen does not need: the signed-in screens and the HTTP
// client, with Qt Charts and Qt Network behind them. The program keeps them in a library of its own, loaded once the
// sign-in screen is painted, so that start-up does not wait for those
// libraries; tests and tools link them in. Either way the rest of the code
// reaches them through parts().

#include <cstddef>

class QObject;
class QWidget;

namespace vermix {

class AppState;
class HttpClient;

namespace deferred {

struct Parts {
    // The shell of a signed-in user, with every module's screens.
    QWidget* (*newShellView)(AppState& state, QWidget* parent);
    // The client of every HTTP exchange (see Services/HttpClient.hpp).
    HttpClient* (*newHttpClient)(QObject* parent);
};

// Loads the parts on first use. Throws std::runtime_error with a French
// message when they cannot be loaded; each later call reports the same failure.
const Parts& parts();

// Loads the parts now if that is still to do. A failure is kept for parts().
void loadAhead();

// The parts as linked into the library itself.
const Parts& builtInParts();

} // namespace deferred
} // namespace vermix
