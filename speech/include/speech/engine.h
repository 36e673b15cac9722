// SpeechEngine: English text and phonetic strings spoken through the
// loudspeaker port from 36 recorded phoneme samples.
//
// One engine holds the whole state record of the speech output: playback
// settings, phoneme and character tables, the sample blocks and the
// dictionary flags. It is used only through the V_ operations:
//
//   V_INIT()                      start: load "MV.BIN" from the current
//                                 directory, or the sample file named by
//                                 its last argument (the file may be
//                                 deleted then)
//   V_SETDELAY / V_SETRES / V_SETSPACE   playback settings
//   V_WPACK("the cat")            English text -> code string
//   V_APACK("U.S.A")              spelling -> code string
//   V_PACK("S-EH-R G-OO-T")       phonetic string -> code string
//   V_PKSPEAK(codes)              play a code string
//   V_SPEAK("S-EH-R G-OO-T")      V_PKSPEAK(V_PACK(...))
//   speakText("the cat")          English text in the voice chosen:
//                                 V_PKSPEAK(V_WPACK(...)), or the clear
//                                 voice's own reading of the text
//   V_CLOSE()                     discard everything
//
// With a clear voice set (clear_voice.h), everything spoken goes to it
// instead of the samples, at the same speed: the delay stretches its
// durations as it stretches the blocks.
//
// Before V_INIT and after V_CLOSE every operation returns at once: -1 from
// the setters, an empty string from the packers, false from the speakers.
// Speaking brings the screen up to date first and blocks until the sound
// has been played (SpeakerPort::flush).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/context.h"
#include "speech/clear_voice.h"
#include "speech/dictionary.h"
#include "speech/playback.h"

namespace vok::speech {

// Results of V_INIT.
inline constexpr int kInitOk = 0;
inline constexpr int kInitMainDictionaryFailed = 1;    // added up with 2
inline constexpr int kInitCustomDictionaryFailed = 2;  // added up with 1
inline constexpr int kInitNoMemory = 4;                // no sample data; never happens here
inline constexpr int kInitNoSampleFile = 5;            // no sample data
inline constexpr int kInitShortSampleFile = 6;         // fewer than 36 blocks: no sample data

// Name of the phoneme sample file read from the current directory when
// V_INIT is given no other.
inline constexpr const char* kSampleFileName = "MV.BIN";

// The bytes a sample file must hold at least.
inline constexpr std::size_t kSampleFileSize = kBlockCount * kBlockSize;

enum class EngineStart { kNotStarted, kStarted, kClosed };

// The engine's state record, field by field (the original field name in
// brackets).
struct SpeechState {
  EngineStart start = EngineStart::kNotStarted;  // [___V_INIT]
  long delay = 0;                     // [___V_DEL] busy-wait loop iterations per output step, >= 1
  long resolution = 0;                // [___V_RES] 1, 2, 4, 6 or 8 (6 plays as 8)
  long spacing = 0;                   // [___V_SPC] pause blocks played per pause code, >= 0
  int sound = 0;                      // [___V_SND] 1 sound on, 0 off
  bool mainDictionaryOpen = false;    // [___V_DBF]
  bool customDictionaryOpen = false;  // [___V_CUS]
  // [___V_DATA] Sample block of code k at index k - 1; empty when there is
  // no sample data.
  std::vector<std::string> samples;
  // [___V_ID] Phoneme names of codes 1..36 at index code - 1 (the pause is " ").
  std::vector<std::string> phonemeNames;
  std::string characterList;                 // [___V_STR]
  std::vector<std::string> characterSounds;  // [___V_SN] by characterList position
  std::vector<std::string> letterNames;      // [___V_AC] letter name table, A to Z
};

class SpeechEngine {
 public:
  // `dictionaries` is where the pronunciation dictionaries are opened
  // (StoreDictionaryTables, store_dictionary.h); without it, a dictionary
  // file that exists cannot be opened. Both must outlive the engine.
  explicit SpeechEngine(Context& ctx, DictionaryTables* dictionaries = nullptr);

  // Starts the engine: delay clamped to 1..100 (default 20), resolution one
  // of 1, 2, 4, 6, 8 (default 1), spacing clamped to 1..10 (default 1), the
  // dictionary files opened when they exist, the samples loaded from
  // `samplefile` (absent: kSampleFileName). Returns one of the kInit results
  // (1 + 2 = 3 when both dictionaries failed). A sample file shorter than
  // kBlockCount blocks is refused: kInitShortSampleFile, and the engine
  // keeps no sample data, so it never plays what is not a sample.
  int V_INIT(const std::optional<std::string>& datafile = std::nullopt,
             const std::optional<std::string>& custdic = std::nullopt,
             std::optional<double> res = std::nullopt, std::optional<double> delay = std::nullopt,
             std::optional<double> spc = std::nullopt,
             const std::optional<std::string>& samplefile = std::nullopt);
  // Discards the whole state; returns false. Open dictionary tables stay open.
  bool V_CLOSE();

