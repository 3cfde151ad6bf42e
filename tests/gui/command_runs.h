// SPDX-License-Identifier: MIT

#pragma once

// Runs of the real tesselrun from window tests, and the files they write. The test's target
// defines TESSELRUN_PATH.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace tessel::gui::test {

// The file's bytes, or "(missing)".
inline QByteArray bytes_of(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Runs the command as a user pasting it into a shell would, with the tesselrun of this build
// found on the path; returns what it printed, or an empty string on success.
inline QString run_in_shell(const QString& command, const QString& folder) {
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH",
                       QFileInfo(TESSELRUN_PATH).absolutePath() + ":" + environment.value("PATH"));
    shell.setProcessEnvironment(environment);
    shell.setWorkingDirectory(folder);
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start("/bin/sh", {"-c", command});
    if (!shell.waitForFinished(60000)) return "did not finish";
    const QString output = QString::fromUtf8(shell.readAll());
    return shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0 ? QString() : output;
}

}  // namespace tessel::gui::test
