/*
 * Draws one legend entry, an optional icon painted by a caller-supplied function followed by the
 * entry's text in its own colour, and reports the size the legend layout must reserve for it. draw
 * and minimumOuterSizeHint both use the legend's icon size and icon-text padding, so the space
 * reserved matches what is painted.
 */
#include "platform/chartlegend.h"

namespace zurozi {

ChartLegendItem::ChartLegendItem(QCPLegend* legend, int subset, const QString& text,
                                 const QColor& textColor, IconPainter icon)
    : QCPAbstractLegendItem(legend), subset_(subset), text_(text), textColor_(textColor),
      icon_(std::move(icon)) {
  // Entries cannot be selected through QCustomPlot; clicks on them are found by rectangle in
  // ChartControl::legendSubsetAt.
  setSelectable(false);
}

void ChartLegendItem::draw(QCPPainter* painter) {
  const QRect r = mRect;
  // Before the legend's layout has placed the item its rectangle is empty
  // (its right edge far below its left, so its width does not fit an int):
  // nothing to draw yet.
  if (r.right() < r.left() || r.bottom() < r.top()) return;
  const QSize iconSize = mParentLegend->iconSize();
  // Without an icon both the icon width and the padding are zero, so the text starts at the
  // entry's left edge.
  const int gap = icon_ ? mParentLegend->iconTextPadding() : 0;
  const int iconW = icon_ ? iconSize.width() : 0;
  const QFontMetrics fm(mFont);
  const int textH = fm.height();
  // The row is as tall as the taller of icon and text, and the icon is centred in it: an icon 10
  // high beside text 16 high is drawn 3 pixels down.
  const int h = std::max(iconSize.height(), textH);
  if (icon_) {
    const QRectF iconRect(r.left(), r.top() + (h - iconSize.height()) / 2.0, iconSize.width(),
                          iconSize.height());
    painter->save();
    // The clip is 2 pixels wider than the icon on each side, so strokes may spread slightly but
    // the painter function cannot draw over the text; save and restore undo the clip.
    painter->setClipRect(iconRect.adjusted(-2, -2, 2, 2));
    icon_(painter, iconRect);
    painter->restore();
  }
  painter->setFont(mFont);
  painter->setPen(QPen(textColor_));
  painter->drawText(QRectF(r.left() + iconW + gap, r.top(), r.width(), h),
                    Qt::AlignLeft | Qt::AlignVCenter, text_);
}

QSize ChartLegendItem::minimumOuterSizeHint() const {
  const QFontMetrics fm(mFont);
  const QSize iconSize = mParentLegend->iconSize();
  const int iconW = icon_ ? iconSize.width() + mParentLegend->iconTextPadding() : 0;
  const int w = iconW + fm.horizontalAdvance(text_);
  const int h = std::max(iconSize.height(), fm.height());
  return QSize(w + mMargins.left() + mMargins.right(), h + mMargins.top() + mMargins.bottom());
}

}  // namespace zurozi
