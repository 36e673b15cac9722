// A Context derived from another carries every member it does not change.
#include "platform/context.h"

#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/memory_files.h"

namespace vok {
namespace {

// A platform over files in memory holding one file.
HeadlessPlatform withOneFile() {
  auto files = std::make_unique<MemoryFiles>();
  files->create("VOKTARIS.HLP");
  return HeadlessPlatform(true, true, std::move(files));
}

// Bug: withPrinter and withFiles copied the members by hand and left the
// open file handles out, so a handle open in the base was unknown in the
// copy. The binding below names every member: a member added to Context
// stops this test compiling until it is named here and its carrying checked.
TEST(ContextDerive, CarriesEveryMemberItDoesNotChange) {
  HeadlessPlatform p = withOneFile();
  Context& base = p.context();
  base.programPath = "/opt/voktaris/voktaris";
  const int open = base.handles.open(base.files, "VOKTARIS.HLP", OpenMode::kRead);
  ASSERT_GE(open, 0);

  CapturedPrinter printer;
  MemoryFiles files;
  Context derived = derive(base, {.files = &files, .printer = &printer});

  auto& [screen, keyboard, clock, filesOf, sound, printerOf, mouse, speaker, handles, programPath,
         random] = derived;
  EXPECT_EQ(&screen, &base.screen);
  EXPECT_EQ(&keyboard, &base.keyboard);
  EXPECT_EQ(&clock, &base.clock);
  EXPECT_EQ(&filesOf, &files);
  EXPECT_EQ(&sound, &base.sound);
  EXPECT_EQ(&printerOf, &printer);
  EXPECT_EQ(&mouse, &base.mouse);
  EXPECT_EQ(&speaker, &base.speaker);
  EXPECT_EQ(handles.get(open), base.handles.get(open)) << "the base's open file is open here";
  EXPECT_EQ(programPath, base.programPath);
  ASSERT_TRUE(random);
  HeadlessPlatform twin;  // the same seed: the derived numbers are the base's
  EXPECT_EQ(random(), twin.context().random());

  // A file opened through the derived context is open in the base too.
  const int mine = derived.handles.open(base.files, "VOKTARIS.HLP", OpenMode::kRead);
  EXPECT_NE(base.handles.get(mine), nullptr);
}

TEST(ContextDerive, WithPrinterAndWithFilesKeepTheOpenHandles) {
  HeadlessPlatform p = withOneFile();
  Context& base = p.context();
  const int open = base.handles.open(base.files, "VOKTARIS.HLP", OpenMode::kRead);
  ASSERT_GE(open, 0);
  CapturedPrinter printer;
  MemoryFiles files;
  EXPECT_NE(withPrinter(base, printer).handles.get(open), nullptr);
  EXPECT_NE(withFiles(base, files).handles.get(open), nullptr);
  EXPECT_EQ(&withPrinter(base, printer).printer, &printer);
  EXPECT_EQ(&withFiles(base, files).files, &files);
}

}  // namespace
}  // namespace vok
