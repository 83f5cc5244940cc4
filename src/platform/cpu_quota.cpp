#include "platform/cpu_quota.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace ostrel::platform {
namespace {

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

bool Holds(std::string_view list, std::string_view item) {
  const std::vector<std::string_view> items = Split(list, ',');
  return std::find(items.begin(), items.end(), item) != items.end();
}

// mountinfo writes a blank, a tab, a line end and a backslash in a path
// as three octal digits behind a backslash.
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

// The first mount of the v2 hierarchy, or of the v1 one with the cpu
// controller.
std::optional<Mount> FindMount(std::string_view mountinfo, bool v2) {
  for (std::string_view line : Split(mountinfo, '\n')) {
    const std::vector<std::string_view> fields = Split(line, ' ');
    const auto dash = std::find(fields.begin(), fields.end(), "-");
    // Six fields and the optional ones, "-", then the type, the source and
    // the hierarchy's options.
    if (dash - fields.begin() < 6 || fields.end() - dash < 4) continue;
    const std::string_view type = dash[1];
    const std::string_view options = dash[3];
    if (v2 ? type == "cgroup2" : type == "cgroup" && Holds(options, "cpu")) {
      return Mount{Unescaped(fields[3]), Unescaped(fields[4])};
    }
  }
  return std::nullopt;
}

// The group's folder and its parents up to the mount point; none when the
// group lies outside what is mounted.
void AddFolders(std::string_view group, const Mount& mount, bool v2, std::vector<QuotaFolder>& folders) {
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

std::optional<std::uint64_t> Number(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

int Processors(std::optional<std::uint64_t> quota, std::optional<std::uint64_t> period) {
  if (!quota || !period || *period == 0) return 0;
  const std::uint64_t whole = *quota / *period + (*quota % *period != 0 ? 1 : 0);
  return static_cast<int>(std::clamp<std::uint64_t>(whole, 1, std::numeric_limits<int>::max()));
}

}  // namespace

std::vector<QuotaFolder> QuotaFolders(std::string_view cgroups, std::string_view mountinfo) {
  std::vector<QuotaFolder> folders;
  for (std::string_view line : Split(cgroups, '\n')) {
    // hierarchy:controllers:path, and the path may hold a colon.
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view hierarchy = line.substr(0, first);
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view group = line.substr(second + 1);
    if (group.empty() || group.front() != '/') continue;
    const bool v2 = hierarchy == "0" && controllers.empty();
    if (!v2 && !Holds(controllers, "cpu")) continue;
    if (const std::optional<Mount> mount = FindMount(mountinfo, v2)) AddFolders(group, *mount, v2, folders);
  }
  return folders;
}

int ProcessorsOfCpuMax(std::string_view cpuMax) {
  while (!cpuMax.empty() && cpuMax.back() == '\n') cpuMax.remove_suffix(1);
  const std::vector<std::string_view> fields = Split(cpuMax, ' ');
  if (fields.size() != 2) return 0;
  return Processors(Number(fields[0]), Number(fields[1]));
}

int ProcessorsOfCfsQuota(std::string_view quota, std::string_view period) {
  return Processors(Number(quota), Number(period));
}

int ProcessorsOfQuotas(std::string_view cgroups, std::string_view mountinfo, const TextOfFile& read) {
  int fewest = 0;
  for (const QuotaFolder& folder : QuotaFolders(cgroups, mountinfo)) {
    int processors = 0;
    if (folder.v2) {
      if (const auto cpuMax = read(folder.path + "/cpu.max")) processors = ProcessorsOfCpuMax(*cpuMax);
    } else {
      const auto quota = read(folder.path + "/cpu.cfs_quota_us");
      const auto period = read(folder.path + "/cpu.cfs_period_us");
      if (quota && period) processors = ProcessorsOfCfsQuota(*quota, *period);
    }
    if (processors > 0 && (fewest == 0 || processors < fewest)) fewest = processors;
  }
  return fewest;
}

}  // namespace ostrel::platform
