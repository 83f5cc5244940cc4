// How many processors the process may run on.
#pragma once

namespace ostrel::platform {

// At least 1. A second thread pays only when this is more than 1.
int ProcessorsAvailable();

}  // namespace ostrel::platform
