#pragma once
// Installs the table window, its printed report and the delimited export in
// the main window: the hooks frm_main::NewTableWindow and
// frm_main::PrintTableData, and the "Export Data..." menu item.
namespace zurozi {

class frm_main;
class dltable;

void InstallTableWindow(frm_main& main);

// A new loaded table window for the log in `slot` as a hidden MDI child of
// the main window, with GraphOBJ (the chart control of the log's chart
// window) and Myidx set.
dltable* NewTableWindow(short slot);

}  // namespace zurozi
