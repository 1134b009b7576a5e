/*
 * Builds the main window's menu bar from one flat table, in which each row's depth gives its
 * nesting. Rows are walked in order. A row opens a submenu when the next row is deeper; depth-0
 * rows are put on the bar itself, and deeper rows go into the nearest open menu one level up. Each
 * action gets its object name, shortcut and check, visibility and enable state from its row. The
 * actions are then indexed in the returned MainMenu by name, with numbered rows grouped into
 * lists.
 */
#include "core/ui/mainmenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <vector>

namespace zurozi {
namespace {

// Bits combine with |. Either Checkable or Checked makes an action checkable. Sep makes a
// separator instead of a command.
enum Flag : unsigned { None = 0, Hidden = 1, Disabled = 2, Checked = 4, Sep = 8, Checkable = 16 };

// One table row. A row of depth d lands in the menu opened by the closest earlier row of depth
// d-1; depth 0 lands on the bar.
struct Item {
  int depth;
  const char* name;
  const char* caption;
  const char* shortcut;
  unsigned flags;
  // -1 marks a single item. A value of 0 or more files the action under its name in
  // MainMenu::arrays and gives it the object name "name(index)".
  int index = -1;  // member of an item array
};

// Expands to eight rows sharing depth and name, with captions c0..c7 and indices 0..7, e.g.
// "mnu_vzFilteTime(0)" to "mnu_vzFilteTime(7)".
#define ZZ_ARRAY8(depth, name, c0, c1, c2, c3, c4, c5, c6, c7) \
  {depth, name, c0, "", None, 0}, {depth, name, c1, "", None, 1}, {depth, name, c2, "", None, 2},     \
      {depth, name, c3, "", None, 3}, {depth, name, c4, "", None, 4}, {depth, name, c5, "", None, 5}, \
      {depth, name, c6, "", None, 6}, {depth, name, c7, "", None, 7}

// The function-local static is built once, on first call. Row order carries the structure, so
// inserting a row can change which rows open submenus.
const std::vector<Item>& table() {
  static const std::vector<Item> t = {
      {0, "mnu_File", "&File", "", None},
      {1, "mnu_fopen", "Open", "", None},
      {2, "mnu_FODatafile", "Data File (.Dat)", "Ctrl+O", None},
      {2, "mnu_FOintlog", "Instrument Log (.Log)", "Ctrl+I", None},
      {1, "mnu_fclose", "Close", "", None},
      {1, "mnu_fcloseall", "Close All", "", None},
      {1, "", "", "", Sep},
      {1, "mnu_fsave", "Save", "Ctrl+S", None},
      {1, "mnu_fsaveas", "Save As...", "Ctrl+A", None},
      {1, "mnu_fsaveall", "Save All", "", None},
      {1, "", "", "", Sep},
      {1, "mnu_fExportGraph", "Export Graph...", "Ctrl+E", None},
      {1, "mnu_fExportFull", "Export Data...", "Ctrl+F", None},
      {1, "", "", "", Sep},
      {1, "mnu_fprint", "&Print...", "Ctrl+P", None},
      {1, "", "", "", Sep},
      {1, "mnu_frecent", "Recent file 0", "", Hidden, 0},
      {1, "mnu_spc3", "", "", Sep | Hidden},
      {1, "mnu_fexit", "E&xit", "", None},

      {0, "mnu_Edit", "Edit", "", None},
      {1, "mnu_eimage", "Copy Image     Ctrl+C", "", Hidden},
      {1, "mnu_edata", "Copy Data       Ctrl+C", "", None},
      {1, "", "", "", Sep | Hidden},
      {1, "mnu_elabels", "Edit Graph Labels...", "", Hidden},

      {0, "mnu_view", "View", "", None},
      {1, "mnu_vzmaxin", "Undo Zoom", "", Hidden},
      {1, "mnu_vmaximize", "Maximize", "", Hidden},
      {1, "", "", "", Sep | Hidden},
      {1, "mnu_vcursor", "Cursor", "", Hidden},
      {1, "mnu_vcursorstyle", "Cursor Style", "", Hidden},
      {2, "mnu_vcursorstyle_box", "Point Box", "", None},
      {2, "mnu_vcursorstyle_cross", "Cross Hairs", "", None},
      {1, "", "", "", Sep | Hidden},
      {1, "mnu_vunits", "Change Units...", "Ctrl+U", None},
      {1, "mnu_Vcustom", "Customize Graph...", "Ctrl+Z", None},
      {1, "mnu_vtable", "Data Table", "Ctrl+T", None},
      {1, "", "", "", Sep},
      {1, "mnu_vSmoothing", "Graph Smoothing", "", Checkable},
      {1, "mnu_vtool", "Toolbar", "", Checkable | Checked},
      {1, "mnu_vHiCont", "High Contrast Graphs", "", Checkable},

      {0, "mnu_dlog", "Data Logging", "", None},
      {1, "mnu_clogset", "Configure Logging...", "", Hidden},
      {1, "", "", "", Sep | Hidden},
      {1, "mnu_Dretrieve", "Retrieve Log...", "Ctrl+R", None},
      {1, "mnu_Drtmonitor", "Real Time Monitor ON", "Ctrl+M", None},
      {1, "mnu_DsmsLog", "Radio Logging ON", "Ctrl+G", Hidden | Disabled},
      {1, "", "", "", Sep | Hidden},
      {1, "mnu_DopenLog", "Open Log File...", "", Hidden | Disabled},

      {0, "mnu_Tools", "Data &Tools", "", None},
      {1, "mnu_TExtract", "Extract Plot", "", None},
      {1, "mnu_TSnapshot", "Snapshot", "", None},
      {1, "mnu_TMerge", "Merge Graphs", "", None},
      {1, "", "", "", Sep},
      {1, "mnu_TFormat", "Build Formatted Graph", "", None},
      {2, "mnu_TFInterval", "  1 Hour Interval", "", None, 0},
      {2, "mnu_TFInterval", "  4 Hour Interval", "", None, 1},
      {2, "mnu_TFInterval", "  8 Hour Interval", "", None, 2},
      {2, "mnu_TFInterval", "12 Hour Interval", "", None, 3},
      {2, "mnu_TFInterval", "24 Hour Interval", "", None, 4},
      {1, "mnu_vZeroFilter", "\"Zero\" Filter", "", None},
      ZZ_ARRAY8(2, "mnu_vzFilteTime", "10 Seconds", "30 Seconds", "1 Minute", "2 Minutes", "5 Minutes",
                "10 Minutes", "30 Minutes", "60 Minutes"),
      {1, "mnu_TFlowLog", "Generate Flow Log", "", None},
      {1, "", "", "", Sep},
      {1, "mnu_TIncInterval", "Increase Interval Duration", "", None},
      ZZ_ARRAY8(2, "mnu_TIncTime", "10 Second Interval", "30 Second Interval", "1 Minute Interval",
                "2 Minute Interval", "5 Minute Interval", "10 Minute Interval", "30 Minute Interval",
                "60 Minute Interval"),
      {1, "mnu_TApAve", "Apply Averaging", "", None},
      ZZ_ARRAY8(2, "mnu_TApAveTime", "10 Second", "30 Second", "1 Minute", "2 Minutes", "5 Minutes", "10 Minutes",
                "30 Minutes", "60 Minutes"),
      {1, "mnu_TAnaDat", "Analyze Data", "", Hidden | Disabled},
      ZZ_ARRAY8(2, "mnu_TAnaDatTime", "10 Seconds", "30 Seconds", "1 Minute", "2 Minutes", "5 Minutes",
                "10 Minutes", "30 Minutes", "60 Minutes"),
      {1, "mnu_TScatter", "Level/Velocity Scatter Plot", "", Hidden | Disabled},

      {0, "mnu_comm", "&Communication", "", None},
      {1, "mnu_csetup", "&Connection Setup...", "Ctrl+N", None},
      {1, "", "", "", Sep},
      {1, "mnu_cdial", "Dial...", "", None},
      {1, "mnu_chang", "Hang up", "", None},

      {0, "mnu_window", "&Window", "", None},
      {1, "mnu_wsmin", "Minimize All", "", None},
      {1, "mnu_wsnorm", "Restore All", "", None},
      {1, "mnu_wcascade", "&Cascade", "", None},
      {1, "mnu_wtile", "&Tile", "", None},
      {2, "mnu_wtvertical", "Vertical", "", None},
      {2, "mnu_wthorizontal", "Horizontal", "", None},

      {0, "mnu_help", "&Help", "", Hidden | Disabled},
      {1, "mnu_hcontents", "&Contents", "F1", Hidden | Disabled},
      {1, "mnu_hsearch", "&Search for Help on...", "", Hidden | Disabled},
      {1, "mnu_hindex", "&Index", "", Hidden | Disabled},
      {1, "mnu_spc4", "", "", Sep | Hidden},
      {1, "mnu_habout", "About Halvene Data Zurozi...", "", None},

      {0, "mnu_About", "&Help", "", None},
      {0, "mnu_pop", "Pop", "", Hidden},
  };
  return t;
}

}  // namespace

// Single pass over the table, keeping a stack of the menus that enclose the current row.
MainMenu BuildMainMenu(QMenuBar* bar) {
  MainMenu m;
  const auto& t = table();
  std::vector<QMenu*> parents;  // parents[d] holds the menu of depth d items
  for (std::size_t i = 0; i < t.size(); ++i) {
    const Item& it = t[i];
    // True only when the next row is deeper. For example, "mnu_fopen" (depth 1) followed by
    // depth-2 rows becomes a submenu. The last row never opens one.
    const bool opensMenu = i + 1 < t.size() && t[i + 1].depth > it.depth;
    // Trims the stack to the menus enclosing this row. After the depth-2 "Open" rows, the depth-1
    // "Close" row cuts it back to just the File menu; a depth-0 row empties it.
    parents.resize(it.depth);
    QAction* action = nullptr;
    if (it.flags & Sep) {
      action = parents.back()->addSeparator();
    } else if (opensMenu || (it.depth == 0 && QString::fromLatin1(it.name) != QLatin1String("mnu_About"))) {
      // Every depth-0 row except "mnu_About" becomes a bar menu even without children, so
      // "mnu_pop" yields an empty hidden menu. "mnu_About" becomes a plain action on the bar.
      QMenu* menu = it.depth == 0 ? bar->addMenu(QString::fromUtf8(it.caption))
                                  : parents.back()->addMenu(QString::fromUtf8(it.caption));
      menu->setObjectName(QString::fromLatin1(it.name));
      action = menu->menuAction();
      m.menus.insert(menu->objectName(), menu);
      // Only menus with child rows go on the stack, so a childless menu is never used as a parent.
      if (opensMenu) parents.push_back(menu);
    } else {
      // The bar or the parent menu owns the action, so it is deleted with them.
      QWidget* owner = it.depth == 0 ? static_cast<QWidget*>(bar) : parents.back();
      action = new QAction(QString::fromUtf8(it.caption), owner);
      if (it.depth == 0)
        bar->addAction(action);
      else
        parents.back()->addAction(action);
    }
    const QString name = QString::fromLatin1(it.name);
    // Array rows get the index appended, e.g. "mnu_TFInterval" with index 2 becomes
    // "mnu_TFInterval(2)".
    action->setObjectName(it.index >= 0 ? QStringLiteral("%1(%2)").arg(name).arg(it.index) : name);
    // Rows with an empty shortcut string get no key sequence.
    if (*it.shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(it.shortcut)));
    if (it.flags & (Checkable | Checked)) action->setCheckable(true);
    // Runs after setCheckable, so Checked rows such as "mnu_vtool" start ticked.
    action->setChecked(it.flags & Checked);
    action->setVisible(!(it.flags & Hidden));
    action->setEnabled(!(it.flags & Disabled));
    // Unnamed separators stay out of the hashes. Named ones such as "mnu_spc3" are kept in items,
    // so their visibility can be changed later.
    if (name.isEmpty()) continue;
    // Array entries are appended in table order, so the list position matches the index when the
    // rows count up from 0, as every array here does. For single items, a repeated name would
    // replace the earlier entry in the hash.
    if (it.index >= 0)
      m.arrays[name].append(action);
    else
      m.items.insert(name, action);
  }
  return m;
}

}  // namespace zurozi
