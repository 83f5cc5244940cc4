#include "files/open_files.h"

#include <algorithm>
#include <array>

#include "files/file_system.h"
#include "platform/host_files.h"

namespace ostrel {
namespace {

std::array<FileRec*, kMaxOpenFiles> openFiles{};

platform::SystemHostFiles systemHost;
platform::HostFiles* hostInUse = &systemHost;

}  // namespace

bool HasFreePlace() {
  return std::find(openFiles.begin(), openFiles.end(), nullptr) != openFiles.end();
}

void Register(FileRec& f) { *std::find(openFiles.begin(), openFiles.end(), nullptr) = &f; }

void Unregister(FileRec& f) {
  std::replace(openFiles.begin(), openFiles.end(), &f, static_cast<FileRec*>(nullptr));
}

void AbandonAllFiles() {
  for (FileRec* f : openFiles) {
    if (f != nullptr) FileAbandon(*f);
  }
}

// A record given up while still open was never closed by its owner, so its
// text is not known to be whole.
FileRec::~FileRec() {
  if (isOpen) FileAbandon(*this);
}

platform::HostFiles& HostFilesInUse() { return *hostInUse; }

void UseHostFiles(platform::HostFiles& host) { hostInUse = &host; }

}  // namespace ostrel
