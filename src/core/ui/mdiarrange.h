#pragma once
// Where the main window's MDI children go. Every child stays inside the
// visible workspace: a new child opens at the next cascade place (one title
// bar right of and below the last new child), or at the top-left when that
// place would leave the workspace; Cascade and Tile give every child a size
// it can be used at, and the children lay themselves out at once. The
// workspace scrolls where the children's least sizes leave no other room.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>
#include <vector>

class QMdiArea;
class QMdiSubWindow;

namespace zurozi {

// Places a child just added to the workspace when it is first shown. A child
// its creator has placed keeps that place, pulled inside the workspace when
// it would leave it.
void PlaceWhenShown(QMdiArea& area, QMdiSubWindow& sub);

// Window > Cascade: the shown, not minimised children from the bottom of the
// stack to the top, one title bar apart, so that every title bar stays in
// sight, each as large as the cascade leaves room for but never below two
// thirds of the workspace nor its least size; fixed-size children keep their
// size. A cascade that runs out of room goes on past the workspace's edge,
// and the workspace scrolls.
void CascadeChildren(QMdiArea& area);

// Window > Tile: the shown, not minimised children side by side
// (Qt::Horizontal) or one above the other (Qt::Vertical), each in a cell of
// its own; when they would get less than a child's least size, in as few
// further columns (rows) as keep every child at its least size, the children
// of a line sharing its whole length. Where no lines leave room for that,
// the cells keep the least size and the workspace scrolls: no child covers
// another.
void TileChildren(QMdiArea& area, Qt::Orientation orientation);

// The geometry rules, in workspace pixels.
struct CascadeSlot {
  bool resizable = true;
  QSize size{};     // the current size; kept when not resizable
  QSize minimum{};  // the least size the child can be given
};
std::vector<QRect> CascadeLayout(const std::vector<CascadeSlot>& windows, QSize workspace, int step);
// Tile's cells for children of the given least sizes, in their order.
std::vector<QRect> TileLayout(const std::vector<QSize>& minimums, QSize workspace, Qt::Orientation orientation);
// Where a new child of `size` goes when the last new child went to `next`
// minus one step: `next` when the child fits there, else the top-left.
QRect NewChildPlace(QPoint next, QSize size, QSize workspace);
// A window's rectangle moved (and, when resizable, shrunk) to lie wholly
// inside the workspace.
QRect InsideWorkspace(QRect window, QSize workspace, bool resizable);

}  // namespace zurozi
