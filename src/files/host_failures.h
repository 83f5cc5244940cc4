// Which outcome a host's errno stands for.
#pragma once

#include "files/file_rec.h"

namespace ostrel {

// An open or create that failed: no free handle, or refused.
FileResult OpenFailure(int error);

// A block write, cut or written close that failed: refused outright, or the
// device failed (full disk, quota, file too large, input/output error).
FileResult WriteFailure(int error);

}  // namespace ostrel
