// The import of 99,999 words beside its limit, in one run: `voktaris-db
// import` of a CSV file, and a minimal program that reads the same file,
// writes the same bytes (the table's records, and as many bytes into each
// index file as the import wrote, its keys sorted in them), and syncs every
// file and the directory. Each runs as a fresh process; wall time and peak
// resident memory (wait4) are taken, the two taking turns at going first,
// medians compared.
// Usage: import_limit PATH-TO-voktaris-db [RUNS]
//        import_limit --minimal CSV DIR SIZES   (the minimal program itself)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "vocabulary/structure.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWords = 99999;
constexpr const char* kIndexes[] = {"VOKTARIS.NTX", "DEUTSCH.NTX", "UNIT.NTX"};

// Writes all bytes and syncs; exits on failure (the limit must be real).
void writeFile(const fs::path& path, const std::vector<char>& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::size_t done = 0;
  while (fd >= 0 && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (fd < 0 || done != bytes.size() || ::fsync(fd) != 0 || ::close(fd) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

// One key of an index: its bytes and the record number.
struct Key {
  std::string_view bytes;
  uint32_t record;
};

// The index file: the sorted keys, each with its record number, one after
// the other, and zeros up to `size`.
std::vector<char> indexImage(std::vector<Key>& keys, std::size_t size) {
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    return a.bytes != b.bytes ? a.bytes < b.bytes : a.record < b.record;
  });
  std::vector<char> out(size, 0);
  std::size_t at = 0;
  for (const Key& k : keys) {
    if (at + k.bytes.size() + 4 > size) {
      break;
    }
    std::memcpy(&out[at], &k.record, 4);
    std::memcpy(&out[at + 4], k.bytes.data(), k.bytes.size());
    at += k.bytes.size() + 4;
  }
  return out;
}

// The minimal program: CSV (unit,english,german; no quoting) in, the
// table's records and three sorted indexes of the given sizes out.
int minimal(const fs::path& csv, const fs::path& dir, const std::vector<std::size_t>& sizes) {
  std::string text;
  {
    std::ifstream in(csv, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
  }
  const vok::store::Structure& s = vok::vocabulary::vocabularyStructure();
  const auto width = [&s](int field) { return static_cast<std::size_t>(s.field(field).length); };
  const std::size_t englishWidth = width(1), germanWidth = width(2), unitWidth = width(3),
                    numberWidth = width(4);
  const std::size_t recordLength = 1 + englishWidth + germanWidth + unitWidth + numberWidth;
  const std::size_t headerLength = 32 + 32 * 4 + 1;
  std::vector<char> table(headerLength + kWords * recordLength + 1, ' ');
  std::memset(table.data(), 0, headerLength);
  std::size_t count = 0;
  std::size_t line = text.find('\n') + 1;  // past the heading
  while (line < text.size() && count < kWords) {
    std::size_t end = text.find('\n', line);
    std::string_view row(text.data() + line, (end == std::string::npos ? text.size() : end) - line);
    line = end == std::string::npos ? text.size() : end + 1;
    std::size_t c1 = row.find(','), c2 = row.find(',', c1 + 1);
    char* to = &table[headerLength + count * recordLength];
    std::string english = vok::cp437::fromUtf8(row.substr(c1 + 1, c2 - c1 - 1));
    std::string german = vok::cp437::fromUtf8(row.substr(c2 + 1));
    std::copy_n(english.begin(), std::min(english.size(), englishWidth), to + 1);
    std::copy_n(german.begin(), std::min(german.size(), germanWidth), to + 1 + englishWidth);
    std::string_view unit = row.substr(0, c1);
    std::copy(unit.begin(), unit.end(),
              to + 1 + englishWidth + germanWidth + unitWidth - unit.size());
    std::string number = std::to_string(count + 1);
    std::copy(number.begin(), number.end(), to + recordLength - number.size());
    ++count;
  }
  table.resize(headerLength + count * recordLength + 1);
  table.back() = 0x1A;
  writeFile(dir / "VOKTARIS.DBF", table);
  for (int i = 0; i < 3; ++i) {
    std::vector<Key> keys;
    keys.reserve(count);
    for (std::size_t r = 0; r < count; ++r) {
      const char* rec = &table[headerLength + r * recordLength];
      std::string_view key = i == 0   ? std::string_view(rec + 1, englishWidth)
                             : i == 1 ? std::string_view(rec + 1 + englishWidth, germanWidth)
                                      : std::string_view(rec + 1 + englishWidth + germanWidth,
                                                         unitWidth + numberWidth);
      keys.push_back({key, static_cast<uint32_t>(r + 1)});
    }
    writeFile(dir / kIndexes[i], indexImage(keys, sizes[static_cast<std::size_t>(i)]));
  }
  int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (d < 0 || ::fsync(d) != 0) {
    std::perror(dir.c_str());
    return 1;
  }
  ::close(d);
  return 0;
}

struct Run {
  double seconds = 0;
  double megabytes = 0;  // peak resident
};

// Runs the command in `dir` as a fresh process.
Run spawn(const std::vector<std::string>& argv, const fs::path& dir) {
  Clock::time_point t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0 || chdir(dir.c_str()) != 0) {
      _exit(127);
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) {
      args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "import_limit: %s failed\n", argv[0].c_str());
    std::exit(1);
  }
  return {std::chrono::duration<double>(Clock::now() - t0).count(),
          static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e6};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string_view(argv[1]) == "--minimal") {
    std::vector<std::size_t> sizes;
    std::istringstream in(argv[4]);
    for (std::size_t n = 0; in >> n;) {
      sizes.push_back(n);
    }
    return sizes.size() == 3 ? minimal(argv[2], argv[3], sizes) : 2;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: import_limit PATH-TO-voktaris-db [RUNS]\n");
    return 2;
  }
  const std::string tool = fs::absolute(argv[1]).string();
  const std::string self = fs::canonical("/proc/self/exe").string();
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

  char tmpl[] = "/tmp/voktaris-import-limit-XXXXXX";
  const fs::path root = mkdtemp(tmpl);
  const fs::path csv = root / "words.csv";
  {
    std::ofstream out(csv);
    out << "unit,english,german\n";
    for (int i = 1; i <= kWords; ++i) {
      out << i % 100 << ",street number " << i << ",Straße Nummer " << i << " über Grüße\n";
    }
  }
  std::vector<double> toolSeconds, toolMb, minSeconds, minMb;
  // A first import, not counted, gives the sizes the minimal program
  // writes (the same in every run) and warms the caches for both.
  double written = 0;
  std::string sizes;
  {
    const fs::path a = root / "first";
    fs::create_directories(a);
    spawn({tool, "import", csv.string()}, a);
    written = static_cast<double>(fs::file_size(a / "VOKTARIS.DBF"));
    for (const char* n : kIndexes) {
      sizes += std::to_string(fs::file_size(a / n)) + " ";
      written += static_cast<double>(fs::file_size(a / n));
    }
    fs::remove_all(a);
  }
  for (int r = 0; r < runs; ++r) {
    const fs::path a = root / ("tool" + std::to_string(r));
    const fs::path b = root / ("minimal" + std::to_string(r));
    fs::create_directories(a);
    fs::create_directories(b);
    // Taking turns at going first: neither meets the other's writes
    // still under way more often.
    auto runTool = [&] {
      Run t = spawn({tool, "import", csv.string()}, a);
      toolSeconds.push_back(t.seconds);
      toolMb.push_back(t.megabytes);
    };
    auto runMinimal = [&] {
      Run m = spawn({self, "--minimal", csv.string(), b.string(), sizes}, b);
      minSeconds.push_back(m.seconds);
      minMb.push_back(m.megabytes);
    };
    if (r % 2 == 0) {
      runTool();
      runMinimal();
    } else {
      runMinimal();
      runTool();
    }
    fs::remove_all(a);
    fs::remove_all(b);
  }
  fs::remove_all(root);
  const double ts = median(toolSeconds), ms = median(minSeconds);
  const double tm = median(toolMb), mm = median(minMb);
  std::printf("Import of %d words (%.1f MB written), medians of %d fresh processes:\n", kWords,
              written / 1e6, runs);
  std::printf("  voktaris-db import: %.3f s, %.1f MB peak resident\n", ts, tm);
  std::printf("  minimal program:    %.3f s, %.1f MB peak resident\n", ms, mm);
  std::printf(
      "  ratio: time %.2f (goal <= 1.3), memory %.2f of the limit's, %.2f of the data "
      "written (goal <= 1.5 and <= 40 MB)\n",
      ts / ms, tm / mm, tm / (written / 1e6));
  return 0;
}
