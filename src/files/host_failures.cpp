#include "files/host_failures.h"

#include <cerrno>

namespace ostrel {

FileResult OpenFailure(int error) {
  return error == EMFILE || error == ENFILE ? resTooManyFiles : resFailed;
}

FileResult WriteFailure(int error) {
  return error == EACCES || error == EBADF ? resFailed : resDeviceError;
}

}  // namespace ostrel
