// An output that takes the place of the file it names only once it is
// whole: its text goes into a new hidden file beside that one, which is
// renamed over it at the close. A run that fails or is broken off so
// leaves the older file as it was.
#pragma once

#include <optional>

#include "files/file_rec.h"
#include "interfaces/error.h"

namespace ostrel {

// Called before the first byte of a record looked up for writing: a
// regular file is written through a new hidden file from then on, named
// ".NAME-XXXXXXXX" in the folder of the file that NAME reaches once its
// symbolic links are followed. FIFOs and devices, and a file whose folder
// takes no new file, are written in place (false). Otherwise true, or the
// host's failure when the new file cannot be had.
Result<bool> StartReplacement(FileRec& f);

// After the new file was closed: renamed over the older one when `keep`,
// removed otherwise (also when the rename fails). Nothing, or the rename's
// failure.
std::optional<Error> FinishReplacement(FileRec& f, bool keep);

}  // namespace ostrel
