// What the desktop says of the session's idle state, for the screen saver's watch: the screen
// saver service of the session bus (ActiveChanged of org.freedesktop.ScreenSaver, and of GNOME's
// org.gnome.ScreenSaver, whoever sends it) and the idle hint of the login session (IdleHint of
// logind's Session object on the system bus). Each turn to idle is reported as idle(), each turn
// back as active(); the state found at the start is no turn.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <optional>

class IdleWatcher : public QObject {
  Q_OBJECT
 public:
  explicit IdleWatcher(QObject *parent = nullptr);

  // Subscribes to both; false when neither bus is there (nothing will ever be reported).
  bool Start();
  // The login session followed, or empty when there is none (no logind, no system bus).
  const QString &SessionPath() const { return m_sessionPath; }

 signals:
  void idle();
  void active();

 private slots:
  void OnScreenSaverActive(bool active);
  void OnSessionPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

 private:
  bool FollowScreenSaver();
  bool FollowLoginSession();
  std::optional<bool> ReadIdleHint() const;
  void TakeIdleHint(bool idle);

  QString m_sessionPath;
  std::optional<bool> m_idleHint;
};
