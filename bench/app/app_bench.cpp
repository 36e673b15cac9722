// Start-up to the complete main menu, and a walk through every menu and
// back, on the headless platform with the delivered help file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/voktaris.h"
#include "bench_installation.h"
#include "platform/headless.h"
#include "platform/keys.h"

namespace {

using namespace vok;
namespace fs = std::filesystem;

bench::BenchInstallation& installation() {
  static bench::BenchInstallation i("bench");
  return i;
}

void runProgram(std::initializer_list<int> keys) {
  HeadlessPlatform p;
  p.context().programPath = installation().programPath();
  p.keys().type(keys);
  StartUp s;
  VOKTARIS(p.context(), s);
}

void BM_StartUpToMainMenuAndLeave(benchmark::State& state) {
  installation();
  for (auto _ : state) {
    runProgram({key::kEsc});
  }
}
BENCHMARK(BM_StartUpToMainMenuAndLeave)->Unit(benchmark::kMicrosecond);

void BM_WalkEveryMenuAndBack(benchmark::State& state) {
  installation();
  using namespace vok::key;
  for (auto _ : state) {
    runProgram({
        // Training, search, data management, settings (and its two setting
        // menus), drives: into each and back with Esc; then information.
        kDown, kDown,   kReturn, kEsc,                                     // Training
        kDown, kReturn, kEsc,                                              // Suchen
        kDown, kReturn, kEsc,                                              // Datenverwaltung
        kDown, kReturn, kReturn, kEsc, kDown, kDown, kReturn, kEsc, kEsc,  // Einstellungen
        kDown, kReturn, kEsc,                                              // Laufwerke
        kDown, kReturn, kEsc,                                              // Information
        kEsc,
    });
  }
}
BENCHMARK(BM_WalkEveryMenuAndBack)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
