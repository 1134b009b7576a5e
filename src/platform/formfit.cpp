/*
 * Converts twip designs to pixels at the real font, and sizes, places and widens windows and
 * controls to fit their text and the desktop. FormScale measures the font once (dpi, average
 * letter width, line height), then scales each twip value by it. ContentSize feeds FitWindow,
 * which clamps to AvailableDesktop less a frame allowance; CentreOnDesktop finishes through
 * KeepOnDesktop. GrowToText and WidenToEntries measure text through the style, so margins, frames
 * and indicators are counted, and they enlarge a control only when it is narrower than its text
 * needs.
 */
#include "platform/formfit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>

namespace zurozi {
namespace {

// The design font's dialog units at 96 dpi: average letter width and line
// height in pixels.
constexpr double kDesignLetterWidth = 6.0;
constexpr double kDesignLineHeight = 13.0;
constexpr double kTwipsPerInch = 1440.0;

// Room a top-level window's frame takes around its client area when the
// window system has not told yet.
constexpr QSize kFrameAllowance(16, 40);

// The mean advance over upper- and lower-case letters, so it can be compared with the design's
// 6-pixel average letter.
double averageLetterWidth(const QFontMetricsF& fm) {
  static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return fm.horizontalAdvance(letters) / double(letters.size());
}

// The size a button's caption needs: the text in its font plus what the style
// keeps between the button's edge and its text (push buttons: the button
// margin and frame; options and check boxes: the indicator and its gap).
QSize buttonNeed(QAbstractButton* b) {
  // TextShowMnemonic measures the caption as drawn, without the mnemonic marker.
  const QSize text = b->fontMetrics().size(Qt::TextShowMnemonic, b->text());
  QSize icon;
  // The icon plus a 4-pixel gap before the text.
  if (!b->icon().isNull()) icon = b->iconSize() + QSize(4, 0);
  const QSize inner(text.width() + icon.width(), std::max(text.height(), icon.height()));
  QStyleOptionButton opt;
  opt.initFrom(b);
  opt.text = b->text();
  if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
    // A large probe rectangle keeps the contents rectangle from being clipped, so the width
    // difference is exactly the indicator and its gap; 2 pixels of slack are added each way.
    opt.rect = QRect(QPoint(0, 0), QSize(1000, 1000));
    const QRect contents = b->style()->subElementRect(
        qobject_cast<QCheckBox*>(b) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &opt, b);
    return inner + QSize(opt.rect.width() - contents.width() + 2, 2);
  }
  // The margin plus a frame on each side; it is added to both width and height, with 2 more pixels
  // of width.
  const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, b) +
                     2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, b);
  return inner + QSize(margin + 2, margin);
}

}  // namespace

// Without a form, the application font and the primary screen's dpi are used; dpi stays 96 when
// there is no screen.
FormScale::FormScale(const QWidget* form) {
  const QFont font = form ? form->font() : QApplication::font();
  if (form) dpi_ = form->logicalDpiY();
  else if (const QScreen* s = QGuiApplication::primaryScreen()) dpi_ = s->logicalDotsPerInchY();
  // Metrics for the form's own paint device, so they match its dpi; the cast is needed because the
  // constructor takes a non-const device.
  const QFontMetricsF fm(font, form ? const_cast<QWidget*>(form) : nullptr);
  // At 96 dpi the unit is 1: a font averaging 7.2 pixels a letter gives sx 1.2, a 16-pixel line
  // gives sy about 1.23, and a smaller font stays at 1.0.
  const double unit = dpi_ / 96.0;
  sx_ = std::max(1.0, averageLetterWidth(fm) / (kDesignLetterWidth * unit));
  sy_ = std::max(1.0, fm.height() / (kDesignLineHeight * unit));
}

// 1440 twips at 96 dpi are 96 pixels (15 twips a pixel); with sx 1.2, 1500 twips give 100 * 1.2 =
// 120 pixels, rounded to the nearest.
int FormScale::x(int twips) const { return int(std::lround(twips * dpi_ / kTwipsPerInch * sx_)); }
int FormScale::y(int twips) const { return int(std::lround(twips * dpi_ / kTwipsPerInch * sy_)); }

QRect FormScale::rect(int leftTw, int topTw, int widthTw, int heightTw) const {
  // Edges are converted, not sizes, so that neighbours that touch in the
  // design still touch.
  const int l = x(leftTw), t = y(topTw);
  // At scale 1, left 22 and width 22 twips: a converted size would be 1 pixel, ending at 2, while
  // a neighbour at 44 twips starts at 3; converting edges gives 3 - 1 = 2.
  return QRect(l, t, x(leftTw + widthTw) - l, y(topTw + heightTw) - t);
}

// Sizes are converted directly, without the edge matching of rect.
QSize FormScale::size(int widthTw, int heightTw) const { return QSize(x(widthTw), y(heightTw)); }

void FormScale::place(QWidget* control, int leftTw, int topTw, int widthTw, int heightTw) const {
  control->setGeometry(rect(leftTw, topTw, widthTw, heightTw));
}

QRect AvailableDesktop(const QWidget* window) {
  const QScreen* s = window ? window->screen() : nullptr;
  if (!s) s = QGuiApplication::primaryScreen();
  // 1280 x 800 is used only when no screen exists at all.
  return s ? s->availableGeometry() : QRect(0, 0, 1280, 800);
}

