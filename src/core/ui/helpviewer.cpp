/*
 * Runs the program's help as a single viewer window over HTML pages compiled in as resources. A
 * static QPointer holds that viewer. ensureViewer creates it on the first request, registers the
 * resources, places it and brings it forward, and each request function then picks the page or
 * tab. HelpTopics fixes the page order used by the contents list, the search results and the
 * context-number lookup. Search converts each page to plain text once and caches it, and keeps the
 * matched pages so that a chosen result opens its page and highlights the first search word.
 */
#include "core/ui/helpviewer.h"

#include "platform/formfit.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

// The help pages are compiled into the window library; a static library needs
// them registered by name.
static void initHelpResources() { Q_INIT_RESOURCE(help); }

namespace zurozi {

std::int32_t HelpOwnerWindow = 0;

namespace {
constexpr const char* ResourceFolder = ":/help/";

// A QPointer becomes null when the viewer deletes itself on close, so the next request builds a
// new viewer instead of using a deleted one.
QPointer<HelpViewer>& viewer() {
  static QPointer<HelpViewer> v;
  return v;
}

HelpViewer& ensureViewer() {
  const bool created = !viewer();
  // Taken before the new viewer is shown, while the requesting window is still the active one.
  QWidget* owner = QApplication::activeWindow();
  if (created) {
    initHelpResources();
    viewer() = new HelpViewer;
    FitWindow(viewer(), viewer()->size(), false);
  }
  HelpViewer& v = *viewer();
  v.show();
  // A new viewer opens whole on the desktop, over the window it was asked from.
  if (created) CentreOnOwner(&v, owner);
  // Brings forward a viewer that was already open, possibly behind other windows.
  v.raise();
  v.activateWindow();
  return v;
}

// The plain text of a page, for the search.
const QString& pageText(const QString& page) {
  // Keyed by page name. A page that cannot be opened caches empty text, so it never matches and is
  // not read again.
  static QHash<QString, QString> cache;
  auto it = cache.find(page);
  if (it == cache.end()) {
    QFile f(QString::fromLatin1(ResourceFolder) + page);
    QString text;
    if (f.open(QIODevice::ReadOnly)) {
      QTextDocument doc;
      // The HTML is reduced to plain text so that tags and attribute values cannot match a search
      // word.
      doc.setHtml(QString::fromUtf8(f.readAll()));
      text = doc.toPlainText();
    }
    it = cache.insert(page, text);
  }
  return *it;
}
}  // namespace

const QList<HelpTopic>& HelpTopics() {
  static const QList<HelpTopic> topics = {
      {"index.html", "Contents", 0},
      {"getting_started.html", "Getting started", 0},
      {"data_files.html", "Opening and saving data logs", 0},
      {"graphs.html", "The graph window", 0},
      {"tables.html", "Data table, printing and export", 0},
      {"units.html", "Changing units", 0},
      {"retrieve.html", "Retrieving a log from an instrument", 0},
      {"communication.html", "Communication settings", 120},
      {"monitor.html", "Real-time monitor", 0},
      {"radio.html", "Radio logging and SMS reports", 0},
      {"tools.html", "Data tools", 0},
  };
  return topics;
}

QString HelpPageForContext(std::int32_t context) {
  // Context 0 never matches, even though most topics carry 0, so 0 and any unknown number fall
  // through to the first page, the contents page; 120 gives communication.html.
  for (const HelpTopic& t : HelpTopics())
    if (context != 0 && t.context == context) return QString::fromLatin1(t.page);
  return QString::fromLatin1(HelpTopics().front().page);
}

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("HelpViewer"));
  setWindowTitle(QStringLiteral("Torvik Zurozi Help"));
  // Closing deletes the viewer, which also nulls the pointer held by viewer().
  setAttribute(Qt::WA_DeleteOnClose);
  resize(760, 520);

  tabs_ = new QTabWidget;
  contents_ = new QListWidget;
  contents_->setObjectName(QStringLiteral("HelpContents"));
  for (const HelpTopic& t : HelpTopics()) contents_->addItem(QString::fromLatin1(t.title));
  tabs_->addTab(contents_, QStringLiteral("Contents"));

  auto* searchTab = new QWidget;
  auto* searchLayout = new QVBoxLayout(searchTab);
  searchLayout->addWidget(new QLabel(QStringLiteral("Type the word to find:")));
  searchField_ = new QLineEdit;
  searchField_->setObjectName(QStringLiteral("HelpSearchText"));
  auto* find = new QPushButton(QStringLiteral("Find"));
  auto* row = new QHBoxLayout;
  row->addWidget(searchField_, 1);
  row->addWidget(find);
  searchLayout->addLayout(row);
  results_ = new QListWidget;
  results_->setObjectName(QStringLiteral("HelpSearchResults"));
  searchLayout->addWidget(results_, 1);
  tabs_->addTab(searchTab, QStringLiteral("Search"));

  browser_ = new QTextBrowser;
  browser_->setObjectName(QStringLiteral("HelpPage"));
  browser_->setOpenExternalLinks(true);
  // Lets relative links and images inside the pages resolve under the resource folder.
  browser_->setSearchPaths({QString::fromLatin1(ResourceFolder)});

  auto* split = new QSplitter;
  split->addWidget(tabs_);
  split->addWidget(browser_);
  // The page pane takes three times the extra width given to the tabs.
  split->setStretchFactor(1, 3);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(split);

  connect(contents_, &QListWidget::currentRowChanged, this, [this](int r) {
    // Rows line up with HelpTopics because the list was filled from it in the same order.
    if (r >= 0 && r < HelpTopics().size()) showPage(QString::fromLatin1(HelpTopics()[r].page));
  });
  auto runSearch = [this] { search(searchField_->text()); };
  connect(find, &QPushButton::clicked, this, runSearch);
  connect(searchField_, &QLineEdit::returnPressed, this, runSearch);
  connect(results_, &QListWidget::currentRowChanged, this, &HelpViewer::openResult);
  // Choosing the search tab puts the cursor in its box, ready for the word.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
    // The layouts make the search tab the parent of searchField_, so this test identifies that
    // tab.
    if (tabs_->widget(tab) == searchField_->parentWidget()) searchField_->setFocus();
  });
  // Escape closes the viewer, wherever the cursor is in it.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // The shortcut fires wherever focus is inside the viewer, not only on the widget that owns it.
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, &QWidget::close);
}

