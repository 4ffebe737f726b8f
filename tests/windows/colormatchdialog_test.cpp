// The colour-matching dialog as the colour-management settings run it: OK applies the choices,
// Cancel leaves everything as it was, the profiles found are offered.
#include <gtest/gtest.h>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>

#include "imaging/colormanagement.h"
#include "imaging/icminfo.h"
#include "platform/messageservice.h"
#include "platform/scopedhook.h"
#include "tests/support/testsupport.h"
#include "windows/colormatchdialog.h"

namespace {

// Points the colour-profile folders at a private folder holding two profiles; the dialog offers
// them by file name.
class ProfileFolder : public testing_support::ScopedDataFolders {
 public:
  ProfileFolder() {
    dir().write("icc/linear.icc", "profile");
    dir().write("icc/gamma18.icc", "profile");
  }
};

TEST(ColorManagementSettings, TheDialogAppliesOnOkAndChangesNothingOnCancel) {
  ScopedHook dialogInstalled(SetColorMatchingDialog, RunColorMatchDialog);
  ScopedHook repainter(SetWindowRepainter, RepaintWindows);
  ProfileFolder folder;
  QWidget parent;
  MyICMInfo icm;
  icm.m_dwFlags = kIcmEnabled;
  icm.m_strMonitorProfile = kSrgbProfileName;
  EXPECT_FALSE(icm.RunColorMatchingDialog(nullptr));
  {
    ScopedDialogHandler handler([](QDialog &d) {
      d.findChild<QComboBox *>("monitorProfile")->setCurrentText("linear.icc");
      d.findChild<QCheckBox *>("enableIcm")->setChecked(false);
      return int(QDialog::Rejected);
    });
    EXPECT_TRUE(icm.RunColorMatchingDialog(&parent));
    EXPECT_EQ(icm.m_strMonitorProfile, kSrgbProfileName);
    EXPECT_EQ(icm.m_dwFlags, kIcmEnabled);
  }
  {
    ScopedDialogHandler handler([](QDialog &d) {
      auto *box = d.findChild<QComboBox *>("monitorProfile");
      EXPECT_GE(box->findText("gamma18.icc"), 0);
      box->setCurrentText("linear.icc");
      d.findChild<QComboBox *>("renderIntent")->setCurrentIndex(1);
      return int(QDialog::Accepted);
    });
    EXPECT_TRUE(icm.RunColorMatchingDialog(&parent));
    EXPECT_EQ(icm.m_strMonitorProfile, "linear.icc");
    EXPECT_EQ(icm.m_nRenderIntent, 1);
    EXPECT_TRUE(icm.m_dwFlags & kIcmChanged);
  }
}

}  // namespace
