// Tests may use widgets as stand-ins at any rank; only the program's own folders may not.
#include <QtWidgets/QWidget>
