// What a host call answered, as the errno value of its failure: 0 when it
// succeeded; and the identity of a file that a name reaches.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "interfaces/error.h"
#include "platform/host_files.h"

namespace ostrel::testing {

inline int Code(const std::optional<Error>& failure) { return failure ? failure->code : 0; }

template <typename T>
int Code(const Result<T>& result) {
  return result ? 0 : result.error().code;
}

// The identity of the file `name` opens for reading; an empty one, and a
// failed expectation, when it does not open.
inline platform::FileIdentity IdentityOf(platform::HostFiles& host, const std::string& name) {
  const Result<platform::FileHandle> handle = host.Open(name, platform::Access::kReadOnly);
  EXPECT_TRUE(handle) << name;
  if (!handle) return {};
  const Result<platform::FileIdentity> found = host.Identify(*handle);
  EXPECT_TRUE(found) << name;
  static_cast<void>(host.Close(*handle));
  return found ? *found : platform::FileIdentity{};
}

}  // namespace ostrel::testing
