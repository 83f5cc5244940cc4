// The bytes written to an open file, each call's in one call to the host.
// A failure of the host puts the record into the error state, after which
// writing stops.
#pragma once

#include <optional>
#include <string_view>

#include "files/file_rec.h"

namespace ostrel {

// Writing: whether the record may be written now. The first write switches
// a record that was only looked up to writing, and empties an older file;
// false, with the failure set where there is one, when it may not be written.
bool EnterWriting(FileRec& f);

// Writing: the bytes go to the file as they stand, in one call to the host.
void PutBytes(FileRec& f, std::string_view bytes);

// Writing: called before the first byte of a record looked up for
// writing: a regular file from then on is written through a new hidden
// file (file_replacement.h), an older one written in place is emptied;
// nothing, or the host's failure.
std::optional<Error> StartWriting(FileRec& f);

}  // namespace ostrel
