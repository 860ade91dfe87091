// "::logview PATH": appends the log's text to a file.
#pragma once

#include <QDateTime>
#include <QString>
#include <string>

// Opens `path` for appending (created when missing, never truncated) and
// writes every line of `logText` ended by CR LF, then the line
// "*** dd.mm.yyyy hh:mm:ss LogView ***" and an empty line. A file that
// cannot be opened is left alone; the result says whether it was written.
bool AppendLogView(const std::string& path, const QString& logText, const QDateTime& now);
