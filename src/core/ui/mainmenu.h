#pragma once
// The main window's menu bar, built from one table. Items are found by name.
#include <QHash>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;

namespace zurozi {

struct MainMenu {
  QHash<QString, QAction*> items;  // every item, menus included (their menuAction)
  QHash<QString, QMenu*> menus;    // items that open a menu
  // Item arrays ("mnu_TFInterval", "mnu_frecent") by name and index.
  QHash<QString, QList<QAction*>> arrays;
};

// Fills the menu bar; item object names are the item names (array items carry
// "name(index)").
MainMenu BuildMainMenu(QMenuBar* bar);

}  // namespace zurozi
