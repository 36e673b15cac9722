// Section access: opening the help file beside the program, reading a
// section's bytes, reading a record section into lists, rewriting a record
// section in place, and finding the first existing section of a list.
//
// Every operation takes the handle of the open help file (FileHandles of
// the Context) and positions the file itself; nothing is cached between
// calls, the directory is read again each time. Failures are negative
// results; bad bytes in the file never crash, hang or read outside it.
//
// H_ARTEXT writes exactly the section's bytes at the section's offset and
// nothing else: the directory and every other section stay as they are.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/context.h"
#include "platform/text.h"
#include "platform/value.h"

namespace vok {

// Results of the section operations.
inline constexpr int kHelpNotPresent = -1;    // H_OPENP: no such file
inline constexpr int kHelpOpenFailed = -2;    // H_OPENP: the system refused
inline constexpr int kHelpReadError = -1;     // read failed or yielded nothing
inline constexpr int kHelpNoSection = -2;     // no such section (or no "$")
inline constexpr int kHelpNotAList = -3;      // target or source is not a list
inline constexpr int kHelpTooLong = -4;       // new content does not fit
inline constexpr int kHelpNoCandidates = -2;  // H_TEXTKO: candidates not a list

// Opens `fileName` (cut to 12 characters) in the program's own directory,
// whatever the current directory is. `mode` 2 opens for reading and
// writing; any other value, or none, for reading only. A name that would
// lead out of that directory counts as not present. The name's case is
// matched exactly first, then ignoring case (as DOS did).
// Returns the handle (0 or more), kHelpNotPresent or kHelpOpenFailed.
int H_OPENP(Context& ctx, std::string_view fileName, std::optional<int> mode = std::nullopt);
// H_OPENP's search alone, for a program without a Context: the path of
// `fileName` beside the program file `programPath`, nullopt when there is
// none (or the name would lead out of that directory).
std::optional<std::string> fileBesideProgram(Files& files, std::string_view programPath,
                                             std::string_view fileName);

// Reads section `name` into `text` (exactly as many bytes as its length;
// bytes past the end of the file stay blanks) and its offset into `offset`.
// Returns the length, kHelpReadError (also for a length of 0) or
// kHelpNoSection. On failure `text` and `offset` are left alone.
int XTEXTBLOCK(Context& ctx, int handle, std::string_view name, Text& text);
int XTEXTBLOCK(Context& ctx, int handle, std::string_view name, Text& text, long& offset);

// Reads record section `name` into `target`. The columns come from the
// target: its leading elements that are lists. Two or more of them are
// filled column by column (or, with `transpose`, turned into one list per
// line); otherwise the target becomes a flat list of one value per line.
// Only the first character of `delimiter` counts; none, or an empty text,
// means ";". `expand` turns on "&" expansion of text fields. Empty dates are
// today's date (ctx.clock).
// Returns 0, kHelpNotAList (target untouched) or XTEXTBLOCK's failure.
int H_TEXTAR(Context& ctx, int handle, std::string_view name, Value& target,
             std::optional<std::string_view> delimiter = std::nullopt,
             std::optional<bool> transpose = std::nullopt,
             std::optional<bool> expand = std::nullopt);
// The same over an open file, for a program without a Context; empty dates
// are `today`.
int readRecordSection(File& file, std::string_view name, Value& target, const Date& today,
                      std::optional<std::string_view> delimiter = std::nullopt,
                      std::optional<bool> transpose = std::nullopt,
                      std::optional<bool> expand = std::nullopt);

// Rewrites record section `name` from `source`, one line per element but
// the last (the filler line read in), then a new filler line so that the
// content is exactly the section's length. Elements that are neither text,
// number, date nor logical give no line. A text holding CR or LF would
// break the section's lines and counts as not fitting.
// Returns 0, kHelpNotAList, kHelpTooLong (nothing written), XTEXTBLOCK's
// failure, or kHelpReadError when the write itself fails.
int H_ARTEXT(Context& ctx, int handle, std::string_view name, const Value& source);

// Hands out in `found` the stored 10-character name field of the first
// candidate (texts only, list order) that names a section, or "" when none
// does. Returns 0, kHelpReadError, or kHelpNoCandidates when `candidates` is
// not a list (then `found` is left alone).
int H_TEXTKO(Context& ctx, int handle, const Value& candidates, Text& found);

}  // namespace vok
