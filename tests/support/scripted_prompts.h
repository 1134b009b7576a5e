#pragma once
// Prompts that answer from a script. Every box shown is recorded; a box the
// script does not expect fails the test.
#include <QPrinter>
#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "platform/prompts.h"

namespace zurozi::test {

struct PromptAnswer {
  enum Kind { Message, Input, Open, Save, Printer } kind = Message;
  QString expectContains;  // the prompt (message or title) must contain this, when set
  int answer = mb::Ok;     // Message: the button; Open/Save/Printer: mb::Ok or mb::Cancel
  QString text;            // Input: the text typed; Open/Save: the file name; Printer: PDF path
  bool cancelInput = false;
  QPrinter::PrintRange printRange = QPrinter::AllPages;  // Printer
  int fromPage = 0, toPage = 0;                          // Printer, PageRange
  int filterIndex = 0;  // Open/Save: the file type chosen (1-based); 0 keeps the one the dialog preselected
  std::function<void()> whileShown;  // runs while the box is up, before it answers
};

struct ShownPrompt {
  PromptAnswer::Kind kind;
  QString text;
  QString title;
  int buttons = 0;
  bool selectionOffered = false;  // print dialog
};

class ScriptedPrompts : public Prompts {
 public:
  ScriptedPrompts();   // installs itself
  ~ScriptedPrompts() override;  // uninstalls; fails when answers are left over

  ScriptedPrompts& answer(int button, const QString& expectContains = {});
  ScriptedPrompts& input(const QString& text, const QString& expectContains = {});
  ScriptedPrompts& cancelInput(const QString& expectContains = {});
  // An open dialog that must take an existing file refuses a name that is
  // none, or a folder; the user, refused, cancels it (the name goes to
  // `refusedFiles`).
  ScriptedPrompts& open(const QString& fileName);
  ScriptedPrompts& save(const QString& fileName, int filterIndex = 0);
  ScriptedPrompts& cancelDialog(PromptAnswer::Kind kind);
  // The print dialog answered with a PDF file and a range: all pages, pages
  // from..to, or the selection (which fails the test when the dialog does not
  // offer it).
  ScriptedPrompts& printToPdf(const QString& pdfPath, QPrinter::PrintRange range = QPrinter::AllPages, int from = 0,
                              int to = 0);
  // Runs `check` while the most recently scripted box is shown.
  ScriptedPrompts& whileShown(std::function<void()> check);

  // Message boxes left over once the script is used up are answered with OK
  // (Cancel where there is no OK) instead of failing the test: for a test
  // whose outcome messages depend on timing it does not control.
  ScriptedPrompts& acceptOtherMessages() {
    acceptOtherMessages_ = true;
    return *this;
  }

  const std::vector<ShownPrompt>& shown() const { return shown_; }
  std::size_t pending() const { return script_.size(); }

  int MsgBox(const QString& prompt, int buttons, const QString& title) override;
  std::optional<QString> InputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
  FileDialogResult ShowOpen(const FileDialogRequest& request) override;
  FileDialogResult ShowSave(const FileDialogRequest& request) override;
  bool ShowPrinter(QPrinter& printer, bool offerSelection = false) override;

  std::vector<FileDialogRequest> fileRequests;  // every open/save request, in order
  std::vector<QString> refusedFiles;            // names an open dialog refused

 private:
  bool take(PromptAnswer::Kind kind, const QString& text, const QString& title, PromptAnswer& out);
  FileDialogResult fileDialog(PromptAnswer::Kind kind, const FileDialogRequest& request);
  Prompts* previous_ = nullptr;
  std::deque<PromptAnswer> script_;
  std::vector<ShownPrompt> shown_;
  bool acceptOtherMessages_ = false;
};

}  // namespace zurozi::test
