// How a lookup's refusal is told.
#pragma once

#include <string>

#include "files/file_rec.h"

namespace ostrel {

// Why a lookup left `f` closed, in the user's words: a typed name too long
// ("name longer than 78 characters"); for an output every refusal the host
// gave a reason for ("read-only file", "no such folder", or the system's
// own text); for an input only what is more than its absence ("Permission
// denied"). Empty when there is nothing more to say than " not found", or
// than the prompt that comes again.
std::string RefusalReason(const FileRec& f, bool output);

}  // namespace ostrel
