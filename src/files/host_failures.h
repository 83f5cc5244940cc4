// Which outcome a host's errno stands for, and how a refusal is told.
#pragma once

#include <string>

#include "files/file_rec.h"

namespace ostrel {

// An open or create that failed: no free handle, or refused.
FileResult OpenFailure(const Error& failure);

// A block write, cut or written close that failed: refused outright, or the
// device failed (full disk, quota, file too large, input/output error).
FileResult WriteFailure(const Error& failure);

// Why a lookup left `f` closed, in the user's words: a typed name too long
// ("name longer than 78 characters"); for an output every refusal the host
// gave a reason for ("read-only file", "no such folder", or the system's
// own text); for an input only what is more than its absence ("Permission
// denied"). Empty when there is nothing more to say than " not found", or
// than the prompt that comes again.
std::string RefusalReason(const FileRec& f, bool output);

}  // namespace ostrel
