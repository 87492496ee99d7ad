/*
 * Sets environment variables so that configuration and data lookups land below the temporary home,
 * while a platform plugin already chosen is kept.
 */
#include "support/TestRun.h"

#include <QDir>
#include <QTemporaryDir>

#include "support/TestFiles.h"

namespace gwtest {

void IsolateTestRun(const QTemporaryDir& home) {
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath("data").toUtf8());
    // An empty value counts as unset, so offscreen is chosen then too.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
}

}  // namespace gwtest
