// The drive, directory and file screens: VERZEICHNI, LAUFWERK, DATEIEN.
//
// The vocabulary lives in the current directory, so changing the directory
// here changes the vocabulary every later screen opens. Paths are shown in
// DOS form; the directory changed to is always the real one behind the
// chosen line, whatever its name looks like on the screen.
#include <algorithm>
#include <cerrno>
#include <ctime>

#include "app/screens.h"
#include "dos/directory_tree.h"
#include "dos/dos_names.h"
#include "framed_box.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "toolkit/pick.h"
#include "toolkit/prompts.h"

namespace vok {
using namespace vok::literals;

namespace {

dos::DriveState& drivesOf(Context& ctx, Session& s) {
  dos::DriveTable table = dos::readDrives(ctx.files);
  if (!s.drives) {
    s.drives.emplace(std::move(table), ctx.files);
  } else {
    s.drives->refresh(std::move(table), ctx.files);
  }
  return *s.drives;
}

// A fixed text followed by a path or drive (code page 437 bytes).
std::string joined(TextView a, const std::string& b) {
  std::string out(a.bytes());
  out += b;
  return out;
}

// The widest text a centred box can hold: the box is w + 4 columns wide.
constexpr std::size_t kWidestPath = kCols - 6;

// A path as a box shows it: one too long for the screen keeps its drive
// and its end ("C:\...\KAPITEL"), the part the user just chose.
std::string fitted(const std::string& path) {
  if (path.size() <= kWidestPath) {
    return path;
  }
  return path.substr(0, 3) + "..." + path.substr(path.size() - (kWidestPath - 6));
}

// A box from row `top` to `bottom` centred horizontally around a text of width w.
Rect centredBox(int top, int bottom, int w) {
  int left = (kCols - w - 4) / 2;
  return {top, left, bottom, left + w + 3};
}

// The kind of a drive as the drive list names it.
TextView kindOf(int type) {
  switch (type) {
    case dos::kRemovableDrive:
      return " Diskettenlaufwerk"_cp;
    case dos::kRemoteDrive:
      return " Netzwerklaufwerk"_cp;
    default:
      return " Normales Laufwerk oder RAM-Disk"_cp;
  }
}

// Whether a drive has a medium that can be read.
bool readable(Context& ctx, const dos::DriveState& drives, char letter) {
  const dos::Drive* d = drives.table().find(letter);
  return d != nullptr && ctx.files.list(d->root).has_value();
}

// A size in the eight places of a file line: in bytes while it fits, else
// in the smallest of K, M, G and T (of 1024) that fits, rounded up so that
// no file looks smaller than it is.
std::string shownSize(uint64_t bytes) {
  constexpr uint64_t kFits = 99999999;
  char buf[32];
  if (bytes <= kFits) {
    std::snprintf(buf, sizeof buf, "%8llu", static_cast<unsigned long long>(bytes));
    return buf;
  }
  uint64_t n = bytes;
  for (char unit : {'K', 'M', 'G', 'T'}) {
    n = (n + 1023) / 1024;
    if (n <= kFits / 10 || unit == 'T') {
      std::snprintf(buf, sizeof buf, "%7llu%c", static_cast<unsigned long long>(n), unit);
      return buf;
    }
  }
  return buf;
}

// One file line: the name in columns 1 to 12 (a longer one cut, its last
// place "~"), the size right-aligned in 13 to 20, the date in 23 to 32.
std::string fileLine(const DirEntry& e) {
  std::string name = dos::shownName(e.name);
  if (name.size() > 12) {
    name = name.substr(0, 11) + "~";
  }
  name.resize(12, ' ');
  std::string sz = shownSize(e.size);
  std::tm tm{};
  std::time_t t = e.modified;
  localtime_r(&t, &tm);
  char date[16];
  std::snprintf(date, sizeof date, "%02d.%02d.%04d", tm.tm_mday % 100, (tm.tm_mon + 1) % 100,
                (tm.tm_year + 1900) % 10000);
  return name + sz + "  " + date;
}

// The directory chosen could not be made current: which one and why; the
// old one stays current.
void showChangeFailed(Context& ctx, const Session& s, const std::string& path, int err) {
  Text why = err == EACCES || err == EPERM ? Text("Keine Berechtigung für dieses Verzeichnis."_cp)
                                           : Files::errorText(err);
  int w = std::max({static_cast<int>(path.size()), static_cast<int>(why.size()), 47});
  w = std::min(w, static_cast<int>(kWidestPath));
  FramedBox box(ctx, centredBox(8, 16, w), s.color(kColorMessage));
  H_CENTS(ctx, 10, "In dieses Verzeichnis ließ sich nicht wechseln:"_cp);
  H_CENTS(ctx, 11, TextView::ofBytes(path));
  int row = 12;
  for (TextView line : wrapAtBlanks(why, static_cast<std::size_t>(w), 2)) {
    H_CENTS(ctx, row++, line);
  }
  H_CENTS(ctx, 14, "Das bisherige Verzeichnis bleibt."_cp);
  waitForKey(ctx, 30);
}

}  // namespace

void VERZEICHNI(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "VERZEICHNI");
  dos::DriveState& drives = drivesOf(ctx, s);
  Value drive;
  dos::H_LAUFW(drives, &drive);
  dos::FilesDirectories directories(ctx.files);
  Value current;
  dos::DirectoryTree tree;
  {
    FramedBox box(ctx, {8, 26, 16, 52}, s.color(kColorMessage));
    H_CENTS(ctx, 10, "Die Verzeichnisstruktur"_cp);
    H_CENTS(ctx, 11, TextView::ofBytes(joined("des Laufwerks "_cp, drive.textOr(""))));
    H_CENTS(ctx, 12, "wird eingelesen!"_cp);
    H_CENTS(ctx, 14, "Bitte warten Sie!"_cp);
    ctx.screen.present();
    if (dos::H_VERZEI(directories, drives, drive, &current, &tree, 12) < 0) {
      return;
    }
  }
  List lines(tree.lines.begin(), tree.lines.end());
  Value list(lines);
  int k =
      standardPick(ctx, list, "TTTT", true,
                   joined("Aktuelles Verzeichnis: "_cp, current.textOr("")), s.color(kColorMenu));
  if (k <= 0 || k > static_cast<int>(tree.paths.size())) {
    return;
  }
  const std::string& chosen = tree.paths[static_cast<std::size_t>(k - 1)];
  char letter = drives.current();
  int failure = 0;  // errno of a change that did not happen
  if (chosen != drives.directory(letter) && !drives.changeDirectory(ctx.files, chosen)) {
    failure = ctx.files.lastErrno();
    failure = failure == 0 ? ENOENT : failure;
  }
  if (failure != 0) {
    showChangeFailed(ctx, s, fitted(dos::H_VERTRA(tree.lines, k)), failure);
    return;
  }
  std::string shown = dos::H_VERTRA(tree.lines, k);
  if (shown.empty()) {
    shown = drives.dosPath(letter);
  }
  shown = fitted(shown);
  int w = std::max(static_cast<int>(shown.size()), 29);
  {
    FramedBox box(ctx, centredBox(9, 15, w), s.color(kColorMessage));
    H_CENTS(ctx, 11, "Der neue Verzeichnispfad ist:"_cp);
    H_CENTS(ctx, 13, TextView::ofBytes(shown));
    waitForKey(ctx, 3);
  }
}

