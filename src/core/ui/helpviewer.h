#pragma once
// The program's help: its own HTML pages (resources under ":/help/") in one
// viewer window with a contents list, a search tab and the page itself. The
// four help requests of the program open it on the contents, on a context
// topic or on the search, and close it.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;

namespace zurozi {

// The owner window passed with every help request; nothing assigns it.
extern std::int32_t HelpOwnerWindow;

struct HelpTopic {
  const char* page;   // file under ":/help/"
  const char* title;
  std::int32_t context;  // context number of the topic, 0 for none
};

// The help pages in contents order; the first is the contents page.
const QList<HelpTopic>& HelpTopics();
// The page of a context number; the contents page for an unknown number.
QString HelpPageForContext(std::int32_t context);

class HelpViewer : public QWidget {
  Q_OBJECT
 public:
  explicit HelpViewer(QWidget* parent = nullptr);

  void showPage(const QString& page);
  void showSearch(const QString& word = {});
  // The titles of the pages whose text contains every word of `text`
  // (case ignored), in contents order; lists them on the search tab.
  QStringList search(const QString& text);

  QString currentPage() const;
  QTextBrowser* browser() const { return browser_; }
  QTabWidget* tabs() const { return tabs_; }
  QListWidget* contentsList() const { return contents_; }
  QLineEdit* searchField() const { return searchField_; }
  QListWidget* searchResults() const { return results_; }

 private:
  void openResult(int row);

  QTabWidget* tabs_ = nullptr;
  QListWidget* contents_ = nullptr;
  QLineEdit* searchField_ = nullptr;
  QListWidget* results_ = nullptr;
  QTextBrowser* browser_ = nullptr;
  QStringList resultPages_;
  QString lastSearch_;
};

// The open viewer, or null.
HelpViewer* OpenHelpViewer();

// The help requests.
void HelpQuit();                               // closes the viewer
void ShowHelpContext(std::int32_t n);          // the topic of context n
void ShowHelpContents();                       // the contents page
void ShowHelpSearch();                         // the search tab

}  // namespace zurozi
