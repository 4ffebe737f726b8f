// The command router: the chain of targets and the posted command messages.
#include "windows/commands/commandrouter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtWidgets/QWidget>

#include "core/docview.h"
#include "core/services.h"
#include "platform/appevents.h"
#include "windows/commands/commandregistry.h"

namespace {

// Command ids travel in the low word of wParam, the notification code in the high word.
int CommandIdOf(const AppMessageEvent &e) { return int(e.wParam() & 0xFFFF); }

// The first place wins: a target met again further along is asked only once, at its earlier
// position.
void AddOnce(QList<CommandTarget *> &chain, CommandTarget *t) {
  if (t && !chain.contains(t)) chain.append(t);
}

QWidget *MainFrameWidget() { return g_pMainFrame ? g_pMainFrame->GetWindow() : nullptr; }

}  // namespace

CommandRouter::CommandRouter() {
  // The main frame is looked up on each call, so the router can be made before the frame exists.
  m_activeView = [] { return g_pMainFrame ? g_pMainFrame->GetActiveView() : nullptr; };
}

CommandRouter::~CommandRouter() = default;

CommandRouter &CommandRouter::Instance() {
  // The static's initialiser runs once even when several threads ask together. The router is never
  // deleted, so references to it stay valid to the end of the process.
  static CommandRouter *router = [] {
    auto *r = new CommandRouter;
    // Posted commands must run on the user-interface thread whoever asked first.
    if (QCoreApplication *app = QCoreApplication::instance()) {
      // Qt delivers posted events on the thread an object lives in. The move is allowed here
      // because the calling thread has just made the object and still owns it.
      if (r->thread() != app->thread()) r->moveToThread(app->thread());
    }
    return r;
  }();
  return *router;
}

void CommandRouter::SetActiveViewSource(std::function<CView *()> source) { m_activeView = std::move(source); }
void CommandRouter::SetMainFrameTarget(CommandTarget *target) { m_mainFrame = target; }
void CommandRouter::SetApplicationTarget(CommandTarget *target) { m_application = target; }

CommandTarget *CommandRouter::MainFrameTarget() const {
  if (m_mainFrame) return m_mainFrame;
  if (auto *t = dynamic_cast<CommandTarget *>(g_pMainFrame)) return t;
  return dynamic_cast<CommandTarget *>(MainFrameWidget());
}

// CommandTarget is not a QObject, so dynamic_cast finds it beside the document's or child's own
// type. Only direct children are searched.
CommandTarget *CommandRouter::DocumentTarget(CDocument *doc) {
  if (!doc) return nullptr;
  if (auto *t = dynamic_cast<CommandTarget *>(doc)) return t;
  for (QObject *child : doc->children()) {
    if (auto *t = dynamic_cast<CommandTarget *>(child)) return t;
  }
  return nullptr;
}

// The chain is built anew for each request, so it follows the view active at that moment; it
// borrows the targets and owns none.
QList<CommandTarget *> CommandRouter::Chain() const { return ChainFor(m_activeView ? m_activeView() : nullptr); }

QList<CommandTarget *> CommandRouter::ChainFor(CView *view) const {
  QList<CommandTarget *> chain;
  CommandTarget *frame = MainFrameTarget();
  if (view) {
    AddOnce(chain, dynamic_cast<CommandTarget *>(view));
    AddOnce(chain, DocumentTarget(view->GetDocument()));
    // The child frame is the nearest window around the view that is a target, short of the main frame.
    const QWidget *mainWindow = MainFrameWidget();
    for (QWidget *w = view->GetWidget() ? view->GetWidget()->parentWidget() : nullptr; w; w = w->parentWidget()) {
      if (w == mainWindow) break;
      auto *t = dynamic_cast<CommandTarget *>(w);
      // A frame target met on the way up is skipped and the walk goes on, so that it keeps its
      // place after the child frame.
      if (t && t != frame) {
        AddOnce(chain, t);
        break;
      }
    }
  }
  AddOnce(chain, frame);
  AddOnce(chain, m_application);
  return chain;
}

void CommandRouter::Update(const QList<CommandTarget *> &chain, CmdUI &ui) {
  for (CommandTarget *t : chain) {
    if (t->OnUpdateCommandUI(ui)) return;
  }
  // No update handler: a command is there to be used when someone can run it.
  bool handled = false;
  for (CommandTarget *t : chain) {
    if (t->HasCommandHandler(ui.id)) {
      handled = true;
      break;
    }
  }
  // CmdUI starts out enabled, so a command without any handler has to be disabled explicitly here.
  ui.Enable(handled);
}

