// The sound card where there is none: silent, at once, without a word.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "sound/alsa_sound.h"
#include "sound/cone.h"

namespace vok {
namespace {

TEST(AlsaSound, WithoutADeviceEverythingIsSilentAndPrintsNothing) {
  ::testing::internal::CaptureStderr();
  AlsaSound sound;
  bool audible = sound.audible();
  if (audible) {
    ::testing::internal::GetCapturedStderr();
    GTEST_SKIP() << "a sound device is present; this test would be heard";
  }
  // A minute of sound and a long tone: played, the test would take minutes.
  std::vector<int16_t> minute(std::size_t{60} * kOutputRate, 1000);
  sound.play(minute, kOutputRate);
  sound.tone(440, 18.2 * 60);
  sound.play(minute, 22050);
  EXPECT_FALSE(sound.audible());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// The program's ALSA functions load libasound at their first call and pass
// the calls on: the answer comes from the library itself.
TEST(AlsaSound, ItsFunctionsReachTheLibraryLoadedAtTheFirstCall) {
  EXPECT_STREQ(snd_strerror(-ENOENT), "No such file or directory");
  EXPECT_STRNE(snd_strerror(-EBADFD), "ALSA fehlt");
}

TEST(AlsaSound, NothingToPlayIsFine) {
  ::testing::internal::CaptureStderr();
  AlsaSound sound;
  bool audible = sound.audible();
  sound.play({}, kOutputRate);
  sound.tone(440, 0);
  // Nothing to play neither opens nor loses the device, and says nothing.
  EXPECT_EQ(sound.audible(), audible);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace vok
