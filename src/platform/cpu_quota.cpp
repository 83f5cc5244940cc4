/*
 * Turns cgroup text into a processor count, with 0 meaning no limit throughout. The group's path
 * is found first, then each level's cpu.max is read through the caller's function and the smallest
 * nonzero count is kept.
 */
#include "platform/cpu_quota.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace ostrel::platform {
namespace {

std::optional<std::uint64_t> Number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first non-digit, so the end check is what refuses "100x"; "max" fails
  // outright.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

int ProcessorsOfCpuMax(std::string_view cpuMax) {
  while (!cpuMax.empty() && cpuMax.back() == '\n') cpuMax.remove_suffix(1);
  const std::size_t blank = cpuMax.find(' ');
  if (blank == std::string_view::npos) return 0;
  const std::optional<std::uint64_t> quota = Number(cpuMax.substr(0, blank));
  const std::optional<std::uint64_t> period = Number(cpuMax.substr(blank + 1));
  if (!quota || !period || *period == 0) return 0;
  // 150000 over 100000 gives 1 + 1 = 2; adding the remainder's 1 after dividing cannot overflow as
  // quota + period - 1 could.
  const std::uint64_t whole = *quota / *period + (*quota % *period != 0 ? 1 : 0);
  return static_cast<int>(std::clamp<std::uint64_t>(whole, 1, std::numeric_limits<int>::max()));
}

int ProcessorsOfQuotas(std::string_view cgroups, const TextOfFile& read) {
  // The v2 group's line is "0::/PATH"; a path may hold a colon.
  std::string_view group;
  for (std::string_view rest = cgroups; !rest.empty() && group.empty();) {
    const std::string_view line = rest.substr(0, rest.find('\n'));
    // The last line may lack its newline, and remove_prefix must not pass the end.
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
    if (line.substr(0, 4) == "0::/") group = line.substr(3);
  }
  if (group.empty()) return 0;
  int fewest = 0;
  for (;;) {
    while (!group.empty() && group.back() == '/') group.remove_suffix(1);
    if (const auto cpuMax = read("/sys/fs/cgroup" + std::string(group) + "/cpu.max")) {
      const int processors = ProcessorsOfCpuMax(*cpuMax);
      if (processors > 0 && (fewest == 0 || processors < fewest)) fewest = processors;
    }
    if (group.empty()) return fewest;
    // "/a/b" becomes "/a", then empty, which reads the root's cpu.max before returning.
    group = group.substr(0, group.rfind('/'));
  }
}

}  // namespace ostrel::platform
