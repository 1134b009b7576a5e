/*
 * Answers the program's prompts from a queue of scripted answers while the object lives. The
 * constructor installs it in place of the current Prompts and the destructor puts the previous one
 * back. The builder methods push answers onto the back of the queue. Each box shown is first
 * recorded in shown_; then take pops the front answer, runs its whileShown check and compares its
 * kind and expected text. File dialogs also keep their requests and can refuse a missing file, and
 * the print dialog points the printer at a PDF file.
 */
#include "support/scripted_prompts.h"

#include <QFileInfo>
#include <QPrinter>
#include <gtest/gtest.h>

namespace zurozi::test {
namespace {
// Gives the kind's name for failure messages; "?" comes back only for a value outside the enum.
const char* kindName(PromptAnswer::Kind k) {
  switch (k) {
    case PromptAnswer::Message: return "message box";
    case PromptAnswer::Input: return "input box";
    case PromptAnswer::Open: return "open dialog";
    case PromptAnswer::Save: return "save dialog";
    case PromptAnswer::Printer: return "print dialog";
  }
  return "?";
}

// An answer of `kind`; the members not given keep their defaults.
PromptAnswer Answer(PromptAnswer::Kind kind, const QString& expect, int button, const QString& text = {},
                    bool cancelInput = false) {
  PromptAnswer a;
  a.kind = kind;
  a.expectContains = expect;
  a.answer = button;
  a.text = text;
  a.cancelInput = cancelInput;
  return a;
}
}  // namespace

// previous_ is read before setPrompts(this), so the destructor restores whatever was installed,
// another ScriptedPrompts included, and nested scripts unwind in order.
ScriptedPrompts::ScriptedPrompts() : previous_(&prompts()) { setPrompts(this); }

ScriptedPrompts::~ScriptedPrompts() {
  setPrompts(previous_);
  // Each answer still queued is a box the test scripted but the code never showed, and each one
  // adds its own failure.
  for (const auto& a : script_)
    ADD_FAILURE() << "scripted " << kindName(a.kind) << " never shown (expected \""
                  << a.expectContains.toStdString() << "\")";
}

ScriptedPrompts& ScriptedPrompts::answer(int button, const QString& expect) {
  script_.push_back(Answer(PromptAnswer::Message, expect, button));
  return *this;
}
ScriptedPrompts& ScriptedPrompts::input(const QString& text, const QString& expect) {
  script_.push_back(Answer(PromptAnswer::Input, expect, mb::Ok, text));
  return *this;
}
// cancelInput true, not the Cancel button value, is what makes InputBox return nullopt instead of
// the empty text.
ScriptedPrompts& ScriptedPrompts::cancelInput(const QString& expect) {
  script_.push_back(Answer(PromptAnswer::Input, expect, mb::Cancel, {}, true));
  return *this;
}
ScriptedPrompts& ScriptedPrompts::open(const QString& fileName) {
  script_.push_back(Answer(PromptAnswer::Open, {}, mb::Ok, fileName));
  return *this;
}
// A filterIndex of 0 leaves the dialog's preselected filter in place (see fileDialog).
ScriptedPrompts& ScriptedPrompts::save(const QString& fileName, int filterIndex) {
  PromptAnswer a = Answer(PromptAnswer::Save, {}, mb::Ok, fileName);
  a.filterIndex = filterIndex;
  script_.push_back(a);
  return *this;
}
ScriptedPrompts& ScriptedPrompts::cancelDialog(PromptAnswer::Kind kind) {
  script_.push_back(Answer(kind, {}, mb::Cancel));
  return *this;
}
ScriptedPrompts& ScriptedPrompts::printToPdf(const QString& pdfPath, QPrinter::PrintRange range, int from, int to) {
  PromptAnswer a = Answer(PromptAnswer::Printer, {}, mb::Ok, pdfPath);
  a.printRange = range;
  a.fromPage = from;
  a.toPage = to;
  script_.push_back(a);
  return *this;
}

// Attaches only to the last queued answer; on an empty script the check is dropped.
ScriptedPrompts& ScriptedPrompts::whileShown(std::function<void()> check) {
  if (!script_.empty()) script_.back().whileShown = std::move(check);
  return *this;
}

bool ScriptedPrompts::take(PromptAnswer::Kind kind, const QString& text, const QString& title, PromptAnswer& out) {
  if (script_.empty()) {
    ADD_FAILURE() << "unexpected " << kindName(kind) << ": \"" << text.toStdString() << "\" ["
                  << title.toStdString() << "]";
    return false;
  }
  // The answer is popped and its whileShown run before its kind is checked, so a box of the wrong
  // kind still uses up the front answer.
  out = script_.front();
  script_.pop_front();
  if (out.whileShown) out.whileShown();
  if (out.kind != kind) {
    ADD_FAILURE() << "expected a " << kindName(out.kind) << ", got a " << kindName(kind) << ": \""
                  << text.toStdString() << "\"";
    return false;
  }
  // A missing text fails the test but still returns true, so the scripted answer is given. For
  // example, expect "Save" passes for title "Save data" even if the message lacks it.
  if (!out.expectContains.isEmpty() && !text.contains(out.expectContains) && !title.contains(out.expectContains))
    ADD_FAILURE() << kindName(kind) << " \"" << text.toStdString() << "\" [" << title.toStdString()
                  << "] lacks \"" << out.expectContains.toStdString() << "\"";
  return true;
}

int ScriptedPrompts::MsgBox(const QString& prompt, int buttons, const QString& title) {
  shown_.push_back({PromptAnswer::Message, prompt, title, buttons});
  // buttons & 7 keeps the button-set bits: with OkOnly the only button is OK, otherwise Cancel.
  // The same default answers a box that take rejected.
  if (acceptOtherMessages_ && script_.empty()) return (buttons & 7) == mb::OkOnly ? mb::Ok : mb::Cancel;
  PromptAnswer a;
  if (!take(PromptAnswer::Message, prompt, title, a)) return (buttons & 7) == mb::OkOnly ? mb::Ok : mb::Cancel;
  return a.answer;
}

// The default text is ignored; a rejected take or a scripted cancel both give nullopt.
std::optional<QString> ScriptedPrompts::InputBox(const QString& prompt, const QString& title, const QString&) {
  shown_.push_back({PromptAnswer::Input, prompt, title, 0});
  PromptAnswer a;
  if (!take(PromptAnswer::Input, prompt, title, a) || a.cancelInput) return std::nullopt;
  return a.text;
}

FileDialogResult ScriptedPrompts::fileDialog(PromptAnswer::Kind kind, const FileDialogRequest& r) {
  // The dialog's title stands for both text and title, so expectContains is matched against it.
  shown_.push_back({kind, r.title, r.title, 0});
  fileRequests.push_back(r);
  PromptAnswer a;
  FileDialogResult out;
  out.filterIndex = r.filterIndex;
  if (!take(kind, r.title, r.title, a) || a.answer == mb::Cancel) return out;
  // As the real dialog: any entry that is there and is no folder (a pipe or
  // a link to a device too) is taken.
  const QFileInfo chosen(a.text);
  // Only an open dialog with fileMustExist refuses a name. The name is kept in refusedFiles and
  // the result is returned as set up for a cancel. A save dialog takes any name.
  if (kind == PromptAnswer::Open && r.fileMustExist && (!chosen.exists() || chosen.isDir())) {
    refusedFiles.push_back(a.text);
    return out;
  }
  if (a.filterIndex > 0) out.filterIndex = a.filterIndex;
  out.cancelled = false;
  out.fileName = a.text;
  rememberFolderOf(a.text);
  return out;
}

FileDialogResult ScriptedPrompts::ShowOpen(const FileDialogRequest& r) { return fileDialog(PromptAnswer::Open, r); }
FileDialogResult ScriptedPrompts::ShowSave(const FileDialogRequest& r) { return fileDialog(PromptAnswer::Save, r); }

bool ScriptedPrompts::ShowPrinter(QPrinter& printer, bool offerSelection) {
  shown_.push_back({PromptAnswer::Printer, {}, {}, 0, offerSelection});
  PromptAnswer a;
  if (!take(PromptAnswer::Printer, {}, {}, a) || a.answer == mb::Cancel) return false;
  // A scripted selection on a dialog that does not offer it fails and returns false, as a
  // cancelled dialog would.
  if (a.printRange == QPrinter::Selection && !offerSelection) {
    ADD_FAILURE() << "the print dialog does not offer the selection";
    return false;
  }
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(a.text);
  printer.setPrintRange(a.printRange);
  // From and to pages are set only for PageRange; other ranges keep the printer's own.
  if (a.printRange == QPrinter::PageRange) printer.setFromTo(a.fromPage, a.toPage);
  return true;
}

}  // namespace zurozi::test
