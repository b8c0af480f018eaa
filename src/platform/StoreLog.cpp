#include "StoreLog.h"

#include "Exception.h"
#include "QtEdge.h"

#include <QDir>
#include <QLoggingCategory>

namespace {

// Off at every level until a rule turns them on: a user's terminal stays quiet.
Q_LOGGING_CATEGORY(lcStore, "plaqo.store", QtFatalMsg)
Q_LOGGING_CATEGORY(lcList, "plaqo.list", QtFatalMsg)

// Paths and the system's texts come in the system's own encoding.
QString Local(const AnsiString& s) { return QString::fromLocal8Bit(s.data(), qsizetype(s.size())); }

} // namespace

void LogStoreFailure(const Exception& e) {
    qCWarning(lcStore).noquote() << ToQString(e.Message) << "--" << Local(e.Cause);
}

void LogStoreNotRead(const AnsiString& cause) {
    qCDebug(lcStore).noquote() << "no settings read:" << Local(cause);
}

void LogListFailure(const Exception& e, const AnsiString& path) {
    const QString where = QDir::current().absoluteFilePath(Local(path));
    qCWarning(lcList).noquote() << ToQString(e.Message) << "--"
                                << where + u": "_qs +
                                       (e.Cause.empty() ? e.ClassName() : Local(e.Cause));
}
