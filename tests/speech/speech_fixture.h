// Shared set-up of the speech tests: a headless platform working in a fresh
// temporary directory that holds a sample file "MV.BIN" whose block k is
// filled with the byte k, so a played block tells its code; and a run of
// voktaris-speak there.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "speech/engine.h"
#include "speech/inventory.h"
#include "speech/playback.h"

namespace vok::speech::tests {

// Codes from readable names ("TH EE _ K AE T _"; "I" is 0, "_" the pause).
inline std::string codes(const std::string& names) {
  std::istringstream in(names);
  std::string out;
  for (std::string name; in >> name;) {
    if (name == "_") {
      out += static_cast<char>(phoneme::kPause);
    } else if (name == "I") {
      out += static_cast<char>(phoneme::kI);
    } else {
      bool found = false;
      for (int k = 1; k <= phoneme::kSampledCodes; ++k) {
        if (phoneme::kNames[k] == name) {
          out += static_cast<char>(k);
          found = true;
        }
      }
      EXPECT_TRUE(found) << "no phoneme " << name;
    }
  }
  return out;
}

// One call of V_0009A as the port saw it.
struct PortCall {
  uint8_t entry = 0;
  bool audible = false;
  std::vector<int> bits;  // bit 1 of each step written (audible calls)
  std::vector<uint8_t> written;
  std::vector<unsigned> waits;
  int reads = 0;  // reads after the entry read
  uint8_t restored = 0;
};

// Splits a port log into calls: a read of the entry value, then per step a
// write (audible) or a read (silent) and a wait, then the restoring write.
inline std::vector<PortCall> portCalls(const std::vector<RecordingSpeaker::Access>& log) {
  using A = RecordingSpeaker::Access;
  std::vector<PortCall> calls;
  std::size_t i = 0;
  while (i < log.size()) {
    EXPECT_EQ(log[i].kind, A::kRead) << "a call starts by reading the port";
    PortCall call;
    call.entry = static_cast<uint8_t>(log[i++].value);
    while (i < log.size()) {
      const bool step = i + 1 < log.size() && log[i + 1].kind == A::kWait;
      if (!step) {
        EXPECT_EQ(log[i].kind, A::kWrite) << "a call ends by writing the port back";
        call.restored = static_cast<uint8_t>(log[i++].value);
        break;
      }
      if (log[i].kind == A::kWrite) {
        call.audible = true;
        call.written.push_back(static_cast<uint8_t>(log[i].value));
        call.bits.push_back((log[i].value >> 1) & 1);
      } else {
        ++call.reads;
      }
      call.waits.push_back(log[i + 1].value);
      i += 2;
    }
    calls.push_back(std::move(call));
  }
  return calls;
}

// The byte value of a block played at resolution 1, from its first 8 steps.
inline int playedByte(const PortCall& call) {
  if (call.bits.size() < 8) {
    return -1;
  }
  // Steps play b0, b7, b6, ..., b1.
  int b = call.bits[0];
  for (int j = 1; j < 8; ++j) {
    b |= call.bits[j] << (8 - j);
  }
  return b;
}

// What a code string sounded like: the code of each audible block, "_" for
// each silent one.
inline std::string heard(const std::vector<PortCall>& calls) {
  std::string out;
  for (const auto& c : calls) {
    if (!out.empty()) {
      out += ' ';
    }
    out += c.audible ? phoneme::nameOf(static_cast<uint8_t>(playedByte(c))) : "_";
  }
  return out;
}

// What a run of a tool printed (stdout and stderr together) and its exit
// status.
struct ToolRun {
  int status = -1;
  std::string out;
};

class SpeechTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    char tmpl[] = "/tmp/speech-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_TRUE(platform_.context().files.changeDirectory(dir_));
    writeSamples(kBlockCount * kBlockSize);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

  // Writes "MV.BIN" of `size` bytes, block k filled with the byte k.
  void writeSamples(std::size_t size) {
    std::ofstream out(dir_ + "/" + kSampleFileName, std::ios::binary | std::ios::trunc);
    for (std::size_t i = 0; i < size; ++i) {
      out.put(static_cast<char>(i / kBlockSize + 1));
    }
  }

  // Runs voktaris-speak in the test's directory (arguments quoted for the
  // shell), as a user runs it.
  ToolRun run(const std::string& args) const {
    return shell("'" VOK_BIN_DIR "/voktaris-speak' " + args);
  }
  // Runs a shell script in the test's directory.
  ToolRun shell(const std::string& script) const {
    std::string cmd = "cd '" + dir_ + "' && (" + script + ") 2>&1";
    ToolRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr) {
      return r;
    }
    std::array<char, 4096> buf;
    for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) {
      r.out.append(buf.data(), n);
    }
    int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
  }

  HeadlessPlatform platform_;
  SpeechEngine engine_{platform_.context()};
  std::string dir_;
  std::filesystem::path old_;
};

}  // namespace vok::speech::tests
