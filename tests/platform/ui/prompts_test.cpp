#include "platform/prompts.h"

#include <gtest/gtest.h>

#include "support/scripted_prompts.h"

namespace zurozi {
namespace {

TEST(Prompts, FilterStringsBecomeToolkitFilters) {
  const QString filter = "Data Files (*.Dat)|*.Dat|Logs|*.log;*.Lg2|All Files (*.*)|*.*";
  EXPECT_EQ(Prompts::parseFilter(filter),
            (QStringList{"Data Files (*.Dat)", "Logs (*.log *.Lg2)", "All Files (*.*)"}));
  EXPECT_EQ(Prompts::filterPatterns(filter, 2), (QStringList{"*.log", "*.Lg2"}));
  EXPECT_TRUE(Prompts::filterPatterns(filter, 4).isEmpty());
  EXPECT_TRUE(Prompts::parseFilter("dangling|").size() == 1);
}

TEST(Prompts, ScriptAnswersInOrderAndKeepsTheCurrentFolder) {
  test::ScriptedPrompts script;
  script.answer(mb::No, "save").input("Site 4").save("/tmp/logs/x.Dat");
  EXPECT_EQ(prompts().MsgBox("Do you want to save?", mb::YesNoCancel, "Zurozi"), mb::No);
  EXPECT_EQ(prompts().InputBox("Name?").value_or(""), "Site 4");
  const FileDialogResult r = prompts().ShowSave({});
  EXPECT_FALSE(r.cancelled);
  EXPECT_EQ(r.fileName, "/tmp/logs/x.Dat");
  EXPECT_EQ(prompts().currentFolder(), "/tmp/logs");
  EXPECT_EQ(script.shown().size(), 3u);
}

}  // namespace
}  // namespace zurozi
