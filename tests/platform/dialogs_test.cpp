/*
 * Drives the save, open, colour and print dialogs through TDialogHookScope, whose callback gets
 * the dialog in place of a user and returns whether it was confirmed. Each test checks what the
 * callback sees on entry and what the dialog keeps once Execute returns: the file name and list,
 * the filter index, a colour reduced to plain RGB, and the printer's output file.
 */
#include "platform/dialogs.h"

#include "platform/printers.h"

#include <gtest/gtest.h>

#include <string>

using namespace vrk;

TEST(FileDialogs, HookSeesTheSettingsAndAnswers)
{
  // One dialog serves all three cases, so each run starts from the name the run before it left;
  // the cancelled case expects "/tmp/colors.txt" from the second case.
  TSaveDialog dialog(nullptr);
  dialog.SetFilter("Contour Plot Colors|*.cpc|All|*.*");
  dialog.SetTitle("Store");
  dialog.SetDefaultExt("cpc");
  dialog.SetOptions(ofOverwritePrompt);
  struct Case {
    const char* name;
    bool confirm;
    std::string answer;
    bool result;
    std::string fileName;
  };
  // DefaultExt is added only to a confirmed name that has no extension: "/tmp/colors" becomes
  // "/tmp/colors.cpc", while "/tmp/colors.txt" stays as typed.
  const std::vector<Case> cases = {
      {"extension added", true, "/tmp/colors", true, "/tmp/colors.cpc"},
      {"extension kept", true, "/tmp/colors.txt", true, "/tmp/colors.txt"},
      {"cancelled", false, "/tmp/other", false, "/tmp/colors.txt"},
  };
  for (const Case& c : cases) {
    int asked = 0;
    // The hook lives for one iteration only; it must be called exactly once per Execute, and its
    // return value becomes the result.
    TDialogHookScope hook([&](TCommonDialog& d) {
      ++asked;
      auto* save = dynamic_cast<TSaveDialog*>(&d);
      EXPECT_NE(save, nullptr);
      EXPECT_TRUE(save->Saving());
      EXPECT_EQ(save->Filter(), "Contour Plot Colors|*.cpc|All|*.*");
      EXPECT_EQ(save->Title(), "Store");
      if (c.confirm)
        save->SetFileName(c.answer);
      return c.confirm;
    });
    EXPECT_EQ(dialog.Execute(), c.result) << c.name;
    EXPECT_EQ(asked, 1) << c.name;
    EXPECT_EQ(dialog.FileName(), c.fileName) << c.name;
  }
  EXPECT_EQ(dialog.Files()->Count(), 0);  // the cancelled run chose nothing
}

TEST(FileDialogs, NameWithWildcardsIsAFilterNeverAFile)
{
  struct Case {
    const char* name;
    std::string filter;
    std::string preset;
    std::string answer;  // the name confirmed; empty leaves what the dialog shows
    std::string shownFilter;
    int shownIndex;
    bool result;
  };
  // A preset name with wildcards is never shown as a file name; it becomes a filter instead. With
  // no filter set, the pattern alone becomes "*.bmp|*.bmp" at index 1; otherwise the entry whose
  // list holds it is picked, index 2 here. Only a confirmed name without wildcards succeeds.
  const std::vector<Case> cases = {
      {"pattern becomes the filter", "", "*.bmp", "", "*.bmp|*.bmp", 1, false},
      {"a filter holding it is chosen", "Text|*.txt|Bitmaps|*.png;*.bmp", "/tmp/*.bmp", "", "Text|*.txt|Bitmaps|*.png;*.bmp",
       2, false},
      {"a pattern typed in is no file", "", "*.bmp", "/tmp/x?.bmp", "*.bmp|*.bmp", 1, false},
      {"a real name is taken", "", "*.wmf", "/tmp/cloud.wmf", "*.wmf|*.wmf", 1, true},
  };
  for (const Case& c : cases) {
    TSaveDialog dialog(nullptr);
    dialog.SetFilter(c.filter);
    dialog.SetFileName(c.preset);
    TDialogHookScope hook([&](TCommonDialog& d) {
      auto& save = dynamic_cast<TSaveDialog&>(d);
      EXPECT_EQ(save.FileName(), "") << c.name;
      EXPECT_EQ(save.Filter(), c.shownFilter) << c.name;
      EXPECT_EQ(save.FilterIndex(), c.shownIndex) << c.name;
      if (!c.answer.empty())
        save.SetFileName(c.answer);
      return true;
    });
    EXPECT_EQ(dialog.Execute(), c.result) << c.name;
    // The pattern's filter exists only inside the dialog; afterwards Filter() is again what the
    // program set.
    EXPECT_EQ(dialog.Filter(), c.filter) << c.name;
    EXPECT_EQ(dialog.Files()->Count(), c.result ? 1 : 0) << c.name;
    if (c.result) {
      EXPECT_EQ(dialog.FileName(), c.answer) << c.name;
    }
  }
}

TEST(FileDialogs, OpenDialogListsTheChosenFilesAndIsCancelledOffscreen)
{
  TOpenDialog dialog(nullptr);
  dialog.SetOptions(ofAllowMultiSelect | ofFileMustExist);
  {
    // The hook fills the file list and filter index itself, and both must survive Execute.
    TDialogHookScope hook([](TCommonDialog& d) {
      auto& open = dynamic_cast<TOpenDialog&>(d);
      EXPECT_FALSE(open.Saving());
      open.Files()->Add("/data/a.asc");
      open.Files()->Add("/data/b.asc");
      open.SetFileName("/data/a.asc");
      open.SetFilterIndex(2);
      return true;
    });
    ASSERT_TRUE(dialog.Execute());
  }
  EXPECT_EQ(dialog.Files()->Count(), 2);
  EXPECT_EQ(dialog.FilterIndex(), 2);
  // No hook and no screen: nobody could answer, so the dialog is cancelled.
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), "/data/a.asc");
}

TEST(ColorDialog, ReturnsThePlainColourOfTheChoice)
{
  TColorDialog dialog(nullptr);
  dialog.SetColor(clNavy);
  TColor shown = clNone;
  TDialogHookScope hook([&](TCommonDialog& d) {
    auto& colors = dynamic_cast<TColorDialog&>(d);
    // The hook sees the colour set before Execute; its system colour comes back resolved through
    // ColorToRGB.
    shown = colors.Color();
    colors.SetColor(clBtnFace);
    return true;
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(shown, clNavy);
  EXPECT_EQ(dialog.Color(), ColorToRGB(clBtnFace));
}

TEST(PrintDialog, ConfirmingSetsUpThePrinter)
{
  TPrintDialog dialog(nullptr);
  // Confirming copies print-to-file and its name into Printer(); a later run with it off clears
  // the name again.
  dialog.SetOptions(poPrintToFile);
  {
    TDialogHookScope hook([](TCommonDialog& d) {
      auto& print = dynamic_cast<TPrintDialog&>(d);
      print.SetPrintToFile(true);
      print.SetFileName("/tmp/points.pdf");
      return true;
    });
    ASSERT_TRUE(dialog.Execute());
  }
  EXPECT_EQ(Printer().OutputFileName(), "/tmp/points.pdf");
  {
    TDialogHookScope hook([](TCommonDialog& d) {
      dynamic_cast<TPrintDialog&>(d).SetPrintToFile(false);
      return true;
    });
    ASSERT_TRUE(dialog.Execute());
  }
  EXPECT_EQ(Printer().OutputFileName(), "");
}
