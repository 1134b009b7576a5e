/*
 * Puts the program's message boxes, input box, file dialogs and print dialog behind the Prompts
 * interface: prompts() returns the object given to setPrompts when there is one, else a QtPrompts
 * built on the Qt dialogs. Each dialog is parented to PromptOwnerWindow and centred over it. A
 * PromptOwner names the asking window for its own scope and restores the previous one when it
 * ends, so nested scopes unwind in order. The filter helpers turn "name|patterns|name|patterns"
 * text into Qt name filters and 1-based filter indexes.
 */
#include "platform/prompts.h"

#include "platform/boxwords.h"
#include "platform/windowplace.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace zurozi {
namespace {

// Not owned here; setPrompts(nullptr) goes back to the Qt dialogs.
Prompts* g_override = nullptr;

// A guarded pointer, so a window deleted while it is still registered reads as null instead of
// dangling.
QPointer<QWidget>& askingWindow() {
  static QPointer<QWidget> w;
  return w;
}

QWidget* dialogParent() { return PromptOwnerWindow(); }

// A box or dialog of the service opens centred over the window that asks.
void ownedByAsker(QDialog& dialog) { OpenOver(&dialog, dialog.parentWidget()); }

struct ButtonSpec {
  QMessageBox::StandardButton button;
  int answer;
};

QList<ButtonSpec> buttonsFor(int set) {
  // The low three bits choose the button set; any unmatched value gives a single OK button.
  switch (set & 7) {
    case mb::OkCancel: return {{QMessageBox::Ok, mb::Ok}, {QMessageBox::Cancel, mb::Cancel}};
    case mb::AbortRetryIgnore:
      return {{QMessageBox::Abort, mb::Abort}, {QMessageBox::Retry, mb::Retry}, {QMessageBox::Ignore, mb::Ignore}};
    case mb::YesNoCancel:
      return {{QMessageBox::Yes, mb::Yes}, {QMessageBox::No, mb::No}, {QMessageBox::Cancel, mb::Cancel}};
    case mb::YesNo: return {{QMessageBox::Yes, mb::Yes}, {QMessageBox::No, mb::No}};
    case mb::RetryCancel: return {{QMessageBox::Retry, mb::Retry}, {QMessageBox::Cancel, mb::Cancel}};
    default: return {{QMessageBox::Ok, mb::Ok}};
  }
}

QMessageBox::Icon iconFor(int buttons) {
  // The bits of 0x70 hold the icon; an unmatched value shows no icon.
  switch (buttons & 0x70) {
    case mb::Critical: return QMessageBox::Critical;
    case mb::Question: return QMessageBox::Question;
    case mb::Exclamation: return QMessageBox::Warning;
    case mb::Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

QString qtFilter(const QString& filter) { return Prompts::parseFilter(filter).join(QStringLiteral(";;")); }

}  // namespace

QString AppTitle() { return QStringLiteral("Zurozi"); }

// The previous asker is saved before it is replaced so that the destructor can restore it; the
// top-level window of the asker is stored, not the widget itself.
PromptOwner::PromptOwner(QWidget* asker) : previous_(askingWindow()) {
  askingWindow() = asker ? asker->window() : nullptr;
}

PromptOwner::~PromptOwner() { askingWindow() = previous_; }

QWidget* PromptOwnerWindow() {
  // The fallback order is the registered asker while visible, then the active window, then the
  // focus widget's window, then any visible main window; null leaves the dialog without a parent.
  if (QWidget* w = askingWindow(); w && w->isVisible()) return w;
  if (QWidget* w = QApplication::activeWindow()) return w;
  if (QWidget* f = QApplication::focusWidget(); f && f->window()->isVisible()) return f->window();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return w;
  return nullptr;
}

Prompts& prompts() {
  static QtPrompts real;
  return g_override ? *g_override : real;
}

void setPrompts(Prompts* p) { g_override = p; }

QStringList Prompts::parseFilter(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList out;
  // The parts are read in pairs, so a trailing name without patterns is dropped: "Text|*.txt|All"
  // gives one entry.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    // "*.*" is every file, also one whose name has no dot; the toolkit's
    // "*.*" would pass over such a name, so the list says "*".
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
      patterns << (p.trimmed() == QStringLiteral("*.*") ? QStringLiteral("*") : p.trimmed());
    QString name = parts[i];
    // The toolkit reads the patterns from the parentheses of the name.
    const int open = name.indexOf(QLatin1Char('('));
    if (open >= 0) name = name.left(open).trimmed();
    // For example "Text (*.txt)|*.txt;*.log" becomes "Text (*.txt *.log)".
    out << QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')).simplified());
  }
  return out;
}

QStringList Prompts::filterPatterns(const QString& filter, int index) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  // The index is 1-based, as in the dialogs: index 2 reads parts[3], the second pattern list.
  const int at = (index - 1) * 2 + 1;
  if (index < 1 || at >= parts.size()) return {};
  return parts[at].split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QString Prompts::withChosenExtension(const QString& name, const QString& filter, int index) {
  // A name that has its own suffix, or that ends in a dot, is kept as typed; a trailing dot
  // therefore asks for no extension.
  if (name.endsWith(QLatin1Char('.')) || !QFileInfo(name).suffix().isEmpty()) return name;
  const QStringList patterns = filterPatterns(filter, index);
  const QString pattern = patterns.isEmpty() ? QString() : patterns.front().trimmed();
  // Only a first pattern of the form "*.ext" gives an extension: "*.txt" adds ".txt", while "*.*",
  // "*" and "*.t?t" leave the name as it is.
  if (!pattern.startsWith(QStringLiteral("*."))) return name;
  const QString extension = pattern.mid(2);
  if (extension.isEmpty() || extension.contains(QLatin1Char('*')) || extension.contains(QLatin1Char('?')))
    return name;
  return name + QLatin1Char('.') + extension;
}

void Prompts::rememberFolderOf(const QString& path) {
  if (!path.isEmpty()) currentFolder_ = QFileInfo(path).absolutePath();
}

int QtPrompts::MsgBox(const QString& prompt, int buttons, const QString& title) {
  const BoxText text(prompt);
  QMessageBox box(iconFor(buttons), title.isEmpty() ? AppTitle() : title, text.shown(), QMessageBox::NoButton,
                  dialogParent());
  if (text.joins()) KeepCopiesAsGiven(box, text);
  ownedByAsker(box);
  const auto specs = buttonsFor(buttons);
  QList<QAbstractButton*> made;
  for (const auto& s : specs) made << box.addButton(s.button);
  // The default-button flags pick index 2 or 1; when the set has fewer buttons than that, no
  // default is set.
  const int def = (buttons & mb::DefaultButton3) ? 2 : (buttons & mb::DefaultButton2) ? 1 : 0;
  if (def < made.size()) box.setDefaultButton(qobject_cast<QPushButton*>(made[def]));
  box.exec();
  // The clicked button is mapped back by position, since specs and made are built in the same
  // order.
  for (int i = 0; i < made.size(); ++i)
    if (box.clickedButton() == made[i]) return specs[i].answer;
  // Closed by Escape or the close box: the Cancel answer where there is one.
  for (const auto& s : specs)
    if (s.answer == mb::Cancel || s.answer == mb::No) return s.answer;
  // Only the OK and Abort/Retry/Ignore sets lack both Cancel and No; they answer with their first
  // button.
  return specs.front().answer;
}

std::optional<QString> QtPrompts::InputBox(const QString& prompt, const QString& title,
                                           const QString& defaultText) {
  QInputDialog dlg(dialogParent());
  ownedByAsker(dlg);
  dlg.setWindowTitle(title.isEmpty() ? AppTitle() : title);
  dlg.setLabelText(prompt);
  dlg.setTextEchoMode(QLineEdit::Normal);
  dlg.setTextValue(defaultText);
  // Cancel or the close box gives nullopt, which a caller can tell apart from an accepted empty
  // text.
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  return dlg.textValue();
}

FileDialogResult QtPrompts::ShowOpen(const FileDialogRequest& r) {
  // An empty initDir falls back to the folder remembered from the last accepted file dialog.
  QFileDialog dlg(dialogParent(), r.title, r.initDir.isEmpty() ? currentFolder() : r.initDir, qtFilter(r.filter));
  ownedByAsker(dlg);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setFileMode(r.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dlg.setOption(QFileDialog::DontUseNativeDialog, false);
  const QStringList names = parseFilter(r.filter);
  if (r.filterIndex >= 1 && r.filterIndex <= names.size()) dlg.selectNameFilter(names[r.filterIndex - 1]);
  if (!r.fileName.isEmpty()) dlg.selectFile(r.fileName);
  FileDialogResult out;
  // On cancel the result goes back untouched; only an accepted name clears cancelled.
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return out;
  out.cancelled = false;
  out.fileName = dlg.selectedFiles().front();
  // indexOf gives -1 when the chosen filter is not in the list, so filterIndex then becomes 0.
  out.filterIndex = int(names.indexOf(dlg.selectedNameFilter())) + 1;
  rememberFolderOf(out.fileName);
  return out;
}

FileDialogResult QtPrompts::ShowSave(const FileDialogRequest& r) {
  QFileDialog dlg(dialogParent(), r.title, r.initDir.isEmpty() ? currentFolder() : r.initDir, qtFilter(r.filter));
  ownedByAsker(dlg);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  // With overwritePrompt false, Qt's overwrite confirmation is switched off.
  dlg.setOption(QFileDialog::DontConfirmOverwrite, !r.overwritePrompt);
  if (!r.defaultExt.isEmpty()) dlg.setDefaultSuffix(r.defaultExt);
  const QStringList names = parseFilter(r.filter);
  if (r.filterIndex >= 1 && r.filterIndex <= names.size()) dlg.selectNameFilter(names[r.filterIndex - 1]);
  if (!r.fileName.isEmpty()) dlg.selectFile(r.fileName);
  FileDialogResult out;
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return out;
  out.cancelled = false;
  out.fileName = dlg.selectedFiles().front();
  out.filterIndex = int(names.indexOf(dlg.selectedNameFilter())) + 1;
  rememberFolderOf(out.fileName);
  return out;
}

bool QtPrompts::ShowPrinter(QPrinter& printer, bool offerSelection) {
  QPrintDialog dlg(&printer, dialogParent());
  ownedByAsker(dlg);
  dlg.setOption(QAbstractPrintDialog::PrintSelection, offerSelection);
  // A caller that preset a page range offers it as the dialog's limits.
  if (printer.toPage() > 0) dlg.setMinMax(1, printer.toPage());
  return dlg.exec() == QDialog::Accepted;
}

}  // namespace zurozi
