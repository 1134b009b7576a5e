#pragma once
// "Channel Setup": the modal dialog in which the user describes the hydraulic
// structure of one sensor site (full pipe, pipe or channel shape, user
// channel, flume or weir with its size). Lengths show in the site's level
// unit and are stored in feet. The caller sets SiteIDX, shows the dialog and
// reads Cancelled.
#include <QDialog>
#include <array>
#include <cstdint>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zurozi {

class frm_ChanParams : public QDialog {
  Q_OBJECT
 public:
  explicit frm_ChanParams(std::int16_t siteIdx, QWidget* parent = nullptr);

  std::int16_t SiteIDX = 0;
  bool Cancelled = true;

  QLabel* lbl_channel = nullptr;
  QComboBox* cmb_ChanType = nullptr;
  QComboBox* cmb_FlumeType = nullptr;
  std::array<QLabel*, 3> lbl_ParamLabels{};
  std::array<QLineEdit*, 3> txt_Parameters{};
  QPushButton* cmd_OK = nullptr;
  QPushButton* cmd_Cancel = nullptr;
  QPushButton* cmd_CreateChan = nullptr;  // hidden, does nothing

  void InitChannelList();
  void cmb_ChanType_Click();
  void cmb_FlumeType_Click();
  void txt_Parameters_Change(int index);
  void cmd_OK_Click();
  void cmd_Cancel_Click();
  bool FlumeMode() const { return flume_; }

  // Cancel, Escape and the window's close: the site's channel as it was
  // before the dialog opened.
  void reject() override;

 private:
  void Form_Load();
  void showParam(int box, float stored, bool converted);
  float storedParam(std::size_t i) const;

  float levelFactor_ = 1;
  QString unit_;
  std::vector<float> work_;
  std::int16_t openedType_ = 0;
  std::vector<float> openedParams_;
  int lastBuiltIn_ = 3;
  bool flume_ = false;
  bool loading_ = false;
};

}  // namespace zurozi
