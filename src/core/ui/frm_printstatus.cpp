/*
 * Builds the non-modal "Printing..." window: a centred page label and a Cancel button whose click
 * only sets KillPrint, which the print routine must poll itself. Closing is refused by the window
 * manager, Esc and, while Printing is true, by any close request.
 */
#include "core/ui/frm_printstatus.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/gradient.h"
#include "platform/formfit.h"
#include "platform/forms.h"
#include "platform/twips.h"

namespace zurozi {

frm_printstatus::frm_printstatus(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frm_printstatus"));
  setWindowTitle(QStringLiteral("Printing..."));
  // With CustomizeWindowHint, only the title bar is drawn, so the frame offers no close or
  // minimise buttons.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  KeepOpenOnWindowManagerClose(this);  // only Cancel stops the printout
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  status_ = new QLabel(QStringLiteral("Printing Page: "), this);
  status_->setObjectName(QStringLiteral("lbl_status"));
  status_->setAlignment(Qt::AlignCenter);
  layout->addWidget(status_);
  killit_ = new QPushButton(QStringLiteral("Cancel"), this);
  killit_->setObjectName(QStringLiteral("Cmd_killit"));
  layout->addWidget(killit_, 0, Qt::AlignHCenter);
  connect(killit_, &QPushButton::clicked, this, &frm_printstatus::Cmd_killit_Click);
  // Room for the longest page line it shows.
  status_->setMinimumWidth(
      status_->fontMetrics().horizontalAdvance(QStringLiteral("Printing Page: 0000000 to 0000000")));
  FitWindow(this, FormScale(this).size(2145, 1440), true);

  // Form_Load
  Forms::Load(this);
  KillPrint = false;
  // 700 by 500 twips from the parent's corner, converted for this screen's resolution.
  move(TwipsToPixels(700, this), TwipsToPixels(500, this));
  KeepOnDesktop(this);
  PaintFormGradient(*this, palette().color(QPalette::Window), 0);
}

void frm_printstatus::closeEvent(QCloseEvent* e) {
  if (Printing) {
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

void frm_printstatus::keyPressEvent(QKeyEvent* e) {
  // Swallowed here, because QDialog's default Esc handling would reject and hide the window.
  if (e->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(e);
}

}  // namespace zurozi