QSize ContentSize(const QWidget* window) {
  // The larger of the layout's size hint and its minimum size, dimension by dimension.
  if (QLayout* l = window->layout()) return l->totalSizeHint().expandedTo(l->totalMinimumSize());
  int right = 0, bottom = 0, left = std::numeric_limits<int>::max(), top = std::numeric_limits<int>::max();
  for (const QObject* o : window->children()) {
    const auto* c = qobject_cast<const QWidget*>(o);
    if (!c || c->isWindow() || c->isHidden()) continue;
    const QRect g = c->geometry();
    // right() and bottom() are inclusive, hence the + 1.
    right = std::max(right, g.right() + 1);
    bottom = std::max(bottom, g.bottom() + 1);
    left = std::min(left, g.left());
    top = std::min(top, g.top());
  }
  // No visible child: an invalid size, which FitWindow's expandedTo leaves without effect.
  if (right == 0) return {};
  // The left and top margin, held to 0..16 pixels, is repeated at the right and bottom: children
  // from x 8 to 199 give a width of 200 + 8 = 208.
  return QSize(right + std::clamp(left, 0, 16), bottom + std::clamp(top, 0, 16));
}

QSize FitWindow(QWidget* window, QSize design, bool fixed) {
  QSize size = design.expandedTo(ContentSize(window));
  QSize frame = kFrameAllowance;
  // Only a visible top-level window has a frame the window system has reported; the allowance
  // remains the minimum.
  if (window->isWindow() && window->isVisible())
    frame = frame.expandedTo(window->frameGeometry().size() - window->geometry().size());
  const QSize room = AvailableDesktop(window).size() - frame;
  // With 1280 x 800 available and the 16 x 40 allowance, the room is 1264 x 760; a 1400 x 500 need
  // becomes 1264 x 500, and never below 1 x 1.
  size = size.boundedTo(room).expandedTo(QSize(1, 1));
  if (fixed) window->setFixedSize(size);
  else window->resize(size);
  return size;
}

void KeepOnDesktop(QWidget* window) {
  const QRect area = AvailableDesktop(window);
  QRect frame = window->frameGeometry();
  // A hidden window's frame geometry may not yet include its frame, so the allowance stands in for
  // it.
  if (!window->isVisible()) frame.setSize(window->size() + kFrameAllowance);
  // The right and bottom edges are pulled in first and the left and top after, so a window larger
  // than the area keeps its top-left corner visible; area 0..1279, frame at x 1200 width 200 gives
  // x 1080.
  int x = std::min(frame.x(), area.right() + 1 - frame.width());
  int y = std::min(frame.y(), area.bottom() + 1 - frame.height());
  x = std::max(x, area.x());
  y = std::max(y, area.y());
  // The window moves only when the position changed.
  if (x != frame.x() || y != frame.y()) window->move(x, y);
}

void CentreOnDesktop(QWidget* window) {
  const QRect area = AvailableDesktop(window);
  // Centring uses the client size; KeepOnDesktop then pulls the whole frame inside the area.
  window->move(area.x() + area.width() / 2 - window->width() / 2, area.y() + area.height() / 2 - window->height() / 2);
  KeepOnDesktop(window);
}

void GrowToText(QWidget* control) {
  QSize need;
  if (auto* b = qobject_cast<QAbstractButton*>(control)) {
    need = buttonNeed(b);
  } else if (auto* l = qobject_cast<QLabel*>(control)) {
    // A wrapping label keeps its width and grows only to the height its text needs at that width.
    if (l->wordWrap()) need = QSize(l->width(), l->heightForWidth(l->width()));
    else need = l->minimumSizeHint();
  } else if (auto* e = qobject_cast<QLineEdit*>(control)) {
    need = e->minimumSizeHint();
    const QMargins m = e->textMargins();
    // Text width plus text margins plus 12 pixels of slack; the height is at least the size
    // hint's.
    const int textWidth = e->fontMetrics().horizontalAdvance(e->text()) + m.left() + m.right() + 12;
    need.setWidth(std::max(need.width(), textWidth));
    need.setHeight(std::max(need.height(), e->sizeHint().height()));
  } else if (auto* c = qobject_cast<QComboBox*>(control)) {
    // A combo box keeps its width (WidenToEntries sets that) and only takes the height of its
    // hint.
    need = QSize(control->width(), c->sizeHint().height());
  } else {
    need = control->minimumSizeHint();
  }
  // An invalid need leaves the control unchanged.
  if (!need.isValid()) return;
  const QSize grown = control->size().expandedTo(need);
  if (grown != control->size()) control->resize(grown);
}

void WidenToEntries(QComboBox* box) {
  const QFontMetrics fm = box->fontMetrics();
  int widest = 0;
  for (int i = 0; i < box->count(); ++i) widest = std::max(widest, fm.horizontalAdvance(box->itemText(i)));
  // The box's width around its text field, as the style draws it.
  QStyleOptionComboBox opt;
  opt.initFrom(box);
  // A 400-pixel probe: the difference from the edit field's width is what the style draws around
  // it (frame and arrow), at a height of at least a line plus 8.
  opt.rect = QRect(0, 0, 400, std::max(box->height(), fm.height() + 8));
  const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
  // One average character of slack beyond the widest entry.
  const int want = widest + (opt.rect.width() - field.width()) + fm.averageCharWidth();
  if (QAbstractItemView* view = box->view()) view->setMinimumWidth(widest + 4 * fm.averageCharWidth());
  // A fixed-width box stays fixed and is only widened; any other box gets its minimum raised.
  if (box->minimumWidth() == box->maximumWidth()) {
    if (box->maximumWidth() < want) box->setFixedWidth(want);
  } else if (box->minimumWidth() < want) {
    box->setMinimumWidth(want);
  }
  // The current width also grows when it is below what the text needs.
  if (box->width() < want) box->resize(want, box->height());
}

}  // namespace zurozi