// Empty until a page has been shown, which ShowHelpSearch checks.
QString HelpViewer::currentPage() const { return browser_->source().fileName(); }

void HelpViewer::showPage(const QString& page) {
  // Builds a URL of the form qrc:/help/page.
  browser_->setSource(QUrl(QStringLiteral("qrc") + QString::fromLatin1(ResourceFolder) + page));
  for (int i = 0; i < HelpTopics().size(); ++i) {
    if (QString::fromLatin1(HelpTopics()[i].page) != page) continue;
    // Blocked so that selecting the row does not fire currentRowChanged and load the same page
    // again.
    QSignalBlocker block(contents_);
    contents_->setCurrentRow(i);
  }
}

void HelpViewer::showSearch(const QString& word) {
  // Index 1 is the search tab, the second tab added.
  tabs_->setCurrentIndex(1);
  searchField_->setText(word);
  searchField_->setFocus();
  // An empty word only places the cursor in the box.
  if (!word.isEmpty()) search(word);
}

QStringList HelpViewer::search(const QString& text) {
  // Whitespace is collapsed first, so "  flow   rate " yields the words flow and rate.
  const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QStringList titles;
  resultPages_.clear();
  // Only the first word is kept, for highlighting on the opened page.
  lastSearch_ = words.value(0);
  if (!words.isEmpty()) {
    for (const HelpTopic& t : HelpTopics()) {
      const QString& body = pageText(QString::fromLatin1(t.page));
      const bool all = std::all_of(words.begin(), words.end(),
                                   [&](const QString& w) { return body.contains(w, Qt::CaseInsensitive); });
      if (!all) continue;
      titles << QString::fromLatin1(t.title);
      resultPages_ << QString::fromLatin1(t.page);
    }
  }
  // Blocked so that clearing and refilling the list does not call openResult.
  QSignalBlocker block(results_);
  results_->clear();
  results_->addItems(titles);
  // This row has no entry in resultPages_, so openResult ignores a click on it.
  if (titles.isEmpty() && !words.isEmpty()) results_->addItem(QStringLiteral("No topics found."));
  return titles;
}

void HelpViewer::openResult(int row) {
  if (row < 0 || row >= resultPages_.size()) return;
  showPage(resultPages_[row]);
  if (!lastSearch_.isEmpty()) browser_->find(lastSearch_);
}

HelpViewer* OpenHelpViewer() { return viewer(); }

void HelpQuit() {
  if (HelpViewer* v = viewer()) {
    // Deleting at once rather than waiting for the deferred delete that close schedules nulls
    // viewer() before HelpQuit returns.
    v->close();
    delete v;
  }
}

void ShowHelpContext(std::int32_t n) { ensureViewer().showPage(HelpPageForContext(n)); }

void ShowHelpContents() {
  HelpViewer& v = ensureViewer();
  v.tabs()->setCurrentIndex(0);
  v.showPage(HelpPageForContext(0));
}

void ShowHelpSearch() {
  HelpViewer& v = ensureViewer();
  // A viewer just created has shown no page yet, so the contents page goes beside the search tab.
  if (v.currentPage().isEmpty()) v.showPage(HelpPageForContext(0));
  v.showSearch();
}

}  // namespace zurozi
