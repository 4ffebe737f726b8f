// The Dubois matrix dialog (197, "Edit Dubois' Matrix"): the 18 weights of the set-up dialog's
// working matrix, the built-in values, and named presets kept in the profile ("DuboisMatrix_" and
// the name, listed in "Dubois_Settings").
#pragma once

#include <QtWidgets/QDialog>

#include "plugins/stereo/duospecsettings.h"

class QComboBox;
class QLineEdit;
class CDuospecSetupDlg;

class CDuboisMatrixDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CDuboisMatrixDlg(CDuospecSetupDlg *setup);

  const duospec::DuboisMatrix &Matrix() const { return m_matrix; }
  QStringList PresetNames() const;

  void OnDefaultValues();
  void OnPresetChosen(const QString &name);
  void OnSave();
  void OnRemove();
  void accept() override;

 private:
  void showMatrix();
  void readMatrix();
  void writeNames();

  CDuospecSetupDlg *m_setup;
  duospec::DuboisMatrix m_matrix{};
  QLineEdit *m_edits[18] = {};
  QComboBox *m_presets;
};
