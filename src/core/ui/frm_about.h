#pragma once
// The About box: the version line, the maker's notice and contact lines, a
// picture that opens the maker's web page and, on Ctrl + right-click on the
// right-hand picture, the main window's error-tracking numbers.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

class QLabel;

namespace zurozi {

class frm_main;

// The maker's web page, opened from the About box.
inline constexpr const char* MakerWebAddress = "https://www.torvik-instruments.example/";

class frm_About : public QDialog {
  Q_OBJECT
 public:
  explicit frm_About(QWidget* parent = nullptr);

  std::int32_t TrackCode = 0;  // the main window's ErrorTrackSum
  std::int32_t TypeCode = 0;   // the main window's LastErrorNumber

  QLabel* Label3() const { return label3_; }
  QLabel* Image1() const { return image1_; }
  QLabel* Image2() const { return image2_; }

  void Image1_Click();
  void Image2_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift);

  // Opens a web address (the desktop's browser; tests replace it).
  static std::function<void(const QString&)> OpenUrl;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Form_Load();
  QLabel* label3_ = nullptr;
  QLabel* image1_ = nullptr;
  QLabel* image2_ = nullptr;
};

// "Torvik Zurozi V3.00" from the program version.
QString AboutVersionLine(int major, int minor);

// The main window's About commands: the caption gets "*" when a window
// handler has failed, the tracking numbers are handed over and the box is
// shown modally.
void mnu_about_Click(frm_main& main);

}  // namespace zurozi
