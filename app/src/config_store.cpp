/*
 * Reads the trainer's settings from the CONFIG section of the help file or of a per-user copy, and
 * writes changes back to one of the two. A user copy that is whole wins over the installed
 * section, but the installed one must be readable in either case. ConfigStore::open decides once
 * which file is in use, and save and canStore follow that decision in the same order. The copy is
 * built from the installed section's raw bytes, which open keeps for that purpose.
 */
#include "app/config_store.h"

#include <utility>

#include "helpfile/format.h"
#include "helpfile/sections.h"
#include "whole_help_file.h"

namespace vok {

namespace {

constexpr std::string_view kSection = "CONFIG";

// The CONFIG record of an open help file, or nullopt.
std::optional<List> readConfig(Context& ctx, int handle) {
  Value config{List{}};
  if (H_TEXTAR(ctx, handle, kSection, config) < 0 || !config.isList()) {
    return std::nullopt;
  }
  return config.list();
}

// The CONFIG record of a file in the help file's format that holds every
// section it lists, or nullopt.
std::optional<List> wholeConfig(Files& files, const std::string& path, const Date& today) {
  auto f = files.open(path, OpenMode::kRead);
  Value config{List{}};
  if (!holdsEverySection(f.get()) || readRecordSection(*f, kSection, config, today) < 0 ||
      !config.isList()) {
    return std::nullopt;
  }
  return config.list();
}

}  // namespace

// Gives nullopt when the installed help file is missing or incomplete, even if the user's own copy
// is sound. A damaged copy is passed over in favour of the installed settings.
std::optional<Settings> readSettings(Files& files, std::string_view programPath,
                                     const std::string& userDirectory, const Date& today) {
  const std::optional<std::string> help = fileBesideProgram(files, programPath, "VOKTARIS.HLP");
  const std::optional<List> installed = help ? wholeConfig(files, *help, today) : std::nullopt;
  if (!installed) {
    return std::nullopt;
  }
  if (!userDirectory.empty()) {
    const std::string path = userDirectory + "/" + kUserConfigFileName;
    if (files.exists(path)) {
      if (const std::optional<List> own = wholeConfig(files, path, today)) {
        return Settings::fromConfig(*own);
      }
    }
  }
  return Settings::fromConfig(*installed);
}

std::string userConfigDirectory(const std::function<const char*(const char*)>& environment) {
  const char* xdg = environment("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored and HOME decides instead.
  if (xdg != nullptr && xdg[0] == '/') {
    return std::string(xdg) + "/voktaris";
  }
  const char* home = environment("HOME");
  if (home != nullptr && home[0] != '\0') {
    std::string dir(home);
    // One trailing slash is dropped, so "/home/x/" gives "/home/x/.config/voktaris"; a HOME of "/"
    // gives "/.config/voktaris".
    if (dir.size() > 1 && dir.back() == '/') {
      dir.pop_back();
    }
    return (dir == "/" ? std::string() : dir) + "/.config/voktaris";
  }
  return {};
}

std::optional<ConfigStore> ConfigStore::open(Context& ctx, int helpHandle, bool helpWritable,
                                             UserConfig user) {
  ConfigStore store;
  store.helpHandle_ = helpHandle;
  store.helpWritable_ = helpWritable;
  store.user_ = std::move(user);
  auto installed = readConfig(ctx, helpHandle);
  // An empty section fails too: its bytes are the template for a user copy made later.
  if (!installed || XTEXTBLOCK(ctx, helpHandle, kSection, store.helpSection_) <= 0) {
    return std::nullopt;
  }
  store.read_ = Settings::fromConfig(*installed);

  if (store.user_.directory.empty()) {
    return store;
  }
  const std::string path = store.user_.directory + "/" + kUserConfigFileName;
  if (!ctx.files.exists(path)) {
    return store;
  }
  // Set before the copy is opened or checked: even an unusable copy keeps save away from the help
  // file, and the next save replaces it.
  store.userCopyFound_ = true;
  bool writable = true;
  int h = ctx.handles.open(ctx.files, path, OpenMode::kReadWrite);
  if (h < 0) {
    writable = false;
    h = ctx.handles.open(ctx.files, path, OpenMode::kRead);
  }
  if (h < 0) {
    return store;
  }
  auto own = holdsEverySection(ctx, h) ? readConfig(ctx, h) : std::nullopt;
  if (!own) {
    ctx.handles.close(h);
    return store;
  }
  store.userHandle_ = h;
  store.userWritable_ = writable;
  store.read_ = Settings::fromConfig(*own);
  return store;
}

bool ConfigStore::save(Context& ctx, const Settings& s) {
  const Value config{s.toConfig()};
  // An open copy that is read-only makes the save fail; no other file is tried.
  if (userHandle_ >= 0) {
    return userWritable_ && H_ARTEXT(ctx, userHandle_, kSection, config) == 0 &&
           ctx.handles.get(userHandle_)->sync();
  }
  if (helpWritable_ && !userCopyFound_) {
    return H_ARTEXT(ctx, helpHandle_, kSection, config) == 0;
  }
  return createUserCopy(ctx, s);
}

// Takes the same branches as save, but the last one may already create the user directory.
bool ConfigStore::canStore() {
  if (userHandle_ >= 0) {
    return userWritable_;
  }
  if (helpWritable_ && !userCopyFound_) {
    return true;
  }
  return !user_.directory.empty() && (!user_.makeDirectory || user_.makeDirectory(user_.directory));
}

bool ConfigStore::createUserCopy(Context& ctx, const Settings& s) {
  if (user_.directory.empty() || (user_.makeDirectory && !user_.makeDirectory(user_.directory))) {
    return false;
  }
  const std::string path = user_.directory + "/" + kUserConfigFileName;
  const std::string part = path + ".part";

  // One directory entry, "$" and CR LF, then the installed section's bytes
  // as the room the new content is written into.
  const long offset = static_cast<long>(helpfile::kEntrySize + 3);
  std::string bytes =
      helpfile::formatEntry(offset, static_cast<long>(helpSection_.size()), kSection) + "$\r\n" +
      helpSection_.bytes();
  bool written = false;
  if (auto f = ctx.files.create(part)) {
    written = f->writeAt(0, bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
  }
  int h = written ? ctx.handles.open(ctx.files, part, OpenMode::kReadWrite) : -1;
  // Synced before the rename, so that the final name does not stand for content still unwritten.
  written =
      h >= 0 && H_ARTEXT(ctx, h, kSection, Value(s.toConfig())) == 0 && ctx.handles.get(h)->sync();
  if (h >= 0) {
    ctx.handles.close(h);
  }
  // Until the rename succeeds, an earlier copy under the final name stays untouched.
  if (!written || !ctx.files.rename(part, path)) {
    ctx.files.remove(part);
    return false;
  }
  ctx.files.syncDirectory(user_.directory);
  // The settings are already stored here, so a failed reopening still returns true; the next save
  // then builds the copy anew.
  userHandle_ = ctx.handles.open(ctx.files, path, OpenMode::kReadWrite);
  userWritable_ = userHandle_ >= 0;
  return true;
}

}  // namespace vok
