// The first screens of the Passes and History windows (first_screen_bench.cpp).
#pragma once

#include <QString>

namespace kestivo::bench {

// Writes passes.png and history.png of the windows over 10,000 passes into
// `folder` (the README's pictures); the exit status of the program.
int WriteScreenshots(const QString& folder);

} // namespace kestivo::bench
