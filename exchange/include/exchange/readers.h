// Readers: a vocabulary file of another program, as bytes, into a WordList.
//
// readVocabularyFile() finds the format from the content (a zip is an Anki
// package, XML is KVTML, "#separator:"-style header lines are Anki's text
// export, a "unit,english,german" header is our own CSV, anything else is a
// list with tabs, semicolons or commas) unless the caller names it. Every
// reader takes any bytes: what it cannot use it skips or refuses with a
// reason, and it never unpacks more than its declared sizes allow.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "exchange/word_list.h"
#include "platform/files.h"

namespace vok::exchange {

// Files above this size are refused before they are read.
inline constexpr uint64_t kMaxFileBytes = 100ull * 1024 * 1024;
// A collection inside a package may unpack to at most this (by its declared
// size in the zip and in its zstd frame), and all members together to at
// most kMaxPackageUnpacked: more is taken for a zip bomb.
inline constexpr uint64_t kMaxCollectionBytes = 512ull * 1024 * 1024;
inline constexpr uint64_t kMaxPackageUnpacked = 4ull * 1024 * 1024 * 1024;

// The format the content shows; our own CSV and text lists are told apart
// by their first line.
Format detectFormat(std::string_view bytes);

ReadResult readVocabularyFile(std::string_view bytes, std::optional<Format> format,
                              const ReadOptions& options);

// The bytes of the file at `path`; nullopt with the reason (errorText(), a
// sentence) when it cannot be read, or "" when it is over kMaxFileBytes,
// which is refused by its size before it is read.
std::optional<std::string> readFileBytes(Files& files, const std::string& path, Text& why);
// Only the first `n` bytes (fewer when the file is shorter): enough for
// detectFormat(), whatever the file's size.
std::optional<std::string> readFileStart(Files& files, const std::string& path, std::size_t n,
                                         Text& why);

// The same for the file at `path`: one over kMaxFileBytes is refused by its
// size before it is read; one that cannot be read says why (errorText()).
ReadResult readVocabularyPath(Files& files, const std::string& path, std::optional<Format> format,
                              const ReadOptions& options);

// Anki's text export, a pasted list, or our own CSV read the lenient way
// (the strict all-or-nothing CSV import stays voktaris-db's own).
ReadResult readTextList(std::string_view bytes, const ReadOptions& options);
// KVTML 1 and 2.
ReadResult readKvtml(std::string_view bytes, const ReadOptions& options);
// .apkg and .colpkg of every generation.
ReadResult readAnkiPackage(std::string_view bytes, const ReadOptions& options);

}  // namespace vok::exchange
