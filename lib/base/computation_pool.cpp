#include "base/computation_pool.h"

#include <QCoreApplication>

namespace dx::base {

namespace {

QThreadPool& pool() {
    static QThreadPool threads;
    return threads;
}

// Run when the application object goes (as Qt's global pool is emptied
// then): the libraries' exit handlers come after it, and OpenSSL frees its
// per-thread state there, which a thread still alive would leave behind.
void endThreads() { pool().waitForDone(); }

} // namespace

QThreadPool& computationPool() {
    static const bool registered = [] {
        qAddPostRoutine(endThreads);
        return true;
    }();
    (void)registered;
    return pool();
}

} // namespace dx::base
