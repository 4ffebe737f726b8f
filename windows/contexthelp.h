// Context help mode (Shift+F1 and the toolbar's help button): the pointer becomes a question mark
// and the next click shows the help topic of what it lands on instead of using it: a toolbar
// button or menu item gives its command id, a control its control id, an album window its
// template's resource id, the rest of the main window the main window's. Esc leaves the mode
// without help.
#pragma once

#include <QtCore/QObject>
#include <functional>

class QWidget;

class ContextHelpMode : public QObject {
  Q_OBJECT
 public:
  // topicOf: the help topic of a widget (0 for none); showTopic: shows one.
  ContextHelpMode(std::function<int(QWidget *)> topicOf, std::function<void(int)> showTopic, QObject *parent = nullptr);
  ~ContextHelpMode() override;

  void Enter();
  void Leave();
  bool IsActive() const { return m_active; }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void Finish(int topic);

  std::function<int(QWidget *)> m_topicOf;
  std::function<void(int)> m_showTopic;
  bool m_active = false;
};