void LAUFWERK(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "LAUFWERK");
  dos::DriveState& drives = drivesOf(ctx, s);
  Value drive, names(List(20)), types(List(20));
  int n = dos::H_LAUFW(drives, &drive, &names, &types);
  List entries;
  for (int i = 0; i < n; ++i) {
    auto p = static_cast<std::size_t>(i);
    entries.emplace_back(
        names.list()[p].text() +
        std::string(kindOf(static_cast<int>(types.list()[p].numberOr(1))).bytes()));
  }
  Value list(entries);
  int k = standardPick(ctx, list, "TT", true, joined("Aktuelles Laufwerk: "_cp, drive.textOr("")),
                       s.color(kColorMenu));
  if (k <= 0 || k > n) {
    return;
  }
  auto pos = static_cast<std::size_t>(k - 1);
  char letter = names.list()[pos].text()[0];
  bool floppy = static_cast<int>(types.list()[pos].numberOr(1)) == dos::kRemovableDrive;
  if (!floppy && letter == drives.current()) {
    return;
  }
  bool cancelled = false;
  {
    SavedRect rows = ctx.screen.save({8, 0, 24, kLastCol});
    ColorGuard colour(ctx.screen, s.color(kColorMessage));
    int floppies = 0;
    for (const auto& d : drives.table().drives) {
      floppies += d.type == dos::kRemovableDrive ? 1 : 0;
    }
    while (floppy) {
      Rect check{8, 27, 15, 52};
      ctx.screen.clear(check);
      ctx.screen.frame(check);
      H_CENTS(ctx, 10, "Die Diskettenlaufwerke"_cp);
      H_CENTS(ctx, 11, "werden überprüft!"_cp);
      H_CENTS(ctx, 13, "Bitte warten Sie!"_cp);
      ctx.screen.present();
      if (floppies == 1) {
        if (readable(ctx, drives, 'A')) {
          letter = 'A';
          break;
        }
        if (readable(ctx, drives, 'B')) {
          letter = 'B';
          break;
        }
      } else if (readable(ctx, drives, letter)) {
        break;
      }
      ctx.screen.restore(rows);
      Rect ask{9, 23, 14, 55};
      ctx.screen.clear(ask);
      ctx.screen.frame(ask);
      H_CENTS(ctx, 11, "Bitte legen Sie eine Diskette"_cp);
      H_CENTS(ctx, 12,
              TextView::ofBytes(joined("in das Laufwerk "_cp, std::string{letter, ':'} + " ein!")));
      ctx.screen.clearRow(24);
      H_CENTS(ctx, 24, "Diskette gewechselt: <Return>  Abbrechen: <Escape>"_cp);
      if (waitForKey(ctx, 60) != key::kReturn) {
        cancelled = true;
        break;
      }
      ctx.screen.restore(rows);
      // A medium put in may have been mounted meanwhile.
      drives.refresh(dos::readDrives(ctx.files), ctx.files);
    }
    ctx.screen.restore(rows);
  }
  if (!cancelled && drives.changeDrive(ctx.files, letter)) {
    VERZEICHNI(ctx, s);
  }
}

