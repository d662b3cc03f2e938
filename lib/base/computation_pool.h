#pragma once
// The application's own threads for long work (payslip documents and their
// pages, workbook parsing, copy checks, the sync's encoding). Qt's global
// pool also runs Qt Quick's and Qt's own jobs (image loading, the renderer's
// work), so a long export there could hold up drawing; nothing of ours runs
// there.
#include <QThreadPool>

namespace dx::base {

// One pool for the process, made on first use, as many threads as cores. It
// waits for its running work and ends its threads when the application
// object goes, and starts threads again if used after that.
QThreadPool& computationPool();

} // namespace dx::base
