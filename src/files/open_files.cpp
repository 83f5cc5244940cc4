#include "files/open_files.h"

#include <algorithm>
#include <array>

#include "files/file_system.h"

namespace ostrel {
namespace {

std::array<FileRec*, kMaxOpenFiles> openFiles{};

platform::PosixHostFiles posixHost;
platform::HostFiles* hostInUse = &posixHost;

}  // namespace

bool HasFreePlace() {
  return std::find(openFiles.begin(), openFiles.end(), nullptr) != openFiles.end();
}

void Register(FileRec& f) { *std::find(openFiles.begin(), openFiles.end(), nullptr) = &f; }

void Unregister(FileRec& f) {
  std::replace(openFiles.begin(), openFiles.end(), &f, static_cast<FileRec*>(nullptr));
}

void CloseAllFiles() {
  for (FileRec* f : openFiles) {
    if (f != nullptr) FileClose(*f);
  }
}

FileRec::~FileRec() {
  if (isOpen) FileClose(*this);
}

platform::HostFiles& HostFilesInUse() { return *hostInUse; }

void UseHostFiles(platform::HostFiles& host) { hostInUse = &host; }

}  // namespace ostrel