void CommandRouter::UpdateCommandUI(CmdUI &ui) const { Update(Chain(), ui); }
void CommandRouter::UpdateCommandUIFrom(CView *view, CmdUI &ui) const { Update(ChainFor(view), ui); }

bool CommandRouter::IsEnabled(int id) const {
  CmdUI ui(id);
  UpdateCommandUI(ui);
  return ui.enabled;
}

bool CommandRouter::Run(const QList<CommandTarget *> &chain, int id) {
  // A disabled command does not run, whether it came from a key, a script or a posted message:
  // its menu item could not have been chosen either.
  CmdUI ui(id);
  // State and execution use the same chain, so the targets that allowed the command are the ones
  // offered it.
  Update(chain, ui);
  if (!ui.enabled) return false;
  for (CommandTarget *t : chain) {
    // The loop ends at the first target that ran the command, so no later target is touched after
    // a handler that may have changed windows. The signal goes out once the handler has returned.
    if (t->OnCommand(id)) {
      emit commandExecuted(id);
      return true;
    }
  }
  return false;
}

bool CommandRouter::Execute(int id) { return Run(Chain(), id); }
bool CommandRouter::ExecuteFrom(CView *view, int id) { return Run(ChainFor(view), id); }

CommandRouter::AutomationResult CommandRouter::ExecuteForAutomation(int id) {
  // The registry is asked before the chain, so an id it refuses reaches no target, not even for
  // its state.
  if (!AutomationMayRun(id)) return AutomationResult::NotAllowed;
  return Execute(id) ? AutomationResult::Ran : AutomationResult::Disabled;
}

// Only the low 16 bits of the id survive: 70000 would arrive as 4464. The high word stays 0, as
// there is no notification code.
bool CommandRouter::PostCommand(int id) { return PostAppMessage(this, msg::WM_COMMAND, std::uintptr_t(id & 0xFFFF), 0); }

bool CommandRouter::PostPostCommand(int id) { return PostAppMessage(this, msg::WM_POSTCOMMAND, 0, id); }

bool CommandRouter::HandleMessage(QEvent *event) {
  if (event->type() != AppMessageEvent::eventType()) return false;
  auto *e = static_cast<AppMessageEvent *>(event);
  switch (e->message()) {
    case msg::WM_COMMAND:
      // The message counts as handled even when the command was disabled or nobody ran it; the
      // result of Execute is dropped.
      Execute(CommandIdOf(*e));
      return true;
    case msg::WM_POSTCOMMAND:
      // The second post joins the end of the queue, so events of the same priority already waiting
      // are handled before the command runs.
      PostCommand(int(e->lParam()));
      return true;
    default:
      return false;
  }
}

void CommandRouter::ForwardMessagesOf(QObject *target) {
  // The router needs no filter on itself, because event() already handles its own messages. Qt
  // requires a filter and the watched object to live in the same thread.
  if (target && target != this) target->installEventFilter(this);
}

bool CommandRouter::eventFilter(QObject *watched, QEvent *event) {
  // Returning true keeps the message from the watched object, so the command does not run a second
  // time there.
  if (HandleMessage(event)) return true;
  return QObject::eventFilter(watched, event);
}

bool CommandRouter::event(QEvent *event) {
  if (HandleMessage(event)) return true;
  return QObject::event(event);
}

bool SendCommandMessage(QObject *receiver, int id, int notifyCode) {
  if (!receiver) return false;
  // Id 300 with code 2 packs to 0x0002012C. The event can live on the stack because sendEvent
  // returns only after delivery and takes no ownership.
  AppMessageEvent e(msg::WM_COMMAND, std::uintptr_t(id & 0xFFFF) | (std::uintptr_t(notifyCode & 0xFFFF) << 16), 0);
  return QCoreApplication::sendEvent(receiver, &e);
}

bool DispatchCommandMessage(CommandTarget *target, QEvent *event) {
  if (!target || event->type() != AppMessageEvent::eventType()) return false;
  auto *e = static_cast<AppMessageEvent *>(event);
  if (e->message() != msg::WM_COMMAND) return false;
  // This asks the one target directly: neither the rest of the chain nor the enabled check takes
  // part, and the notification code is ignored.
  return target->OnCommand(CommandIdOf(*e));
}