namespace {

// The file list of the current directory behind its two heading lines, with
// the "being read" box while it is read, and the names of its file lines
// in their order; the path of the directory.
struct FileList {
  std::string path;
  List lines;
  std::vector<std::string> names;
};

FileList readFileList(Context& ctx, Session& s) {
  dos::DriveState& drives = drivesOf(ctx, s);
  FileList out;
  out.path = drives.dosPath(drives.current());
  int w = std::max(static_cast<int>(fitted(out.path).size()), 30);
  FramedBox box(ctx, centredBox(8, 16, w), s.color(kColorMessage));
  H_CENTS(ctx, 10, "Die Dateien des Verzeichnisses"_cp);
  H_CENTS(ctx, 11, TextView::ofBytes(fitted(out.path)));
  H_CENTS(ctx, 12, "werden eingelesen!"_cp);
  H_CENTS(ctx, 14, "Bitte warten Sie!"_cp);
  ctx.screen.present();
  std::vector<std::pair<std::string, std::string>> files;  // line, name
  if (auto entries = ctx.files.list(ctx.files.currentDirectory())) {
    for (const auto& e : *entries) {
      if (!e.isDirectory && !e.name.empty() && e.name[0] != '.') {
        files.emplace_back(fileLine(e), e.name);
      }
    }
  }
  std::sort(files.begin(), files.end());
  out.lines.emplace_back("Name           Größe  Datum"_cp);
  out.lines.emplace_back(std::string(32, '\xC4'));
  for (auto& [line, name] : files) {
    out.lines.emplace_back(std::move(line));
    out.names.push_back(std::move(name));
  }
  return out;
}

}  // namespace

void DATEIEN(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "DATEIEN");
  FileList files = readFileList(ctx, s);
  SavedRect row = ctx.screen.saveRow(24);
  {
    ColorGuard colour(ctx.screen, s.color(kColorMenu));
    ctx.screen.clearRow(24);
    H_CENTS(ctx, 24, "Beenden: <Escape>,<Return>  Scrollen: <Cursor>  Suchen: <1.Zeichen>"_cp);
    Value list(files.lines);
    standardPick(ctx, list, "TTT", false, joined("Dateien des Verzeichnisses "_cp, files.path),
                 s.color(kColorMenu));
  }
  ctx.screen.restore(row);
}

std::optional<std::string> DATEIWAHL(Context& ctx, Session& s, const std::string& hint) {
  FileList files = readFileList(ctx, s);
  SavedRect row = ctx.screen.saveRow(24);
  int k = 0;
  {
    ColorGuard colour(ctx.screen, s.color(kColorMenu));
    ctx.screen.clearRow(24);
    H_CENTS(ctx, 24, "Wählen: <Return>  Abbrechen: <Escape>  Suchen: <1.Zeichen>"_cp);
    Value list(files.lines);
    k = standardPick(ctx, list, "TTT", false, hint, s.color(kColorMenu));
  }
  ctx.screen.restore(row);
  // The two heading lines name no file.
  if (k <= 2 || k - 3 >= static_cast<int>(files.names.size())) {
    return std::nullopt;
  }
  return files.names[static_cast<std::size_t>(k - 3)];
}

}  // namespace vok
