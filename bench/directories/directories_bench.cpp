// The directory screen's work on a large drive: reading and drawing a tree
// of 20,000 directories, and scrolling the pick list over its lines (each
// key moving the highlight, a page or a search step).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "dos/directory_tree.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "toolkit/pick.h"

namespace {

using namespace vok;
namespace fs = std::filesystem;

// 20 directories of 20 of 49 (and the 20 x 20 between): 20,000 in all.
struct BigTree {
  BigTree() {
    char tmpl[] = "/tmp/voktaris-tree-bench-XXXXXX";
    root = mkdtemp(tmpl);
    for (int a = 0; a < 20; ++a) {
      for (int b = 0; b < 20; ++b) {
        for (int c = 0; c < 49; ++c) {
          fs::create_directories(root / (std::string("Sammlung ").append(std::to_string(a))) /
                                 (std::string("Einheit").append(std::to_string(b))) /
                                 (std::string("K").append(std::to_string(c))));
        }
      }
    }
    table.drives = {{'C', dos::kLocalDrive, root.string()}};
    table.mounts = {root.string()};
    drives.refresh(table, *makePosixFiles());
  }
  ~BigTree() { fs::remove_all(root); }
  fs::path root;
  dos::DriveTable table;
  dos::DriveState drives;
};

BigTree& bigTree() {
  static BigTree t;
  return t;
}

void BM_ReadAndDrawTree20000(benchmark::State& state) {
  BigTree& t = bigTree();
  auto source = dos::makeSystemDirectories();
  int found = 0;
  for (auto _ : state) {
    dos::DirectoryTree tree;
    Value current;
    found = dos::H_VERZEI(*source, t.drives, Value("C"), &current, &tree, 12);
    benchmark::DoNotOptimize(tree.lines.data());
  }
  state.counters["directories"] = found;
}
BENCHMARK(BM_ReadAndDrawTree20000)->Unit(benchmark::kMillisecond);

// One key in the pick list over the tree's 20,001 lines: `keys` keys are
// typed per list shown; the time per key is reported.
void scroll(benchmark::State& state, const std::vector<int>& keys, bool search) {
  BigTree& t = bigTree();
  auto source = dos::makeSystemDirectories();
  dos::DirectoryTree tree;
  dos::H_VERZEI(*source, t.drives, Value("C"), nullptr, &tree, 12);
  List lines(tree.lines.begin(), tree.lines.end());
  HeadlessPlatform p;
  PickArgs a;
  a.top = a.left = a.right = 100;
  a.bottom = 22;
  a.switches = "TTTT";
  a.keyHelpRow = 24;
  a.hintRow = 23;
  a.color = "W/B,N/W";
  for (auto _ : state) {
    if (search) {
      p.keys().type(key::kF2);
      p.keys().typeText("K48");
      p.keys().type(key::kReturn);
    }
    for (int k : keys) {
      p.keys().type(k);
    }
    p.keys().type(key::kEsc);
    Value list(lines);
    benchmark::DoNotOptimize(H_WAHL(p.context(), list, a));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

void BM_ScrollDown(benchmark::State& state) {
  scroll(state, std::vector<int>(500, key::kDown), false);
}
void BM_ScrollPageDown(benchmark::State& state) {
  scroll(state, std::vector<int>(500, key::kPgDn), false);
}
// With the search term "K48" on, each Down travels to the next match (every
// 50th line), skipping pages without one.
void BM_SearchStepDown(benchmark::State& state) {
  scroll(state, std::vector<int>(100, key::kDown), true);
}
BENCHMARK(BM_ScrollDown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollPageDown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchStepDown)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
