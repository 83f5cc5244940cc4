// The host files of the system the program is built for.
#pragma once

#ifdef _WIN32
#include "platform/host_files_windows.h"
namespace ostrel::platform {
using SystemHostFiles = WindowsHostFiles;
}  // namespace ostrel::platform
#else
#include "platform/host_files.h"
namespace ostrel::platform {
using SystemHostFiles = PosixHostFiles;
}  // namespace ostrel::platform
#endif
