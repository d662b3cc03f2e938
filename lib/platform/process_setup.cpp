#include "platform/process_setup.h"

#include <QByteArray>
#include <QtGlobal>

namespace dx::platform {

void prepareProcess() {
#if defined(Q_OS_WIN) && defined(__MINGW32__)
    // With mingw-w64, C++ thread-local variables live in GCC's emulated
    // thread-local storage, and when a thread ends libwinpthread may free
    // that storage before the destructors registered for those variables run
    // (GCC bug 80816). QRegularExpression keeps such a variable, its
    // per-thread JIT stack, which it touches only when a pattern runs as JIT
    // code: every thread that matched a pattern with the JIT (the database
    // worker, the thread pool's threads) then frees a stale pointer as it
    // ends and may crash. PCRE's interpreter never touches that variable.
    // Qt reads this once, at the first pattern it compiles.
    qputenv("QT_ENABLE_REGEXP_JIT", "0");
#endif
}

} // namespace dx::platform
