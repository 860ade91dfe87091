// Tagwright: configure and exercise contactless card readers.
#include <QApplication>

#include "shell/artwork.h"
#include "shell/reader_config_app.h"
#include "shell/version_info.h"

// The application object must exist before any icon or window, and it outlives readerConfig. A
// failed start returns 1 without entering the event loop.
int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(kProductName));
  QApplication::setWindowIcon(ApplicationIcon());
  CReaderConfigApp readerConfig;
  if (!readerConfig.InitInstance()) return 1;
  return QApplication::exec();
}
