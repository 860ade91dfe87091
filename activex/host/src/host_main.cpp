// quillon-host SCRIPT.js [ARG...]: runs a script that drives registered
// components such as the Quillon control.
#include <QCoreApplication>

#include <cstdio>

#include "script_host.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() < 2) {
    std::fprintf(stderr, "usage: quillon-host SCRIPT.js [ARG...]\n");
    return 2;
  }
  int exitCode = 0;
  {
    CScriptHost host(arguments.mid(2));
    exitCode = host.Run(arguments.at(1));
  }
  return exitCode;
}
