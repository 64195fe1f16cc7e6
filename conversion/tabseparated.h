#pragma once

#include <QString>
#include <QStringList>

namespace velquor {

/// A cell as a spreadsheet reads it back from pasted tab-separated text: one holding a tab, a
/// line end or a leading double quote is put between double quotes, its own quotes doubled;
/// any other cell is as it is.
QString tabSeparatedCell(const QString &cell);

/// A line of `cells`, each as tabSeparatedCell gives it, joined by tabs and ended by CR LF, the
/// line end a spreadsheet on any desktop takes.
QString tabSeparatedLine(const QStringList &cells);

} // namespace velquor
