// ConfigStore: where the settings are read at start and written back at
// shutdown.
//
// They are kept in the CONFIG section of VOKTARIS.HLP beside the program.
// Where that file cannot be written (an installation shared by several
// users, a read-only prefix), changed settings go to a per-user copy:
// CONFIG.HLP in the user's configuration directory ($XDG_CONFIG_HOME/
// voktaris, by default ~/.config/voktaris), a file in the help file's format
// that holds only the CONFIG section, with the room the installed section
// has. It is written on the first change (to a new name, then renamed over
// the old, so it is never found half written) and read first from then on,
// also when the installed file could be written. Help texts, menus and the
// table structure always come from the installed file, so an update of the
// installation reaches every user; a per-user copy that cannot be read is
// passed over and replaced on the next change.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/settings.h"
#include "platform/context.h"

namespace vok {

inline constexpr const char* kUserConfigFileName = "CONFIG.HLP";

// Where a per-user copy may go.
struct UserConfig {
  // The directory; empty: there is no per-user copy.
  std::string directory;
  // Makes `directory` with its parents; true when it exists afterwards.
  // None: the directory must exist.
  std::function<bool(const std::string&)> makeDirectory;
};

// $XDG_CONFIG_HOME/voktaris when XDG_CONFIG_HOME is an absolute path, else
// $HOME/.config/voktaris; empty when neither is known. `environment` looks
// a variable up (std::getenv), nullptr for an unset one.
std::string userConfigDirectory(const std::function<const char*(const char*)>& environment);

// The settings as the trainer would find them at its start (ConfigStore::
// open), for a program without a Context (voktaris-db): the per-user copy in
// `userDirectory` when there is one that reads whole, else the CONFIG
// section of VOKTARIS.HLP beside the program file `programPath`. nullopt
// when that cannot be read (the trainer would not start). Reads only.
std::optional<Settings> readSettings(Files& files, std::string_view programPath,
                                     const std::string& userDirectory, const Date& today);

class ConfigStore {
 public:
  // `helpHandle` is the open help file, `helpWritable` whether it is open
  // for writing. Its CONFIG section is read in any case (it is the model of
  // a per-user copy); nullopt when that fails. The settings come from the
  // per-user copy when there is one that reads whole, else from the help
  // file.
  static std::optional<ConfigStore> open(Context& ctx, int helpHandle, bool helpWritable,
                                         UserConfig user);

  // The settings as read.
  const Settings& settings() const { return read_; }
  // Whether they came from the per-user copy.
  bool fromUserCopy() const { return userHandle_ >= 0; }

  // Writes `s` where the settings came from; when that is the help file and
  // it cannot be written, or a per-user copy was found but could not be
  // read, into a new per-user copy, which is used from then on. false when nothing could be written
  // (the section has no room for it, no per-user directory, a failing disk): the old configuration
  // then stays as it was.
  bool save(Context& ctx, const Settings& s);
  // Whether a change could be kept anywhere: the file the settings came
  // from can be written, or a per-user copy can be made (its directory is
  // made now, as the first change would). False tells the user, at the
  // change, that it lasts only until the end of the run.
  bool canStore();

 private:
  ConfigStore() = default;
  bool createUserCopy(Context& ctx, const Settings& s);

  int helpHandle_ = -1;
  bool helpWritable_ = false;
  int userHandle_ = -1;
  bool userWritable_ = false;
  bool userCopyFound_ = false;  // also one that could not be read
  UserConfig user_;
  Text helpSection_;  // the installed section's bytes
  Settings read_;
};

}  // namespace vok