  // Each returns the value before the call, or -1 when not started. A
  // fraction is cut off. Delay: at least 1; resolution: only 1, 2, 4, 6 or 8
  // are taken; spacing: at least 0 (0 runs the words together).
  long V_SETDELAY(std::optional<double> v = std::nullopt);
  long V_SETRES(std::optional<double> v = std::nullopt);
  long V_SETSPACE(std::optional<double> v = std::nullopt);

  // Phonetic string ("S-EH-R G-OO-T", any case) to codes; words separated by
  // one pause, no pause at the end. Unknown names add nothing.
  std::string V_PACK(std::string_view pstring);
  // English text to codes by the pronunciation rules; every word ends with a
  // pause.
  std::string V_WPACK(std::string_view pstring);
  // Spelling: letters by name, digits and symbols as words, a single period
  // as "point"; each item but the last followed by a pause.
  std::string V_APACK(std::string_view pstring);

  // Plays a code string; false (and no sound) when not started, without
  // sample data or with sound off.
  bool V_PKSPEAK(std::string_view word);
  bool V_SPEAK(std::string_view pstring);
  // English text: by the rules and dictionaries through the samples, or,
  // with a clear voice, as it reads the text (the user's own words as
  // taught). False as V_PKSPEAK.
  bool speakText(std::string_view text);

  // The clear voice to speak with instead of the samples; nullptr: the
  // samples. It must outlive its use here.
  void setClearVoice(ClearVoice* voice) { clear_ = voice; }
  ClearVoice* clearVoice() const { return clear_; }
  // The words of `text` that the custom dictionary holds, with their codes
  // (its endings added as the rules add them).
  std::vector<TaughtWord> taughtWords(std::string_view text);

  const SpeechState& state() const { return s_; }
  bool started() const { return s_.start == EngineStart::kStarted; }

 private:
  // The state of the word being converted by wordToCodes.
  struct WordState {
    std::string suffix;  // codes of LY, ABLE or MENT, or empty
    bool plural = false;
    bool are = false;  // the word ends in the letters ARE
  };

  // The numbered internals keep their original number in brackets.
  // [___0003] Fills the phoneme names and the character tables.
  void fillTables();
  // [___0005] Plays one code; the pause code plays `spacing` pause blocks.
  void speakCode(uint8_t phoneme);
  // [___0006] Cuts `str` at the first `thechar` and returns the part before
  // it (all of `str` when there is none).
  static std::string takeToken(std::string& str, char thechar);
  // [___0007] The codes of one phoneme name; empty when unknown.
  std::string codeOfName(std::string_view phoneme) const;
  // [___0012] One word (ending in a blank) to codes by the rules.
  std::string wordToCodes(std::string_view pstring);
  // [___0004] Puts the cut-off ending and the plural back before the pause.
  std::string addEndings(std::string ret) const;
  // [___0008] Binary search of the selected dictionary for `look`.
  bool seekDictionary(std::string_view look);
  // [___0010] Runs of one code made single.
  static std::string collapseRepeats(std::string_view pstring);
  // [___0011] True when a code carries a vowel sound.
  static bool hasVowel(std::string_view pstring);
  // [___0013] True when the word holds a digit or symbol and is spelled.
  bool needsSpelling(std::string_view pstring) const;

  void finalE(std::string& codes) const;
  void lengthen(std::string& codes, std::size_t at, bool areGivesA) const;
  // [step 1 of ___0012] Cuts a plural S and one of LY, ABLE, MENT off
  // `word`, noting them in word_.
  void cutEndings(std::string& word);
  bool speakClear(const ClearSpeech& speech);
  // Searches the dictionary in `slot` for `look`; its codes when found.
  std::optional<std::string> lookUp(int slot, std::string_view look);
  bool openDictionary(const std::optional<std::string>& file, int slot, const char* alias);
  int loadSamples(const std::string& path);
  void play(uint8_t code, int sound);

  Context& ctx_;
  DictionaryTables* dictionaries_;
  ClearVoice* clear_ = nullptr;
  SpeechState s_;
  WordState word_;
};

}  // namespace vok::speech
