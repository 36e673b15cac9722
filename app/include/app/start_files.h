// StartFiles: what the start-up opens and checks before it shows anything.
//
// The help file VOKTARIS.HLP beside the program is opened for reading and
// writing, or for reading only where it cannot be written (then changed
// settings go to a per-user copy, ConfigStore). It must hold every section
// its directory lists: a file cut short is refused rather than shown with
// texts and menus missing. Its CONFIG section must read. The phoneme
// samples must be VOKTARIS.BIN beside the program, readable and exactly 36
// sample blocks long; they are read where they lie (SpeechContext). Nothing
// is written, so the start needs no write access anywhere.
#pragma once

#include <optional>

#include "app/config_store.h"
#include "platform/context.h"
#include "platform/text.h"

namespace vok {

struct StartFiles {
  int NHANDLE = -1;  // the open help file
  bool helpWritable = false;
  ConfigStore config;
};

// The files, or nullopt and in `failure` the fatal message that ends the
// start-up:
//   "Fehler beim Öffnen der Datei VOKTARIS.HLP!"  no help file, or not readable
//   "Fehler beim Lesen in der Datei VOKTARIS.HLP!" cut short, or no CONFIG
//   "Fehler beim Öffnen der Datei VOKTARIS.BIN!"  samples missing or of the
//                                                 wrong length
std::optional<StartFiles> openStartFiles(Context& ctx, const UserConfig& user, Text& failure);

}  // namespace vok
