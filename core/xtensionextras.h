// What the plug-in object of scripts asks of a loaded plug-in beyond the calls the core makes: its
// state entry and its set-up entry. A plug-in record that has them implements this beside
// QuirvelXtension; for one that does not, the state reads 0 and the set-up -1.
#pragma once

class QWidget;

class XtensionExtras {
 public:
  virtual ~XtensionExtras() = default;
  // The plug-in's state entry's answer; 0 without the entry.
  virtual int GetState() = 0;
  // The plug-in's set-up entry with that parent window; -1 without the entry.
  virtual int Setup(QWidget *parent) = 0;
  // Whether the plug-in has a set-up entry (the setup sheet offers its Setup button).
  virtual bool HasSetup() const { return true; }
};
