#include "base/computation_pool.h"

namespace dx::base {

QThreadPool& computationPool() {
    static QThreadPool pool;
    return pool;
}

} // namespace dx::base
