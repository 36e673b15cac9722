// mkhelp: builds the help file VOKTARIS.HLP from its readable sources.
//
// One source file per section, UTF-8, named after the section. Its first
// line says how the section is used and what to check:
//
//   @text [width=N] [lines=N]
//       lines of text, each at most N characters (default 80), at most
//       `lines` of them; trailing blanks are dropped.
//   @record [fields=N] [types=CCNN] [widths=76,78] [expand] [rewrite=N]
//       typed record lines, "C<text>;N<number>"; every line has exactly
//       `fields` fields (or one per letter of `types`, which also fixes each
//       field's type letter); a text field is at most `widths` characters
//       (0 = unchecked), after "&" expansion when `expand` is given; with
//       `rewrite` the section is rewritten in place by the program and gets
//       a filler line "C" + N dots behind its lines. Lines starting with "#"
//       are comments; empty lines are errors (they would end the data).
//
// Every character must exist in code page 437 and must not be a control
// byte there. Errors name the source and the line.
#pragma once

#include <string>
#include <vector>

namespace vok::mkhelp {

struct Source {
  std::string name;    // the section name
  std::string origin;  // where it came from, for messages
  std::string utf8;    // the file's contents
};

struct Section {
  std::string name;
  bool record = false;
  bool rewritable = false;
  std::string bytes;  // code page 437, lines ended by CR LF
};

struct Built {
  std::string file;  // the whole help file; empty when there are errors
  std::vector<Section> sections;
  std::vector<long> offsets;  // offset of each section in `file`
  std::vector<std::string> errors;
  bool ok() const { return errors.empty(); }
};

// One source turned into its section; problems are appended to `errors`.
Section compileSection(const Source& source, std::vector<std::string>& errors);

// The directory ("$" behind the last entry, then CR LF) and the sections in
// the order given.
Built layout(std::vector<Section> sections);

// compileSection for every source, then layout.
Built build(const std::vector<Source>& sources);

}  // namespace vok::mkhelp
