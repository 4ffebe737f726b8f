// A planted fault for the layering check: a dialog built below the window layer.
#include <QtGui/QImage>
#include <QtWidgets/QDialog>
