// The records of the files open at the moment, so that the end of the run
// can close them.
#pragma once

#include <cstddef>

#include "files/file_rec.h"

namespace ostrel {

inline constexpr std::size_t kMaxOpenFiles = 15;

bool HasFreePlace();
// Only while HasFreePlace().
void Register(FileRec& f);
void Unregister(FileRec& f);

}  // namespace ostrel
