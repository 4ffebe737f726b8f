// A full-screen input target that records what the input asks of it, for the tests of the keys,
// the mouse, the joystick and the crop tracker.
#pragma once

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <string>
#include <vector>

#include "slideshow/fullscreeninput.h"

namespace fs_test {

// Outcomes that are no command.
constexpr int kScrolled = -100;
constexpr int kMenu = -101;

struct Scroll {
  int key;
  bool absolute;
  int amount;
  QPoint drag;
  friend bool operator==(const Scroll &, const Scroll &) = default;
};

class Recorder : public FullScreenInputTarget {
 public:
  FullScreenInputState state;
  std::vector<int> commands;
  std::vector<Scroll> scrolls;
  std::vector<bool> zooms;
  std::vector<int> stereoDeltas;
  std::vector<QPoint> menus;
  std::vector<int> tools;
  std::vector<FullScreenMouseZone> zones;
  std::vector<QRect> crops;
  int trackerChanges = 0;

  FullScreenInputState InputState() const override { return state; }
  bool OnFullScreenCommand(int id) override {
    commands.push_back(id);
    return true;
  }
  void OnFullScreenScroll(int key, bool absolute, int amount, QPoint drag) override {
    scrolls.push_back({key, absolute, amount, drag});
  }
  void OnFullScreenWheelZoom(bool towardUser) override { zooms.push_back(towardUser); }
  void OnFullScreenStereoWheel(int delta) override { stereoDeltas.push_back(delta); }
  void OnFullScreenContextMenu(QPoint pos) override { menus.push_back(pos); }
  void OnFullScreenRunTool(int tool) override { tools.push_back(tool); }
  void OnFullScreenMouseMoved(QPoint, FullScreenMouseZone zone) override { zones.push_back(zone); }
  void OnFullScreenCropDefined(QRect r) override { crops.push_back(r); }
  void OnFullScreenTrackerChanged() override { ++trackerChanges; }

  // The one thing the input did: a command, a scroll or the menu; 0 for nothing.
  int Outcome() const {
    if (!commands.empty()) return commands.front();
    if (!scrolls.empty()) return kScrolled;
    if (!menus.empty()) return kMenu;
    return 0;
  }
  std::string Describe() const {
    QStringList parts;
    for (int c : commands) parts << QStringLiteral("command %1").arg(c);
    for (const Scroll &s : scrolls) parts << QStringLiteral("scroll %1 %2 %3").arg(s.key).arg(s.absolute).arg(s.amount);
    for (QPoint p : menus) parts << QStringLiteral("menu %1,%2").arg(p.x()).arg(p.y());
    for (int t : tools) parts << QStringLiteral("tool %1").arg(t);
    return parts.join(QStringLiteral("; ")).toStdString();
  }
};

}  // namespace fs_test
