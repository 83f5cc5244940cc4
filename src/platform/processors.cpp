#include "platform/processors.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <optional>
#include <string>

namespace ostrel::platform {
namespace {

// A small file of /proc or /sys, whole, through stdio: a stream's locale
// machinery would add half a MiB to the program and to every run's start.
std::optional<std::string> TextOf(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (file == nullptr) return std::nullopt;
  std::string text;
  char buffer[4096];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, file)) {
    text.append(buffer, got);
  }
  std::fclose(file);
  return text;
}

int ProcessorsBound() {
#ifdef CPU_COUNT
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
  }
#endif
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 1 ? static_cast<int>(online) : 1;
}

// The text up to the next `separator`, taken off the front of `rest`.
std::string_view Take(std::string_view& rest, char separator) {
  const std::size_t at = rest.find(separator);
  const std::string_view part = rest.substr(0, at);
  rest.remove_prefix(at == std::string_view::npos ? rest.size() : at + 1);
  return part;
}

bool Holds(std::string_view list, std::string_view item) {
  while (!list.empty()) {
    if (Take(list, ',') == item) return true;
  }
  return false;
}

// mountinfo writes a blank, a tab, a line end and a backslash in a path as \ and 3 octal digits.
std::string Unescaped(std::string_view field) {
  std::string path;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const std::string_view digits = field.substr(i + 1, 3);
    if (field[i] == '\\' && digits.size() == 3 &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
      path += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
      i += 3;
    } else {
      path += field[i];
    }
  }
  return path;
}

struct Mount {
  std::string root;  // the folder of the hierarchy mounted there
  std::string point;
};

// The first mount of the v2 hierarchy, or of the v1 one with the cpu controller.
std::optional<Mount> FindMount(std::string_view mountinfo, bool v2) {
  while (!mountinfo.empty()) {
    std::string_view fields = Take(mountinfo, '\n');
    // The mount's id, its parent's, the device, the root, the mount point,
    // its options and optional fields up to "-", then the type, the source
    // and the hierarchy's options.
    for (int skipped = 0; skipped < 3; ++skipped) Take(fields, ' ');
    const std::string_view root = Take(fields, ' ');
    const std::string_view point = Take(fields, ' ');
    while (!fields.empty() && Take(fields, ' ') != "-") continue;
    const std::string_view type = Take(fields, ' ');
    Take(fields, ' ');
    const std::string_view options = Take(fields, ' ');
    if (point.empty()) continue;
    if (v2 ? type == "cgroup2" : type == "cgroup" && Holds(options, "cpu")) {
      return Mount{Unescaped(root), Unescaped(point)};
    }
  }
  return std::nullopt;
}

// The group's folder and its parents up to the mount point; none for a group not mounted.
void AddFolders(std::string_view group, const Mount& mount, bool v2,
                std::vector<QuotaFolder>& folders) {
  std::string_view root = mount.root;
  while (!root.empty() && root.back() == '/') root.remove_suffix(1);
  if (group.substr(0, root.size()) != root) return;
  group.remove_prefix(root.size());
  if (!group.empty() && group.front() != '/') return;
  while (!group.empty() && group.back() == '/') group.remove_suffix(1);
  std::string point = mount.point;
  while (point.size() > 1 && point.back() == '/') point.pop_back();
  for (;;) {
    folders.push_back({point + std::string(group), v2});
    if (group.empty()) return;
    group = group.substr(0, group.rfind('/'));
  }
}

// A file's number, with or without its line end.
std::optional<std::uint64_t> Number(std::string_view text) {
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::vector<QuotaFolder> QuotaFolders(std::string_view cgroups, std::string_view mountinfo) {
  std::vector<QuotaFolder> folders;
  while (!cgroups.empty()) {
    // hierarchy:controllers:path, and the path may hold a colon.
    std::string_view group = Take(cgroups, '\n');
    const std::string_view hierarchy = Take(group, ':');
    const std::string_view controllers = Take(group, ':');
    if (group.empty() || group.front() != '/') continue;
    const bool v2 = hierarchy == "0" && controllers.empty();
    if (!v2 && !Holds(controllers, "cpu")) continue;
    if (const std::optional<Mount> mount = FindMount(mountinfo, v2)) {
      AddFolders(group, *mount, v2, folders);
    }
  }
  return folders;
}

int ProcessorsOfCpuMax(std::string_view cpuMax) {
  const std::optional<std::uint64_t> quota = Number(Take(cpuMax, ' '));
  const std::optional<std::uint64_t> period = Number(Take(cpuMax, ' '));
  if (!quota || !period || *period == 0 || !cpuMax.empty()) return 0;
  const std::uint64_t whole = *quota / *period + (*quota % *period != 0 ? 1 : 0);
  return static_cast<int>(std::clamp<std::uint64_t>(whole, 1, std::numeric_limits<int>::max()));
}

int ProcessorsOfQuotas(std::string_view cgroups, std::string_view mountinfo,
                       const TextOfFile& read) {
  int fewest = 0;
  for (const QuotaFolder& folder : QuotaFolders(cgroups, mountinfo)) {
    // A file not read is an empty text, which sets no limit.
    const auto text = [&](const char* file) { return read(folder.path + file).value_or(""); };
    const int processors = ProcessorsOfCpuMax(
        folder.v2 ? text("/cpu.max")
                  : text("/cpu.cfs_quota_us") + " " + text("/cpu.cfs_period_us"));
    if (processors > 0 && (fewest == 0 || processors < fewest)) fewest = processors;
  }
  return fewest;
}

int ProcessorsAvailable() {
  const int bound = ProcessorsBound();
  // A CPU quota (a container's --cpus, systemd's CPUQuota) gives the time
  // of fewer processors: more threads than that only wait for their turn.
  // Without the memory to read it, the waiting is all it costs.
  try {
    const int quota = ProcessorsOfQuotas(TextOf("/proc/self/cgroup").value_or(""),
                                         TextOf("/proc/self/mountinfo").value_or(""), TextOf);
    return quota > 0 ? std::min(bound, quota) : bound;
  } catch (const std::bad_alloc&) {
    return bound;
  }
}

}  // namespace ostrel::platform
