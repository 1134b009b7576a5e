#pragma once
// Message boxes, input boxes and the open/save/print dialogs. Every window asks
// through the one Prompts instance; tests install a scripted one.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;
class QPrinter;

namespace zurozi {

// Button sets, icons and answers, with the values the program's callers pass
// and compare.
namespace mb {
inline constexpr int OkOnly = 0, OkCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4,
                     RetryCancel = 5;
inline constexpr int Critical = 16, Question = 32, Exclamation = 48, Information = 64;
inline constexpr int DefaultButton2 = 256, DefaultButton3 = 512;
inline constexpr int Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7;
}  // namespace mb

struct FileDialogRequest {
  QString title;
  QString filter;        // "Data Files (*.Dat)|*.Dat|All Files (*.*)|*.*"
  int filterIndex = 1;   // 1-based, as the filter strings count
  QString initDir;
  QString fileName;      // proposed name (save) or preset
  QString defaultExt;
  bool overwritePrompt = false;
  // An open dialog takes only a file that exists, as open dialogs do; it
  // refuses a name typed for one that does not. The save dialog ignores this.
  bool fileMustExist = true;
};

struct FileDialogResult {
  bool cancelled = true;  // the dialog's Cancel (error 32755 where a caller asks for it)
  QString fileName;       // full path
  int filterIndex = 1;
};

class Prompts {
 public:
  virtual ~Prompts() = default;

  // A modal message box; returns one of the mb:: answers.
  virtual int MsgBox(const QString& prompt, int buttons = mb::OkOnly, const QString& title = {}) = 0;
  // A modal input box; nullopt when cancelled (the program reads that as "").
  virtual std::optional<QString> InputBox(const QString& prompt, const QString& title = {},
                                          const QString& defaultText = {}) = 0;
  virtual FileDialogResult ShowOpen(const FileDialogRequest& request) = 0;
  virtual FileDialogResult ShowSave(const FileDialogRequest& request) = 0;
  // Chooses the printer for one job; false when cancelled. Tests print to PDF.
  // With `offerSelection` the dialog also offers printing the selection; the
  // choice comes back in the printer's print range.
  virtual bool ShowPrinter(QPrinter& printer, bool offerSelection = false) = 0;

  // The folder of the last file chosen in an open or save dialog.
  QString currentFolder() const { return currentFolder_; }
  void setCurrentFolder(const QString& folder) { currentFolder_ = folder; }

  // "Name (*.x)|*.x|All (*.*)|*.*" -> {"Name (*.x)", "All (*.*)"} with the
  // patterns in the form the toolkit's dialogs take (case ignored on match).
  static QStringList parseFilter(const QString& filter);
  // The patterns of one filter entry (1-based), e.g. {"*.Dat"}.
  static QStringList filterPatterns(const QString& filter, int index);
  // The name a save dialog's choice stands for: a name typed without an
  // extension gets the extension of the file type chosen (entry `index`,
  // "*.txt" gives ".txt"). A name with an extension of its own, one ending in
  // a dot, or a type of any extension ("*.*") is used as typed.
  static QString withChosenExtension(const QString& name, const QString& filter, int index);

 protected:
  void rememberFolderOf(const QString& path);

 private:
  QString currentFolder_;
};

// The process-wide instance (the toolkit's dialogs unless a test installed
// another). Does not take ownership.
Prompts& prompts();
void setPrompts(Prompts* p);

// The real dialogs.
class QtPrompts : public Prompts {
 public:
  int MsgBox(const QString& prompt, int buttons, const QString& title) override;
  std::optional<QString> InputBox(const QString& prompt, const QString& title,
                                  const QString& defaultText) override;
  FileDialogResult ShowOpen(const FileDialogRequest& request) override;
  FileDialogResult ShowSave(const FileDialogRequest& request) override;
  bool ShowPrinter(QPrinter& printer, bool offerSelection = false) override;
};

// While it lives, the boxes and dialogs of the Prompts service open over
// `asker`'s window, the window that asks, rather than over the active one.
class PromptOwner {
 public:
  explicit PromptOwner(QWidget* asker);
  ~PromptOwner();
  PromptOwner(const PromptOwner&) = delete;
  PromptOwner& operator=(const PromptOwner&) = delete;

 private:
  QPointer<QWidget> previous_;
};

// The window a box opens over: the asker of the innermost PromptOwner, else
// the active window, else the window holding the focus, else the first
// visible main window; null when there is none. Boxes open centred over it,
// inside the available desktop.
QWidget* PromptOwnerWindow();

// Title used where a caller passes none.
QString AppTitle();

}  // namespace zurozi
